// The stock list in the real main window against a seeded database: the browse modes, the record
// limit, the kept item, the failure path, and the filter and search controls.
#include "app/AppPaths.h"
#include "app/Shared.h"
#include "app/TForm1.h"
#include "db/ChangeEvents.h"
#include "db/TDM.h"
#include "sales/AssemblyList.h"
#include "stock/StockBrowser.h"
#include "stock/StockGrid.h"
#include "support/PromptRecorder.h"
#include "support/QtPrinters.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Numbers handed out while seeding, from which the tests build their searches and expected SQL. a1
// is sold and has an open case, a2 is unsold, a3 was bought 30 days ago and so lies outside the
// shown period, and r1 is a repair item with an open case. They stay 0 when the database is not
// ready.
struct Seed {
    std::int64_t s1 = 0, s2 = 0, k1 = 0, k2 = 0, m1 = 0, m2 = 0, c1 = 0, c2 = 0;
    std::int64_t a1 = 0, a2 = 0, a3 = 0, r1 = 0;
    std::int64_t warranty = 0, ticketRepair = 0, ticketSold = 0;
};

// Runs the real form and data module against one seeded database per suite. The directory,
// settings, shared state, TDM and TForm1 are made anew for each test, but rows written to the
// database stay for the later tests of the suite. Tests work the controls or call RunBrowseQuery
// directly, then look at ZakupProdIBQuery: its SQL, its rows and which row is current.
class StockBrowserTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // gtest calls this once for each fixture class, including the derived ones, so each of
        // those suites gets a database of its own through the same static pointer.
        db_ = new TestDatabase(QStringLiteral("stock"));
        if (!db_->ready())
            return;
        Seed& s = seed_;
        // Dates are relative to today so that A-1, A-2 and R-1 fall into the period the form shows
        // at the start, and A-3, 30 days back, does not.
        const QDate today = QDate::currentDate();
        db_->addSupplier(QStringLiteral("Первый, чтобы номера поставщиков были больше 1"));
        s.s1 = db_->addSupplier(QStringLiteral("Альфа"));
        s.s2 = db_->addSupplier(QStringLiteral("Бета"));
        s.k1 = db_->addComponent(QStringLiteral("Диск"));
        s.k2 = db_->addComponent(QStringLiteral("Монитор"));
        s.m1 = db_->addModel(QStringLiteral("Seagate 1TB"), s.k1);
        s.m2 = db_->addModel(QStringLiteral("Samsung 24"), s.k2, 1);
        // Status 2 is what the popup menu test later sees as RadioButton7, because A-1 is sold to
        // this client.
        s.c1 = db_->addClient(QStringLiteral("Иванов"), 2);
        s.c2 = db_->addClient(QStringLiteral("Петров"), 1);
        s.a1 = db_->addPurchase(QStringLiteral("A-1"), s.m1, s.s1, today.addDays(-2));
        s.a2 = db_->addPurchase(QStringLiteral("A-2"), s.m2, s.s2, today.addDays(-1));
        s.a3 = db_->addPurchase(QStringLiteral("A-3"), s.m2, s.s1, today.addDays(-30));
        s.r1 = db_->addRepair(QStringLiteral("R-1"), s.m1, s.c2, today.addDays(-1));
        s.warranty = db_->nextWarrantyNumber();
        // The sale has to come before A-1's warranty case below: a purchased unit still in stock
        // is refused one. The repair item R-1 needs no sale.
        EXPECT_TRUE(db_->sell(s.a1, s.c1, s.warranty).isEmpty());
        s.ticketRepair = db_->nextTicketNumber();
        db_->exec(QStringLiteral("execute procedure AddGarantIn %1, '%2', %3")
                      .arg(s.r1)
                      .arg(fb::DateText(today))
                      .arg(s.ticketRepair));
        // The two tickets must differ, since a ticket search is expected to find a single item:
        // R-1 for the first, A-1 for this one.
        s.ticketSold = db_->nextTicketNumber();
        db_->exec(QStringLiteral("execute procedure AddGarantIn %1, '%2', %3")
                      .arg(s.a1)
                      .arg(fb::DateText(today))
                      .arg(s.ticketSold));
    }
    static void TearDownTestSuite()
    {
        delete db_;
        // Cleared so that the next suite's SetUpTestSuite starts from a null pointer.
        db_ = nullptr;
    }

    // The order matters: the directory override and the settings come first, then the data module
    // is registered through SetDM, and only then is the form built. A failed ASSERT in SetUp keeps
    // the test body from running.
    void SetUp() override
    {
        TARVELO_REQUIRE_DATABASE(db_);
        ASSERT_TRUE(dir_.isValid());
        SetAppDirOverride(dir_.path());
        // The shared state outlives the form, so without this the print list or assembly of the
        // previous test would still be filled.
        shared() = SharedState{};
        // extraSettings is appended right after the [PROJECT] lines, so whatever it returns
        // belongs to that section.
        db_->writeSettingsFile(QStringLiteral("[PROJECT]\r\nTimeWaitScanSerialMake=200\r\n") + extraSettings());
        dm_ = std::make_unique<TDM>();
        SetDM(dm_.get());
        form_ = std::make_unique<TForm1>();
        ASSERT_TRUE(form_->FormCreate({}));
        form_->show();
        // Simulated clicks and keys need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        form_->FormActivate();
        ASSERT_TRUE(dm_->connected());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of creation, the form before the data module it was
        // built on.
        form_.reset();
        dm_.reset();
        // The temporary directory is deleted with the fixture, so the override must not go on
        // pointing at it.
        SetAppDirOverride(QString());
    }
    virtual QString extraSettings() const { return QString(); }

    // Collects the listed serials as a set, so the order of rows is not compared and a serial
    // listed twice would count once.
    QSet<QString> serials() const
    {
        QSet<QString> out;
        DataSet* q = dm_->ZakupProdIBQuery;
        // Rows are read by index and the current row is not moved, which matters to tests that
        // check currentIndex afterwards.
        for (int i = 0; i < q->rowCount(); ++i)
            out.insert(q->row(i).trimmed(QStringLiteral("serial")));
        return out;
    }
    // A log that cannot be opened reads as empty, so an empty result covers both "no file" and
    // "nothing written".
    QString runLog() const
    {
        QFile f(AppFile(QStringLiteral("run.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    void clickRadio(QRadioButton* r)
    {
        // On the indicator: a radio button takes clicks on its indicator and text only.
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2));
        QCoreApplication::processEvents();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(r->isChecked()) << r->text().toStdString();
    }
    // setText replaces what was in the box, so one search can follow another without clearing;
    // Return then starts it.
    void enter(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    StockBrowser* stock() const { return form_->stock(); }

    static TestDatabase* db_;
    static Seed seed_;
    // Declared before dm_ and form_, so it is destroyed after them and the directory outlasts
    // both.
    QTemporaryDir dir_;
    PromptRecorder prompts_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<TForm1> form_;
};

TestDatabase* StockBrowserTest::db_ = nullptr;
Seed StockBrowserTest::seed_;

// Puts one form through seven choices in a row, so every mode also has to replace the one before
// it.
TEST_F(StockBrowserTest, EachModeReturnsItsRows)
{
    struct Case {
        const char* what;
        std::function<void(StockBrowserTest&)> choose;
        QSet<QString> expected;
    };
    // A-1 is listed under purchases although it is sold, because there the purchase date decides.
    // A-3 appears only under "Все", the one choice here that ignores both period and state.
    const QList<Case> cases = {
        {"Закупка: purchases of the period, no repair items", [](StockBrowserTest& t) { t.clickRadio(t.form_->RadioButtonZakup); },
         {QStringLiteral("A-1"), QStringLiteral("A-2")}},
        {"Продажа: sales of the period", [](StockBrowserTest& t) { t.clickRadio(t.form_->RadioButtonProd); },
         {QStringLiteral("A-1")}},
        {"Ремонт: repair items of the period", [](StockBrowserTest& t) { t.clickRadio(t.form_->RadioButtonRemont); },
         {QStringLiteral("R-1")}},
        {"На гарантии: items with an open case", [](StockBrowserTest& t) { t.clickRadio(t.form_->RadioButtonGarant); },
         {QStringLiteral("A-1"), QStringLiteral("R-1")}},
        {"Все: everything", [](StockBrowserTest& t) { t.clickRadio(t.form_->RadioButtonAll); },
         {QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("A-3"), QStringLiteral("R-1")}},
        {"warranty number", [](StockBrowserTest& t) { t.enter(t.form_->MaskEdit2, QString::number(seed_.warranty)); },
         {QStringLiteral("A-1")}},
        {"ticket number", [](StockBrowserTest& t) { t.enter(t.form_->MaskEdit3, QString::number(seed_.ticketRepair)); },
         {QStringLiteral("R-1")}},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, including those raised inside clickRadio.
        SCOPED_TRACE(c.what);
        // Both number boxes are emptied first; otherwise the warranty number would still stand in
        // its box during the ticket search.
        form_->MaskEdit2->clear();
        form_->MaskEdit3->clear();
        c.choose(*this);
        EXPECT_EQ(serials(), c.expected) << dm_->ZakupProdIBQuery->sql().toStdString();
        // The last row is current after each load: with two rows the zero-based index is 1.
        EXPECT_EQ(dm_->ZakupProdIBQuery->currentIndex(), dm_->ZakupProdIBQuery->rowCount() - 1);
    }
    EXPECT_TRUE(runLog().isEmpty()) << runLog().toStdString();
}

TEST_F(StockBrowserTest, SerialSearchBindsTheTextAndFindsExactlyThatItem)
{
    stock()->RunBrowseQuery(4, QString(), QString(), QStringLiteral("A-2"), false);
    EXPECT_EQ(serials(), QSet<QString>{QStringLiteral("A-2")});
    // The statement must not contain the serial itself, which shows that it went in as a
    // parameter.
    EXPECT_FALSE(dm_->ZakupProdIBQuery->sql().contains(QLatin1String("A-2")));
    // A quote in a scanned text is only ever a parameter value.
    stock()->RunBrowseQuery(4, QString(), QString(), QStringLiteral("A-2' OR 1=1 --"), false);
    // Open with no rows means the search ran and found nothing; a failed statement leaves the
    // query closed.
    EXPECT_TRUE(dm_->ZakupProdIBQuery->isOpen());
    EXPECT_EQ(dm_->ZakupProdIBQuery->rowCount(), 0);
    EXPECT_TRUE(runLog().isEmpty());
}

class StockBrowserLimited : public StockBrowserTest {
protected:
    // SetUp calls this through the virtual function, so the limit is in the settings before the
    // form is created.
    QString extraSettings() const override { return QStringLiteral("CountRecord=2\r\n"); }
};

// Four items are seeded and the limit is 2, so two rows come back. recNo counts from 1, hence 2 is
// the last row.
TEST_F(StockBrowserLimited, RecordLimitKeepsTheFirstRowsAndTheLastIsCurrent)
{
    clickRadio(form_->RadioButtonAll);
    DataSet* q = dm_->ZakupProdIBQuery;
    EXPECT_EQ(q->sql(), QStringLiteral("SELECT FIRST( 2 ) * FROM SelectZPCount "));
    EXPECT_EQ(q->rowCount(), 2);
    EXPECT_EQ(q->recNo(), 2);
}

TEST_F(StockBrowserTest, KeptItemStaysCurrentOrTheLastRowTakesOver)
{
    clickRadio(form_->RadioButtonAll);
    DataSet* q = dm_->ZakupProdIBQuery;
    ASSERT_GE(q->rowCount(), 3);
    // Moves away from the last row, which would be current anyway; only then does the check show
    // that the item was kept.
    q->first();
    const std::int64_t kept = q->int64(QStringLiteral("zpnomer"));
    stock()->RunBrowseQuery(0, QStringLiteral("-1"), QStringLiteral("-1"), QString(), true);
    EXPECT_EQ(q->int64(QStringLiteral("zpnomer")), kept);
    EXPECT_EQ(q->currentIndex(), 0);
    // Without keeping, the last row is current.
    stock()->RunBrowseQuery(0, QStringLiteral("-1"), QStringLiteral("-1"), QString(), false);
    EXPECT_EQ(q->currentIndex(), q->rowCount() - 1);
    // The kept item filtered away: the last row.
    q->first();
    // setCurrentIndex does not emit activated, so the list stays unfiltered until the call below
    // reads the new choice.
    form_->ComboBox2->setCurrentIndex(2);   // "Монитор": the kept first row is not among them
    stock()->RunBrowseQuery(0, QStringLiteral("-1"), QStringLiteral("-1"), QString(), true);
    EXPECT_EQ(q->currentIndex(), q->rowCount() - 1);
}

TEST_F(StockBrowserTest, NoStatementTakesTheFailurePathAndLeavesTheListEmpty)
{
    // "Закупка" checked with empty dates: a period mode without a period.
    form_->RadioButtonZakup->setChecked(true);
    stock()->RunBrowseQuery(-1, QString(), QString(), QString(), false);
    EXPECT_EQ(dm_->ZakupProdIBQuery->rowCount(), 0);
    // Closed, unlike a search without a match, which leaves the query open with no rows.
    EXPECT_FALSE(dm_->ZakupProdIBQuery->isOpen());
    // Only the end of the log is compared, leaving open what stands before the message.
    EXPECT_TRUE(runLog().endsWith(QStringLiteral("     Error SELECT * FROM Select Zakup Prod Period Serial\r\n")));
    // The failure stays in the log: the connection is kept and the user is not prompted.
    EXPECT_TRUE(dm_->connected());
    EXPECT_TRUE(prompts_.calls().isEmpty());
}

TEST_F(StockBrowserTest, NumberSearchWithTextThatIsNoNumberTellsTheUser)
{
    // Begins with digits but is not a number as a whole, so reading just the leading 12 would be
    // wrong.
    enter(form_->MaskEdit2, QStringLiteral("12a"));
    // One message that quotes the typed text, and nothing in the log: this is a typing mistake and
    // not a failed statement.
    EXPECT_EQ(prompts_.informations().size(), 1);
    EXPECT_TRUE(prompts_.informations().value(0).contains(QLatin1String("12a")));
    EXPECT_EQ(dm_->ZakupProdIBQuery->rowCount(), 0);
    EXPECT_TRUE(runLog().isEmpty());
}

TEST_F(StockBrowserTest, WarrantySearchResetsFiltersAndEmptyingReturnsToThePeriod)
{
    // Sets a supplier filter and another mode, so that the search has something to reset.
    form_->ComboBox1->setCurrentIndex(1);
    form_->RadioButtonZakup->setChecked(true);
    enter(form_->MaskEdit2, QString::number(seed_.warranty));
    EXPECT_TRUE(form_->RadioButtonProd->isChecked());
    EXPECT_FALSE(form_->DateTimePicker1->isEnabled());
    EXPECT_EQ(form_->ComboBox1->currentIndex(), 0);
    // The full text is compared, so a WHERE left over from the supplier filter would fail here.
    EXPECT_EQ(dm_->ZakupProdIBQuery->sql(), QStringLiteral("SELECT * FROM SelectPPeriodGarant( %1 ) ").arg(seed_.warranty));
    auto* grid = static_cast<StockGrid*>(form_->DBGrid1);
    EXPECT_TRUE(grid->ActionPrintGarant->isEnabled());
    EXPECT_FALSE(grid->ActionPrintTalon->isEnabled());
    // The found item is put on the print list with its warranty number, while ntalona is -1
    // because no ticket was searched for. The ticket search gives the mirror image.
    ASSERT_EQ(shared().printList.size(), 1);
    EXPECT_EQ(shared().printList[0].ngarant, seed_.warranty);
    EXPECT_EQ(shared().printList[0].ntalona, -1);

    form_->MaskEdit2->setFocus();
    // Drops any selection and puts the caret at the end, so that each Backspace removes exactly
    // one character.
    form_->MaskEdit2->end(false);
    for (int i = form_->MaskEdit2->text().size(); i > 0; --i)
        QTest::keyClick(form_->MaskEdit2, Qt::Key_Backspace);
    EXPECT_TRUE(form_->DateTimePicker1->isEnabled());
    // The period list is now that of sales: the search had switched to "Продажа", and emptying the
    // box does not bring back "Закупка".
    EXPECT_TRUE(dm_->ZakupProdIBQuery->sql().contains(QLatin1String("SelectProdPeriod")));
}

// Both items have an open case, yet the repair item R-1 checks "Ремонт" and the sold A-1 checks
// "На гарантии".
TEST_F(StockBrowserTest, TicketSearchChecksRepairOrOnWarrantyByTheSupplierNumber)
{
    enter(form_->MaskEdit3, QString::number(seed_.ticketRepair));
    EXPECT_TRUE(form_->RadioButtonRemont->isChecked());
    auto* grid = static_cast<StockGrid*>(form_->DBGrid1);
    EXPECT_TRUE(grid->ActionPrintTalon->isEnabled());
    EXPECT_FALSE(grid->ActionPrintGarant->isEnabled());
    ASSERT_EQ(shared().printList.size(), 1);
    EXPECT_EQ(shared().printList[0].ntalona, seed_.ticketRepair);
    EXPECT_EQ(shared().printList[0].ngarant, -1);

    enter(form_->MaskEdit3, QString::number(seed_.ticketSold));
    EXPECT_TRUE(form_->RadioButtonGarant->isChecked());
    EXPECT_EQ(serials(), QSet<QString>{QStringLiteral("A-1")});
}

TEST_F(StockBrowserTest, ScannedSerialRunsOneSearchAndTogglesTheUniqueItem)
{
    // The scanner types into the focused serial box, which also decides what a second scan removes.
    QApplication::setActiveWindow(form_.get());
    form_->MaskEdit1->setFocus();
    // Focus may arrive only after events are processed, and keys sent earlier could miss what the
    // scan depends on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->MaskEdit1->hasFocus(); }, 2000));
    QTest::keyClicks(form_->MaskEdit1, QStringLiteral("A-2"));
    EXPECT_TRUE(form_->SerialTimer2->isActive());
    // The outcome of a scan is looked at only once the timer has stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->SerialTimer2->isActive(); }, 3000));
    EXPECT_EQ(dm_->ZakupProdIBQuery->sql(), QStringLiteral("SELECT * FROM SelectAllSerial(?) "));
    // A single match goes straight into the assembly, the box is emptied for the next scan and the
    // status panel shows the new count.
    ASSERT_EQ(shared().assembly.size(), 1);
    EXPECT_EQ(shared().assembly[0].serial, QStringLiteral("A-2"));
    EXPECT_TRUE(form_->MaskEdit1->text().isEmpty());
    EXPECT_EQ(form_->statusText(3), QStringLiteral("1"));

    // The same serial again takes it out.
    QTest::keyClicks(form_->MaskEdit1, QStringLiteral("A-2"));
    // Works only because the first scan emptied the box; otherwise the text would have become
    // "A-2A-2".
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->SerialTimer2->isActive(); }, 3000));
    EXPECT_TRUE(shared().assembly.isEmpty());

    // An unknown serial finds nothing and stays in the box.
    QTest::keyClicks(form_->MaskEdit1, QStringLiteral("NOPE"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->SerialTimer2->isActive(); }, 3000));
    EXPECT_TRUE(shared().assembly.isEmpty());
    EXPECT_EQ(form_->MaskEdit1->text(), QStringLiteral("NOPE"));
}

TEST_F(StockBrowserTest, DropDownsFilterTheListAndTheComponentRefillsTheModels)
{
    // Entry 0 is blank and means no filter, so a real supplier must be found at an index above 0.
    ASSERT_EQ(form_->ComboBox1->itemText(0), QString());
    const int alfa = form_->ComboBox1->findText(QStringLiteral("Альфа"));
    ASSERT_GT(alfa, 0);
    clickRadio(form_->RadioButtonAll);
    form_->ComboBox1->setCurrentIndex(alfa);
    // Emitted by hand, because Qt sends activated only when the user picks an entry.
    emit form_->ComboBox1->activated(alfa);
    // Only the ending is compared, since the statement starts with the record limit.
    EXPECT_TRUE(dm_->ZakupProdIBQuery->sql().endsWith(QStringLiteral(" WHERE  pnomer = %1").arg(seed_.s1)));
    EXPECT_EQ(serials(), (QSet<QString>{QStringLiteral("A-1"), QStringLiteral("A-3")}));

    const int disk = form_->ComboBox2->findText(QStringLiteral("Диск"));
    form_->ComboBox2->setCurrentIndex(disk);
    emit form_->ComboBox2->activated(disk);
    // The blank entry plus the one model of "Диск"; "Samsung 24" belongs to "Монитор" and must not
    // be offered.
    EXPECT_EQ(form_->ComboBox3->count(), 2);
    EXPECT_EQ(form_->ComboBox3->itemText(1), QStringLiteral("Seagate 1TB"));
    EXPECT_TRUE(dm_->ZakupProdIBQuery->sql().endsWith(
        QStringLiteral(" WHERE  pnomer = %1 AND  knomer = %2").arg(seed_.s1).arg(seed_.k1)));

    form_->ComboBox2->setCurrentIndex(0);
    emit form_->ComboBox2->activated(0);
    // With no component chosen the model list is completely empty, without even the blank entry.
    EXPECT_EQ(form_->ComboBox3->count(), 0);
    EXPECT_FALSE(dm_->ZakupProdIBQuery->sql().contains(QLatin1String("mnomer")));
}

TEST_F(StockBrowserTest, SortCommandChecksItselfAndKeepsModeAndFilters)
{
    clickRadio(form_->RadioButtonAll);
    form_->SortActions.at(5)->trigger();
    // Exactly one command may be checked, the one just triggered.
    for (int i = 0; i < form_->SortActions.size(); ++i)
        EXPECT_EQ(form_->SortActions.at(i)->isChecked(), i == 5);
    // With no CountRecord in the settings the limit is 200. The sort is added to the same "Все"
    // statement, so neither mode nor filters change.
    EXPECT_EQ(dm_->ZakupProdIBQuery->sql(), QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZPCount  Order By klname"));
    form_->SortActions.at(0)->trigger();
    EXPECT_TRUE(dm_->ZakupProdIBQuery->sql().endsWith(QLatin1String(" Order By pname")));
    EXPECT_FALSE(form_->SortActions.at(5)->isChecked());
}

TEST_F(StockBrowserTest, ShiftClickTogglesTheRangeInBothDirections)
{
    clickRadio(form_->RadioButtonAll);
    DataSet* q = dm_->ZakupProdIBQuery;
    ASSERT_EQ(q->rowCount(), 4);
    auto* grid = static_cast<StockGrid*>(form_->DBGrid1);
    // Clicks the centre of a cell in column 1. The event goes to the viewport, which is the widget
    // that receives a table's mouse events.
    auto shiftClick = [&](int row) {
        const QRect r = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, r.center());
    };
    q->moveTo(0);
    form_->assembly()->toggle();     // row 1 is the anchor
    shiftClick(3);                   // rows 4, 3, 2 toggled, row 1 current
    EXPECT_EQ(form_->assembly()->count(), 4);
    EXPECT_EQ(q->recNo(), 1);

    form_->assembly()->clear();
    q->moveTo(3);
    form_->assembly()->toggle();     // anchor row 4
    shiftClick(1);                   // rows 2 and 3, then row 4 current
    // The anchor is not toggled a second time: row 4 from before plus rows 2 and 3 make 3.
    // Toggling it again would leave 2.
    EXPECT_EQ(form_->assembly()->count(), 3);
    EXPECT_EQ(q->recNo(), 4);
    EXPECT_EQ(form_->statusText(3), QStringLiteral("3"));
}

TEST_F(StockBrowserTest, PopupMenuFollowsTheCurrentRowAndStatusButtonsFollowTheClient)
{
    clickRadio(form_->RadioButtonAll);
    DataSet* q = dm_->ZakupProdIBQuery;
    auto* grid = static_cast<StockGrid*>(form_->DBGrid1);
    ASSERT_TRUE(q->locate(QStringLiteral("serial"), QStringLiteral("A-1")));
    // The row was changed in code and not by a click, so the menu is brought up to date by hand.
    grid->updateMenuState();
    EXPECT_TRUE(grid->ActionReturnStock->isEnabled());
    EXPECT_FALSE(grid->ActionReturnSupplier->isEnabled());
    EXPECT_TRUE(form_->RadioButton7->isChecked());   // sold to a "Партнер"

    // A-2 is unsold and has no client. An exclusive group of radio buttons normally keeps one
    // checked, so the button set for A-1 has to be cleared on purpose.
    ASSERT_TRUE(q->locate(QStringLiteral("serial"), QStringLiteral("A-2")));
    grid->updateMenuState();
    EXPECT_FALSE(grid->ActionReturnStock->isEnabled());
    EXPECT_TRUE(grid->ActionReturnSupplier->isEnabled());
    for (QRadioButton* r : {form_->RadioButton6, form_->RadioButton7, form_->RadioButton8, form_->RadioButton9})
        EXPECT_FALSE(r->isChecked());
}

// Another workstation's committed changes reach this one's stock list through the database's
// events, and the row the user was on stays current.
class StockListFollowsOtherWorkstation : public StockBrowserTest {};

// The separate fixture class gives this test a database of its own, so the purchase it leaves
// behind cannot upset exact row counts elsewhere, such as the four rows of the shift-click test.
// db_ plays the other workstation and the form the one that listens.
TEST_F(StockListFollowsOtherWorkstation, PurchaseSaleAndDeletionRefreshTheListOnTheSameRow)
{
    ChangeEvents& events = ChangeEvents::of(*dm_);
    ASSERT_TRUE(events.registered());
    // Changes start only once the listener is running; an earlier one might go unnoticed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.listening(); }, 5000));
    clickRadio(form_->RadioButtonAll);
    DataSet* q = dm_->ZakupProdIBQuery;
    ASSERT_TRUE(q->locate(QStringLiteral("serial"), QStringLiteral("A-2")));
    const std::int64_t current = q->int64(QStringLiteral("zpnomer"));
    const int rowsBefore = q->rowCount();
    int resets = 0;
    QObject::connect(q, &DataSet::reset, q, [&] { ++resets; });
    // Lets events run until the list is open with the expected number of rows, or gives up after
    // five seconds.
    auto settled = [&](int expectedRows) {
        return QTest::qWaitFor([&] { return q->isOpen() && q->rowCount() == expectedRows; }, 5000);
    };

    // A purchase on the other workstation.
    const std::int64_t bought =
        db_->addPurchase(QStringLiteral("OTHER-1"), seed_.m1, seed_.s2, QDate::currentDate());
    ASSERT_TRUE(settled(rowsBefore + 1));
    EXPECT_EQ(q->int64(QStringLiteral("zpnomer")), current);

    // A sale there: the row shows its warranty number here.
    const std::int64_t warranty = db_->nextWarrantyNumber();
    // A sale leaves the row count unchanged, so the reload is recognised by the reset counter. It
    // is noted before the sale so that a quick refresh is not missed.
    const int seen = resets;
    ASSERT_TRUE(db_->sell(bought, seed_.c1, warranty).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return resets > seen && q->isOpen(); }, 5000));
    EXPECT_EQ(q->int64(QStringLiteral("zpnomer")), current);
    bool shown = false;
    // Searches by index, so the row the user is on stays current. shown remains false if the sold
    // unit is not in the list at all.
    for (int i = 0; i < q->rowCount(); ++i)
        if (q->row(i).int64(QStringLiteral("zpnomer")) == bought)
            shown = q->row(i).int64(QStringLiteral("ngarant")) == warranty;
    EXPECT_TRUE(shown);

    // And a deletion of an unsold purchase.
    const std::int64_t doomed =
        db_->addPurchase(QStringLiteral("OTHER-2"), seed_.m1, seed_.s2, QDate::currentDate());
    // Waits for OTHER-2 to appear first, so that the drop back to one extra row can only come from
    // the deletion.
    ASSERT_TRUE(settled(rowsBefore + 2));
    db_->exec(QStringLiteral("execute procedure DeleteZakup %1").arg(doomed));
    ASSERT_TRUE(settled(rowsBefore + 1));
    EXPECT_EQ(q->int64(QStringLiteral("zpnomer")), current);
    EXPECT_TRUE(runLog().isEmpty()) << runLog().toStdString();
}

}  // namespace
