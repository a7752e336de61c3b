#pragma once
// A query whose rows are fetched into memory: a current row, first/last/next, locate, and a table
// model for the grids. Each DataSet has a transaction of its own on the data module's attachment.
#include "db/fb/Fb.h"
#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class DataSet : public QObject {
    Q_OBJECT
public:
    // attachment() is asked each time, because the data module reconnects.
    explicit DataSet(std::function<fb::Attachment*()> attachment, QObject* parent = nullptr);
    ~DataSet() override;

    void setSql(const QString& sql);
    QString sql() const { return sql_; }
    // Parameters bound when the query opens (texts typed by the user never enter the statement text).
    void clearParams();
    void setParamText(int index, const QString& v);
    void setParamInt64(int index, std::int64_t v);

    void open();                      // fetches every row; the first row is current (none when empty)
    void close();                     // also ends nothing: the transaction stays as it is
    bool isOpen() const { return open_; }

    fb::Transaction& transaction() { return tra_; }
    bool inTransaction() const { return tra_.isActive(); }
    void rollback();                  // rolls the own transaction back when active
    void commit();                    // commits it when active
    // The server connection is gone: drop every handle without talking to the server.
    void abandon();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    int recNo() const { return cur_ + 1; }         // 1-based; 0 when there is no current row
    int currentIndex() const { return cur_; }
    bool first();
    bool last();
    bool next();
    bool prior();
    bool moveTo(int index);                        // 0-based
    bool locate(const QString& column, const QVariant& value);  // exact match, moves when found

    bool hasColumn(const QString& column) const;
    QStringList columnNames() const;
    const fb::Row& row(int index) const { return rows_.at(static_cast<size_t>(index)); }
    const fb::Row& current() const;               // an empty row when there is none
    QString text(const QString& column) const { return current().has(column) ? current().text(column) : QString(); }
    std::int64_t int64(const QString& column) const { return current().has(column) ? current().int64(column) : 0; }

    // While disabled, grids do not follow the query (the "detached data source").
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

signals:
    void reset();                                 // rows replaced, opened or closed
    void currentChanged(int index);

private:
    void emitReset();
    void emitCurrent();
    std::function<fb::Attachment*()> attachment_;
    QString sql_;
    std::vector<std::pair<int, QVariant>> params_;
    fb::Transaction tra_;
    std::vector<fb::Row> rows_;
    QStringList columns_;
    int cur_ = -1;
    bool open_ = false;
    int disabled_ = 0;
    bool pendingReset_ = false;
    bool pendingCurrent_ = false;
};

// Shows chosen columns of a DataSet in a grid; the view follows the data set's current row.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
    };
    DataSetModel(DataSet* ds, QList<Column> columns, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    DataSet* dataSet() const { return ds_; }
    const QList<Column>& columns() const { return columns_; }

private:
    QPointer<DataSet> ds_;
    QList<Column> columns_;
    int shownRows_ = 0;
};
