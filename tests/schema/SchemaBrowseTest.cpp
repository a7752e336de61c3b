// The stock list's result sets: the columns every form carries, which units each one finds, and
// the filter and sort clauses the client appends.
#include "SchemaSuite.h"

#include <set>

using namespace schema_test;

class SchemaBrowse : public SchemaSuite<SchemaBrowse> {
public:
    static constexpr const char* kTag = "schema-browse";
};

namespace {

// Reduces rows to the set of their zpnomer values, so a comparison with expected units ignores row
// order and repeated rows. Checks that depend on order or on the number of rows read the vector
// from Select itself.
std::set<std::int64_t> Units(const std::vector<fb::Row>& rows)
{
    std::set<std::int64_t> out;
    for (const fb::Row& r : rows)
        out.insert(r.int64(QStringLiteral("zpnomer")));
    return out;
}

// Each call opens an attachment and a read-only transaction of its own, so it sees what other
// attachments have committed and nothing they still hold open. The declaration order matters:
// cursor, statement, transaction and attachment are destroyed in reverse, each before the one it
// was built on. The rows are gathered first because callers read them after all four are gone.
std::vector<fb::Row> Select(const TestDatabase& db, const QString& sql, const QList<QVariant>& params = {})
{
    fb::Attachment att = db.connect();
    fb::Transaction tra(att, fb::Isolation::ReadCommittedReadOnly);
    fb::Statement st(att, tra, sql);
    BindValues(st, params);
    fb::Cursor c = st.openCursor(tra);
    std::vector<fb::Row> rows;
    while (c.fetch())
        rows.push_back(c.row());
    return rows;
}

// Takes the column names from the prepared statement without opening a cursor, so a form that
// would find no rows is still checked for its columns.
QStringList Columns(const TestDatabase& db, const QString& sql, const QList<QVariant>& params = {})
{
    fb::Attachment att = db.connect();
    fb::Transaction tra(att, fb::Isolation::ReadCommittedReadOnly);
    fb::Statement st(att, tra, sql);
    BindValues(st, params);
    return st.outputNames();
}

}  // namespace

// Every browse statement form reads a result with the stock-row columns; the service forms
// (units on warranty, ticket search) also carry the case's datein and dateoutfirma.
TEST_F(SchemaBrowse, EveryFormCarriesTheStockRowColumns)
{
    struct Form {
        QString sql;
        QList<QVariant> params;
        bool service;
    };
    // Only the serial search has a placeholder and therefore a bound value; the other forms carry
    // their arguments as literals in the text. The service flag marks the two forms that must also
    // return the case dates.
    const Form forms[] = {
        {QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZPCount "), {}, false},
        {QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZakupProdA "), {}, false},
        {QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZakupPeriod('16.12.2005','24.12.2005') "), {}, false},
        {QStringLiteral("SELECT FIRST( 200 ) * FROM SelectProdPeriod('16.12.2005','24.12.2005') "), {}, false},
        {QStringLiteral("SELECT * FROM SelectAllSerial(?) "), {QStringLiteral("X")}, false},
        {QStringLiteral("SELECT * FROM SelectPPeriodGarant( 105 ) "), {}, false},
        {QStringLiteral("SELECT * FROM SelectZPGTalon( 105 ) "), {}, true},
        {QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZPOnGarant "), {}, true},
        {QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZPRemont ('16.12.2005', '24.12.2005') "), {}, false},
    };
    // Both sides are lowered before comparing, since Firebird reports unquoted identifiers in
    // upper case. Only missing columns fail the test: extra columns and a different column order
    // pass.
    for (const Form& f : forms) {
        QStringList names;
        for (const QString& n : Columns(db(), f.sql, f.params))
            names << n.toLower();
        QStringList wanted = StockColumns();
        if (f.service)
            wanted << QStringLiteral("datein") << QStringLiteral("dateoutfirma");
        for (const QString& c : wanted)
            EXPECT_TRUE(names.contains(c.toLower())) << f.sql.toStdString() << " lacks " << c.toStdString();
    }
}

// The client widens the date pickers by a day on each side, so the bounds themselves are out.
TEST_F(SchemaBrowse, PeriodsAreOpenAtBothEnds)
{
    // Filtering on these parties keeps units bought or sold elsewhere in the database out of the
    // expected sets.
    const Parties p = MakeParties(db(), QStringLiteral("period"));
    // These bounds are repeated as text in the three statements below, so a change here has to be
    // made there too. The purchases fall on 16, 17, 23 and 24 December; with both ends excluded
    // only those of the 17th and the 23rd may come back.
    const QDate from(2005, 12, 16), to(2005, 12, 24);
    const std::int64_t onFrom = db().addPurchase(Unique(QStringLiteral("P16")), p.model, p.supplier, from);
    const std::int64_t inside = db().addPurchase(Unique(QStringLiteral("P17")), p.model, p.supplier, from.addDays(1));
    const std::int64_t last = db().addPurchase(Unique(QStringLiteral("P23")), p.model, p.supplier, to.addDays(-1));
    const std::int64_t onTo = db().addPurchase(Unique(QStringLiteral("P24")), p.model, p.supplier, to);
    // Dated 20 December, well inside the period, and sharing the model with the purchases and the
    // client with the later sales. It must therefore be kept out of the sales by the form itself,
    // not by the filter.
    const std::int64_t repair = db().addRepair(Unique(QStringLiteral("P20R")), p.model, p.client, from.addDays(4));

    const auto purchases = Units(Select(db(), QStringLiteral("SELECT * FROM SelectZakupPeriod('16.12.2005','24.12.2005') WHERE  pnomer = %1").arg(p.supplier)));
    EXPECT_EQ(purchases, (std::set<std::int64_t>{inside, last}));
    // The units of the 17th and the 23rd have this model and lie in the period as well, so finding
    // the repair alone shows that this form leaves purchases out.
    const auto repairs = Units(Select(db(), QStringLiteral("SELECT * FROM SelectZPRemont ('16.12.2005', '24.12.2005') WHERE  mnomer = %1").arg(p.model)));
    EXPECT_EQ(repairs, (std::set<std::int64_t>{repair}));

    // Sold on the day each was bought.
    for (const std::int64_t item : {onFrom, inside, last, onTo}) {
        // An empty text from sell means the sale went through; anything else is the refusal, and
        // the assertion prints it.
        ASSERT_EQ(db().sell(item, p.client, 61), QString());
        // Sets the sale date to the purchase date read back from the stock row: the unit bought on
        // 17.12.2005 gets '17.12.2005'. This puts the four sales on the same two bounds and two
        // inner days as the purchases, so the same two units are expected below.
        db().exec(QStringLiteral("execute procedure updateprod %1, '%2' ").arg(item).arg(StockRow(db(), item)->text(QStringLiteral("datezakup"))));
    }
    const auto sales = Units(Select(db(), QStringLiteral("SELECT * FROM SelectProdPeriod('16.12.2005','24.12.2005') WHERE  nomkl = %1").arg(p.client)));
    EXPECT_EQ(sales, (std::set<std::int64_t>{inside, last}));
}

TEST_F(SchemaBrowse, ASerialSearchFindsExactlyThatSerialNumber)
{
    const Parties p = MakeParties(db(), QStringLiteral("serial"));
    const QString serial = Unique(QStringLiteral("AB"));
    // The wanted serial number gets two near misses, one with a character added at the end and one
    // with a character in front. A search by prefix, suffix or substring would return at least one
    // of them as well.
    const std::int64_t item = db().addPurchase(serial, p.model, p.supplier, QDate::currentDate());
    db().addPurchase(serial + QStringLiteral("0"), p.model, p.supplier, QDate::currentDate());
    db().addPurchase(QStringLiteral("X") + serial, p.model, p.supplier, QDate::currentDate());
    const QString statement = QStringLiteral("SELECT * FROM SelectAllSerial(?) ");
    EXPECT_EQ(Units(Select(db(), statement, {serial})), (std::set<std::int64_t>{item}));
    // One blank before and two after the number must not matter, while the next two checks show
    // that letter case does and that a shortened number finds nothing.
    EXPECT_EQ(Units(Select(db(), statement, {QStringLiteral(" ") + serial + QStringLiteral("  ")})), (std::set<std::int64_t>{item}));
    EXPECT_TRUE(Select(db(), statement, {serial.toLower()}).empty());
    EXPECT_TRUE(Select(db(), statement, {serial.left(serial.size() - 1)}).empty());
    // A quote in the scanned text is a character of the serial number, nothing more.
    EXPECT_TRUE(Select(db(), statement, {QStringLiteral("' OR 1=1 --")}).empty());
}

TEST_F(SchemaBrowse, WarrantyAndTicketSearchesFindTheirUnits)
{
    const Parties p = MakeParties(db(), QStringLiteral("numbers"));
    const std::int64_t a = db().addPurchase(Unique(QStringLiteral("NA")), p.model, p.supplier, QDate::currentDate());
    const std::int64_t b = db().addPurchase(Unique(QStringLiteral("NB")), p.model, p.supplier, QDate::currentDate());
    const std::int64_t c = db().addPurchase(Unique(QStringLiteral("NC")), p.model, p.supplier, QDate::currentDate());
    // Units a and b share this number and c gets one 1000 higher. The ticket below joins a and c
    // instead, so each search has a different unit to leave out: c for the warranty, b for the
    // ticket.
    const std::int64_t warranty = db().nextWarrantyNumber();
    ASSERT_EQ(db().sell(a, p.client, warranty), QString());
    ASSERT_EQ(db().sell(b, p.client, warranty), QString());
    ASSERT_EQ(db().sell(c, p.client, warranty + 1000), QString());
    EXPECT_EQ(Units(Select(db(), QStringLiteral("SELECT * FROM SelectPPeriodGarant( %1 ) ").arg(warranty))),
              (std::set<std::int64_t>{a, b}));

    // The ticket number comes back in the output column i. It is fetched once and given to both
    // acceptances, which is what makes them one ticket.
    const std::int64_t ticket = db().call(QStringLiteral("execute procedure GenNTalona")).int64(QStringLiteral("i"));
    const QDate in(2026, 6, 1);
    for (const std::int64_t item : {a, c})
        db().exec(QStringLiteral("execute procedure AddGarantIn %1, '%2', %3 ").arg(item).arg(Day(in)).arg(ticket));
    const auto rows = Select(db(), QStringLiteral("SELECT * FROM SelectZPGTalon( %1 ) ").arg(ticket));
    EXPECT_EQ(Units(rows), (std::set<std::int64_t>{a, c}));
    // The cases have only been opened, so datein holds the day passed to AddGarantIn and
    // dateoutfirma must still read as empty text.
    for (const fb::Row& r : rows) {
        EXPECT_EQ(r.text(QStringLiteral("datein")), Day(in));
        EXPECT_TRUE(r.text(QStringLiteral("dateoutfirma")).isEmpty());
    }
}

// The client's filter and sort clauses, appended to each form, select and order its rows.
TEST_F(SchemaBrowse, FiltersAndSortsApplyToEveryForm)
{
    // The two units differ in supplier, component, model and client but share purchase day,
    // warranty number and ticket. Every source below can therefore reach both, and only the
    // appended filter separates them.
    const Parties p = MakeParties(db(), QStringLiteral("filter"));
    const Parties q = MakeParties(db(), QStringLiteral("filter2"));
    const QDate day = QDate::currentDate().addDays(-2);
    const std::int64_t mine = db().addPurchase(Unique(QStringLiteral("F1")), p.model, p.supplier, day);
    const std::int64_t theirs = db().addPurchase(Unique(QStringLiteral("F2")), q.model, q.supplier, day);
    const std::int64_t warranty = db().nextWarrantyNumber();
    ASSERT_EQ(db().sell(mine, p.client, warranty), QString());
    ASSERT_EQ(db().sell(theirs, q.client, warranty), QString());
    const std::int64_t ticket = db().call(QStringLiteral("execute procedure GenNTalona")).int64(QStringLiteral("i"));
    for (const std::int64_t item : {mine, theirs})
        db().exec(QStringLiteral("execute procedure AddGarantIn %1, '%2', %3 ").arg(item).arg(Day(day)).arg(ticket));

    // Periods leave out their bounds, so this one starts the day before the purchase and ends
    // tomorrow. If today is the 10th, the purchase is on the 8th, the bounds are the 7th and the
    // 11th, and the 8th to the 10th count.
    const QString period = QStringLiteral("'%1','%2'").arg(Day(day.addDays(-1)), Day(QDate::currentDate().addDays(1)));
    const QString sources[] = {
        QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZPCount "),
        QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZakupPeriod(%1) ").arg(period),
        QStringLiteral("SELECT FIRST( 200 ) * FROM SelectProdPeriod(%1) ").arg(period),
        QStringLiteral("SELECT * FROM SelectPPeriodGarant( %1 ) ").arg(warranty),
        QStringLiteral("SELECT * FROM SelectZPGTalon( %1 ) ").arg(ticket),
        QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZPOnGarant "),
    };
    // Each column is tried alone and then all four are joined with AND, so every source must
    // expose pnomer, knomer, mnomer and nomkl under these names.
    const QString filters[] = {
        QStringLiteral(" WHERE  pnomer = %1").arg(p.supplier),
        QStringLiteral(" WHERE  knomer = %1").arg(p.component),
        QStringLiteral(" WHERE  mnomer = %1").arg(p.model),
        QStringLiteral(" WHERE  nomkl = %1").arg(p.client),
        QStringLiteral(" WHERE  pnomer = %1 AND  knomer = %2 AND  mnomer = %3 AND  nomkl = %4")
            .arg(p.supplier).arg(p.component).arg(p.model).arg(p.client),
    };
    const char* sorts[] = {" Order By pname", " Order By kname", " Order By mname", " Order By serial",
                           " Order By DateZakup", " Order By klname", " Order By DateProd", " Order By Ngarant"};
    // Six sources, five filters, and each pair run once unsorted and once with each of the eight
    // sorts: 6 * 5 * 9 = 270 statements. With one row left, the sorted runs show that the clause
    // is accepted and loses nothing; the order itself is tested with the Russian names.
    for (const QString& source : sources) {
        for (const QString& filter : filters) {
            EXPECT_EQ(Units(Select(db(), source + filter)), (std::set<std::int64_t>{mine})) << (source + filter).toStdString();
            for (const char* sort : sorts)
                EXPECT_EQ(Units(Select(db(), source + filter + QLatin1String(sort))), (std::set<std::int64_t>{mine}))
                    << (source + filter + QLatin1String(sort)).toStdString();
        }
    }
}

TEST_F(SchemaBrowse, NamesSortInRussianDictionaryOrder)
{
    // A component of its own lets the query below pick out just these five models through knomer.
    const std::int64_t k = db().addComponent(Unique(QStringLiteral("Сортировка")));
    // Mixed case, Ё and a Latin word tell a dictionary collation from plain code order. By code
    // point the result would be Zebra, Ёлка, Банан, апельсин, яблоко, because Ё and the capitals
    // come before the small letters.
    const QStringList names = {QStringLiteral("яблоко"), QStringLiteral("Ёлка"), QStringLiteral("апельсин"),
                               QStringLiteral("Банан"), QStringLiteral("Zebra")};
    const std::int64_t supplier = db().addSupplier(Unique(QStringLiteral("Сорт")));
    for (const QString& n : names) {
        const std::int64_t m = db().addModel(n, k);
        db().addPurchase(Unique(QStringLiteral("SORT")), m, supplier, QDate::currentDate());
    }
    QStringList order;
    for (const fb::Row& r : Select(db(), QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZPCount  WHERE  knomer = %1 Order By mname").arg(k)))
        order << r.text(QStringLiteral("mname"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("Zebra"), QStringLiteral("апельсин"), QStringLiteral("Банан"),
                                  QStringLiteral("Ёлка"), QStringLiteral("яблоко")}));
}

// External files store no empty values; the archive view gives them back as empty.
TEST_F(SchemaBrowse, TheArchiveViewShowsArchivedUnitsWithTheirNames)
{
    const Parties p = MakeParties(db(), QStringLiteral("archview"));
    // Written straight into the archive table with the numbers of model and supplier but no names.
    // The view has to look up mname and pname from those numbers, and kname through the model,
    // since no component number is stored.
    db().exec(QStringLiteral("INSERT INTO ArchivZakupProd (nomer, serial, Ngarant, DateZakup, DateProd, NomModel, NomKl, "
                             "SrokGarant, DateOutPostav, NomPostav) VALUES (-5, 'ARCH-VIEW', NULL, '03.04.2019', NULL, %1, "
                             "NULL, 6, '05.06.2019', %2)")
                  .arg(p.model)
                  .arg(p.supplier));
    const auto rows = Select(db(), QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZakupProdA  WHERE  pnomer = %1").arg(p.supplier));
    // A fatal check, because calling front() on an empty vector is undefined.
    ASSERT_EQ(rows.size(), 1u);
    const fb::Row& r = rows.front();
    EXPECT_EQ(r.int64(QStringLiteral("zpnomer")), -5);
    EXPECT_EQ(r.text(QStringLiteral("serial")), QStringLiteral("ARCH-VIEW"));
    EXPECT_EQ(r.text(QStringLiteral("pname")), p.supplierName);
    EXPECT_EQ(r.text(QStringLiteral("kname")), p.componentName);
    EXPECT_EQ(r.text(QStringLiteral("mname")), p.modelName);
    EXPECT_EQ(r.text(QStringLiteral("datezakup")), QStringLiteral("03.04.2019"));
    EXPECT_EQ(r.text(QStringLiteral("dateoutpostav")), QStringLiteral("05.06.2019"));
    // Three of these were inserted as NULL; klname is empty because there is no client number to
    // look a name up by.
    for (const char* empty : {"dateprod", "ngarant", "nomkl", "klname"})
        EXPECT_TRUE(r.text(QLatin1String(empty)).isEmpty()) << empty;
    EXPECT_EQ(r.int64(QStringLiteral("Status")), 0);
}
