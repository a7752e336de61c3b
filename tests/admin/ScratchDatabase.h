#pragma once
// Databases of a test's own on the real server, made through the system's own creation and script
// runner and dropped again at the end. Bare archive file names resolve into the one directory the
// server trusts, so every database gets archive files named after itself.
#include "app/Prompts.h"
#include "app/Settings.h"
#include "app/Shared.h"
#include "db/Admin.h"
#include "db/TDM.h"
#include "db/fb/Fb.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <atomic>

namespace scratch {

// The server's password and data directory are the shared test fixture's.
inline QString serverPassword() { return TestDatabase::serverPassword(); }
inline QString dataDir() { return TestDatabase::dataDirectory(); }

inline QString shopScriptPath() { return QStringLiteral(TARVELO_SOURCE_DIR "/sql/tarvelo.sql"); }

inline QString readShopScript()
{
    QFile f(shopScriptPath());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Runs SQL on a connection of its own, beside the data module's.
inline std::vector<fb::Row> query(const QString& database, const QString& sql)
{
    fb::Attachment att = fb::Attachment::connect(database, QStringLiteral("SYSDBA"), serverPassword());
    fb::Transaction tra(att);
    std::vector<fb::Row> rows = fb::QueryAll(att, tra, sql);
    tra.commit();
    return rows;
}

inline qint64 scalar(const QString& database, const QString& sql)
{
    const auto rows = query(database, sql);
    return rows.empty() ? -1 : rows.front().at(0).toLongLong();
}

inline void execute(const QString& database, const QString& sql)
{
    fb::Attachment att = fb::Attachment::connect(database, QStringLiteral("SYSDBA"), serverPassword());
    fb::Transaction tra(att);
    fb::ExecuteImmediate(att, tra, sql);
    tra.commit();
}

class Database {
public:
    explicit Database(const QString& tag)
    {
        static std::atomic<int> counter{0};
        base_ = QStringLiteral("tarvelo-%1-%2-%3").arg(tag).arg(QCoreApplication::applicationPid()).arg(++counter);
        file_ = QDir(dataDir()).filePath(base_ + QStringLiteral(".fdb"));
    }
    ~Database() { drop(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString file() const { return file_; }
    QString name() const { return QStringLiteral("127.0.0.1:") + file_; }
    QString zpTable() const { return base_ + QStringLiteral("-zp.dat"); }
    QString garantTable() const { return base_ + QStringLiteral("-g.dat"); }

    // Working and archive server both at this database, with the server's own administrator.
    void pointSettings(Settings& s) const
    {
        s.baseIP = s.archivIP = QStringLiteral("127.0.0.1");
        s.baseFile = s.archivFile = file_;
        s.baseUser = s.archivUser = QStringLiteral("SYSDBA");
        s.basePassword = s.archivPassword = serverPassword();
        s.baseProtocol = s.archivProtocol = QStringLiteral("TCP");
        s.nameTableZP = zpTable();
        s.nameTableGarant = garantTable();
        created_ = true;
    }

    void drop()
    {
        if (!created_)
            return;
        created_ = false;
        if (TDM* dm = DM(); dm && dm->connected() && dm->databaseName() == name()) {
            try {
                dm->closeConnection();
            } catch (const std::exception&) {
            }
        }
        try {
            fb::Attachment att = fb::Attachment::connect(name(), QStringLiteral("SYSDBA"), serverPassword());
            att.dropDatabase();
        } catch (const std::exception&) {
            // Never created, or already gone.
        }
        // The server keeps external files beside the databases; remove them where permitted.
        QFile::remove(QDir(dataDir()).filePath(zpTable()));
        QFile::remove(QDir(dataDir()).filePath(garantTable()));
    }

private:
    QString base_;
    QString file_;
    mutable bool created_ = false;
};

// A shop's database as an administrator makes it: creation, archive tables, the shop script.
// Leaves the data module connected to it. Prompts and run log lines go where the caller has
// pointed them.
inline void MakeShopDatabase(Database& db)
{
    db.pointSettings(shared().settings);
    ASSERT_EQ(CreateDatabaseFile(Server::Working), 1);
    ASSERT_EQ(CreateArchiveTables(), 1);
    const QString script = readShopScript();
    ASSERT_FALSE(script.isEmpty()) << "sql/tarvelo.sql is missing";
    ASSERT_TRUE(RunScript(script, false));
}

}  // namespace scratch
