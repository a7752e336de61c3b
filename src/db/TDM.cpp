/*
 * Keeps the database attachment together with the statement runner and the queries that use it,
 * and opens, closes and reopens them as one. ConfigureConnection or createDatabase fills
 * databaseName_ and params_, and openConnection reads them, so a reconnection reaches the database
 * set last. Closing ends the listener, the runner and the queries before it detaches. disconnected
 * follows each such closing, and reconnected follows a successful opening by OpenDatabase or
 * ReconnectDatabase, so that others can renew what ended with the connection.
 */
#include "db/TDM.h"

#include "app/RunLog.h"
#include "app/Shared.h"
#include "app/Prompts.h"
#include "db/ArchiveTables.h"

namespace {
// Does not own the module. The first TDM built enters itself here, and its destructor clears the
// pointer only if it still points to that object.
TDM* g_dm = nullptr;
}

TDM* DM() { return g_dm; }
void SetDM(TDM* dm) { g_dm = dm; }

// ---------------------------------------------------------------------------------------------

void StatementRunner::setSql(const QString& sql)
{
    // execQuery prepares only when nothing is prepared, so without this close the old statement
    // would run again. Parameters are dropped too and must be set after the text.
    close();
    sql_ = sql;
    params_.clear();
}

void StatementRunner::close()
{
    stmt_.close();
    out_ = fb::Row();
}

// execQuery refuses to run without an active transaction and does not start one, so this call
// comes first and commit or rollback afterwards.
void StatementRunner::startTransaction()
{
    fb::Attachment* att = attachment_();
    if (!att || !att->isAttached())
        throw fb::DbError(QStringLiteral("Database not connected"));
    tra_.start(*att, fb::Isolation::ReadCommitted);
}

void StatementRunner::commit()
{
    // A prepared statement survives the commit; only the transaction ends.
    tra_.commit();
}

void StatementRunner::rollback() { tra_.rollback(); }

void StatementRunner::abandon()
{
    // The SQL text and parameters stay, so the next execQuery can prepare the same statement on a
    // new attachment.
    stmt_ = fb::Statement();
    tra_.abandon();
    out_ = fb::Row();
}

void StatementRunner::setParamText(int index, const QString& v)
{
    for (auto& p : params_)
        if (p.first == index) {
            p.second = v;
            return;
        }
    params_.emplace_back(index, QVariant(v));
}

void StatementRunner::setParamInt64(int index, std::int64_t v)
{
    for (auto& p : params_)
        if (p.first == index) {
            p.second = QVariant::fromValue<qlonglong>(v);
            return;
        }
    params_.emplace_back(index, QVariant::fromValue<qlonglong>(v));
}

void StatementRunner::setParamNull(int index)
{
    for (auto& p : params_)
        if (p.first == index) {
            // An invalid QVariant stands for NULL; execQuery turns it into setNull.
            p.second = QVariant();
            return;
        }
    params_.emplace_back(index, QVariant());
}

void StatementRunner::execQuery()
{
    fb::Attachment* att = attachment_();
    if (!att || !att->isAttached())
        throw fb::DbError(QStringLiteral("Database not connected"));
    if (!tra_.isActive())
        throw fb::DbError(QStringLiteral("Transaction not active"));
    if (sql_.trimmed().isEmpty())
        throw fb::DbError(QStringLiteral("Empty SQL statement"));
    // Emptied before the run, so a failing statement cannot leave the previous result to be read
    // as its own.
    out_ = fb::Row();
    if (!stmt_.isPrepared())
        stmt_ = fb::Statement(*att, tra_, sql_);
    stmt_.clearParameters();
    // Unlike DataSet::open, this passes on every stored index; the clearing in setSql keeps out
    // values meant for an earlier statement.
    for (const auto& [index, value] : params_) {
        if (!value.isValid())
            stmt_.setNull(index);
        else if (value.typeId() == QMetaType::LongLong)
            stmt_.setInt64(index, value.toLongLong());
        else
            stmt_.setText(index, value.toString());
    }
    out_ = stmt_.execute(tra_);
}

// ---------------------------------------------------------------------------------------------

TDM::TDM(QObject* parent) : QObject(parent), IBSQL1([this] { return &att_; })
{
    // Each query asks for the address of att_ when it opens, so it finds a new connection without
    // being rebuilt.
    auto make = [this](const char* name, const QString& sql) {
        auto* ds = new DataSet([this] { return &att_; }, this);
        ds->setObjectName(QString::fromLatin1(name));
        ds->setSql(sql);
        return ds;
    };
    // The queries made with an empty text need setSql before open, which throws on an empty
    // statement.
    ZakupProdIBQuery = make("ZakupProdIBQuery", QString());
    PostavIBQuery1 = make("PostavIBQuery1", QStringLiteral("select * from postav order by name"));
    KomplektIBQuery = make("KomplektIBQuery", QStringLiteral("Select * from komplekt order by name"));
    ModelIBQuery = make("ModelIBQuery", QString());
    KlIBQuery = make("KlIBQuery", QStringLiteral("select * from Kl order by name"));
    GarantIBQuery = make("GarantIBQuery", QString());
    if (!g_dm)
        g_dm = this;
}

TDM::~TDM()
{
    // The queries are child objects, deleted only after att_ and the other members are gone, so
    // they must be closed here. No exception may leave a destructor.
    try {
        closeConnection();
    } catch (...) {
    }
    if (g_dm == this)
        g_dm = nullptr;
}

QList<DataSet*> TDM::queries() const
{
    // closeConnection walks this list; a query missing from it would keep its transaction across
    // the detach.
    return {ZakupProdIBQuery, PostavIBQuery1, KomplektIBQuery, ModelIBQuery, KlIBQuery, GarantIBQuery};
}

bool TDM::archiveMode() const { return shared().settings.archivEnable; }

void TDM::openConnection()
{
    if (att_.isAttached())
        return;
    QString user, password, charset = QStringLiteral("WIN1251");
    for (const QString& p : params_) {
        // Split at the first "=" only, so "user_name=a=b" gives the value "a=b". The key loses
        // blanks and letter case, the value is kept exactly.
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = p.left(eq).trimmed().toLower();
        const QString value = p.mid(eq + 1);
        if (key == QLatin1String("user_name"))
            user = value;
        else if (key == QLatin1String("password"))
            password = value;
        else if (key == QLatin1String("lc_ctype"))
            charset = value;
    }
    att_ = fb::Attachment::connect(databaseName_, user, password, charset);
}

void TDM::closeConnection()
{
    if (!att_.isAttached())
        return;
    // The first DbError is remembered while the remaining steps still run, and is thrown only
    // after everything is released and disconnected has been sent.
    std::optional<fb::DbError> failure;
    auto attempt = [&failure](const std::function<void()>& step) {
        try {
            step();
        } catch (const fb::DbError& e) {
            if (!failure)
                failure = e;
        }
    };
    attempt([this] { IBEvents1.cancel(); });
    IBSQL1.close();
    // Work still open in the runner is saved by an orderly close. ReconnectDatabase rolls it back
    // beforehand, so that half-done changes are not committed here.
    attempt([this] { IBSQL1.commit(); });
    IBSQL1.abandon();
    for (DataSet* ds : queries()) {
        // Empties the grids through its signals; abandon below then finds no rows and sends none
        // again.
        ds->close();
        attempt([ds] { ds->commit(); });
        ds->abandon();
    }
    attempt([this] { att_.detach(); });
    emit disconnected();
    if (failure)
        throw *failure;
}

QString TDM::createDatabaseStatement(const QString& name, const QString& user, const QString& password)
{
    // The three values are filled in together, so a "%2" inside a name is not replaced in turn. A
    // quote is doubled: O'K becomes 'O''K'.
    return QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 DEFAULT CHARACTER SET WIN1251;")
        .arg(QuoteSqlLiteral(name), QuoteSqlLiteral(user), QuoteSqlLiteral(password));
}

void TDM::createDatabase(const QString& name, const QString& user, const QString& password)
{
    if (att_.isAttached())
        return;
    // If the creation throws, the name and parameters below keep their earlier values.
    att_ = fb::Attachment::create(createDatabaseStatement(name, user, password));
    databaseName_ = name;
    // Keep ordinary parameters, so that a reconnection after a failure reaches the new database.
    params_ = {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password,
               QStringLiteral("lc_ctype=WIN1251")};
}

void TDM::OpenWarrantyCases(const QString& select)
{
    DataSet* q = GarantIBQuery;
    try {
        q->close();
        // Ends the old transaction, which close() leaves active, so that the query opens in a new
        // one.
        q->rollback();
        // The text passed in must not have its own ORDER BY or a closing semicolon. For item 12
        // the statement ends in "WHERE nomzakupprod=12 order by ntalona", and last() then selects
        // the highest number.
        q->setSql(select + QStringLiteral(" order by ntalona"));
        q->open();
        q->last();
    } catch (const std::exception&) {
        q->close();
        WriteRunLog(QStringLiteral("Colision SELECT * FROM GARANT"));
        ReconnectDatabase();
    }
}

void TDM::ConfigureConnection()
{
    // While connected, the name and parameters must go on describing the open database; changed
    // settings take effect only after it is closed.
    if (connected())
        return;
    const Settings& s = shared().settings;
    databaseName_ = s.baseIP + QLatin1Char(':') + s.baseFile;
    params_ = {QStringLiteral("user_name=") + s.baseUser, QStringLiteral("password=") + s.basePassword,
               QStringLiteral("lc_ctype=WIN1251")};
}

bool TDM::OpenDatabase()
{
    try {
        if (connected())
            closeConnection();
        openConnection();
        const bool archive = archiveMode();
        // Chosen before applyMode and reconnected, so whoever reacts to them already finds the
        // source that fits the mode.
        browseSource_ = archive ? QStringLiteral("SelectZakupProdA") : QStringLiteral("SelectZPCount");
        if (applyMode)
            applyMode(archive);
        emit reconnected();
        return true;
    } catch (const std::exception&) {
        WriteRunLog(QStringLiteral("Error Connect database"));
        prompts().information(QStringLiteral("Ошибка подключения к базе"));
        return false;
    }
}

void TDM::ReconnectDatabase()
{
    bool failed = false;
    try {
        if (IBSQL1.inTransaction())
            IBSQL1.rollback();
    } catch (const std::exception&) {
        failed = true;
        // Drops the transaction that could not be rolled back, so closeConnection has no such work
        // left to commit.
        IBSQL1.abandon();
    }
    try {
        closeConnection();
    } catch (const std::exception&) {
        failed = true;
    }
    // A dead link still releases every handle above, so opening again is worth trying: the
    // workstation recovers as soon as the server answers.
    try {
        openConnection();
        emit reconnected();
    } catch (const std::exception&) {
        failed = true;
    }
    // One line covers a failure in any step, even when the opening succeeded: a dead link that
    // fails to close but opens again is still logged.
    if (failed)
        WriteRunLog(QStringLiteral("Error Open Close DataBase"));
}
