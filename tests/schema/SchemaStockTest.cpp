// Stock units: intake, correction, sale, its undoing, return to the supplier, deletion and the
// warranty and ticket numbers.
#include "SchemaSuite.h"

using namespace schema_test;

class SchemaStock : public SchemaSuite<SchemaStock> {
public:
    static constexpr const char* kTag = "schema-stock";
};

namespace {

// QVariant takes qlonglong but has no constructor for long, which is what std::int64_t is on
// 64-bit Linux. Without the cast, a number in a parameter list would be ambiguous there.
qlonglong N(std::int64_t v) { return static_cast<qlonglong>(v); }

}  // namespace

TEST_F(SchemaStock, APurchaseIsStoredWithEveryColumnOfItsStockRow)
{
    const Parties p = MakeParties(db(), QStringLiteral("buy"));
    const QString serial = Unique(QStringLiteral("SN-BUY"));
    // A fixed day above 12 cannot be mistaken for a month, so the text 14.03.2026 further down
    // proves the order of day and month. A date other than today also shows that the given date is
    // stored and not the current one.
    const QDate bought(2026, 3, 14);
    const std::int64_t item = db().addPurchase(serial, p.model, p.supplier, bought, 24);
    ASSERT_GT(item, 0);
    const auto row = StockRow(db(), item);
    ASSERT_TRUE(row);
    // The supplier shows up twice in the row, as the unit's own reference and as the number of the
    // supplier record. They agree for a purchase but part ways for a repair unit, where the first
    // reads 0 and the second is NULL. The model is likewise checked under both of its columns.
    EXPECT_EQ(row->int64(QStringLiteral("zpnompostav")), p.supplier);
    EXPECT_EQ(row->int64(QStringLiteral("pnomer")), p.supplier);
    EXPECT_EQ(row->text(QStringLiteral("pname")), p.supplierName);
    EXPECT_EQ(row->int64(QStringLiteral("knomer")), p.component);
    EXPECT_EQ(row->text(QStringLiteral("kname")), p.componentName);
    EXPECT_EQ(row->int64(QStringLiteral("mnomer")), p.model);
    EXPECT_EQ(row->int64(QStringLiteral("zpnommodel")), p.model);
    EXPECT_EQ(row->text(QStringLiteral("mname")), p.modelName);
    EXPECT_EQ(row->text(QStringLiteral("serial")), serial);
    EXPECT_EQ(row->text(QStringLiteral("datezakup")), QStringLiteral("14.03.2026"));
    EXPECT_EQ(row->int64(QStringLiteral("srokgarant")), 24);
    EXPECT_EQ(row->int64(QStringLiteral("manytime")), 0);
    // These columns are filled by a later sale or return, so a unit fresh from intake must show
    // them all empty.
    for (const char* empty : {"dateprod", "dateoutpostav", "klname", "ngarant", "nomkl"})
        EXPECT_TRUE(row->text(QLatin1String(empty)).isEmpty()) << empty;
    // The status comes from the client, and an unsold unit has none, so it reads as 0.
    EXPECT_EQ(row->int64(QStringLiteral("Status")), 0);
}

TEST_F(SchemaStock, ARepairUnitBelongsToItsClientAndHasNoSupplier)
{
    const Parties p = MakeParties(db(), QStringLiteral("repair"), 3);
    // A repair unit takes a client where a purchase takes a supplier. The client was made with
    // status 3, which has to reach the row without any sale.
    const std::int64_t item = db().addRepair(Unique(QStringLiteral("RP")), p.model, p.client, QDate::currentDate());
    ASSERT_GT(item, 0);
    const auto row = StockRow(db(), item);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->int64(QStringLiteral("zpnompostav")), 0);
    // No supplier record belongs to the unit, so this column is NULL and not merely 0.
    EXPECT_TRUE(row->isNull(QStringLiteral("pnomer")));
    EXPECT_EQ(row->int64(QStringLiteral("nomkl")), p.client);
    EXPECT_EQ(row->text(QStringLiteral("klname")), p.clientName);
    EXPECT_EQ(row->int64(QStringLiteral("Status")), 3);
    // The unit has a client but was never sold, so the client's number alone does not mark a sale;
    // the sale date does.
    EXPECT_TRUE(row->text(QStringLiteral("dateprod")).isEmpty());
}

// A serial number is stored once, whichever way it comes in again.
TEST_F(SchemaStock, AKnownSerialNumberGivesMinusOneAndIsNotStoredAgain)
{
    const Parties p = MakeParties(db(), QStringLiteral("dup"));
    const QString serial = Unique(QStringLiteral("DUP"));
    // This first intake has to succeed, or the -1 answers below would prove nothing.
    ASSERT_GT(db().addPurchase(serial, p.model, p.supplier, QDate::currentDate()), 0);
    EXPECT_EQ(db().addPurchase(serial, p.model, p.supplier, QDate::currentDate()), -1);
    // Blanks around the number must be dropped before the comparison, or the same unit could be
    // entered twice by a stray blank.
    EXPECT_EQ(db().addPurchase(QStringLiteral("  ") + serial + QStringLiteral(" "), p.model, p.supplier, QDate::currentDate()), -1);
    // Purchases and repair units share one table and one set of serial numbers, so the clash
    // counts across both kinds.
    EXPECT_EQ(db().addRepair(serial, p.model, p.client, QDate::currentDate()), -1);
    // The answer -1 does not by itself show that nothing was written. The count of 1 does, after
    // four attempts in all.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM zakupprod WHERE serial = '%1'").arg(serial)), 1);
    // Letter case makes another serial number.
    EXPECT_GT(db().addPurchase(serial.toLower(), p.model, p.supplier, QDate::currentDate()), 0);
}

TEST_F(SchemaStock, ASaleRecordsClientWarrantyNumberAndToday)
{
    const Parties p = MakeParties(db(), QStringLiteral("sale"), 2);
    // The purchase date is a fixed day in the past, so a sale date copied from it by mistake would
    // not pass for today.
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("SALE")), p.model, p.supplier, QDate(2026, 1, 5));
    const std::int64_t warranty = db().nextWarrantyNumber();
    EXPECT_EQ(db().sell(item, p.client, warranty), QString());
    const auto row = StockRow(db(), item);
    ASSERT_TRUE(row);
    // The sale is given no date, so the database has to fill in the current one by itself.
    EXPECT_EQ(row->text(QStringLiteral("dateprod")), Day(QDate::currentDate()));
    EXPECT_EQ(row->int64(QStringLiteral("ngarant")), warranty);
    EXPECT_EQ(row->int64(QStringLiteral("nomkl")), p.client);
    EXPECT_EQ(row->text(QStringLiteral("klname")), p.clientName);
    EXPECT_EQ(row->int64(QStringLiteral("Status")), 2);
}

// prod sells only a unit in stock; anything else is answered in E and changes nothing.
TEST_F(SchemaStock, ASaleOfAUnitNotInStockIsRefusedAndChangesNothing)
{
    const Parties p = MakeParties(db(), QStringLiteral("refuse"));
    const std::int64_t sold = db().addPurchase(Unique(QStringLiteral("SOLD")), p.model, p.supplier, QDate::currentDate());
    // The first sale uses p.client and number 11, the attempts below use another client and number
    // 12. If a refused sale wrote anything, the row would differ from its earlier state.
    ASSERT_EQ(db().sell(sold, p.client, 11), QString());
    const std::int64_t returned = db().addPurchase(Unique(QStringLiteral("RET")), p.model, p.supplier, QDate::currentDate());
    db().exec(QStringLiteral("execute procedure Returnpostav %1").arg(returned));
    const std::int64_t repair = db().addRepair(Unique(QStringLiteral("REP")), p.model, p.client, QDate::currentDate());
    const std::int64_t other = db().addClient(Unique(QStringLiteral("Другой")), 1);

    struct Case {
        const char* what;
        std::int64_t item;
        const char* expected;
    };
    // Each case expects a fragment of its own message, so a refusal for the wrong reason fails as
    // well. The last number belongs to no unit, so its row is absent both before and after.
    const Case cases[] = {
        {"sold", sold, "уже продан"},
        {"returned to the supplier", returned, "возвращен поставщику"},
        {"repair unit", repair, "ремонт"},
        {"unknown", 987654321, "не найден"},
    };
    for (const Case& c : cases) {
        const auto before = StockRow(db(), c.item);
        // A refused sale comes back as a text and not as a database error, which is why sell is
        // called directly here and RefusalOf is not needed.
        const QString e = db().sell(c.item, other, 12);
        EXPECT_TRUE(e.contains(QString::fromUtf8(c.expected))) << c.what << ": " << e.toStdString();
        const auto after = StockRow(db(), c.item);
        // Has to be an ASSERT: it ensures that both rows exist or neither does, so testing before
        // alone is enough to read through after.
        ASSERT_EQ(before.has_value(), after.has_value()) << c.what;
        if (before) {
            EXPECT_EQ(RowTexts(*before), RowTexts(*after)) << c.what;
        }
    }
}

TEST_F(SchemaStock, UndoingASaleBringsTheUnitBackToStock)
{
    const Parties p = MakeParties(db(), QStringLiteral("undo"));
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("UNDO")), p.model, p.supplier, QDate::currentDate());
    ASSERT_EQ(db().sell(item, p.client, 21), QString());
    // DeleteProd takes the number of the unit and also that of its model.
    db().exec(QStringLiteral("execute procedure DeleteProd %1, %2").arg(item).arg(p.model));
    const auto row = StockRow(db(), item);
    ASSERT_TRUE(row);
    for (const char* empty : {"dateprod", "nomkl", "klname", "ngarant"})
        EXPECT_TRUE(row->text(QLatin1String(empty)).isEmpty()) << empty;
    // Empty columns alone would not prove that the unit is in stock again. A second sale does,
    // since prod refuses a unit that it still counts as sold.
    EXPECT_EQ(db().sell(item, p.client, 22), QString());   // in stock, so it sells again
}

TEST_F(SchemaStock, AUnitInServiceCannotBeTakenBackToStock)
{
    const Parties p = MakeParties(db(), QStringLiteral("inservice"));
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("SVC")), p.model, p.supplier, QDate::currentDate());
    ASSERT_EQ(db().sell(item, p.client, 31), QString());
    // Opens a warranty case on the sold unit. Taking the unit back now would leave that case
    // attached to a unit in stock that has neither a sale nor a client.
    db().exec(QStringLiteral("execute procedure AddGarantIn %1, '%2', 5 ").arg(item).arg(Day(QDate::currentDate())));
    // Taken after the case was opened, so the refused call is the only thing that happens between
    // the two readings.
    const auto before = StockRow(db(), item);
    EXPECT_FALSE(RefusalOf(db(), QStringLiteral("execute procedure DeleteProd %1, %2").arg(item).arg(p.model)).isEmpty());
    EXPECT_EQ(RowTexts(*before), RowTexts(*StockRow(db(), item)));
}

TEST_F(SchemaStock, OnlyAUnitInStockGoesBackToItsSupplier)
{
    const Parties p = MakeParties(db(), QStringLiteral("back"));
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("BACK")), p.model, p.supplier, QDate::currentDate());
    db().exec(QStringLiteral("execute procedure Returnpostav %1").arg(item));
    EXPECT_EQ(StockRow(db(), item)->text(QStringLiteral("dateoutpostav")), Day(QDate::currentDate()));

    const std::int64_t sold = db().addPurchase(Unique(QStringLiteral("BACKSOLD")), p.model, p.supplier, QDate::currentDate());
    ASSERT_EQ(db().sell(sold, p.client, 41), QString());
    const std::int64_t repair = db().addRepair(Unique(QStringLiteral("BACKREP")), p.model, p.client, QDate::currentDate());
    // Three different reasons to refuse: the first unit is sold, the second never had a supplier,
    // and the third already went back in the step above. The last also shows that a second return
    // does not change the recorded date.
    for (const std::int64_t refused : {sold, repair, item}) {
        const auto before = StockRow(db(), refused);
        EXPECT_FALSE(RefusalOf(db(), QStringLiteral("execute procedure Returnpostav %1").arg(refused)).isEmpty());
        EXPECT_EQ(RowTexts(*before), RowTexts(*StockRow(db(), refused)));
    }
}

TEST_F(SchemaStock, APurchaseIsCorrected)
{
    const Parties p = MakeParties(db(), QStringLiteral("fix"));
    // A second set of records, so that model and supplier both change. Correcting the unit with
    // its own values would pass even if the procedure wrote nothing.
    const Parties q = MakeParties(db(), QStringLiteral("fix2"));
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("FIX")), p.model, p.supplier, QDate::currentDate());
    const QString serial = Unique(QStringLiteral("FIXED"));
    // The parameters are the unit, serial number, model, supplier, purchase date and warranty
    // term, and the five values after the unit all differ from the stored ones.
    db().call(QStringLiteral("execute procedure UpdateZakup ?, ?, ?, ?, ?, ?"),
              {N(item), serial, N(q.model), N(q.supplier), QDate(2025, 11, 30), 36});
    const auto row = StockRow(db(), item);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("serial")), serial);
    EXPECT_EQ(row->int64(QStringLiteral("mnomer")), q.model);
    EXPECT_EQ(row->text(QStringLiteral("mname")), q.modelName);
    EXPECT_EQ(row->int64(QStringLiteral("pnomer")), q.supplier);
    EXPECT_EQ(row->text(QStringLiteral("pname")), q.supplierName);
    EXPECT_EQ(row->text(QStringLiteral("datezakup")), QStringLiteral("30.11.2025"));
    EXPECT_EQ(row->int64(QStringLiteral("srokgarant")), 36);
}

TEST_F(SchemaStock, ACorrectionToAnotherUnitsSerialNumberFails)
{
    const Parties p = MakeParties(db(), QStringLiteral("clash"));
    const QString taken = Unique(QStringLiteral("TAKEN"));
    db().addPurchase(taken, p.model, p.supplier, QDate::currentDate());
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("CLASH")), p.model, p.supplier, QDate::currentDate());
    const auto before = StockRow(db(), item);
    // Model and supplier stay as they are and the unit is in stock, so the serial number taken by
    // the other unit is what has to cause the refusal.
    EXPECT_FALSE(RefusalOf(db(), QStringLiteral("execute procedure UpdateZakup ?, ?, ?, ?, ?, ?"),
                           {N(item), taken, N(p.model), N(p.supplier), QDate::currentDate(), 12})
                     .isEmpty());
    // The whole row is compared, so a correction that stored some columns before it failed would
    // be noticed.
    EXPECT_EQ(RowTexts(*before), RowTexts(*StockRow(db(), item)));
}

// The client passes the row's (empty) supplier number to UpdateRemont; the owner stays.
TEST_F(SchemaStock, ARepairUnitIsCorrectedWithItsOwnerKept)
{
    const Parties p = MakeParties(db(), QStringLiteral("fixrep"));
    const std::int64_t item = db().addRepair(Unique(QStringLiteral("FIXREP")), p.model, p.client, QDate::currentDate());
    const QString serial = Unique(QStringLiteral("FIXEDREP"));
    // The 0 stands in the place of the supplier. No client is passed at all, so the procedure has
    // to leave the stored one alone, and it must not take the 0 for a supplier or an owner.
    db().call(QStringLiteral("execute procedure UpdateRemont ?, ?, ?, ?, ?, ?"),
              {N(item), serial, N(p.model), 0, QDate(2026, 2, 1), 3});
    const auto row = StockRow(db(), item);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("serial")), serial);
    EXPECT_EQ(row->text(QStringLiteral("datezakup")), QStringLiteral("01.02.2026"));
    EXPECT_EQ(row->int64(QStringLiteral("srokgarant")), 3);
    EXPECT_EQ(row->int64(QStringLiteral("nomkl")), p.client);
    EXPECT_EQ(row->int64(QStringLiteral("zpnompostav")), 0);
}

// Each correction fits one kind of unit; used on the other kind it fails and changes nothing.
TEST_F(SchemaStock, CorrectionsOfTheWrongKindOfUnitFail)
{
    const Parties p = MakeParties(db(), QStringLiteral("kind"));
    const std::int64_t bought = db().addPurchase(Unique(QStringLiteral("KB")), p.model, p.supplier, QDate::currentDate());
    const std::int64_t repair = db().addRepair(Unique(QStringLiteral("KR")), p.model, p.client, QDate::currentDate());
    struct Case {
        const char* what;
        QString sql;
        QList<QVariant> params;
        std::int64_t item;
    };
    // The first two calls use a fresh serial number and the existing model, so that a clash of
    // serial numbers cannot be what refuses them. The third has its values in the text and passes
    // no parameters; its unit is a proper purchase, but it has no sale whose date could be
    // corrected.
    const Case cases[] = {
        {"UpdateZakup on a repair unit", QStringLiteral("execute procedure UpdateZakup ?, ?, ?, ?, ?, ?"),
         {N(repair), Unique(QStringLiteral("K")), N(p.model), N(p.supplier), QDate::currentDate(), 1}, repair},
        {"UpdateRemont on a purchase", QStringLiteral("execute procedure UpdateRemont ?, ?, ?, ?, ?, ?"),
         {N(bought), Unique(QStringLiteral("K")), N(p.model), 0, QDate::currentDate(), 1}, bought},
        {"updateprod on an unsold unit", QStringLiteral("execute procedure updateprod %1, '01.01.2026' ").arg(bought), {}, bought},
    };
    for (const Case& c : cases) {
        const auto before = StockRow(db(), c.item);
        EXPECT_FALSE(RefusalOf(db(), c.sql, c.params).isEmpty()) << c.what;
        // Reading through the second row without a check relies on a refused correction never
        // removing the unit.
        EXPECT_EQ(RowTexts(*before), RowTexts(*StockRow(db(), c.item))) << c.what;
    }
}

TEST_F(SchemaStock, TheSaleDateOfASoldUnitIsCorrected)
{
    const Parties p = MakeParties(db(), QStringLiteral("saledate"));
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("SD")), p.model, p.supplier, QDate(2026, 1, 1));
    ASSERT_EQ(db().sell(item, p.client, 51), QString());
    // The new date differs from the purchase date and replaces the day of the sale that prod
    // recorded a moment before.
    db().exec(QStringLiteral("execute procedure updateprod %1, '02.02.2026' ").arg(item));
    EXPECT_EQ(StockRow(db(), item)->text(QStringLiteral("dateprod")), QStringLiteral("02.02.2026"));
}

TEST_F(SchemaStock, APurchaseIsDeleted)
{
    const Parties p = MakeParties(db(), QStringLiteral("delete"));
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("DZ")), p.model, p.supplier, QDate::currentDate());
    db().exec(QStringLiteral("execute procedure DeleteZakup %1").arg(item));
    // StockRow gives an empty optional for a unit that is gone. This unit has no warranty case;
    // with one, the same call is refused.
    EXPECT_FALSE(StockRow(db(), item));
}

// The generators behind the numbers: Get gives the last issued, Gen the next.
TEST_F(SchemaStock, LastAndNextWarrantyAndTicketNumbers)
{
    // Setting fixed values makes the test independent of the numbers that earlier tests drew. The
    // two starting values lie far apart, so a procedure that read the wrong generator would be
    // noticed.
    db().exec(QStringLiteral("SET GENERATOR GNGarant TO 500"));
    db().exec(QStringLiteral("SET GENERATOR GNTalona TO 1200"));
    // Asked before and after GenNGarant, which takes the value from 500 to 501. GetNGarant must
    // only read: if it drew a number itself, the first answer would already be 501, and each look
    // at the last number would leave a gap.
    EXPECT_EQ(db().call(QStringLiteral("execute procedure GetNGarant")).int64(QStringLiteral("i")), 500);
    EXPECT_EQ(db().call(QStringLiteral("execute procedure GenNGarant")).int64(QStringLiteral("i")), 501);
    EXPECT_EQ(db().call(QStringLiteral("execute procedure GetNGarant")).int64(QStringLiteral("i")), 501);
    // The same three steps on the other generator, from 1200 to 1201; the warranty numbers drawn
    // above must not have moved it.
    EXPECT_EQ(db().call(QStringLiteral("execute procedure GetNTalona")).int64(QStringLiteral("i")), 1200);
    EXPECT_EQ(db().call(QStringLiteral("execute procedure GenNTalona")).int64(QStringLiteral("i")), 1201);
    EXPECT_EQ(db().call(QStringLiteral("execute procedure GetNTalona")).int64(QStringLiteral("i")), 1201);
}
