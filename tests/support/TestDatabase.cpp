/*
 * Builds a throwaway Firebird database for tests, offers helpers to fill and query it, and drops
 * it again. The constructor probes the server and then runs build(); a failure leaves ready_ false
 * with the reason in failure_, while created_ alone decides whether the destructor has anything to
 * drop. The SQL helpers each open a connection of their own and commit before returning, so other
 * connections can see their work. The seeding helpers pass through call(), which binds their
 * values with BindValues and hands back the output row.
 */
#include "support/TestDatabase.h"

#include "app/AppPaths.h"

#include "db/ArchiveTables.h"
#include "db/ScriptSplit.h"
#include "db/TDM.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QProcess>
#include <QRegularExpression>
#include <atomic>
#include <cstdio>

void BindValues(fb::Statement& st, const QList<QVariant>& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        // Validity is tested first because an invalid variant has no type to branch on. A variant
        // holding a null QString is still valid, so it goes to setText and not to setNull;
        // addSupplier passes such values.
        if (!v.isValid())
            st.setNull(i);
        else if (v.typeId() == QMetaType::QString)
            st.setText(i, v.toString());
        else if (v.typeId() == QMetaType::QDate)
            st.setDate(i, fb::DateText(v.toDate()));
        else
            st.setInt64(i, v.toLongLong());
    }
}

QString TestDatabase::serverPassword()
{
    // Worked out once per process at first use, so a later change of the environment variable has
    // no effect.
    static const QString password = [] {
        const QString fromEnv = qEnvironmentVariable("FIREBIRD_PASSWORD");
        if (!fromEnv.isEmpty())
            return fromEnv;
        QFile f(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
        if (f.open(QIODevice::ReadOnly)) {
            // The quotes are optional: ISC_PASSWORD="abc" and ISC_PASSWORD=abc both capture abc.
            // The multiline option lets ^ and $ match at each line, so the assignment may stand
            // below other lines.
            const QRegularExpression re(QStringLiteral("^ISC_PASSWORD=\"?([^\"\\n]*)\"?\\s*$"),
                                        QRegularExpression::MultilineOption);
            const auto m = re.match(QString::fromUtf8(f.readAll()));
            if (m.hasMatch())
                return m.captured(1);
        }
        // Not readable as this user: the server script knows how to ask.
        QProcess p;
        p.start(QStringLiteral("bash"),
                {QStringLiteral(TARVELO_SOURCE_DIR "/scripts/firebird-server.sh"), QStringLiteral("password")});
        // Blocks for at most 30 seconds; trimmed() below takes off the newline that ends the
        // script's output.
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }();
    return password;
}

QString TestDatabase::dataDirectory()
{
    const QString fromEnv = qEnvironmentVariable("FIREBIRD_DATA_DIR");
    return fromEnv.isEmpty() ? QStringLiteral("/var/lib/firebird/3.0/data") : fromEnv;
}

// Asks for a file that is not expected to exist and judges the server by the error text. The
// answer is not cached, so each call makes a new connection attempt.
bool TestDatabase::serverReachable()
{
    try {
        fb::Attachment::connect(QStringLiteral("127.0.0.1:") + dataDirectory() + QStringLiteral("/no-such-probe.fdb"),
                                user(), serverPassword());
        return true;
    } catch (const fb::DbError& e) {
        // Refused for a missing file means the server is there and accepted the login.
        const QString m = e.message();
        const bool answered = m.contains(QLatin1String("No such file")) || m.contains(QLatin1String("I/O error"));
        // Under CI the failure is recorded here already, before any test looks at ready();
        // elsewhere the caller just gets false and tests can skip.
        if (!answered && serverRequired())
            ADD_FAILURE() << "database server not reachable: " << m.toStdString();
        return answered;
    }
}

// The process id keeps parallel test programs apart and the counter keeps objects within one
// program apart. The clock part wraps after about 28 hours and guards against a reused process id.
// With prefix "test", process 4242 and clock 1700000012345, the first name is
// tarvelo-test-4242-12345-1.
QString TestDatabase::uniqueName(const QString& prefix)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tarvelo-%1-%2-%3-%4")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
        .arg(++counter);
}

void TestDatabase::removeDataFile(const QString& name)
{
    // With an empty name filePath would give the data directory itself. A file that is already
    // gone is no error, as the result of remove is ignored.
    if (!name.isEmpty())
        QFile::remove(QDir(dataDirectory()).filePath(name));
}

TestDatabase::TestDatabase(const QString& tag)
{
    base_ = uniqueName(tag);
    file_ = QDir(dataDirectory()).filePath(base_ + QStringLiteral(".fdb"));
    if (!serverReachable()) {
        failure_ = QStringLiteral("server not reachable on 127.0.0.1");
        return;
    }
    try {
        build();
        // Set only after the whole script has run. Exceptions are caught here, so the object still
        // counts as constructed and its destructor cleans up a half-built database.
        ready_ = true;
    } catch (const fb::DbError& e) {
        failure_ = e.message();
        ADD_FAILURE() << "cannot build the test database " << databaseName().toStdString() << ": "
                      << failure_.toStdString();
    } catch (const std::exception& e) {
        failure_ = QString::fromLocal8Bit(e.what());
        ADD_FAILURE() << "cannot build the test database " << databaseName().toStdString() << ": " << e.what();
    }
}

// The creating attachment speaks no character set of its own, so the schema, whose texts are
// Russian, runs on an ordinary WIN1251 attachment like the application's script runner.
void TestDatabase::build()
{
    fb::Attachment::create(TDM::createDatabaseStatement(databaseName(), user(), serverPassword())).detach();
    // Set straight after creation, before any step that can throw, so that a failing script still
    // leads to a drop.
    created_ = true;
    fb::Attachment att = connect();
    // One transaction per statement: a table must be committed before later statements can rely on
    // it.
    auto run = [&att](const QString& sql) {
        fb::Transaction t(att);
        fb::ExecuteImmediate(att, t, sql);
        t.commit();
    };
    run(ArchiveZakupProdStatement(archiveZpFile()));
    run(ArchiveGarantStatement(archiveGarantFile()));
    QFile script(QStringLiteral(TARVELO_SOURCE_DIR "/sql/tarvelo.sql"));
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error("sql/tarvelo.sql cannot be read");
    int n = 0;
    for (const QString& statement : SplitScript(QString::fromUtf8(script.readAll()))) {
        ++n;
        try {
            run(statement);
        } catch (const fb::DbError& e) {
            // Rethrown with the statement's number, counted from 1, and its first 400 characters,
            // then reported by the constructor's std::exception handler. Message and statement go
            // into one arg() call, so a percent sign in the message is not taken for a
            // placeholder.
            throw std::runtime_error(QStringLiteral("statement %1 of sql/tarvelo.sql failed: %2\n%3")
                                         .arg(n)
                                         .arg(e.message(), statement.left(400))
                                         .toStdString());
        }
    }
    att.detach();
}

TestDatabase::~TestDatabase()
{
    if (!created_)
        return;
    // Firebird refuses to drop a database that others are attached to, so the application's
    // connection is closed first, but only if it points at this database.
    if (TDM* dm = DM(); dm && dm->connected() && dm->databaseName() == databaseName()) {
        try {
            dm->closeConnection();
        } catch (const std::exception&) {
        }
    }
    // Nothing may escape a destructor, so a failed drop is only printed and the archive files are
    // still removed.
    try {
        connect().dropDatabase();
    } catch (const std::exception& e) {
        // Usually an attachment a test left open; the database then stays behind, named uniquely.
        std::fprintf(stderr, "TestDatabase: cannot drop %s: %s\n", qPrintable(databaseName()), e.what());
    }
    // The server keeps the archive files beside its databases and never removes them itself.
    removeDataFile(archiveZpFile());
    removeDataFile(archiveGarantFile());
}

fb::Attachment TestDatabase::connect() const { return fb::Attachment::connect(databaseName(), user(), serverPassword()); }

QString TestDatabase::settingsText(const QString& extra, const QString& file) const
{
    // All seven values are filled in by one arg() call, so a percent sign in the password or in
    // extra stays as it is.
    return QStringLiteral("[BASE]\r\nIP=127.0.0.1\r\nFILE=%1\r\nUser=%2\r\nPassword=%3\r\n"
                          "[ARCHIV]\r\nDateLastScan=%4\r\nNameTableZP=%5\r\nNameTableGarant=%6\r\n%7")
        .arg(file.isEmpty() ? file_ : file, user(), serverPassword(), fb::DateText(QDate::currentDate()),
             archiveZpFile(), archiveGarantFile(), extra);
}

void TestDatabase::writeSettingsFile(const QString& extra, const QString& file) const
{
    QFile f(AppFile(QStringLiteral("settings.ini")));
    // A failed open marks the running test as failed but does not throw, so the caller carries on
    // without new settings.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << f.fileName().toStdString();
        return;
    }
    f.write(QStringEncoder("windows-1251").encode(settingsText(extra, file)));
}

void TestDatabase::pointSettings(Settings& s) const
{
    // Working and archive sides get the same database. The file fields take the bare path, since
    // the host has its own field. Only the passed object changes; settings.ini is untouched.
    s.baseIP = s.archivIP = QStringLiteral("127.0.0.1");
    s.baseFile = s.archivFile = file_;
    s.baseUser = s.archivUser = user();
    s.basePassword = s.archivPassword = serverPassword();
    s.nameTableZP = archiveZpFile();
    s.nameTableGarant = archiveGarantFile();
}

void TestDatabase::exec(const QString& sql) const
{
    fb::Attachment att = connect();
    fb::Transaction t(att);
    fb::ExecuteImmediate(att, t, sql);
    // An exception from the statement skips this commit and reaches the test.
    t.commit();
}

std::vector<fb::Row> TestDatabase::query(const QString& sql) const
{
    fb::Attachment att = connect();
    fb::Transaction t(att);
    auto rows = fb::QueryAll(att, t, sql);
    t.commit();
    return rows;
}

std::int64_t TestDatabase::scalar(const QString& sql) const
{
    const auto rows = query(sql);
    // -1 stands for no row or no column, so a query that can itself yield -1 is better read
    // through query().
    return rows.empty() || rows.front().size() == 0 ? -1 : rows.front().at(0).toLongLong();
}

fb::Row TestDatabase::call(const QString& sql, const QList<QVariant>& params) const
{
    fb::Attachment att = connect();
    fb::Transaction t(att);
    fb::Statement st(att, t, sql);
    BindValues(st, params);
    // The output row is taken while the transaction is still open, then returned after the commit.
    const fb::Row r = st.execute(t);
    t.commit();
    return r;
}

std::int64_t TestDatabase::callForNumber(const QString& sql, const QList<QVariant>& params, const QString& output) const
{
    return call(sql, params).int64(output);
}

std::int64_t TestDatabase::addSupplier(const QString& name) const
{
    // The three null strings are bound as text, not as NULL.
    return callForNumber(QStringLiteral("execute procedure addpostav ?, ?, ?, ?"),
                         {name, QString(), QString(), QString()}, QStringLiteral("iNomer"));
}

std::int64_t TestDatabase::addComponent(const QString& name) const
{
    return callForNumber(QStringLiteral("execute procedure addkomplekt ?"), {name}, QStringLiteral("iNomer"));
}

std::int64_t TestDatabase::addModel(const QString& name, std::int64_t component, int alwaysInStock) const
{
    // On 64-bit Linux std::int64_t is long, which QVariant's constructors leave ambiguous;
    // fromValue<qlonglong> names the type outright.
    return callForNumber(QStringLiteral("execute procedure addmodel ?, ?, ?"),
                         {name, QVariant::fromValue<qlonglong>(component), alwaysInStock}, QStringLiteral("iNomer"));
}

std::int64_t TestDatabase::addClient(const QString& name, int status) const
{
    return callForNumber(QStringLiteral("execute procedure addkl ?, ?"), {name, status}, QStringLiteral("iNomer"));
}

std::int64_t TestDatabase::addPurchase(const QString& serial, std::int64_t model, std::int64_t supplier,
                                       const QDate& date, int months) const
{
    // The values follow the procedure's parameter order, because binding is by position. The date
    // is sent as text by BindValues.
    return callForNumber(QStringLiteral("execute procedure addzakup ?, ?, ?, ?, ?"),
                         {serial, QVariant::fromValue<qlonglong>(model), QVariant::fromValue<qlonglong>(supplier), date,
                          months},
                         QStringLiteral("iNomer"));
}

std::int64_t TestDatabase::addRepair(const QString& serial, std::int64_t model, std::int64_t client,
                                     const QDate& date) const
{
    // The fifth argument is fixed at 0; a test that needs another value has to use call()
    // directly.
    return callForNumber(QStringLiteral("execute procedure addremont ?, ?, ?, ?, ?"),
                         {serial, QVariant::fromValue<qlonglong>(model), QVariant::fromValue<qlonglong>(client), date, 0},
                         QStringLiteral("iNomer"));
}

std::int64_t TestDatabase::nextWarrantyNumber() const
{
    // The output column here is "i", unlike the "iNomer" of the add procedures.
    return callForNumber(QStringLiteral("execute procedure GenNGarant"), {}, QStringLiteral("i"));
}

std::int64_t TestDatabase::nextTicketNumber() const
{
    return callForNumber(QStringLiteral("execute procedure GenNTalona"), {}, QStringLiteral("i"));
}

QString TestDatabase::sell(std::int64_t item, std::int64_t client, std::int64_t warranty) const
{
    // The three numbers are written into the SQL itself, which needs no quoting for integers.
    // Column E is returned as it comes, for the test to judge.
    return call(QStringLiteral("execute procedure prod %1, %2, %3 ").arg(item).arg(client).arg(warranty))
        .text(QStringLiteral("E"));
}

std::vector<std::int64_t> TestDatabase::seedStock(int n, const QString& serialPrefix) const
{
    // Supplier, component and model come first because their numbers feed the later calls. They
    // are created even when n is 0, which returns an empty list.
    const std::int64_t supplier = addSupplier(QStringLiteral("Поставщик ") + serialPrefix);
    const std::int64_t component = addComponent(QStringLiteral("Товар ") + serialPrefix);
    const std::int64_t model = addModel(QStringLiteral("Модель ") + serialPrefix, component);
    std::vector<std::int64_t> items;
    for (int i = 1; i <= n; ++i)
        items.push_back(addPurchase(serialPrefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), model, supplier,
                                    QDate::currentDate()));
    return items;
}
