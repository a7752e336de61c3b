// The edit window as the main window's opening commands open it: its page, caption, current page,
// modality and placement, and its closing on every way out.
#include "AdminFixture.h"

#include "app/EditPageHelp.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QStackedWidget>

namespace {

// One made-up row, taken from the single-row system table. The blanks around the texts are there
// to be trimmed: ' Монитор ' must reach the caption as "Монитор". The item number 7 matters too,
// because with 0 the pages of a stock item do not open.
const QString kStockRow = QStringLiteral(
    "select cast(7 as bigint) as zpnomer, cast(' Монитор ' as varchar(40) character set win1251) as kname, "
    "cast('LG 22MP ' as varchar(40) character set win1251) as mname, cast(' SN 001' as varchar(40)) as serial "
    "from rdb$database");

// What the window showed while it was open, and what became of it.
struct Seen {
    bool opened = false;
    QString caption;
    // Starts at -2 because -1 already means that no page is open.
    int currentPage = -2;
    int shownPage = -1;
    QList<int> visiblePages;
    bool modal = false;
    QWidget* parent = nullptr;
    QPoint centreOffset;
    bool hasStatusBar = false;
    QString statusPanel0;
    QString closeText;
    QString closeHint;
    // The timer flags start as true, so the checks for stopped timers can pass only after look has
    // really read them.
    bool timer1Active = true;
    int timer1Interval = -1;
    bool progressActive = true;
    int progressInterval = -1;
    // Becomes null when the form is deleted, which lets a test see after the run that the window
    // is gone.
    QPointer<TForm2> form;
};

// Copies everything while the window is open, because the form no longer exists once RunEditWindow
// has returned.
Seen look(TForm2* form, FakeMainWindow& main)
{
    Seen s;
    s.opened = true;
    s.form = form;
    s.caption = form->windowTitle();
    s.currentPage = shared().currentPage;
    s.shownPage = form->pageStack()->currentIndex();
    // Asks every page, not just the current one, so two pages showing at once would be noticed.
    for (int i = 0; i < EditPageCount; ++i)
        if (form->page(i)->isVisible())
            s.visiblePages << i;
    s.modal = QApplication::activeModalWidget() == form;
    s.parent = form->parentWidget();
    // The difference between the two frame centres; (0, 0) means exactly centred.
    s.centreOffset = form->frameGeometry().center() - main.frameGeometry().center();
    EditPage* page = form->currentEditPage();
    // A page without a status bar keeps the defaults, false and an empty text, which is what the
    // test expects for such pages.
    if (EditPageStatusBar* bar = page->findChild<EditPageStatusBar*>()) {
        s.hasStatusBar = bar->isVisible();
        s.statusPanel0 = bar->panelText(0);
    }
    // A hidden button counts as none, and its text and hint then stay empty.
    if (auto* close = page->findChild<QPushButton*>(QStringLiteral("CloseButton")); close && close->isVisible()) {
        s.closeText = close->text();
        s.closeHint = close->toolTip();
    }
    s.timer1Active = form->Timer1->isActive();
    s.timer1Interval = form->Timer1->interval();
    s.progressActive = form->ProgressTimer->isActive();
    s.progressInterval = form->ProgressTimer->interval();
    return s;
}

}  // namespace

// Runs the edit window over a visible main window with the module's queries open. openQueries sets
// up the state before an opening and expectClosed checks what is left after the closing, so the
// two have to name the same queries.
class EditWindowTest : public ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        window.show();
        // The help page reads its text from the executable's directory.
        QFile readme(appPath(QStringLiteral("readme.txt")));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // help file.
        ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
        readme.write("Справка\n");
    }

    void TearDown() override
    {
        window.hide();
        ShopFixture::TearDown();
    }

    // The queries a closing edit window must close, and the stock list's, which must stay open.
    void openQueries(const QString& stockSql = kStockRow)
    {
        dm().ZakupProdIBQuery->setSql(stockSql);
        dm().ZakupProdIBQuery->open();
        dm().PostavIBQuery1->open();
        dm().KomplektIBQuery->open();
        dm().KlIBQuery->open();
        // What the model and warranty queries return does not matter here; they only need to be
        // open, so a constant row is enough.
        dm().ModelIBQuery->setSql(QStringLiteral("select 1 as nomer from rdb$database"));
        dm().ModelIBQuery->open();
        dm().GarantIBQuery->setSql(QStringLiteral("select 1 as nomer from rdb$database"));
        dm().GarantIBQuery->open();
    }

    // To be called after RunEditWindow has returned. The page number must be back at -1, and the
    // stock list is the one query that has to survive.
    void expectClosed()
    {
        EXPECT_EQ(shared().currentPage, -1);
        EXPECT_FALSE(dm().PostavIBQuery1->isOpen());
        EXPECT_FALSE(dm().KomplektIBQuery->isOpen());
        EXPECT_FALSE(dm().ModelIBQuery->isOpen());
        EXPECT_FALSE(dm().GarantIBQuery->isOpen());
        EXPECT_FALSE(dm().KlIBQuery->isOpen());
        EXPECT_TRUE(dm().ZakupProdIBQuery->isOpen());
    }
};

TEST_F(EditWindowTest, EveryOpeningCommandOpensItsPageWithItsCaption)
{
    struct Case {
        int page;
        QString caption;
        bool statusBar;
    };
    // Captions are compared character for character. Most are fixed texts, but the one for the
    // service history is put together from the current row of kStockRow with the blanks trimmed.
    const Case cases[] = {
        {PageIntake, QStringLiteral("Добавление ( ремонт ) товара"), true},
        {PageImport, QStringLiteral("Импорт данных"), true},
        {PageSuppliers, QStringLiteral("Список поставщиков"), true},
        {PageStockRecord, QStringLiteral("Редактирование ..."), true},
        {PageSettings, QStringLiteral("Настойки"), false},
        {PageServiceHistory, QStringLiteral("Гарантия. Наименование: Монитор, Модель: LG 22MP, Серийный №: SN 001"), true},
        {PageReferences, QStringLiteral("Редактировоние Комплектующих, моделей, клиентов "), true},
        {PageHelp, QStringLiteral("Помощь"), false},
    };
    // An arbitrary value that is easy to recognise, so the Timer1 interval seen on the intake page
    // can only have come from this setting.
    shared().settings.timeWaitScanSerialPurchase = 1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Needed on every pass, because closing the previous window closed all of these queries
        // except the stock list.
        openQueries();
        Seen seen;
        const int result = RunEditWindow(c.page, window, [&](TForm2* form) { seen = look(form, window); });
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_EQ(seen.currentPage, c.page);
        EXPECT_EQ(seen.shownPage, c.page);
        EXPECT_EQ(seen.visiblePages, QList<int>{c.page});
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(seen.parent, &window);
        // Allows for the rounding of centres to whole pixels: an offset of (1, 1) adds up to 2 and
        // passes, (2, 1) adds up to 3 and fails.
        EXPECT_LE(seen.centreOffset.manhattanLength(), 2) << seen.centreOffset.x() << "," << seen.centreOffset.y();
        EXPECT_EQ(seen.hasStatusBar, c.statusBar);
        EXPECT_EQ(seen.statusPanel0, c.statusBar ? QStringLiteral("Статус") : QString());
        if (c.page == PageServiceHistory) {
            EXPECT_TRUE(seen.closeText.isEmpty());  // a picture button
            EXPECT_EQ(seen.closeHint, QStringLiteral("Закрыть"));
        } else {
            EXPECT_EQ(seen.closeText, QStringLiteral("Закрыть"));
        }
        EXPECT_FALSE(seen.timer1Active);
        EXPECT_FALSE(seen.progressActive);
        EXPECT_EQ(seen.progressInterval, 100);
        if (c.page == PageIntake) {
            EXPECT_EQ(seen.timer1Interval, 1234);
        }
        EXPECT_TRUE(seen.form.isNull()) << "the window outlived its closing";
        expectClosed();
        EXPECT_TRUE(prompts.calls().isEmpty());
        EXPECT_TRUE(runLog().isEmpty());
    }
}

TEST_F(EditWindowTest, EveryWayOfClosingRunsTheClosingStep)
{
    struct Case {
        const char* what;
        int page;
        std::function<void(TForm2*)> close;
    };
    const Case cases[] = {
        {"frame's close box", PageSuppliers, [](TForm2* f) { f->close(); }},
        {"settings page's Закрыть", PageSettings,
         [](TForm2* f) { click(buttonWithText(f->currentEditPage(), QStringLiteral("Закрыть"))); }},
        {"help page's Закрыть", PageHelp,
         [](TForm2* f) { click(buttonWithText(f->currentEditPage(), QStringLiteral("Закрыть"))); }},
        {"picture button of the service history", PageServiceHistory,
         [](TForm2* f) { click(f->currentEditPage()->findChild<QPushButton*>(QStringLiteral("CloseButton"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openQueries();
        bool stillOpenAfterKeys = false;
        bool closed = false;
        RunEditWindow(c.page, window, [&](TForm2* form) {
            // Escape and Enter leave the window open: only its close buttons and frame close it.
            QTest::keyClick(form->currentEditPage(), Qt::Key_Escape);
            QTest::keyClick(form->currentEditPage(), Qt::Key_Return);
            // Read before the closing action runs, so a window already closed by one of the keys
            // is not mistaken for one closed by its button.
            stillOpenAfterKeys = form->isVisible() && shared().currentPage == c.page;
            c.close(form);
            // Read inside the callback, so the window must disappear at once and not merely by the
            // end of the run.
            closed = !form->isVisible();
        });
        EXPECT_TRUE(stillOpenAfterKeys);
        EXPECT_TRUE(closed);
        expectClosed();
    }
}

TEST_F(EditWindowTest, PagesOfAStockItemOpenNothingWithoutOne)
{
    struct Case {
        const char* what;
        QString stockSql;  // empty: the stock query stays closed
    };
    const Case cases[] = {
        {"stock list closed", QString()},
        {"stock list empty", QStringLiteral("select cast(7 as bigint) as zpnomer from rdb$database where 1 = 0")},
        {"current row without an item number", QStringLiteral("select cast(0 as bigint) as zpnomer from rdb$database")},
    };
    for (const Case& c : cases) {
        for (int page : {PageStockRecord, PageServiceHistory}) {
            SCOPED_TRACE(std::string(c.what) + ", page " + std::to_string(page));
            // An empty text still opens every query, the stock one with kStockRow, and only the
            // stock query is closed again. The others must be open for the last check of the loop
            // to mean anything.
            openQueries(c.stockSql.isEmpty() ? kStockRow : c.stockSql);
            if (c.stockSql.isEmpty())
                dm().ZakupProdIBQuery->close();
            bool opened = false;
            // The result -1 tells a refused opening from a window that was opened and closed,
            // which returns QDialog::Rejected, that is 0.
            EXPECT_EQ(RunEditWindow(page, window, [&](TForm2*) { opened = true; }), -1);
            EXPECT_FALSE(opened);
            EXPECT_FALSE(TForm2::CanOpenPage(page));
            EXPECT_EQ(shared().currentPage, -1);
            EXPECT_TRUE(dm().PostavIBQuery1->isOpen()) << "nothing opened, so nothing was closed";
        }
    }
    // The stock query still stands on the row with item number 0 from the last case, and the pages
    // that need no stock item must open all the same.
    for (int page = 0; page < EditPageCount; ++page) {
        if (page != PageStockRecord && page != PageServiceHistory) {
            EXPECT_TRUE(TForm2::CanOpenPage(page)) << page;
        }
    }
}

TEST_F(EditWindowTest, OpeningStepRunsOnceForEachOpening)
{
    // Without the file each opening step leaves one message and one log line, which makes the
    // number of runs countable.
    QFile::remove(appPath(QStringLiteral("readme.txt")));
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        RunEditWindow(PageHelp, window, [&](TForm2* form) {
            // Shown again, as after a message box over it or a restore from the task bar.
            QShowEvent again;
            // sendEvent delivers the event directly, so the form has handled it before the
            // callback ends.
            QApplication::sendEvent(form, &again);
        });
        // The totals add up over the loop: 1 after the first opening, 2 after the second. A step
        // repeated by the extra show event would already give 2 after the first.
        EXPECT_EQ(prompts.informations().size(), opening);
        EXPECT_EQ(runLog().size(), opening);
    }
}
