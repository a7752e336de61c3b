#pragma once
// One database per test suite, built from sql/tarvelo.sql, and the few helpers the schema tests
// share. Every test makes its own rows (serial numbers and names unique to it), so the tests of
// a suite never depend on each other's data.
#include "support/TestDatabase.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace schema_test {

template <typename Suite>
class SchemaSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db_ = std::make_unique<TestDatabase>(QString::fromLatin1(Suite::kTag)); }
    static void TearDownTestSuite() { db_.reset(); }
    void SetUp() override { TARVELO_REQUIRE_DATABASE(db_); }

    static TestDatabase& db() { return *db_; }
    static inline std::unique_ptr<TestDatabase> db_;
};

// "tag-7": a serial number or name no other test uses.
inline QString Unique(const QString& tag)
{
    static std::atomic<int> counter{0};
    return tag + QLatin1Char('-') + QString::number(++counter);
}

inline QString Day(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// A supplier, component, model and client of the test's own.
struct Parties {
    std::int64_t supplier = 0, component = 0, model = 0, client = 0;
    QString supplierName, componentName, modelName, clientName;
};

inline Parties MakeParties(const TestDatabase& db, const QString& tag, int clientStatus = 2)
{
    Parties p;
    p.supplierName = Unique(QStringLiteral("Поставщик ") + tag);
    p.componentName = Unique(QStringLiteral("Винчестер ") + tag);
    p.modelName = Unique(QStringLiteral("WD ") + tag);
    p.clientName = Unique(QStringLiteral("Петров ") + tag);
    p.supplier = db.addSupplier(p.supplierName);
    p.component = db.addComponent(p.componentName);
    p.model = db.addModel(p.modelName, p.component);
    p.client = db.addClient(p.clientName, clientStatus);
    return p;
}

// The unit's row of the working browse view, if it has one.
inline std::optional<fb::Row> StockRow(const TestDatabase& db, std::int64_t item)
{
    const auto rows = db.query(QStringLiteral("SELECT * FROM SelectZPCount WHERE zpnomer = %1").arg(item));
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

// Every value of a row as text, so that "unchanged" compares the whole row.
inline QStringList RowTexts(const fb::Row& row)
{
    QStringList texts;
    for (int i = 0; i < row.size(); ++i)
        texts << row.name(i) + QLatin1Char('=') + row.text(row.name(i));
    return texts;
}

inline QString RefusalOf(const TestDatabase& db, const QString& sql, const QList<QVariant>& params = {})
{
    try {
        db.call(sql, params);
    } catch (const fb::DbError& e) {
        return e.message();
    }
    return QString();
}

// The stock-row columns every browse result carries, and the two that service results add.
inline const QStringList& StockColumns()
{
    static const QStringList columns = {
        QStringLiteral("zpnomer"),   QStringLiteral("zpnompostav"), QStringLiteral("pnomer"),
        QStringLiteral("pname"),     QStringLiteral("knomer"),      QStringLiteral("kname"),
        QStringLiteral("mnomer"),    QStringLiteral("mname"),       QStringLiteral("zpnommodel"),
        QStringLiteral("serial"),    QStringLiteral("ngarant"),     QStringLiteral("nomkl"),
        QStringLiteral("klname"),    QStringLiteral("datezakup"),   QStringLiteral("dateprod"),
        QStringLiteral("dateoutpostav"), QStringLiteral("srokgarant"), QStringLiteral("manytime"),
        QStringLiteral("Status")};
    return columns;
}

}  // namespace schema_test
