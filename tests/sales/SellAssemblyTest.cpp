// The sale against the real server: the client found or created through addkl, prod for every
// entry in one transaction, refusals and failures that commit nothing, and the warranty card.
#include "SalesFixture.h"

#include "app/Shared.h"

#include <QSignalSpy>

using SellAssemblyTest = SalesTest;

namespace {

// Same format as the dateprod text read back from the database, so the two can be compared as
// strings.
QString Today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

}  // namespace

// The full path with a listed client: three items with different warranty periods, one commit, one
// card, and then an empty list.
TEST_F(SellAssemblyTest, APrintedCardEmptiesTheListAndEverySoldRowShowsTheWarrantyNumber)
{
    const QList<std::int64_t> items{addItem(serial(QStringLiteral("A")), 12), addItem(serial(QStringLiteral("B")), 36),
                                    addItem(serial(QStringLiteral("C")), 6)};
    const std::int64_t client = addClient(serial(QStringLiteral("Постоянный")), 1);
    loadClients();
    collect(items);
    // A copy, because the sale empties the shared list and the card lines are checked against
    // these entries afterwards.
    const QList<TZakupProd> entries = shared().assembly;
    // The client is looked up by number and then chosen by its name in the box, as a user would
    // pick it from the list. The assertion below catches the case where nothing was chosen.
    for (const TKl& k : shared().clients)
        if (k.nomer == client)
            c().ComboBox6->setCurrentIndex(c().ComboBox6->findText(k.name));
    ASSERT_FALSE(c().ComboBox6->currentText().isEmpty());
    const SalesDbState before = dbState();

    sale_->sell();

    EXPECT_EQ(prompts_->informations(), QStringList());
    // The number is read back after the sale and must be exactly one higher than before: three
    // items share it, so a number drawn for each entry would give before + 3.
    const std::int64_t w = dbState().warrantyGenerator;
    EXPECT_EQ(w, before.warrantyGenerator + 1) << "one warranty number for the whole sale";
    EXPECT_EQ(dbState().clientGenerator, before.clientGenerator) << "a listed client needs no addkl";
    EXPECT_EQ(dbState().sold, before.sold + 3);
    for (std::int64_t n : items) {
        const SalesItemRow r = item(n);
        EXPECT_EQ(r.dateprod, Today());
        EXPECT_EQ(r.ngarant, w);
        EXPECT_EQ(r.nomkl, client);
    }

    // The card: the number in decimal and one line per entry with the months and " міс".
    QStringList expected{QStringLiteral("number\t") + QString::number(w)};
    // One line per entry in list order. The second item was bought with 36 months, so its line
    // ends in "36 міс".
    for (const TZakupProd& e : entries)
        expected << QStringLiteral("line\tНакопитель\tWD Blue 1TB\t%1\t%2 міс").arg(e.serial).arg(e.srokgarant);
    EXPECT_EQ(cardCalls(), expected);

    EXPECT_EQ(assembly_->count(), 0);
    // An empty list still shows two rows, the headings and one blank row, which is why cell (1, 3)
    // exists to be empty.
    EXPECT_EQ(c().StringGrid1->rowCount(), 2);
    EXPECT_EQ(gridCell(1, 3), QString());
    // Panel 3 shows the number of entries in the list.
    EXPECT_EQ(win().status[3], QStringLiteral("0"));

    // The stock list read again shows the number on every sold row.
    openStock(items);
    DataSet* q = dm_->ZakupProdIBQuery;
    for (int i = 0; i < q->rowCount(); ++i) {
        EXPECT_EQ(q->row(i).int64(QStringLiteral("NGARANT")), w);
        EXPECT_EQ(q->row(i).text(QStringLiteral("DATEPROD")), Today());
    }
}

// The three ways in which the card can fail to print. In all of them the sale is already
// committed, so the items must be sold and the list empty, and just the message differs.
TEST_F(SellAssemblyTest, ACardNotPrintedLeavesTheSoldRowsOnShowWithAnEmptyList)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList messages;
    };
    // The case that removes the module has to stay last, because the file is not put back and a
    // later case would find no module to load.
    const std::vector<Case> cases{
        {"the preview cancelled", [&] { setCardCode(0); }, {}},
        {"the printer failed", [&] { setCardCode(2); }, {QStringLiteral("Ошибка при печати")}},
        {"no card module", [&] { removeCardModule(); }, {QStringLiteral("Ошибка при загрузке печати")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The previous case left its sold rows in the grid, and collect() needs an empty list; the
        // recorded prompts are dropped so that messages are counted for this case alone.
        assembly_->clear();
        prompts_->clear();
        const QList<std::int64_t> items{addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B")))};
        collect(items);
        // Column 3 as it stands before the sale; the same texts must still be on show afterwards.
        const QStringList shown = gridColumn(3);
        c().ComboBox6->setEditText(serial(QStringLiteral("Разовый")));
        k.arrange();
        const SalesDbState before = dbState();

        sale_->sell();

        EXPECT_EQ(prompts_->informations(), k.messages);
        EXPECT_EQ(dbState().sold, before.sold + 2) << "the sale is committed before the card";
        EXPECT_EQ(assembly_->count(), 0);
        EXPECT_EQ(gridColumn(3), shown) << "the grid keeps the sold rows until the list is cleared";
        // The panel stays at 2 together with the rows on show, although count() is already 0.
        EXPECT_EQ(win().status[3], QStringLiteral("2"));
        for (std::int64_t n : items)
            EXPECT_EQ(item(n).dateprod, Today());
    }
}

// Follows one name through two sales: the first creates the client, the second must find it
// without calling addkl again.
TEST_F(SellAssemblyTest, ANewPartnerIsCreatedOnceAndFoundByTheNextSale)
{
    loadClients();
    const QString name = serial(QStringLiteral("ТОВ Ромашка"));
    // Spaces on both sides show where trimming happens: the database and the shared list get the
    // bare name, while the box keeps the text as typed.
    const QString typed = QStringLiteral("  ") + name + QStringLiteral(" ");
    const std::int64_t a = addItem(serial(QStringLiteral("A")));
    collect({a});
    c().ComboBox6->setEditText(typed);
    // Index 1 must end up as status 2, both in the kl row and in the shared list.
    win().statusButtons()[1]->setChecked(true);   // "Партнер"
    const int listed = shared().clients.size();
    const SalesDbState before = dbState();

    sale_->sell();

    ASSERT_EQ(prompts_->informations(), QStringList());
    EXPECT_EQ(dbState().clientGenerator, before.clientGenerator + 1) << "addkl ran once";
    EXPECT_EQ(dbState().clients, before.clients + 1);
    // The row is looked up through the nomkl written to the sold item, so this also proves that
    // the item points at the new client.
    const std::vector<fb::Row> rows = query(QStringLiteral("SELECT nomer, name, Status FROM kl WHERE nomer = %1").arg(item(a).nomkl));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].trimmed(QStringLiteral("name")), name);
    EXPECT_EQ(rows[0].int64(QStringLiteral("Status")), 2);
    ASSERT_EQ(shared().clients.size(), listed + 1);
    EXPECT_EQ(shared().clients.last().nomer, item(a).nomkl);
    EXPECT_EQ(shared().clients.last().name, name);
    EXPECT_EQ(shared().clients.last().status, 2);
    EXPECT_EQ(c().ComboBox6->itemText(c().ComboBox6->count() - 1), typed);

    // The client list is not loaded again before the second sale, so the new client has to be
    // found from what the first sale left behind. The name is typed without the spaces this time.
    const std::int64_t b = addItem(serial(QStringLiteral("B")));
    collect({b});
    c().ComboBox6->setEditText(name);
    sale_->sell();
    ASSERT_EQ(prompts_->informations(), QStringList());
    EXPECT_EQ(dbState().clientGenerator, before.clientGenerator + 1) << "the second sale finds the client";
    EXPECT_EQ(item(b).nomkl, item(a).nomkl);
    EXPECT_EQ(item(b).dateprod, Today());
    EXPECT_EQ(shared().clients.size(), listed + 1);
}

// Names are matched with regard to letter case: the lower-case spelling of a listed client must
// create a second one.
TEST_F(SellAssemblyTest, ANameInOtherLetterCaseIsANewClient)
{
    const QString name = serial(QStringLiteral("Иванов"));
    const std::int64_t known = addClient(name, 1);
    loadClients();
    const std::int64_t a = addItem(serial(QStringLiteral("A")));
    collect({a});
    // Lowers the hex digits of the name as well as its letters, so the text differs from the
    // listed name in case alone.
    c().ComboBox6->setEditText(name.toLower());
    win().statusButtons()[0]->setChecked(true);
    const SalesDbState before = dbState();

    sale_->sell();

    EXPECT_EQ(dbState().clients, before.clients + 1);
    EXPECT_NE(item(a).nomkl, known);
    // Checks both the number and the spelling, so the sold item is tied to a client stored with
    // the name as it was typed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM kl WHERE nomer = %1 AND name = '%2'")
                         .arg(item(a).nomkl)
                         .arg(name.toLower())),
              1);
}

// The first two items are accepted by prod before the third is refused, so the test shows that one
// refusal takes back the work already done in the same transaction.
TEST_F(SellAssemblyTest, ProdRefusingTheThirdOfThreeCommitsNothingAndKeepsTheList)
{
    const QList<std::int64_t> items{addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B"))),
                                    addItem(serial(QStringLiteral("C")))};
    collect(items);
    // Returned to its supplier after it was collected: only prod can tell.
    returnToSupplier(items[2]);
    // A name not yet in the database makes the sale create a client, whose row must vanish with
    // the rollback.
    c().ComboBox6->setEditText(serial(QStringLiteral("Новый")));
    const SalesDbState before = dbState();
    QSignalSpy reconnects(dm_.get(), &TDM::reconnected);

    sale_->sell();

    // The message names the serial of the refused entry, here the third one at index 2.
    EXPECT_EQ(prompts_->informations(),
              QStringList{QStringLiteral("Товар возвращен поставщику, серийный № ") + assembly_->at(2).serial});
    EXPECT_EQ(dbState().sold, before.sold);
    EXPECT_EQ(dbState().clients, before.clients) << "the new client goes with the refused sale";
    for (std::int64_t n : items)
        EXPECT_EQ(item(n).dateprod, QString());
    EXPECT_EQ(assembly_->count(), 3);
    // Three entries plus the heading row and one more row: the grid still shows the whole list.
    EXPECT_EQ(c().StringGrid1->rowCount(), 5);
    // A refusal is a normal answer of the procedure and not an error, so the connection must be
    // kept. The transaction must be finished all the same.
    EXPECT_EQ(reconnects.count(), 0);
    EXPECT_FALSE(dm_->IBSQL1.inTransaction());
    EXPECT_TRUE(cardCalls().isEmpty());
}

// The other sale is committed after the items were collected, so the stock list still showed B as
// free. A alone could be sold, yet it must stay unsold.
TEST_F(SellAssemblyTest, AnItemSoldMeanwhileByAnotherWorkstationRefusesTheWholeSale)
{
    const QList<std::int64_t> items{addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B")))};
    collect(items);
    const std::int64_t other = addClient(serial(QStringLiteral("Чужой")), 1);
    sellElsewhere(items[1], other);
    c().ComboBox6->setEditText(serial(QStringLiteral("Наш")));
    const SalesDbState before = dbState();

    sale_->sell();

    EXPECT_EQ(prompts_->informations(),
              QStringList{QStringLiteral("Товар уже продан, серийный № ") + assembly_->at(1).serial});
    EXPECT_EQ(item(items[0]).dateprod, QString());
    // B must keep the client of the other sale; a changed number would mean that this sale had
    // overwritten it.
    EXPECT_EQ(item(items[1]).nomkl, other);
    EXPECT_EQ(dbState().sold, before.sold);
    EXPECT_EQ(dbState().clients, before.clients);
    EXPECT_EQ(assembly_->count(), 2);
}

// Unlike the previous test, the competing sale is still uncommitted, so the two transactions meet
// on the same row.
TEST_F(SellAssemblyTest, AnItemBeingSoldOnAnotherWorkstationRefusesTheWholeSale)
{
    const QList<std::int64_t> items{addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B")))};
    collect(items);
    const std::int64_t other = addClient(serial(QStringLiteral("Чужой")), 1);
    // The other workstation's sale of B is still open while this one runs.
    fb::Attachment second = connectSecond();
    fb::Transaction open(second);
    fb::Statement st(second, open, QStringLiteral("execute procedure prod %1, %2, 999998").arg(items[1]).arg(other));
    // An empty E means that prod accepted the sale. Nothing is committed yet, so this transaction
    // holds the row while sell() runs.
    ASSERT_EQ(st.execute(open).text(QStringLiteral("E")), QString());
    c().ComboBox6->setEditText(serial(QStringLiteral("Наш")));
    const SalesDbState before = dbState();
    // The log grows during the test; the lines already there are counted so that just the new ones
    // are compared.
    const QStringList logBefore = runLog();
    QSignalSpy reconnects(dm_.get(), &TDM::reconnected);

    sale_->sell();

    // The statement is closed before its transaction ends. The commit lets the other workstation
    // win, which is why B is expected to belong to its client below.
    st.close();
    open.commit();
    // prod refuses with a message, or fails and the connection is reset: either way nothing stays.
    const QStringList messages = prompts_->informations();
    // No message means that the call failed: one log line and one reconnect are expected. With a
    // message there must be no reconnect.
    if (messages.isEmpty()) {
        EXPECT_EQ(runLog().mid(logBefore.size()), QStringList{QStringLiteral("Colision for execute procedure prod")});
        EXPECT_EQ(reconnects.count(), 1);
    } else {
        EXPECT_EQ(messages, QStringList{QStringLiteral("Товар продается на другом рабочем месте, серийный № ") +
                                        assembly_->at(1).serial});
        EXPECT_EQ(reconnects.count(), 0);
    }
    // The sold count is not compared with the earlier one, because the other workstation's commit
    // adds one to it.
    EXPECT_EQ(item(items[0]).dateprod, QString());
    EXPECT_EQ(item(items[1]).nomkl, other);
    EXPECT_EQ(dbState().clients, before.clients);
    EXPECT_EQ(assembly_->count(), 2);
    EXPECT_TRUE(cardCalls().isEmpty());
}

TEST_F(SellAssemblyTest, AnEntryAlreadySoldInsideSellAssemblyRollsBack)
{
    // The export reaches SellAssembly without the button's checks.
    const std::int64_t a = addItem(serial(QStringLiteral("A")));
    collect({a});
    // Changes the entry in memory alone; the database row is still unsold. The refusal therefore
    // has to come from the check of the entry itself and not from prod.
    shared().assembly[0].dateprod = Today();
    c().ComboBox6->setEditText(serial(QStringLiteral("Экспорт")));
    const SalesDbState before = dbState();

    // -1 reports that nothing was sold. The message, the client count and the closed transaction
    // are checked separately because the return value tells nothing about them.
    EXPECT_EQ(sale_->SellAssembly(77), -1);

    EXPECT_EQ(prompts_->informations(), QStringList{QStringLiteral("Один из товаров уже был продан!")});
    EXPECT_EQ(dbState().clients, before.clients);
    EXPECT_FALSE(dm_->IBSQL1.inTransaction());
    EXPECT_EQ(assembly_->count(), 1);
}

// Breaks one procedure of the sale in each case. All must end alike: one log line naming the
// procedure, one reconnect, no prompt and no change in the sold or client counts.
TEST_F(SellAssemblyTest, AFailingProcedureIsLoggedResetsTheConnectionAndCommitsNothing)
{
    struct Case {
        const char* name;
        QString logLine;
        QString clientName;
        QString breakSql;     // run before the sale on a connection of its own
        QString restoreSql;
    };
    const QString boom = serial(QStringLiteral("BOOM"));
    // The trigger raises its exception for the BOOM serial alone. That is the second item, so prod
    // has already succeeded once when it fails. The addkl case changes no database object, since
    // its 200-character name is enough, and so has no SQL to run or restore.
    const std::vector<Case> cases{
        {"GenNGarant", QStringLiteral("Colision for execute procedure GenNGarant"), serial(QStringLiteral("Кл")),
         QStringLiteral("CREATE OR ALTER PROCEDURE GenNGarant RETURNS (i d_nomer) AS BEGIN "
                        "EXCEPTION tarvelo_refused 'test'; END"),
         QStringLiteral("CREATE OR ALTER PROCEDURE GenNGarant RETURNS (i d_nomer) AS BEGIN "
                        "i = GEN_ID(GNGarant, 1); END")},
        {"addkl with a name longer than the column", QStringLiteral("Colision for execute procedure addkl"),
         QString(200, QChar(0x0416)), QString(), QString()},
        {"prod", QStringLiteral("Colision for execute procedure prod"), serial(QStringLiteral("Кл")),
         QStringLiteral("CREATE TRIGGER sales_test_boom FOR zakupprod ACTIVE BEFORE UPDATE POSITION 20 AS BEGIN "
                        "IF (NEW.serial = '%1') THEN EXCEPTION tarvelo_refused 'test'; END")
             .arg(boom),
         QStringLiteral("DROP TRIGGER sales_test_boom")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        assembly_->clear();
        prompts_->clear();
        // The trigger case is recognised by its restoring SQL, and there the second item gets the
        // serial the trigger waits for.
        const QList<std::int64_t> items{addItem(serial(QStringLiteral("A"))),
                                        addItem(k.restoreSql.startsWith(QStringLiteral("DROP TRIGGER"))
                                                    ? boom
                                                    : serial(QStringLiteral("B")))};
        if (!k.breakSql.isEmpty()) {
            execute(k.breakSql);
            // Statements prepared from now on see the changed object.
            dm_->closeConnection();
            dm_->openConnection();
        }
        collect(items);
        c().ComboBox6->setEditText(k.clientName);
        // Taken anew for each case, because the log keeps the lines of the earlier ones.
        const QStringList logBefore = runLog();
        const SalesDbState before = dbState();
        QSignalSpy reconnects(dm_.get(), &TDM::reconnected);

        sale_->sell();

        // Restored before the checks, so that a failed one cannot leave the object broken for the
        // next case.
        if (!k.restoreSql.isEmpty())
            execute(k.restoreSql);
        EXPECT_EQ(runLog().mid(logBefore.size()), QStringList{k.logLine});
        EXPECT_EQ(reconnects.count(), 1);
        EXPECT_TRUE(dm_->connected());
        // Errors go to the log and refusals to a prompt; a message here would mean that an error
        // was taken for a refusal.
        EXPECT_EQ(prompts_->informations(), QStringList());
        const SalesDbState after = dbState();
        EXPECT_EQ(after.sold, before.sold);
        EXPECT_EQ(after.clients, before.clients);
        for (std::int64_t n : items)
            EXPECT_EQ(item(n).dateprod, QString());
        EXPECT_EQ(assembly_->count(), 2);
        EXPECT_TRUE(cardCalls().isEmpty());
        // A fresh connection, so the next case does not work with statements prepared while this
        // one's object was broken.
        dm_->closeConnection();
        dm_->openConnection();
    }
}
