/*
 * Creates a throwaway Firebird database through the application's own administration calls and
 * drops it again when the object goes. The caller runs create() first, then uses configure() to
 * point a TDM at the database or connect() for a direct attachment; both rely on the password that
 * create() obtains. While it works, create() replaces the global TDM, the shared settings and the
 * application directory, so nothing else may use them meanwhile.
 */
#pragma once
// Interim: the suite's database made the way an administrator makes one (creation, archive
// tables, the shop script), until the shared test database helper is in place.
#include "app/AppPaths.h"
#include "app/Settings.h"
#include "app/Shared.h"
#include "db/Admin.h"
#include "db/TDM.h"
#include "db/fb/Fb.h"
#include "support/PromptRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

class TestDatabase {
public:
    explicit TestDatabase(const QString& tag)
    {
        // Ten hex digits of a fresh UUID keep the names of parallel or repeated runs apart.
        base_ = QStringLiteral("tarvelo-%1-%2").arg(tag, QUuid::createUuid().toString(QUuid::Id128).left(10));
        file_ = QDir(dataDir()).filePath(base_ + QStringLiteral(".fdb"));
    }
    ~TestDatabase() { drop(); }

    bool create(QString* error)
    {
        password_ = serverPassword();
        QTemporaryDir dir;
        // Sends run.log into the scratch directory, where it is read back below as a further
        // check.
        SetAppDirOverride(dir.path());
        PromptRecorder prompts;
        TDM dm;
        TDM* previous = DM();
        SetDM(&dm);
        Settings saved = shared().settings;
        Settings& s = shared().settings;
        s.baseIP = s.archivIP = QStringLiteral("127.0.0.1");
        s.baseFile = s.archivFile = file_;
        s.baseUser = s.archivUser = QStringLiteral("SYSDBA");
        s.basePassword = s.archivPassword = password_;
        s.baseProtocol = s.archivProtocol = QStringLiteral("TCP");
        s.nameTableZP = base_ + QStringLiteral("-zp.dat");
        s.nameTableGarant = base_ + QStringLiteral("-g.dat");
        bool ok = CreateDatabaseFile(Server::Working) == 1;
        // Noted before the later steps, so that drop() also removes a database whose tables or
        // script failed.
        created_ = ok;
        ok = ok && CreateArchiveTables() == 1;
        QFile f(QStringLiteral(TARVELO_SOURCE_DIR "/sql/tarvelo.sql"));
        ok = ok && f.open(QIODevice::ReadOnly) && RunScript(QString::fromUtf8(f.readAll()), false);
        try {
            dm.closeConnection();
        } catch (const std::exception&) {
        }
        // dm is local to this function, so the global pointer must be put back before it returns.
        SetDM(previous);
        shared().settings = saved;
        QFile log(dir.filePath(QStringLiteral("run.log")));
        // Anything logged counts as a failure, even when all the steps reported success.
        if (log.open(QIODevice::ReadOnly) && log.size() > 0)
            ok = false;
        if (!ok && error)
            *error = QStringLiteral("could not make the database ") + file_;
        SetAppDirOverride(QString());
        return ok;
    }

    void drop()
    {
        if (!created_)
            return;
        // Cleared before the attempt, so a second call, such as the destructor's after an explicit
        // drop(), does nothing.
        created_ = false;
        try {
            fb::Attachment att = connect();
            att.dropDatabase();
        } catch (const std::exception&) {
        }
        QFile::remove(QDir(dataDir()).filePath(base_ + QStringLiteral("-zp.dat")));
        QFile::remove(QDir(dataDir()).filePath(base_ + QStringLiteral("-g.dat")));
    }

    QString name() const { return QStringLiteral("127.0.0.1:") + file_; }
    fb::Attachment connect() const { return fb::Attachment::connect(name(), QStringLiteral("SYSDBA"), password_); }
    void configure(TDM& dm) const
    {
        dm.setDatabaseName(name());
        dm.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + password_,
                      QStringLiteral("lc_ctype=WIN1251")});
    }

private:
    static QString serverPassword()
    {
        const QString fromEnv = qEnvironmentVariable("FIREBIRD_PASSWORD");
        if (!fromEnv.isEmpty())
            return fromEnv;
        // Without the environment variable the project's server script is asked, with up to 30
        // seconds to answer.
        QProcess p;
        p.start(QStringLiteral("bash"),
                {QStringLiteral(TARVELO_SOURCE_DIR "/scripts/firebird-server.sh"), QStringLiteral("password")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    static QString dataDir()
    {
        const QString fromEnv = qEnvironmentVariable("FIREBIRD_DATA_DIR");
        return fromEnv.isEmpty() ? QStringLiteral("/var/lib/firebird/3.0/data") : fromEnv;
    }

    QString base_;
    QString file_;
    QString password_;
    bool created_ = false;
};
