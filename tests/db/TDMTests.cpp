// The data module against the real server: connecting, the run-log lines of failed connections,
// and the reset after a failed call.
#include "app/AppPaths.h"
#include "app/Shared.h"
#include "db/TDM.h"
#include "support/PromptRecorder.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads the whole log as Latin-1, one character for each byte, and without text mode, so the
// "\r\n" line ends stay visible to the checks. A log that was never written reads as an empty
// string, just like an empty one.
QString runLog()
{
    QFile f(AppFile(QStringLiteral("run.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

// One TestDatabase serves the whole suite, while gtest builds a new fixture object for each test,
// so the temporary directory and the prompt recorder start empty every time.
class TDMTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db_ = new TestDatabase; }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override
    {
        TARVELO_REQUIRE_DATABASE(db_);
        ASSERT_TRUE(dir_.isValid());
        SetAppDirOverride(dir_.path());
        Settings& s = shared().settings;
        // The shared settings outlive a test, and some tests change them, the archive mode for
        // example. They go back to defaults before the database's own values are filled in.
        s = Settings{};
        db_->pointSettings(s);
    }
    // Runs before dir_ is destroyed, so the override does not go on naming a directory that has
    // been removed.
    void TearDown() override { SetAppDirOverride(QString()); }

    static TestDatabase* db_;
    QTemporaryDir dir_;
    PromptRecorder prompts_;
};

TestDatabase* TDMTest::db_ = nullptr;

TEST_F(TDMTest, ConfigureConnectionBuildsNameAndParametersWhateverTheProtocol)
{
    TDM dm;
    Settings& s = shared().settings;
    s.baseIP = QStringLiteral("127.0.0.1");
    s.baseFile = QStringLiteral("D:\\base\\stock.gdb");
    s.baseUser = QStringLiteral("SYSDBA");
    s.basePassword = QStringLiteral("secret");
    for (const char* protocol : {"TCP", "NamedPipe", "Local"}) {
        s.baseProtocol = QString::fromLatin1(protocol);
        dm.ConfigureConnection();
        EXPECT_EQ(dm.databaseName(), QStringLiteral("127.0.0.1:D:\\base\\stock.gdb"));
        EXPECT_EQ(dm.params(), (QStringList{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=secret"),
                                            QStringLiteral("lc_ctype=WIN1251")}));
    }
}

TEST_F(TDMTest, OpenDatabaseSetsBrowseSourceByModeOnlyWhenItConnects)
{
    TDM dm;
    bool applied = false, archiveApplied = false;
    dm.applyMode = [&](bool archive) {
        applied = true;
        archiveApplied = archive;
    };
    dm.ConfigureConnection();
    ASSERT_TRUE(dm.OpenDatabase());
    EXPECT_TRUE(applied);
    EXPECT_FALSE(archiveApplied);
    EXPECT_EQ(dm.browseSource(), QStringLiteral("SelectZPCount"));

    // The same module is opened again without a new ConfigureConnection, so OpenDatabase itself
    // has to pick up the changed mode: the source moves from SelectZPCount to SelectZakupProdA.
    shared().settings.archivEnable = true;
    ASSERT_TRUE(dm.OpenDatabase());
    EXPECT_TRUE(archiveApplied);
    EXPECT_EQ(dm.browseSource(), QStringLiteral("SelectZakupProdA"));
    EXPECT_TRUE(prompts_.calls().isEmpty());
}

TEST_F(TDMTest, FailedConnectionsLogOneLineAndShowOneMessage)
{
    struct Case {
        const char* what;
        QString ip, file, password;
    };
    const QString goodFile = db_->file();
    // Each case spoils one value and leaves the other two good, so a failure can be traced to the
    // address, the path or the password.
    const QList<Case> cases = {
        {"unreachable server", QStringLiteral("127.0.0.1/3999"), goodFile, TestDatabase::serverPassword()},
        {"wrong path", QStringLiteral("127.0.0.1"), QStringLiteral("/nonexistent/stock.fdb"), TestDatabase::serverPassword()},
        {"wrong password", QStringLiteral("127.0.0.1"), goodFile, QStringLiteral("not-the-password")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one directory and one recorder. Without this clean-up the second case
        // would find two log lines and two messages.
        QFile::remove(AppFile(QStringLiteral("run.log")));
        prompts_.clear();
        TDM dm;
        bool applied = false;
        dm.applyMode = [&](bool) { applied = true; };
        Settings& s = shared().settings;
        s.baseIP = c.ip;
        s.baseFile = c.file;
        s.basePassword = c.password;
        dm.ConfigureConnection();
        EXPECT_FALSE(dm.OpenDatabase());
        EXPECT_FALSE(dm.connected());
        EXPECT_FALSE(applied);
        EXPECT_TRUE(dm.browseSource().isEmpty());
        EXPECT_EQ(prompts_.informations(), QStringList{QStringLiteral("Ошибка подключения к базе")});
        // Only the end of the line is compared, which leaves its beginning free. The newline count
        // below then shows that nothing else was logged.
        EXPECT_TRUE(runLog().endsWith(QStringLiteral("     Error Connect database\r\n"))) << runLog().toStdString();
        EXPECT_EQ(runLog().count(QLatin1Char('\n')), 1);
    }
}

TEST_F(TDMTest, ReconnectRollsBackTheRunnersWorkAndClosesEveryQuery)
{
    TDM dm;
    dm.ConfigureConnection();
    ASSERT_TRUE(dm.OpenDatabase());
    dm.IBSQL1.setSql(QStringLiteral("execute procedure addkomplekt ?"));
    dm.IBSQL1.setParamText(0, QStringLiteral("Несохранённый"));
    // The transaction is started and deliberately left uncommitted, so the reconnect has to decide
    // what becomes of the added name.
    dm.IBSQL1.startTransaction();
    dm.IBSQL1.execQuery();
    dm.KomplektIBQuery->open();
    dm.ZakupProdIBQuery->setSql(QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZPCount "));
    dm.ZakupProdIBQuery->open();
    ASSERT_TRUE(dm.KomplektIBQuery->isOpen());

    dm.ReconnectDatabase();
    EXPECT_TRUE(dm.connected());
    EXPECT_FALSE(dm.IBSQL1.inTransaction());
    // Goes through every query of the module, including those this test never opened; all must be
    // closed and hold no rows.
    for (DataSet* q : dm.queries()) {
        EXPECT_FALSE(q->isOpen()) << q->objectName().toStdString();
        EXPECT_EQ(q->rowCount(), 0);
    }
    // Reading the list again over the reopened connection shows whether the work was dropped: a
    // row with the added name would mean it had been committed.
    dm.KomplektIBQuery->open();
    for (int i = 0; i < dm.KomplektIBQuery->rowCount(); ++i)
        EXPECT_NE(dm.KomplektIBQuery->row(i).trimmed(QStringLiteral("name")), QStringLiteral("Несохранённый"));
    EXPECT_TRUE(runLog().isEmpty());
}

TEST_F(TDMTest, ReconnectWithoutServerLogsAndStaysDisconnected)
{
    TDM dm;
    dm.ConfigureConnection();
    ASSERT_TRUE(dm.OpenDatabase());
    // The parameters now point at a port nobody listens on: the reopen must fail.
    dm.setDatabaseName(QStringLiteral("127.0.0.1/3999:") + shared().settings.baseFile);
    dm.ReconnectDatabase();
    EXPECT_FALSE(dm.connected());
    EXPECT_TRUE(runLog().endsWith(QStringLiteral("     Error Open Close DataBase\r\n")));
    // A failed reconnect is only logged, whereas a failed OpenDatabase also shows a message.
    EXPECT_TRUE(prompts_.calls().isEmpty());
}

TEST_F(TDMTest, ClosingCommitsWhatTheQueriesTransactionsHold)
{
    TDM dm;
    dm.ConfigureConnection();
    ASSERT_TRUE(dm.OpenDatabase());
    // The supplier query's transaction also carries the supplier procedures.
    DataSet* q = dm.PostavIBQuery1;
    // The transaction is started by hand and the query itself is never opened, so closeConnection
    // must commit a transaction that has no open query.
    q->transaction().start(*dm.attachment());
    fb::Statement st(*dm.attachment(), q->transaction(), QStringLiteral("execute procedure addpostav ?, ?, ?, ?"));
    st.setText(0, QStringLiteral("Закрытие"));
    st.setText(1, QString());
    st.setText(2, QString());
    st.setText(3, QString());
    st.execute(q->transaction());
    st.close();
    dm.closeConnection();
    EXPECT_FALSE(dm.connected());

    // A second connection sees only committed rows, so a count of 1 proves the commit; a rollback
    // would give 0.
    fb::Attachment other = db_->connect();
    fb::Transaction t(other);
    const auto rows = fb::QueryAll(other, t, QStringLiteral("select count(*) as n from postav where name = 'Закрытие'"));
    EXPECT_EQ(rows.at(0).int64(QStringLiteral("n")), 1);
}

}  // namespace
