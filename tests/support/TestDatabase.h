#pragma once
// A fresh shop database on the real server for one test suite: created through the database
// layer, given its two archive tables (with file names of its own, since bare names share one
// server directory), loaded with sql/tarvelo.sql statement by statement, and dropped at the end.
// Create one per suite (SetUpTestSuite), not per test: creating a database takes a while.
//
// An unreachable server leaves ready() false; TARVELO_REQUIRE_DATABASE in SetUp() then skips the
// test, or fails it when CI=true. A script that does not run is always a failure.
#include "app/Settings.h"
#include "db/fb/Fb.h"

#include <QDate>
#include <QtGlobal>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

class TestDatabase {
public:
    explicit TestDatabase(const QString& tag = QStringLiteral("test"));
    ~TestDatabase();   // drops the database and removes its archive files
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // False when the server could not be reached or the database could not be made.
    bool ready() const { return ready_; }
    QString failure() const { return failure_; }
    QString databaseName() const { return QStringLiteral("127.0.0.1:") + file_; }   // "127.0.0.1:/path"
    QString file() const { return file_; }
    QString archiveZpFile() const { return base_ + QStringLiteral("-zp.dat"); }
    QString archiveGarantFile() const { return base_ + QStringLiteral("-garant.dat"); }
    fb::Attachment connect() const;   // a fresh WIN1251 attachment of its own
    // Working (and archive) connection settings pointing at this database.
    void pointSettings(Settings& s) const;
    // settings.ini text (Windows-1251 is applied when written) connecting the working server to this
    // database, with today as the last archiving date so that a start does not archive; `file`
    // replaces the database path, `extra` is appended (further keys of ARCHIV, then sections).
    QString settingsText(const QString& extra = QString(), const QString& file = QString()) const;
    // Writes settingsText(...) as the settings.ini of the application directory (AppDir()).
    void writeSettingsFile(const QString& extra = QString(), const QString& file = QString()) const;

    static QString user() { return QStringLiteral("SYSDBA"); }
    static QString serverPassword();   // FIREBIRD_PASSWORD, else the server's SYSDBA.password
    static QString dataDirectory();
    static bool serverReachable();
    static bool serverRequired() { return qEnvironmentVariable("CI") == QLatin1String("true"); }
    static QString uniqueName(const QString& prefix);
    static void removeDataFile(const QString& name);

    // Runs statements on a connection of its own and commits.
    void exec(const QString& sql) const;
    std::vector<fb::Row> query(const QString& sql) const;
    std::int64_t scalar(const QString& sql) const;
    // Runs one statement with bound values (QString, QDate, integers; an invalid QVariant is NULL)
    // and commits; its output row.
    fb::Row call(const QString& sql, const QList<QVariant>& params = {}) const;

    // Seeding through the shop's own procedures; each call commits.
    std::int64_t addSupplier(const QString& name) const;
    std::int64_t addComponent(const QString& name) const;
    std::int64_t addModel(const QString& name, std::int64_t component, int alwaysInStock = 0) const;
    std::int64_t addClient(const QString& name, int status) const;
    std::int64_t addPurchase(const QString& serial, std::int64_t model, std::int64_t supplier, const QDate& date,
                             int months = 12) const;
    std::int64_t addRepair(const QString& serial, std::int64_t model, std::int64_t client, const QDate& date) const;
    std::int64_t nextWarrantyNumber() const;
    std::int64_t nextTicketNumber() const;
    QString sell(std::int64_t item, std::int64_t client, std::int64_t warranty) const;   // prod's E
    // n purchases dated today, "SEED-0001"..., under one supplier, component and model.
    std::vector<std::int64_t> seedStock(int n, const QString& serialPrefix = QStringLiteral("SEED-")) const;

private:
    std::int64_t callForNumber(const QString& sql, const QList<QVariant>& params, const QString& output) const;
    void build();
    QString base_;
    QString file_;
    QString failure_;
    bool ready_ = false;
    bool created_ = false;
};

// Binds values to a prepared statement by position: QString as text, QDate as dd.MM.yyyy text,
// an invalid QVariant as NULL, anything else as a 64-bit integer.
void BindValues(fb::Statement& st, const QList<QVariant>& params);

// For SetUp(): a test without its database is skipped, or failed when CI=true.
#define TARVELO_REQUIRE_DATABASE(db)                                                                   \
    do {                                                                                               \
        if (!(db) || !(db)->ready()) {                                                                 \
            const std::string why_ = (db) ? (db)->failure().toStdString() : std::string("no database"); \
            if (TestDatabase::serverRequired())                                                        \
                GTEST_FAIL() << "database server required under CI: " << why_;                        \
            GTEST_SKIP() << "no database server: " << why_;                                            \
        }                                                                                              \
    } while (false)

