#pragma once
// The data module: the one connection, its default transaction with the statement runner, the
// queries behind the grids (each with a transaction of its own) and the event listener.
#include "db/DataSet.h"
#include "db/fb/Fb.h"
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

// IBSQL1: a single statement in the default transaction IBTransaction1, through which stored
// procedures, generator and script statements run. Its text is replaced before each call.
class StatementRunner {
public:
    explicit StatementRunner(std::function<fb::Attachment*()> attachment) : attachment_(std::move(attachment)) {}

    void setSql(const QString& sql);      // closes the prepared statement and clears parameters
    QString sql() const { return sql_; }
    void close();                         // frees the prepared statement; the transaction stays
    void clear() { setSql(QString()); }

    bool inTransaction() const { return tra_.isActive(); }
    void startTransaction();
    void commit();
    void rollback();
    fb::Transaction& transaction() { return tra_; }
    void abandon();                       // the connection is gone: drop the handles

    void setParamText(int index, const QString& v);
    void setParamInt64(int index, std::int64_t v);
    void setParamNull(int index);

    // Prepares the text when needed and runs it in the default transaction, which must be active.
    void execQuery();
    const fb::Row& output() const { return out_; }
    QString fieldText(const QString& name) const { return out_.text(name); }
    std::int64_t fieldInt64(const QString& name) const { return out_.int64(name); }

private:
    std::function<fb::Attachment*()> attachment_;
    QString sql_;
    fb::Transaction tra_;
    fb::Statement stmt_;
    std::vector<std::pair<int, QVariant>> params_;
    fb::Row out_;
};

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // IBDatabase1
    QString databaseName() const { return databaseName_; }
    void setDatabaseName(const QString& name) { databaseName_ = name; }
    QStringList params() const { return params_; }
    void setParams(const QStringList& params) { params_ = params; }
    bool connected() const { return att_.isAttached(); }
    fb::Attachment* attachment() { return &att_; }
    // Opens the connection with the database name and parameters; throws fb::DbError.
    void openConnection();
    // Commits every active transaction, closes every open query and the events, then detaches.
    // Handles are released even when the server is gone; the first failure is rethrown.
    void closeConnection();
    // CREATE DATABASE name USER .. PASSWORD .. DEFAULT CHARACTER SET WIN1251; the new database
    // becomes the connection, and its name and parameters stay for later reconnections.
    void createDatabase(const QString& name, const QString& user, const QString& password);
    static QString createDatabaseStatement(const QString& name, const QString& user, const QString& password);

    StatementRunner IBSQL1;
    DataSet* ZakupProdIBQuery = nullptr;
    DataSet* PostavIBQuery1 = nullptr;
    DataSet* KomplektIBQuery = nullptr;
    DataSet* ModelIBQuery = nullptr;
    DataSet* KlIBQuery = nullptr;
    DataSet* GarantIBQuery = nullptr;
    fb::EventListener IBEvents1;

    QList<DataSet*> queries() const;

    // Mode state: the browse source is set only by a successful OpenDatabase.
    QString browseSource() const { return browseSource_; }
    bool archiveMode() const;

    // Applies the mode of ARCHIV.Enable to the main window; the window installs it.
    std::function<void(bool archive)> applyMode;

    // Opens the warranty-case query on one item's cases (a complete select without ordering),
    // ordered by ticket number with the last case current.
    void OpenWarrantyCases(const QString& select);

    void ConfigureConnection();
    bool OpenDatabase();
    void ReconnectDatabase();

signals:
    // The connection was opened again by OpenDatabase or ReconnectDatabase.
    void reconnected();
    // The connection was closed; listeners on it are gone.
    void disconnected();

private:
    fb::Attachment att_;
    QString databaseName_;
    QStringList params_;
    QString browseSource_;
};

// The one data module of the process, created at start-up before the main window.
TDM* DM();
void SetDM(TDM* dm);
