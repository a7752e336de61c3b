#pragma once
// A small database of its own for the notification tests: one table for each kind of data that
// the workstations follow, each with a trigger posting the kind's insert, update and delete events
// the way the shop's schema does.
#include "db/TDM.h"
#include "db/fb/Fb.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace events_test {

inline QString ServerPassword() { return TestDatabase::serverPassword(); }
inline QString DataDir() { return TestDatabase::dataDirectory(); }

// The kinds in the order of their event names; each table's trigger posts <Kind>Insert etc.
inline const QStringList& Kinds()
{
    static const QStringList kinds = {QStringLiteral("ZakupProd"), QStringLiteral("Postav"),
                                      QStringLiteral("Garant"),    QStringLiteral("Komplekt"),
                                      QStringLiteral("Model"),     QStringLiteral("Kl")};
    return kinds;
}

class EventsDatabase {
public:
    // Creates the database; on failure returns false and leaves the reason in error().
    bool create()
    {
        password_ = ServerPassword();
        name_ = QStringLiteral("127.0.0.1:") +
                QDir(DataDir()).filePath(QStringLiteral("tarvelo_events_%1.fdb")
                                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
        try {
            fb::Attachment att =
                fb::Attachment::create(TDM::createDatabaseStatement(name_, QStringLiteral("SYSDBA"), password_));
            for (const QString& kind : Kinds()) {
                fb::Transaction tra(att);
                fb::ExecuteImmediate(att, tra,
                                     QStringLiteral("CREATE TABLE %1 (nomer INTEGER NOT NULL PRIMARY KEY, "
                                                    "name VARCHAR(40))")
                                         .arg(kind));
                tra.commit();
                tra.start(att);
                fb::ExecuteImmediate(att, tra,
                                     QStringLiteral("CREATE TRIGGER %1_posts FOR %1 AFTER INSERT OR UPDATE OR DELETE AS "
                                                    "BEGIN "
                                                    "  IF (INSERTING) THEN POST_EVENT '%1Insert'; "
                                                    "  ELSE IF (UPDATING) THEN POST_EVENT '%1Update'; "
                                                    "  ELSE POST_EVENT '%1Delete'; "
                                                    "END")
                                         .arg(kind));
                tra.commit();
            }
            att.detach();
            created_ = true;
        } catch (const fb::DbError& e) {
            error_ = e.message();
            return false;
        }
        return true;
    }

    void drop()
    {
        if (!created_)
            return;
        created_ = false;
        try {
            fb::Attachment att = connect();
            att.dropDatabase();
        } catch (const fb::DbError&) {
        }
    }

    fb::Attachment connect() const { return fb::Attachment::connect(name_, QStringLiteral("SYSDBA"), password_); }

    // Points a data module at this database, as ConfigureConnection does from the settings.
    void configure(TDM& dm) const
    {
        dm.setDatabaseName(name_);
        dm.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + password_,
                      QStringLiteral("lc_ctype=WIN1251")});
    }

    QString name() const { return name_; }
    QString error() const { return error_; }

private:
    QString name_;
    QString password_;
    QString error_;
    bool created_ = false;
};

// Without a server the suite fails under CI and is skipped on a developer's machine.
#define EVENTS_REQUIRE_SERVER(db)                                                                   \
    do {                                                                                            \
        if (!(db).create()) {                                                                       \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                \
                FAIL() << "Firebird server not usable: " << (db).error().toStdString();             \
            GTEST_SKIP() << "Firebird server not usable: " << (db).error().toStdString();           \
        }                                                                                           \
    } while (0)

}  // namespace events_test
