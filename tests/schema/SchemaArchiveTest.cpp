// ArchivBase: which units move to the archive, and that every unit and warranty case is in
// exactly one place afterwards, also when a run failed halfway and is run again.
#include "SchemaSuite.h"

using namespace schema_test;

// Tests share the database, so checks ask about particular units by number instead of counting
// whole tables. The helpers create units through the shop's own procedures and then move their
// dates into the past.
class SchemaArchive : public SchemaSuite<SchemaArchive> {
protected:
    // Dates the unit's history back as given; the procedures themselves only ever write today.
    void backdate(std::int64_t item, const QString& assignments)
    {
        // The assignments are pasted in as a SET list before the number is filled in, so they must
        // not contain a % placeholder of their own.
        db().exec(QStringLiteral("UPDATE zakupprod SET %1 WHERE nomer = %2").arg(assignments).arg(item));
    }
    std::int64_t purchase(const QString& tag, int months = 12)
    {
        return db().addPurchase(Unique(tag), p_.model, p_.supplier, QDate::currentDate(), months);
    }
    // With years = 3 the unit was sold three years ago today and bought ten days before that; a
    // 12-month warranty has then been over for two years. With years = 0 it counts as sold today.
    std::int64_t soldYearsAgo(const QString& tag, int years, int months = 12)
    {
        const std::int64_t item = purchase(tag, months);
        // The sale has to come first, because it writes today's date, which the update then
        // replaces. An empty text means that the sale was accepted.
        EXPECT_EQ(db().sell(item, p_.client, 1), QString());
        backdate(item, QStringLiteral("datezakup = DATEADD(-%1 YEAR TO CURRENT_DATE) - 10, "
                                      "dateprod = DATEADD(-%1 YEAR TO CURRENT_DATE)").arg(years));
        return item;
    }
    // A case accepted, repaired and given back `monthsAgo` months ago, or still open.
    std::int64_t kase(std::int64_t item, std::optional<int> monthsAgo, std::int64_t firm = 0)
    {
        // Starts five days early, so that giving the unit back on day + 5 falls exactly monthsAgo
        // months before today. An open case has no such date and is simply accepted five days ago.
        const QDate day = QDate::currentDate().addMonths(-monthsAgo.value_or(0)).addDays(-5);
        const std::int64_t c = db().call(QStringLiteral("execute procedure AddGarantIn %1, '%2', 3 ").arg(item).arg(Day(day)))
                                   .int64(QStringLiteral("iNomer"));
        // The later steps run in the order of a real case: sent to the firm on the day of
        // acceptance, repaired after two days, returned after five. An open case stops after
        // acceptance.
        if (monthsAgo) {
            db().exec(QStringLiteral("execute procedure garantOutFirma %1, '%2', %3 ").arg(c).arg(Day(day)).arg(firm));
            db().exec(QStringLiteral("execute procedure Garantwork %1, '%2' ").arg(c).arg(Day(day.addDays(2))));
            db().exec(QStringLiteral("execute procedure Garantout %1, '%2' ").arg(c).arg(Day(day.addDays(5))));
        }
        return c;
    }
    std::int64_t live(std::int64_t item) const
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM zakupprod WHERE nomer = %1").arg(item));
    }
    std::int64_t archived(std::int64_t item) const
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ArchivZakupProd WHERE nomer = %1").arg(item));
    }
    std::int64_t liveCase(std::int64_t c) const
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM garant WHERE nomer = %1").arg(c));
    }
    std::int64_t archivedCase(std::int64_t c) const
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ArchivGarant WHERE nomer = %1").arg(c));
    }
    // A sum of 0 means a lost record and 2 a duplicated one. Which of the two places holds it is
    // left to the caller to check.
    void expectOnePlace(std::int64_t item, const std::vector<std::int64_t>& cases = {}) const
    {
        EXPECT_EQ(live(item) + archived(item), 1) << "unit " << item << ": live " << live(item) << ", archive " << archived(item);
        for (const std::int64_t c : cases)
            EXPECT_EQ(liveCase(c) + archivedCase(c), 1) << "case " << c << ": live " << liveCase(c) << ", archive " << archivedCase(c);
    }
    void archive() const { db().exec(QStringLiteral("execute procedure ArchivBase")); }
    void SetUp() override
    {
        SchemaSuite::SetUp();
        // When the base class skipped the test or failed, there may be no database to create the
        // parties in. Otherwise each test gets its own supplier, model and client.
        if (!IsSkipped() && !HasFatalFailure())
            p_ = MakeParties(db(), QStringLiteral("archive"));
    }
    Parties p_;

public:
    static constexpr const char* kTag = "schema-archive";
};

// Each unit differs from a neighbour in one condition, so a wrong move points at the rule that
// broke. All are archived in a single run, which also shows that units that stay do not hold back
// the others.
TEST_F(SchemaArchive, OldFinishedUnitsMoveAndEverythingElseStays)
{
    struct Case {
        const char* what;
        std::int64_t item;
        std::vector<std::int64_t> cases;
        bool moves;
    };
    std::vector<Case> cases;
    // Age alone is not enough: a unit that was never sold stays however long ago it was bought.
    cases.push_back({"in stock, bought 3 years ago", purchase(QStringLiteral("old-stock")), {}, false});
    backdate(cases.back().item, QStringLiteral("datezakup = DATEADD(-3 YEAR TO CURRENT_DATE)"));
    cases.push_back({"sold 3 years ago, 12 months warranty", soldYearsAgo(QStringLiteral("sold3"), 3), {}, true});
    // Sold exactly three years ago with 36 months of warranty, so the warranty ends today and the
    // unit must still stay.
    cases.push_back({"sold 3 years ago, 36 months warranty", soldYearsAgo(QStringLiteral("sold3w36"), 3, 36), {}, false});
    cases.push_back({"sold today", soldYearsAgo(QStringLiteral("sold0"), 0), {}, false});
    {
        const std::int64_t item = soldYearsAgo(QStringLiteral("sold3case"), 3);
        // The case was closed 30 months ago. The same unit with a case closed 6 months ago, or
        // with an open one, is expected to stay, so the last case counts as well as the sale.
        cases.push_back({"sold 3 years ago, case returned 30 months ago", item, {kase(item, 30, p_.supplier)}, true});
    }
    {
        const std::int64_t item = soldYearsAgo(QStringLiteral("sold3open"), 3);
        cases.push_back({"sold 3 years ago, case still open", item, {kase(item, std::nullopt)}, false});
    }
    {
        const std::int64_t item = soldYearsAgo(QStringLiteral("sold3recent"), 3);
        cases.push_back({"sold 3 years ago, case returned 6 months ago", item, {kase(item, 6)}, false});
    }
    {
        const std::int64_t item = purchase(QStringLiteral("returned2"));
        db().exec(QStringLiteral("execute procedure Returnpostav %1").arg(item));
        // Both dates are moved, so that the unit is not returned before it was bought.
        backdate(item, QStringLiteral("datezakup = DATEADD(-2 YEAR TO CURRENT_DATE), dateoutpostav = DATEADD(-2 YEAR TO CURRENT_DATE)"));
        cases.push_back({"returned to the supplier 2 years ago", item, {}, true});
    }
    {
        const std::int64_t item = purchase(QStringLiteral("returned0"));
        db().exec(QStringLiteral("execute procedure Returnpostav %1").arg(item));
        cases.push_back({"returned to the supplier today", item, {}, false});
    }
    {
        const std::int64_t item = db().addRepair(Unique(QStringLiteral("repair-done")), p_.model, p_.client, QDate::currentDate());
        // The unit came in three years ago and its case was closed 24 months ago, which keeps the
        // history in order.
        backdate(item, QStringLiteral("datezakup = DATEADD(-3 YEAR TO CURRENT_DATE)"));
        cases.push_back({"repair unit given back 2 years ago", item, {kase(item, 24)}, true});
    }
    {
        const std::int64_t item = db().addRepair(Unique(QStringLiteral("repair-open")), p_.model, p_.client, QDate::currentDate());
        cases.push_back({"repair unit in service", item, {kase(item, std::nullopt)}, false});
    }
    {
        const std::int64_t item = db().addRepair(Unique(QStringLiteral("repair-none")), p_.model, p_.client, QDate::currentDate());
        backdate(item, QStringLiteral("datezakup = DATEADD(-3 YEAR TO CURRENT_DATE)"));
        // A repair unit is finished by a returned case. Without any case it stays, even after
        // three years.
        cases.push_back({"repair unit without a case, 3 years old", item, {}, false});
    }

    archive();
    // A unit and its cases must move together, so the same expectation is applied to both.
    for (const Case& c : cases) {
        EXPECT_EQ(archived(c.item), c.moves ? 1 : 0) << c.what;
        expectOnePlace(c.item, c.cases);
        for (const std::int64_t k : c.cases)
            EXPECT_EQ(archivedCase(k), c.moves ? 1 : 0) << c.what;
    }
    // A second run finds nothing more to move and copies nothing twice.
    archive();
    for (const Case& c : cases)
        expectOnePlace(c.item, c.cases);
}

// The archive holds the firm's name as text, so the move has to turn the firm's number into its
// name while copying the other values unchanged.
TEST_F(SchemaArchive, ArchivedRowsKeepTheirValuesAndTheFirmsName)
{
    const std::int64_t item = soldYearsAgo(QStringLiteral("values"), 3);
    // Both cases, 34 and 30 months old, lie after the sale of 36 months ago. One names a firm, the
    // other has firm 0.
    const std::int64_t byFirm = kase(item, 34, p_.supplier);
    const std::int64_t byShop = kase(item, 30, 0);
    // Read before the run, because the unit leaves the stock once it is archived. The row must
    // exist, since the result is dereferenced at once.
    const fb::Row before = *StockRow(db(), item);
    archive();

    const auto rows = db().query(QStringLiteral("SELECT * FROM SelectZakupProdA WHERE zpnomer = %1").arg(item));
    ASSERT_EQ(rows.size(), 1u);
    // Columns are compared as text, so numbers, names and dates go through the same check,
    // including those that are empty.
    for (const char* column : {"serial", "ngarant", "datezakup", "dateprod", "mnomer", "nomkl", "srokgarant", "pnomer",
                               "pname", "kname", "mname", "klname", "dateoutpostav", "Status"})
        EXPECT_EQ(rows[0].text(QLatin1String(column)), before.text(QLatin1String(column))) << column;

    // Ordered by number, which puts the firm's case first because it was created first.
    const auto firms = db().query(QStringLiteral("SELECT nomer, Fname, DateOutKl FROM ArchivGarant WHERE NomZakupProd = %1 ORDER BY nomer").arg(item));
    ASSERT_EQ(firms.size(), 2u);
    EXPECT_EQ(firms[0].int64(QStringLiteral("nomer")), byFirm);
    EXPECT_EQ(firms[0].trimmed(QStringLiteral("Fname")), p_.supplierName);
    EXPECT_EQ(firms[1].int64(QStringLiteral("nomer")), byShop);
    // Firm 0 has no name of its own and is archived as "Нам".
    EXPECT_EQ(firms[1].trimmed(QStringLiteral("Fname")), QStringLiteral("Нам"));
}

// A run that stopped after writing to the archive files but before its deletes were committed
// leaves copies of live units there; the next run completes the move without copying again.
TEST_F(SchemaArchive, ARunLeftHalfwayIsCompletedByTheNextOne)
{
    // Three states a stopped run can leave: copied and marked, copied without a mark, and marked
    // without a copy. Each must end as one archived record.
    const std::int64_t marked = soldYearsAgo(QStringLiteral("half-marked"), 3);
    const std::int64_t markedCase = kase(marked, 30);
    const std::int64_t unmarked = soldYearsAgo(QStringLiteral("half-unmarked"), 3);
    const std::int64_t notWritten = soldYearsAgo(QStringLiteral("half-not-written"), 3);
    // What the failed run left: copies in the files, and the marks it commits before writing.
    for (const std::int64_t item : {marked, unmarked})
        db().exec(QStringLiteral("INSERT INTO ArchivZakupProd (nomer, serial, Ngarant, DateZakup, DateProd, NomModel, NomKl, "
                                 "SrokGarant, DateOutPostav, NomPostav) SELECT nomer, serial, ngarant, datezakup, dateprod, "
                                 "nommodel, nomkl, srokgarant, dateoutpostav, nompostav FROM zakupprod WHERE nomer = %1")
                      .arg(item));
    // The case of the marked unit is copied too, so the next run must avoid a second copy of cases
    // as well as of units.
    db().exec(QStringLiteral("INSERT INTO ArchivGarant (nomer, DateIn, DateWork, DateOutKl, NTalona, NomZakupProd, DateOutFirma, "
                             "Fname) SELECT nomer, datein, datework, dateoutkl, ntalona, nomzakupprod, dateoutfirma, 'Нам' "
                             "FROM garant WHERE nomer = %1")
                  .arg(markedCase));
    for (const std::int64_t item : {marked, notWritten})
        db().exec(QStringLiteral("INSERT INTO ArchivMark (nomer) VALUES (%1)").arg(item));

    archive();
    expectOnePlace(marked, {markedCase});
    expectOnePlace(unmarked);
    expectOnePlace(notWritten);
    // Together with the check for one place, this shows that all three units have left the live
    // table.
    for (const std::int64_t item : {marked, unmarked, notWritten})
        EXPECT_EQ(archived(item), 1);
    // Marks belong to an unfinished run; none may remain after a completed one.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ArchivMark")), 0);
}

// A real failure: a unit whose number the archive's int column cannot hold makes the run fail
// after it has written the units before it. Those stay unchangeable until a later run completes
// their move; nothing is ever in both places once it has.
TEST_F(SchemaArchive, AFailedRunIsRepeatedWithEveryRecordEndingInOnePlace)
{
    const std::int64_t first = soldYearsAgo(QStringLiteral("fail-1"), 3);
    const std::int64_t firstCase = kase(first, 30);
    const std::int64_t second = soldYearsAgo(QStringLiteral("fail-2"), 3);
    // A step of 0 reads the generator without changing it, so that it can be put back later.
    const std::int64_t restore = db().scalar(QStringLiteral("SELECT GEN_ID(GEN_ZAKUPPROD, 0) FROM rdb$database"));
    // The largest 32-bit signed value: the next unit gets 2147483648, one more than the archive's
    // column can hold.
    db().exec(QStringLiteral("SET GENERATOR GEN_ZAKUPPROD TO 2147483647"));
    const std::int64_t tooBig = soldYearsAgo(QStringLiteral("fail-big"), 3);
    ASSERT_GT(tooBig, 2147483647);

    // A non-empty text is the error of the failed run. The two ordinary units have lower numbers
    // and are already copied by then.
    EXPECT_FALSE(RefusalOf(db(), QStringLiteral("execute procedure ArchivBase")).isEmpty());
    // The files hold copies of the units before the failing one, which are all still live.
    EXPECT_EQ(archived(first), 1);
    EXPECT_EQ(archived(second), 1);
    EXPECT_EQ(live(first), 1);
    EXPECT_EQ(live(second), 1);
    // Copies exist in the archive while the unit is still live, so changing it now would make the
    // two differ. The procedure has to refuse, with a message that mentions the archive.
    const QString frozen = RefusalOf(db(), QStringLiteral("execute procedure DeleteProd %1, %2").arg(first).arg(p_.model));
    EXPECT_TRUE(frozen.contains(QStringLiteral("архив"))) << frozen.toStdString();

    // The administrator takes the unit the archive cannot hold out of the way; the next run completes.
    db().exec(QStringLiteral("DELETE FROM ArchivMark WHERE nomer = %1").arg(tooBig));
    // Possible once its mark is gone, because a marked unit cannot be changed.
    db().exec(QStringLiteral("execute procedure DeleteZakup %1").arg(tooBig));
    // Back to the normal range, with a margin of ten above the numbers already given out.
    // Otherwise later units would again get numbers too big for the archive.
    db().exec(QStringLiteral("SET GENERATOR GEN_ZAKUPPROD TO %1").arg(restore + 10));
    archive();
    expectOnePlace(first, {firstCase});
    expectOnePlace(second);
    // The first unit was in both places after the failed run; now the live row is gone and there
    // is still a single copy.
    EXPECT_EQ(live(first), 0);
    EXPECT_EQ(archived(first), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ArchivMark")), 0);
}

// Calling ArchivItem directly would get round the choice of units made by ArchivBase, so it must
// be refused and leave the unit in stock with no copy in the archive.
TEST_F(SchemaArchive, TheMoveOfOneUnitCannotBeCalledOnItsOwn)
{
    const std::int64_t item = purchase(QStringLiteral("in-stock"));
    EXPECT_FALSE(RefusalOf(db(), QStringLiteral("execute procedure ArchivItem %1").arg(item)).isEmpty());
    EXPECT_EQ(live(item), 1);
    EXPECT_EQ(archived(item), 0);
}
