// Suppliers, components, models and clients: adding, correcting, the model lists, the copies of
// their names in the stock rows, and deletes that would leave records without their references.
#include "SchemaSuite.h"

using namespace schema_test;

// Handing the class to its own base as template argument lets SchemaSuite reach the kTag declared
// here at compile time, with no virtual call.
class SchemaReference : public SchemaSuite<SchemaReference> {
public:
    static constexpr const char* kTag = "schema-reference";
};

namespace {

// Runs the given list query as it stands and looks for the number in C++, so the test reads the
// same unfiltered, sorted list that the query text asks for. Gives the first row whose nomer
// matches, or nullopt when none does, so a caller has to assert the result before reading through
// it.
std::optional<fb::Row> RowWhere(const TestDatabase& db, const QString& sql, std::int64_t nomer)
{
    // The result of the query lives only as long as this loop. Returning the row copies it into
    // the optional, so it stays valid afterwards.
    for (const fb::Row& row : db.query(sql))
        if (row.int64(QStringLiteral("nomer")) == nomer)
            return row;
    return std::nullopt;
}

}  // namespace

TEST_F(SchemaReference, SuppliersAreAddedAndCorrectedWithTheirFourTexts)
{
    // Ё and the quotation marks « » lie outside the unbroken А to я block of Windows-1251, so a
    // conversion that merely shifts that block would spoil this name.
    const QString name = Unique(QStringLiteral("ООО «Ёлка»"));
    // Only the name is padded, with two blanks in front and one behind; the other three texts must
    // come back exactly as sent. The texts travel as bound parameters, in the order name, address,
    // telephone, contact.
    const fb::Row added = db().call(QStringLiteral("execute procedure addpostav ?, ?, ?, ?"),
                                    {QStringLiteral("  ") + name + QStringLiteral(" "), QStringLiteral("г. Киев, ул. Щорса, 5"),
                                     QStringLiteral("+380 44 123"), QStringLiteral("Пётр Іванов")});
    const std::int64_t n = added.int64(QStringLiteral("iNomer"));
    ASSERT_GT(n, 0);
    // Read back through a separate query, so the checks below see what the table holds and not
    // what the procedure answered.
    auto row = RowWhere(db(), QStringLiteral("select * from postav order by name"), n);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("name")), name);   // stored without the blanks around it
    EXPECT_EQ(row->text(QStringLiteral("adress")), QStringLiteral("г. Киев, ул. Щорса, 5"));
    EXPECT_EQ(row->text(QStringLiteral("tel")), QStringLiteral("+380 44 123"));
    // Ukrainian letters belong to Windows-1251 as well.
    EXPECT_EQ(row->text(QStringLiteral("contact")), QStringLiteral("Пётр Іванов"));

    // The number goes first, then the four texts in the order addpostav takes them. Each text
    // changes, and the telephone is cleared, so a column that the procedure forgot would still
    // show its old value.
    db().call(QStringLiteral("execute procedure UpdatePostav ?, ?, ?, ?, ?"),
              {QVariant::fromValue<qlonglong>(n), name + QStringLiteral(" 2"), QStringLiteral("Адрес"), QString(),
               QStringLiteral("Контакт")});
    // The row read earlier is a copy with the old texts, so it has to be fetched again after the
    // correction.
    row = RowWhere(db(), QStringLiteral("select * from postav order by name"), n);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("name")), name + QStringLiteral(" 2"));
    EXPECT_EQ(row->text(QStringLiteral("adress")), QStringLiteral("Адрес"));
    // A null QString equals an empty one in Qt, so this holds whether the column keeps NULL or an
    // empty text.
    EXPECT_EQ(row->text(QStringLiteral("tel")), QString());
    EXPECT_EQ(row->text(QStringLiteral("contact")), QStringLiteral("Контакт"));
}

TEST_F(SchemaReference, CorrectingARecordThatIsGoneFails)
{
    // In SQL an UPDATE that matches no row is no error, so each procedure has to raise one itself.
    // Without that, correcting a record that someone else has just deleted would look like a
    // success.
    const QString calls[] = {
        QStringLiteral("execute procedure UpdatePostav 999999, 'x', '', '', ''"),
        QStringLiteral("execute procedure updatekomplekt 999999, 'x'"),
        QStringLiteral("execute procedure updatemodel 999999, 'x', 1, 0"),
        QStringLiteral("execute procedure updatekl 999999, 'x', 1"),
    };
    // RefusalOf gives the error text of the statement, and an empty text means that it went
    // through. EXPECT lets the loop go on, and the printed statement tells which procedure
    // accepted the number.
    for (const QString& sql : calls)
        EXPECT_FALSE(RefusalOf(db(), sql).isEmpty()) << sql.toStdString();
}

TEST_F(SchemaReference, ComponentsModelsAndClientsKeepTheirNamesFlagsAndStatus)
{
    const QString component = Unique(QStringLiteral("Монитор"));
    // The component has to come first because the model is stored under its number. The 1 given to
    // addModel comes back as anytime, and the 4 given to addClient as Status.
    const std::int64_t k = db().addComponent(component);
    const std::int64_t m = db().addModel(QStringLiteral("Samsung «Ъ»"), k, 1);
    const std::int64_t c = db().addClient(QStringLiteral("Ёжиков Пётр"), 4);

    auto kRow = RowWhere(db(), QStringLiteral("Select * from komplekt order by name"), k);
    ASSERT_TRUE(kRow);
    EXPECT_EQ(kRow->text(QStringLiteral("name")), component);
    auto cRow = RowWhere(db(), QStringLiteral("select * from Kl order by name"), c);
    ASSERT_TRUE(cRow);
    EXPECT_EQ(cRow->text(QStringLiteral("name")), QStringLiteral("Ёжиков Пётр"));
    EXPECT_EQ(cRow->int64(QStringLiteral("Status")), 4);

    // The component is new, so its list must hold exactly the one model added above. The size is
    // asserted before models[0] is read, as an empty list would make that access undefined.
    const auto models = db().query(QStringLiteral("select * from selectmodel (%1)").arg(k));
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].int64(QStringLiteral("nomer")), m);
    EXPECT_EQ(models[0].text(QStringLiteral("name")), QStringLiteral("Samsung «Ъ»"));
    EXPECT_EQ(models[0].int64(QStringLiteral("anytime")), 1);

    // Only the component and the client are corrected here. The client changes name and status in
    // one call, 4 becoming 3, so both have to be checked again.
    db().call(QStringLiteral("execute procedure updatekomplekt ?, ?"), {QVariant::fromValue<qlonglong>(k), component + QStringLiteral("!")});
    db().call(QStringLiteral("execute procedure updatekl ?, ?, ?"), {QVariant::fromValue<qlonglong>(c), QStringLiteral("Ёжиков П."), 3});
    kRow = RowWhere(db(), QStringLiteral("Select * from komplekt order by name"), k);
    cRow = RowWhere(db(), QStringLiteral("select * from Kl order by name"), c);
    // Both optionals are read through below, so the test must stop here if either record has
    // vanished from its list.
    ASSERT_TRUE(kRow && cRow);
    EXPECT_EQ(kRow->text(QStringLiteral("name")), component + QStringLiteral("!"));
    EXPECT_EQ(cRow->text(QStringLiteral("name")), QStringLiteral("Ёжиков П."));
    EXPECT_EQ(cRow->int64(QStringLiteral("Status")), 3);
}

TEST_F(SchemaReference, ModelListsOfAComponentAndTheWholeDictionary)
{
    const std::int64_t k1 = db().addComponent(Unique(QStringLiteral("Память")));
    const std::int64_t k2 = db().addComponent(Unique(QStringLiteral("Корпус")));
    // Б is entered before А on purpose: a list in order of entry would put b first, while a list
    // by name puts a first. Were they entered alphabetically, the two orders could not be told
    // apart.
    const std::int64_t b = db().addModel(QStringLiteral("Б-модель"), k1);
    const std::int64_t a = db().addModel(QStringLiteral("А-модель"), k1, 1);
    const std::int64_t other = db().addModel(QStringLiteral("В-модель"), k2);

    const auto of1 = db().query(QStringLiteral("select * from selectmodel (%1)").arg(k1));
    ASSERT_EQ(of1.size(), 2u);
    EXPECT_EQ(of1[0].int64(QStringLiteral("nomer")), a);   // in name order
    EXPECT_EQ(of1[1].int64(QStringLiteral("nomer")), b);
    // This list leaves out the component number, which the caller already gave as the argument.
    // The dictionary variant below adds that column, because its rows can belong to different
    // components.
    EXPECT_FALSE(of1[0].has(QStringLiteral("nomkomplekt")));

    const auto dic1 = db().query(QStringLiteral("select * from selectmodeldic  (%1)").arg(k1));
    ASSERT_EQ(dic1.size(), 2u);
    for (const fb::Row& r : dic1)
        EXPECT_EQ(r.int64(QStringLiteral("nomkomplekt")), k1);

    // Component 0 is the intake's whole dictionary, each model with its component.
    bool sawOther = false;
    const auto all = db().query(QStringLiteral("select * from selectmodeldic  (0)"));
    // At least three, not exactly three: this test added three models, but the dictionary covers
    // the whole database, which may hold models of other tests.
    EXPECT_GE(all.size(), 3u);
    // The model of k2 is searched for by number, as its place in the list depends on whatever else
    // is stored. The flag is needed because a loop that never meets the model would otherwise
    // check nothing and pass.
    for (const fb::Row& r : all)
        if (r.int64(QStringLiteral("nomer")) == other) {
            sawOther = true;
            EXPECT_EQ(r.int64(QStringLiteral("nomkomplekt")), k2);
        }
    EXPECT_TRUE(sawOther);
    // The 0 has its special meaning in selectmodeldic alone. For selectmodel it is an ordinary
    // number that no component has, so the list is empty.
    EXPECT_TRUE(db().query(QStringLiteral("select * from selectmodel (0)")).empty());
}

TEST_F(SchemaReference, RenamesReachTheStockRowsOfEveryUnit)
{
    // The last argument is the status of the client, 1 here, so that the later change to 3 can be
    // seen in the stock row.
    const Parties p = MakeParties(db(), QStringLiteral("rename"), 1);
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("RN")), p.model, p.supplier, QDate::currentDate());
    // The stock row shows a client only once the unit is sold, so the sale has to come before the
    // client is renamed. An empty answer from sell means success.
    ASSERT_EQ(db().sell(item, p.client, db().nextWarrantyNumber()), QString());
    const std::int64_t k2 = db().addComponent(QStringLiteral("Новое комплектующее"));

    db().call(QStringLiteral("execute procedure UpdatePostav ?, ?, ?, ?, ?"),
              {QVariant::fromValue<qlonglong>(p.supplier), QStringLiteral("Новый поставщик"), QString(), QString(), QString()});
    // Besides its name, the model changes its component to k2 and its flag to 1. The unit itself
    // is not touched, so its component in the stock row can only follow through the model.
    db().call(QStringLiteral("execute procedure updatemodel ?, ?, ?, ?"),
              {QVariant::fromValue<qlonglong>(p.model), QStringLiteral("Новая модель"), QVariant::fromValue<qlonglong>(k2), 1});
    db().call(QStringLiteral("execute procedure updatekl ?, ?, ?"),
              {QVariant::fromValue<qlonglong>(p.client), QStringLiteral("Новый клиент"), 3});

    const auto row = StockRow(db(), item);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("pname")), QStringLiteral("Новый поставщик"));
    EXPECT_EQ(row->text(QStringLiteral("mname")), QStringLiteral("Новая модель"));
    EXPECT_EQ(row->int64(QStringLiteral("knomer")), k2);
    EXPECT_EQ(row->text(QStringLiteral("kname")), QStringLiteral("Новое комплектующее"));
    EXPECT_EQ(row->int64(QStringLiteral("manytime")), 1);
    EXPECT_EQ(row->text(QStringLiteral("klname")), QStringLiteral("Новый клиент"));
    EXPECT_EQ(row->int64(QStringLiteral("Status")), 3);

    // The component is renamed after the unit came to it through its model. The new name must
    // reach the row although neither the unit nor the model was corrected in this step.
    db().call(QStringLiteral("execute procedure updatekomplekt ?, ?"), {QVariant::fromValue<qlonglong>(k2), QStringLiteral("Ещё новее")});
    EXPECT_EQ(StockRow(db(), item)->text(QStringLiteral("kname")), QStringLiteral("Ещё новее"));
}

// A delete that would leave a record without its reference fails and deletes nothing.
TEST_F(SchemaReference, DeletesOfRecordsStillInUseAreRefused)
{
    // The steps below tie each record to another one: the purchase uses supplier and model, the
    // model uses the component, the sale uses the client, and the warranty case uses the unit and
    // the firm.
    const Parties used = MakeParties(db(), QStringLiteral("used"));
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("DEL")), used.model, used.supplier, QDate::currentDate());
    ASSERT_EQ(db().sell(item, used.client, db().nextWarrantyNumber()), QString());
    // A supplier that repaired a unit is a repair firm of a warranty case.
    const std::int64_t firm = db().addSupplier(Unique(QStringLiteral("Сервис")));
    // The number of the new case is kept because garantOutFirma finds the case by it.
    const std::int64_t kase =
        db().call(QStringLiteral("execute procedure AddGarantIn ?, ?, 1"), {QVariant::fromValue<qlonglong>(item), QDate::currentDate()})
            .int64(QStringLiteral("iNomer"));
    // After this call the firm is named by the warranty case alone. It supplied no unit, so its
    // delete can be refused only on account of the repair.
    db().call(QStringLiteral("execute procedure garantOutFirma %1, '%2', %3 ").arg(kase).arg(Day(QDate::currentDate())).arg(firm));

    struct Case {
        const char* what;
        QString call;
        QString table;
        std::int64_t nomer;
    };
    // The unit stands last because it holds the references to supplier, model and client. If it
    // were deleted first, those three would be free and their deletes would rightly succeed. The
    // quoted supplier number is a string that Firebird converts to a number.
    const Case cases[] = {
        {"supplier of a purchase", QStringLiteral("execute procedure deletepostav '%1' ").arg(used.supplier), QStringLiteral("postav"), used.supplier},
        {"supplier as repair firm", QStringLiteral("execute procedure deletepostav '%1' ").arg(firm), QStringLiteral("postav"), firm},
        {"component with a model", QStringLiteral("execute procedure deletekomplekt %1").arg(used.component), QStringLiteral("komplekt"), used.component},
        {"model of a unit", QStringLiteral("execute procedure deletemodel %1").arg(used.model), QStringLiteral("model"), used.model},
        {"client of a sale", QStringLiteral("execute procedure deletekl %1").arg(used.client), QStringLiteral("kl"), used.client},
        {"unit with a warranty case", QStringLiteral("execute procedure DeleteZakup %1").arg(item), QStringLiteral("zakupprod"), item},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(RefusalOf(db(), c.call).isEmpty()) << c.what;
        // An error alone would not show that the record survived, so the row is counted too: 1
        // means that it is still there.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE nomer = %2").arg(c.table).arg(c.nomer)), 1) << c.what;
    }
}

TEST_F(SchemaReference, UnusedRecordsAreDeleted)
{
    const Parties p = MakeParties(db(), QStringLiteral("unused"));
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("GONE")), p.model, p.supplier, QDate::currentDate());
    // The order matters: the unit uses the model and the supplier, and the model uses the
    // component, so whatever refers to a record must go before it. With the component ahead of the
    // model, its delete would be refused.
    const QString calls[] = {
        QStringLiteral("execute procedure DeleteZakup %1").arg(item),
        QStringLiteral("execute procedure deletemodel %1").arg(p.model),
        QStringLiteral("execute procedure deletekomplekt %1").arg(p.component),
        QStringLiteral("execute procedure deletepostav '%1' ").arg(p.supplier),
        QStringLiteral("execute procedure deletekl %1").arg(p.client),
    };
    for (const QString& sql : calls)
        db().exec(sql);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM zakupprod WHERE nomer = %1").arg(item)), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM model WHERE nomer = %1").arg(p.model)), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM komplekt WHERE nomer = %1").arg(p.component)), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM postav WHERE nomer = %1").arg(p.supplier)), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM kl WHERE nomer = %1").arg(p.client)), 0);
}

// Archived units still name their supplier, model and client by number.
TEST_F(SchemaReference, RecordsNamedOnlyByTheArchiveAreNotDeleted)
{
    const Parties p = MakeParties(db(), QStringLiteral("archived"));
    // Written straight into the archive table, so no row of zakupprod names these records and only
    // the archive can hold them. The number -77 cannot meet an issued one, as those are above
    // zero. The three arguments follow the columns NomModel, NomKl and NomPostav.
    db().exec(QStringLiteral("INSERT INTO ArchivZakupProd (nomer, serial, Ngarant, DateZakup, DateProd, NomModel, NomKl, "
                             "SrokGarant, DateOutPostav, NomPostav) VALUES (-77, 'ARCH-REF', 1, '01.02.2019', '02.02.2019', "
                             "%1, %2, 12, NULL, %3)")
                  .arg(p.model)
                  .arg(p.client)
                  .arg(p.supplier));
    EXPECT_FALSE(RefusalOf(db(), QStringLiteral("execute procedure deletepostav '%1' ").arg(p.supplier)).isEmpty());
    EXPECT_FALSE(RefusalOf(db(), QStringLiteral("execute procedure deletemodel %1").arg(p.model)).isEmpty());
    EXPECT_FALSE(RefusalOf(db(), QStringLiteral("execute procedure deletekl %1").arg(p.client)).isEmpty());
    // Each refused delete must leave its record in place, so an archived unit can still be shown
    // with its names.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM postav WHERE nomer = %1").arg(p.supplier)), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM model WHERE nomer = %1").arg(p.model)), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM kl WHERE nomer = %1").arg(p.client)), 1);
}
