// Warranty cases through their states: accepted, at the firm, repaired, returned; the firm's
// name in SelectGarant; the refusals; the units in service.
#include "SchemaSuite.h"

using namespace schema_test;

// Drives warranty cases through the stored procedures and reads the outcome back from SelectGarant
// or the garant table. A test normally sells a unit with soldUnit, opens a case on it with accept,
// and hands the case number to step, state and kase. The database lasts for the whole suite, so
// each test makes its own units, while p_ belongs to one test and holds the parties of its latest
// soldUnit call.
class SchemaWarranty : public SchemaSuite<SchemaWarranty> {
protected:
    // A sold unit of the test's own.
    std::int64_t soldUnit(const QString& tag)
    {
        // Overwritten by every call: after selling several units a test can name only the last
        // one's supplier and client through p_.
        p_ = MakeParties(db(), tag);
        const std::int64_t item = db().addPurchase(Unique(tag), p_.model, p_.supplier, QDate(2026, 1, 10));
        // sell answers with a text that is empty on success. EXPECT is used because gtest's ASSERT
        // macros need a function that returns void.
        EXPECT_EQ(db().sell(item, p_.client, db().nextWarrantyNumber()), QString());
        return item;
    }
    // Returns the new case's number, which the procedure hands back as iNomer. Many cases share
    // the default ticket 7, so a lookup here goes by case or unit number and not by ticket alone.
    std::int64_t accept(std::int64_t item, const QDate& day, std::int64_t ticket = 7)
    {
        // Each arg fills the lowest placeholder left, so the order of the calls matters: unit 12
        // on kIn with ticket 900 becomes "AddGarantIn 12, '04.05.2026', 900".
        return db().call(QStringLiteral("execute procedure AddGarantIn %1, '%2', %3 ").arg(item).arg(Day(day)).arg(ticket))
            .int64(QStringLiteral("iNomer"));
    }
    void step(const QString& sql) { db().exec(sql); }
    fb::Row kase(std::int64_t nomer)
    {
        const auto rows = db().query(QStringLiteral("SELECT * FROM SelectGarant WHERE nomer = %1").arg(nomer));
        // A missing case is reported here, and the next line then returns an empty row instead of
        // calling front() on an empty result.
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? fb::Row() : rows.front();
    }
    // Which of datein, dateoutfirma, datework, dateoutkl are set, as "1100" for "at the firm".
    QString state(std::int64_t nomer)
    {
        // Read once, so that the four flags describe the same moment.
        const fb::Row r = kase(nomer);
        QString s;
        // The columns stand in the order of the steps, so a case that moves on fills up from the
        // left: 1000, 1100, 1110, 1111. A skipped step would show as a gap, such as 1010.
        for (const char* c : {"datein", "dateoutfirma", "datework", "dateoutkl"})
            s += r.text(QLatin1String(c)).isEmpty() ? QLatin1Char('0') : QLatin1Char('1');
        return s;
    }
    Parties p_;

public:
    // Public because the base template reads Suite::kTag, and a base class has no access to
    // protected members of the class derived from it.
    static constexpr const char* kTag = "schema-warranty";
};

namespace {
// The fixed acceptance day; the other dates of a case are offsets from it, so expected texts do
// not depend on the day the tests run.
const QDate kIn(2026, 5, 4);
}

// Walks one case through all four states and checks after each step that exactly one more date is
// set.
TEST_F(SchemaWarranty, ACaseGoesFromAcceptedToReturned)
{
    const std::int64_t item = soldUnit(QStringLiteral("life"));
    const std::int64_t c = accept(item, kIn, 900);
    // Fatal, because every later statement is built from this number.
    ASSERT_GT(c, 0);
    EXPECT_EQ(state(c), QStringLiteral("1000"));
    EXPECT_EQ(kase(c).int64(QStringLiteral("ntalona")), 900);
    EXPECT_EQ(kase(c).int64(QStringLiteral("nomzakupprod")), item);
    EXPECT_EQ(kase(c).text(QStringLiteral("FNAME")), QString());   // given to no firm yet

    // The firm is given as 0 instead of a supplier's number. The view must then name it "Нам",
    // which differs from the empty name of a case that was given to no firm.
    step(QStringLiteral("execute procedure garantOutFirma %1, '%2', %3 ").arg(c).arg(Day(kIn)).arg(0));
    EXPECT_EQ(state(c), QStringLiteral("1100"));
    EXPECT_EQ(kase(c).text(QStringLiteral("FNAME")), QStringLiteral("Нам"));

    // The repair may be dated the day the unit went to the firm.
    step(QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(c).arg(Day(kIn)));
    EXPECT_EQ(state(c), QStringLiteral("1110"));
    step(QStringLiteral("execute procedure Garantout %1, '%2' ").arg(c).arg(Day(kIn.addDays(1))));
    EXPECT_EQ(state(c), QStringLiteral("1111"));
    EXPECT_EQ(kase(c).text(QStringLiteral("dateoutkl")), Day(kIn.addDays(1)));
}

TEST_F(SchemaWarranty, TheFirmIsNamedFromItsSupplierNumber)
{
    const std::int64_t item = soldUnit(QStringLiteral("firm"));
    const std::int64_t c = accept(item, kIn);
    step(QStringLiteral("execute procedure garantOutFirma %1, '%2', %3 ").arg(c).arg(Day(kIn)).arg(p_.supplier));
    EXPECT_EQ(kase(c).text(QStringLiteral("FNAME")), p_.supplierName);
    EXPECT_EQ(kase(c).int64(QStringLiteral("nomfirma")), p_.supplier);
    // The plain table carries the same case with the firm's number.
    const auto rows = db().query(QStringLiteral("SELECT * FROM garant WHERE nomzakupprod=%1 order by ntalona").arg(item));
    // Fatal, since rows[0] is read below.
    ASSERT_EQ(rows.size(), 1u);
    // Checks only that the columns exist; their values may still be empty, as datework and
    // dateoutkl are for a case at the firm.
    for (const char* column : {"nomer", "datein", "dateoutfirma", "datework", "dateoutkl", "ntalona", "nomzakupprod"})
        EXPECT_TRUE(rows[0].has(QLatin1String(column))) << column;
    EXPECT_EQ(rows[0].int64(QStringLiteral("nomfirma")), p_.supplier);
}

// Giving the case to a firm again after a repair starts the repair anew.
TEST_F(SchemaWarranty, SendingARepairedCaseAgainMakesItAtTheFirmAgain)
{
    const std::int64_t c = accept(soldUnit(QStringLiteral("again")), kIn);
    step(QStringLiteral("execute procedure garantOutFirma %1, '%2', 0 ").arg(c).arg(Day(kIn)));
    step(QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(c).arg(Day(kIn.addDays(3))));
    step(QStringLiteral("execute procedure garantOutFirma %1, '%2', %3 ").arg(c).arg(Day(kIn.addDays(4))).arg(p_.supplier));
    // From 1110 back to 1100: sending the case again has to clear datework and also move
    // dateoutfirma from 4 May to 8 May.
    EXPECT_EQ(state(c), QStringLiteral("1100"));
    EXPECT_EQ(kase(c).text(QStringLiteral("dateoutfirma")), Day(kIn.addDays(4)));
    step(QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(c).arg(Day(kIn.addDays(5))));
    EXPECT_EQ(state(c), QStringLiteral("1110"));
}

// Each step needs the one before it, on a date not before it; a returned case stays closed.
TEST_F(SchemaWarranty, StepsOutOfOrderAreRefusedAndChangeNothing)
{
    // Four cases, each stopped in a different state: accepted (1000), at the firm since 6 May
    // (1100), repaired on 9 May (1110) and returned (1111). Each needs its own unit, because a
    // unit with an open case is not accepted again.
    const std::int64_t accepted = accept(soldUnit(QStringLiteral("o1")), kIn);
    const std::int64_t atFirm = accept(soldUnit(QStringLiteral("o2")), kIn);
    step(QStringLiteral("execute procedure garantOutFirma %1, '%2', 0 ").arg(atFirm).arg(Day(kIn.addDays(2))));
    const std::int64_t repaired = accept(soldUnit(QStringLiteral("o3")), kIn);
    step(QStringLiteral("execute procedure garantOutFirma %1, '%2', 0 ").arg(repaired).arg(Day(kIn)));
    step(QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(repaired).arg(Day(kIn.addDays(5))));
    const std::int64_t returned = accept(soldUnit(QStringLiteral("o4")), kIn);
    step(QStringLiteral("execute procedure garantOutFirma %1, '%2', 0 ").arg(returned).arg(Day(kIn)));
    step(QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(returned).arg(Day(kIn)));
    step(QStringLiteral("execute procedure Garantout %1, '%2' ").arg(returned).arg(Day(kIn)));

    // One forbidden step. The case number is kept beside the finished statement so that the loop
    // can compare the case's row before and after.
    struct Case {
        const char* what;
        std::int64_t kase;
        QString sql;
        const char* expected;   // part of the refusal text, when the database words it
    };
    // The dates are picked so that one rule is broken at a time. Returning atFirm on 7 May is late
    // enough for its 6 May hand-over, so the refusal must come from the missing repair; returning
    // repaired on 8 May fails only because the repair is dated 9 May.
    const Case cases[] = {
        {"to the firm before acceptance", accepted, QStringLiteral("execute procedure garantOutFirma %1, '%2', 0 ").arg(accepted).arg(Day(kIn.addDays(-1))), "меньше"},
        {"repaired before given to a firm", accepted, QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(accepted).arg(Day(kIn)), "Сначала нужно отдать на ремонт"},
        {"returned before repaired", accepted, QStringLiteral("execute procedure Garantout %1, '%2' ").arg(accepted).arg(Day(kIn)), "еще на ремонте"},
        {"repaired before the firm got it", atFirm, QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(atFirm).arg(Day(kIn.addDays(1))), "меньше"},
        {"returned at the firm", atFirm, QStringLiteral("execute procedure Garantout %1, '%2' ").arg(atFirm).arg(Day(kIn.addDays(3))), "еще на ремонте"},
        {"returned before repaired (date)", repaired, QStringLiteral("execute procedure Garantout %1, '%2' ").arg(repaired).arg(Day(kIn.addDays(4))), "меньше"},
        {"a returned case to a firm", returned, QStringLiteral("execute procedure garantOutFirma %1, '%2', 0 ").arg(returned).arg(Day(kIn.addDays(9))), "отдан клиенту"},
        {"a returned case repaired", returned, QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(returned).arg(Day(kIn.addDays(9))), "отдан клиенту"},
        {"unknown case", 987654321, QStringLiteral("execute procedure Garantwork 987654321, '%1' ").arg(Day(kIn)), "не найден"},
    };
    for (const Case& c : cases) {
        const auto before = db().query(QStringLiteral("SELECT * FROM garant WHERE nomer = %1").arg(c.kase));
        // RefusalOf gives an empty text when the statement succeeds, so a step wrongly let through
        // fails the check on the next line.
        const QString refusal = RefusalOf(db(), c.sql);
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.expected))) << c.what << ": " << refusal.toStdString();
        const auto after = db().query(QStringLiteral("SELECT * FROM garant WHERE nomer = %1").arg(c.kase));
        // Guards the front() calls below. The unknown case has no row before or after, so for it
        // the equal sizes are the whole check.
        ASSERT_EQ(before.size(), after.size()) << c.what;
        if (!before.empty()) {
            // Compares every column as name=value, so a refused step that still altered some other
            // field is noticed.
            EXPECT_EQ(RowTexts(before.front()), RowTexts(after.front())) << c.what;
        }
    }
}

TEST_F(SchemaWarranty, OnlySoldOrRepairUnitsWithoutAnOpenCaseAreAccepted)
{
    // Kept in a local variable because soldUnit below replaces p_, while the repair unit at the
    // end still needs these parties.
    const Parties p = MakeParties(db(), QStringLiteral("accept"));
    const std::int64_t inStock = db().addPurchase(Unique(QStringLiteral("AS")), p.model, p.supplier, QDate::currentDate());
    const std::int64_t returned = db().addPurchase(Unique(QStringLiteral("AR")), p.model, p.supplier, QDate::currentDate());
    db().exec(QStringLiteral("execute procedure Returnpostav %1").arg(returned));
    const std::int64_t open = soldUnit(QStringLiteral("aopen"));
    accept(open, kIn);

    struct Case {
        const char* what;
        std::int64_t item;
        const char* expected;
    };
    const Case cases[] = {
        {"unit in stock", inStock, "Продайте товар"},
        {"unit returned to its supplier", returned, "возвращен поставщику"},
        {"unit with an open case", open, "Товар уже у нас"},
        {"unknown unit", 987654321, "не найден"},
    };
    for (const Case& c : cases) {
        // Counted per unit: 1 for the unit with an open case, 0 for the other three. A refused
        // acceptance must leave that number as it was.
        const std::int64_t before = db().scalar(QStringLiteral("SELECT COUNT(*) FROM garant WHERE nomzakupprod = %1").arg(c.item));
        const QString refusal = RefusalOf(db(), QStringLiteral("execute procedure AddGarantIn %1, '%2', 3 ").arg(c.item).arg(Day(kIn)));
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.expected))) << c.what << ": " << refusal.toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM garant WHERE nomzakupprod = %1").arg(c.item)), before) << c.what;
    }

    // A client's unit taken in for repair is accepted unsold.
    const std::int64_t repair = db().addRepair(Unique(QStringLiteral("AREP")), p.model, p.client, QDate::currentDate());
    EXPECT_GT(accept(repair, QDate::currentDate()), 0);
}

// Closes a first case completely, then opens a second one on the same unit 30 days later.
TEST_F(SchemaWarranty, ANewCaseOpensOnlyAfterTheLastWasReturned)
{
    const std::int64_t item = soldUnit(QStringLiteral("next"));
    const std::int64_t first = accept(item, kIn, 100);
    step(QStringLiteral("execute procedure garantOutFirma %1, '%2', 0 ").arg(first).arg(Day(kIn)));
    step(QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(first).arg(Day(kIn)));
    step(QStringLiteral("execute procedure Garantout %1, '%2' ").arg(first).arg(Day(kIn)));
    const std::int64_t second = accept(item, kIn.addDays(30), 101);
    EXPECT_GT(second, first);
    const auto cases = db().query(QStringLiteral("SELECT * FROM SelectGarant WHERE nomzakupprod=%1 order by ntalona").arg(item));
    // Tickets 100 and 101 fix the order of the rows, so cases[1] is the later case.
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[1].int64(QStringLiteral("nomer")), second);
    EXPECT_TRUE(cases[1].text(QStringLiteral("dateoutkl")).isEmpty());
}

TEST_F(SchemaWarranty, ADeletedCaseIsGoneAndItsUnitMayBeAcceptedAgain)
{
    const std::int64_t item = soldUnit(QStringLiteral("del"));
    const std::int64_t c = accept(item, kIn);
    step(QStringLiteral("execute procedure DeletegarantIn %1").arg(c));
    // Asks the table and not SelectGarant, so a row that the view merely left out would still be
    // counted.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM garant WHERE nomer = %1").arg(c)), 0);
    // Same unit, same day: with the first case still there this would be refused as "Товар уже у
    // нас".
    EXPECT_GT(accept(item, kIn), 0);
}

// The units in service are those with an open case, listed with that case's dates.
TEST_F(SchemaWarranty, UnitsInServiceFollowTheirOpenCase)
{
    const std::int64_t item = soldUnit(QStringLiteral("svc"));
    // Runs the query anew on each call, so the same question can be put after every step.
    auto inService = [&] {
        return db().query(QStringLiteral("SELECT * FROM SelectZPOnGarant WHERE zpnomer = %1").arg(item));
    };
    EXPECT_TRUE(inService().empty());
    const std::int64_t c = accept(item, kIn, 555);
    auto rows = inService();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(QStringLiteral("datein")), Day(kIn));
    EXPECT_TRUE(rows[0].text(QStringLiteral("dateoutfirma")).isEmpty());
    step(QStringLiteral("execute procedure garantOutFirma %1, '%2', 0 ").arg(c).arg(Day(kIn.addDays(1))));
    rows = inService();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(QStringLiteral("dateoutfirma")), Day(kIn.addDays(1)));
    step(QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(c).arg(Day(kIn.addDays(2))));
    step(QStringLiteral("execute procedure Garantout %1, '%2' ").arg(c).arg(Day(kIn.addDays(3))));
    EXPECT_TRUE(inService().empty());

    // A second case shows the other way out of service: deleting the open case instead of
    // returning the unit.
    const std::int64_t again = accept(item, kIn.addDays(10), 556);
    ASSERT_EQ(inService().size(), 1u);
    step(QStringLiteral("execute procedure DeletegarantIn %1").arg(again));
    EXPECT_TRUE(inService().empty());
}
