// The command line, as real processes: "-c" alone creates the database and its archive tables;
// anything else ends the process right after the settings are read.
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test runs its own copy of the program in a temporary directory, so the settings.ini it
// reads and the run.log it leaves belong to that test alone. The usual order is writeSettings(),
// run(), then runLog() and databaseExists().
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns before any name is set, yet TearDown() still runs; that is why it
        // checks dbFile_ for being empty.
        if (!TestDatabase::serverReachable())
            GTEST_SKIP() << "no database server";
        ASSERT_TRUE(dir_.isValid());
        exe_ = dir_.filePath(QStringLiteral("tarvelo"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVELO_BIN_DIR "/tarvelo"), exe_));
        QFile::setPermissions(exe_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // One unique stem names the database and both archive files, so tests do not meet in the
        // shared data directory.
        const QString unique = TestDatabase::uniqueName(QStringLiteral("cmdline"));
        dbFile_ = TestDatabase::dataDirectory() + QLatin1Char('/') + unique + QStringLiteral(".fdb");
        zpFile_ = unique + QStringLiteral("-zp.dat");
        garantFile_ = unique + QStringLiteral("-garant.dat");
    }
    void TearDown() override
    {
        // created_ is set by databaseExists(), so the drop is tried only after a test has managed
        // to connect to the database.
        if (!dbFile_.isEmpty() && created_) {
            try {
                fb::Attachment a = fb::Attachment::connect(QStringLiteral("127.0.0.1:") + dbFile_, TestDatabase::user(),
                                                           TestDatabase::serverPassword());
                a.dropDatabase();
            } catch (const fb::DbError&) {
            }
        }
        TestDatabase::removeDataFile(zpFile_);
        TestDatabase::removeDataFile(garantFile_);
    }

    // The address is a parameter so that a test can aim the program at a dead port. The file goes
    // out in windows-1251 with CRLF line ends.
    void writeSettings(const QString& ip)
    {
        const QString text = QStringLiteral("[BASE]\r\nIP=%1\r\nFILE=%2\r\nUser=%3\r\nPassword=%4\r\n[ARCHIV]\r\n"
                                            "NameTableZP=%5\r\nNameTableGarant=%6\r\nDateLastScan=20.12.2026\r\n")
                                 .arg(ip, dbFile_, TestDatabase::user(), TestDatabase::serverPassword(), zpFile_,
                                      garantFile_);
        QFile f(dir_.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringEncoder("windows-1251").encode(text));
    }

    int run(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program start on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(exe_, args);
        // Waits up to two minutes, as creating a database takes real server time.
        EXPECT_TRUE(p.waitForFinished(120000));
        return p.exitCode();
    }

    // A missing log gives an empty string as well, so isEmpty() passes both for no file and for an
    // empty one.
    QString runLog() const
    {
        QFile f(dir_.filePath(QStringLiteral("run.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // Existence is judged by connecting to the server, and any database error counts as absent.
    // Success also marks the database for dropping in TearDown().
    bool databaseExists()
    {
        try {
            fb::Attachment a = fb::Attachment::connect(QStringLiteral("127.0.0.1:") + dbFile_, TestDatabase::user(),
                                                       TestDatabase::serverPassword());
            created_ = true;
            return true;
        } catch (const fb::DbError&) {
            return false;
        }
    }

    QTemporaryDir dir_;
    QString exe_, dbFile_, zpFile_, garantFile_;
    bool created_ = false;
};

TEST_F(CommandLine, CreateSwitchMakesTheDatabaseAndBothArchiveTables)
{
    writeSettings(QStringLiteral("127.0.0.1"));
    run({QStringLiteral("-c")});
    ASSERT_TRUE(databaseExists());
    EXPECT_TRUE(runLog().isEmpty()) << runLog().toStdString();
    fb::Attachment a = fb::Attachment::connect(QStringLiteral("127.0.0.1:") + dbFile_, TestDatabase::user(),
                                               TestDatabase::serverPassword());
    fb::Transaction t(a);
    const auto rows = fb::QueryAll(a, t,
                                   QStringLiteral("select trim(rdb$relation_name) as name, rdb$external_file as f "
                                                  "from rdb$relations where rdb$external_file is not null "
                                                  "order by 1"));
    // Sorting by name puts ARCHIVGARANT before ARCHIVZAKUPPROD, so row 0 must carry the garant
    // file and row 1 the zp file.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(QStringLiteral("name")), QStringLiteral("ARCHIVGARANT"));
    EXPECT_EQ(rows[0].trimmed(QStringLiteral("f")), garantFile_);
    EXPECT_EQ(rows[1].text(QStringLiteral("name")), QStringLiteral("ARCHIVZAKUPPROD"));
    EXPECT_EQ(rows[1].trimmed(QStringLiteral("f")), zpFile_);
}

TEST_F(CommandLine, CreateSwitchWithUnreachableServerLogsBothLines)
{
    // The part after the slash is the port. databaseExists() leaves it out, so it still asks the
    // server on its default port.
    writeSettings(QStringLiteral("127.0.0.1/3999"));
    run({QStringLiteral("-c")});
    EXPECT_FALSE(databaseExists());
    // Dropping empty parts removes the piece after the last line end, so two logged lines give
    // exactly two entries. Only the ends are compared, since each line begins with text the test
    // does not fix.
    const QStringList lines = runLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << runLog().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("     Error CREATE DATABASE")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("     Error create Base")));
}

TEST_F(CommandLine, AnyOtherArgumentsEndAtOnceCreatingNothing)
{
    writeSettings(QStringLiteral("127.0.0.1"));
    // "-C" shows that the case of the switch matters, and a doubled "-c" that it must stand alone.
    const QList<QStringList> cases = {{QStringLiteral("-C")},
                                      {QStringLiteral("-c"), QStringLiteral("-c")},
                                      {QStringLiteral("--help")},
                                      {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}};
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        run(args);
        EXPECT_FALSE(databaseExists());
        EXPECT_TRUE(runLog().isEmpty());
        EXPECT_FALSE(QFile::exists(TestDatabase::dataDirectory() + QLatin1Char('/') + zpFile_));
    }
}

}  // namespace
