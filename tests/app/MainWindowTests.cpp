// The main window on the offscreen platform against the real server: working and archive mode,
// a start without a database, closing, and the wheel.
#include "app/AppPaths.h"
#include "app/Shared.h"
#include "app/TForm1.h"
#include "app/WheelTranslator.h"
#include "db/ChangeEvents.h"
#include "db/TDM.h"
#include "stock/StockGrid.h"
#include "support/PromptRecorder.h"
#include "support/TestDatabase.h"

#include "stock/StockBrowser.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// The database is shared by the whole suite, while the settings directory, data module and form
// are new for each test. Rows that one test adds therefore stay visible to those after it.
class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db_ = new TestDatabase; }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override
    {
        TARVELO_REQUIRE_DATABASE(db_);
        ASSERT_TRUE(dir_.isValid());
        // Points the application directory at the temporary one, so that AppFile() finds this
        // test's settings.ini.
        SetAppDirOverride(dir_.path());
        // The shared state is global to the process; without this reset, settings read by one test
        // would reach the next.
        shared() = SharedState{};
    }
    void TearDown() override
    {
        // The form goes before the data module it was built on, and the directory override is
        // lifted only once both are gone.
        form_.reset();
        dm_.reset();
        SetAppDirOverride(QString());
    }

    void writeSettings(const QString& extra = QString(), const QString& file = QString())
    {
        db_->writeSettingsFile(extra, file);
    }

    // Plays the program's start by hand. The data module must be registered before the form is
    // built and FormCreate() runs, and activation follows only when the window is shown.
    void start()
    {
        dm_ = std::make_unique<TDM>();
        SetDM(dm_.get());
        form_ = std::make_unique<TForm1>();
        ASSERT_TRUE(form_->FormCreate({}));
        form_->show();
        form_->FormActivate();
    }

    static TestDatabase* db_;
    QTemporaryDir dir_;
    // Declared before the module and the form, so it still exists while they are being destroyed.
    PromptRecorder prompts_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<TForm1> form_;
};

TestDatabase* MainWindow::db_ = nullptr;

TEST_F(MainWindow, WorkingModeShowsEverythingAndReadsTheWorkingSource)
{
    writeSettings();
    start();
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Tarvelo 1.5"));
    EXPECT_EQ(form_->statusText(4), QStringLiteral("Рабочая база"));
    EXPECT_EQ(form_->statusText(0), QStringLiteral("Статус"));
    EXPECT_EQ(form_->statusText(2), QStringLiteral("Выбрано:"));
    EXPECT_TRUE(form_->Panel1->isVisible());
    EXPECT_TRUE(form_->Panel4->isVisible());
    EXPECT_TRUE(form_->menuBar()->isEnabled());
    EXPECT_TRUE(form_->MaskEdit1->isEnabled());
    EXPECT_TRUE(form_->ToolSuppliers->isEnabled());
    EXPECT_EQ(dm_->browseSource(), QStringLiteral("SelectZPCount"));
    // In working mode the list is read through a period procedure, in contrast to the plain
    // archive query of the next test.
    EXPECT_TRUE(dm_->ZakupProdIBQuery->sql().contains(QStringLiteral("SelectZakupPeriod")));
    EXPECT_TRUE(ChangeEvents::of(*dm_).registered());
    EXPECT_TRUE(prompts_.calls().isEmpty());
}

TEST_F(MainWindow, ArchiveModeHidesPanelsDisablesCommandsAndReadsTheArchive)
{
    // This one setting is all that differs from the working mode test.
    writeSettings(QStringLiteral("Enable=-1\r\n"));
    start();
    EXPECT_EQ(form_->statusText(4), QStringLiteral("Архивная база"));
    EXPECT_FALSE(form_->Panel1->isVisible());
    EXPECT_FALSE(form_->Panel4->isVisible());
    EXPECT_FALSE(form_->menuBar()->isEnabled());
    EXPECT_FALSE(form_->MaskEdit1->isEnabled());
    EXPECT_FALSE(form_->MaskEdit2->isEnabled());
    for (QAction* a : {form_->ToolSuppliers, form_->ToolRefData, form_->ToolExport, form_->ToolImport, form_->Action17})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // History and settings stay usable although the menu bar and the editing commands are off.
    EXPECT_TRUE(form_->ToolHistory->isEnabled());
    EXPECT_TRUE(form_->ToolSettings->isEnabled());
    EXPECT_TRUE(form_->RadioButtonAll->isChecked());
    EXPECT_EQ(dm_->browseSource(), QStringLiteral("SelectZakupProdA"));
    // The whole text is compared, trailing blank included, so an added filter or a changed row
    // limit shows up here.
    EXPECT_EQ(dm_->ZakupProdIBQuery->sql(), QStringLiteral("SELECT FIRST( 200 ) * FROM SelectZakupProdA "));
}

// start() asserts that FormCreate() returns true, so a failed connection must not count as a
// failed creation.
TEST_F(MainWindow, UnreachableDatabaseGivesOneMessageAndAnUsableWindow)
{
    writeSettings(QString(), QStringLiteral("/nonexistent/stock.fdb"));
    start();
    // Comparing the full list also proves that no second message was shown.
    EXPECT_EQ(prompts_.informations(), QStringList{QStringLiteral("Ошибка подключения к базе")});
    EXPECT_TRUE(form_->isVisible());
    EXPECT_FALSE(dm_->connected());
    EXPECT_EQ(dm_->ZakupProdIBQuery->rowCount(), 0);
    EXPECT_EQ(form_->ComboBox1->count(), 0);
    EXPECT_TRUE(form_->Panel1->isVisible());
    EXPECT_FALSE(ChangeEvents::of(*dm_).registered());
    form_->close();
    EXPECT_TRUE(QFile::exists(AppFile(QStringLiteral("settings.ini"))));
}

TEST_F(MainWindow, ClosingWritesTheSettingsFile)
{
    writeSettings();
    start();
    // The column index is the number in the key, so width 137 for column 2 must be saved as
    // Col2=137.
    form_->setGridColumnWidth(2, 137);
    form_->close();
    QFile f(AppFile(QStringLiteral("settings.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("Col2=137")) << text.constData();
    EXPECT_TRUE(text.contains("WindowState=wsNormal"));
    EXPECT_FALSE(dm_->connected());
}

TEST_F(MainWindow, AssemblyHeadersAndPeriodAreSetAtCreation)
{
    // The text brings its own section header. With BackDate=10 the period runs from ten days ago
    // to today.
    writeSettings(QStringLiteral("[PROJECT]\r\nBackDate=10\r\n"));
    start();
    EXPECT_EQ(form_->DateTimePicker2->date(), QDate::currentDate());
    EXPECT_EQ(form_->DateTimePicker1->date(), QDate::currentDate().addDays(-10));
    const QStringList titles = {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Модель"),
                                QStringLiteral("Серийный номер"), QStringLiteral("Гарантия")};
    ASSERT_EQ(form_->StringGrid1->rowCount(), 2);
    // A cell without an item reads as empty text, so a missing title fails the comparison instead
    // of dereferencing null.
    auto text = [&](int r, int c) {
        const QTableWidgetItem* item = form_->StringGrid1->item(r, c);
        return item ? item->text() : QString();
    };
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(text(0, c), titles.at(c));
    EXPECT_EQ(text(1, 0), QStringLiteral("1"));
}

TEST_F(MainWindow, ArchiveDateThatIsNoDateEndsCreationAtThatStepAndTheWindowStillOpens)
{
    writeSettings();
    {
        // The last DateLastScan in the file wins over the one writeSettings put there.
        QFile f(AppFile(QStringLiteral("settings.ini")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray text = f.readAll();
        // Replaces today's date wherever it occurs, which relies on writeSettings() having written
        // it in this format.
        text.replace(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1(), "abc");
        // Truncating also moves the position back to the start, so the new text replaces the old
        // one completely.
        f.resize(0);
        f.write(text);
    }
    dm_ = std::make_unique<TDM>();
    SetDM(dm_.get());
    form_ = std::make_unique<TForm1>();
    // runCreation() is called here in place of start(): it must turn the failing step into a
    // single message that quotes the bad text and still return true.
    EXPECT_TRUE(form_->runCreation({}));
    ASSERT_EQ(prompts_.informations().size(), 1);
    EXPECT_TRUE(prompts_.informations().first().contains(QLatin1String("abc")));
    form_->show();
    form_->FormActivate();
    EXPECT_TRUE(form_->isVisible());
    // The connection is made before the failing step, so it survives.
    EXPECT_TRUE(dm_->connected());
    // The steps after archiving were not done: no period, no assembly titles, no events.
    EXPECT_EQ(form_->DateTimePicker1->date(), QDate::currentDate());
    // Either no item at all or an item with empty text counts as an untouched title.
    const QTableWidgetItem* title = form_->StringGrid1->item(0, 1);
    EXPECT_TRUE(!title || title->text().isEmpty());
    EXPECT_FALSE(ChangeEvents::of(*dm_).registered());
}

TEST_F(MainWindow, WheelNotchMovesTheStockListsCurrentRow)
{
    // Seeded before the start so that the list has rows to move between.
    db_->seedStock(5);
    writeSettings();
    start();
    WheelTranslator::install();
    form_->RadioButtonAll->setChecked(true);
    form_->stock()->RunBrowseQuery(0, QStringLiteral("-1"), QStringLiteral("-1"), QString(), false);
    DataSet* q = dm_->ZakupProdIBQuery;
    ASSERT_GE(q->rowCount(), 3);
    form_->activateWindow();
    form_->DBGrid1->setFocus();
    QApplication::setActiveWindow(form_.get());
    // Focus arrives through the event loop, so the test allows it up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->DBGrid1->hasFocus(); }, 2000));
    // Taken from the query, not assumed. If it is 4, the first notch must give 3 and the second 4
    // again; a current row of 0 would leave no room to move up.
    const int last = q->currentIndex();
    auto notch = [&](int delta) {
        QWidget* vp = form_->DBGrid1->viewport();
        // Qt counts wheel angles in eighths of a degree, so 120 is one 15 degree notch. The event
        // goes to the viewport, where a scroll area receives its wheel input.
        QWheelEvent e(QPointF(10, 10), vp->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    };
    notch(120);   // away from the user: one row up
    EXPECT_EQ(q->currentIndex(), last - 1);
    notch(-120);  // towards the user: one row down
    EXPECT_EQ(q->currentIndex(), last);
}

}  // namespace
