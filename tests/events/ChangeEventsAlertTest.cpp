// The alert handler as a function of the arrived name, the edit window's page and
// TABLE.RefreshAutoTable, and the arguments of the standard refresh.
#include "ActionRecorder.h"
#include "RunLogLines.h"

#include "app/AppPaths.h"
#include "app/Shared.h"
#include "db/ChangeEvents.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using events_test::ActionRecorder;

namespace {

// The handler gets only a name and the hooks, and finds the page and the setting in the
// process-wide shared(). It writes run.log in the application directory, so each test works in a
// temporary directory of its own and sets the globals back afterwards.
class AlertHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(dir_.isValid());
        SetAppDirOverride(dir_.path());
        shared().settings = Settings{};
        shared().currentPage = -1;
    }
    void TearDown() override
    {
        SetAppDirOverride(QString());
        shared().currentPage = -1;
        shared().settings = Settings{};
    }

    QStringList runLogMessages() const { return events_test::RunLogLines(dir_.path()); }
    // The result of remove is ignored because run.log may not exist yet.
    void clearRunLog() const { QFile::remove(QDir(dir_.path()).filePath(QStringLiteral("run.log"))); }

    QTemporaryDir dir_;
};

// One row of inputs and the expected outcome. The calls text has the form ActionRecorder::joined()
// gives: commas without blanks, arguments in brackets, and nothing at all when no reload may run.
struct AlertCase {
    const char* name;     // as it arrives
    int page;             // the edit window's current page
    bool autoRefresh;     // TABLE.RefreshAutoTable
    const char* calls;    // the hooks run, in order
    const char* logLine;  // the run.log message, or nothing
};

// The 42 is ActionRecorder's preset stockZpnomer, and the warranty[...] wrapper is added by the
// recorder around the SELECT, so this text must follow both.
const char* const kWarranty42 = "warranty[SELECT * FROM SELECTGARANT WHERE nomzakupprod=42]";

// For Postav, Komplekt, Model and Kl a delete ends with a refresh whatever the setting, an update
// does so only with autoRefresh on, and an insert does not. Page 6 supplies the recorder's
// component 77, so KomplektUpdate there with autoRefresh on gives components, componentFilter,
// models(77), refresh; ModelInsert on another page passes 0. The last rows show that the whole
// name must match, though its case does not matter.
const AlertCase kAlertCases[] = {
    {"ZakupProdUpdate", -1, false, "refresh", ""},
    {"ZakupProdInsert", 6, true, "refresh", ""},
    {"ZakupProdDelete", 5, false, "refresh", ""},
    {"ZAKUPPRODDELETE", -1, false, "refresh", ""},
    {"zakupprodinsert", -1, false, "refresh", ""},

    {"PostavUpdate", -1, false, "suppliers,supplierFilter", ""},
    {"PostavUpdate", -1, true, "suppliers,supplierFilter,refresh", ""},
    {"PostavInsert", -1, true, "suppliers,supplierFilter", ""},
    {"PostavDelete", -1, false, "suppliers,supplierFilter,refresh", ""},
    {"postavDELETE", 2, false, "suppliers,supplierFilter,refresh", ""},

    {"GarantInsert", -1, false, "", ""},
    {"GarantInsert", 6, true, "", ""},
    {"GarantInsert", 5, false, kWarranty42, ""},
    {"GarantUpdate", 5, true, kWarranty42, ""},
    {"GarantDelete", 5, false, kWarranty42, ""},
    {"GarantDelete", 0, false, "", ""},

    {"KomplektUpdate", -1, false, "components,componentFilter", ""},
    {"KomplektUpdate", 6, false, "components,componentFilter,models(77)", ""},
    {"KomplektUpdate", 6, true, "components,componentFilter,models(77),refresh", ""},
    {"KomplektUpdate", 5, true, "components,componentFilter,refresh", ""},
    {"KomplektDelete", -1, false, "components,componentFilter,refresh", ""},
    {"KomplektDelete", 6, false, "components,componentFilter,models(77),refresh", ""},
    {"KomplektInsert", 6, true, "components,componentFilter", ""},

    {"ModelInsert", -1, true, "models(0)", ""},
    {"ModelInsert", 5, false, "models(0)", ""},
    {"ModelInsert", 6, false, "models(77)", ""},
    {"ModelUpdate", 6, false, "models(77)", ""},
    {"ModelUpdate", -1, true, "models(0),refresh", ""},
    {"ModelDelete", -1, false, "models(0),refresh", ""},
    {"ModelDelete", 6, false, "models(77),refresh", ""},

    {"KlInsert", -1, true, "clients", ""},
    {"KlUpdate", -1, false, "clients", ""},
    {"KlUpdate", 6, true, "clients,refresh", ""},
    {"KlDelete", -1, false, "clients,refresh", ""},

    {"Foo", -1, true, "", "Unknown event Foo"},
    {"Foo", 5, false, "", "Unknown event Foo"},
    {"ZakupProdUpdated", -1, false, "", "Unknown event ZakupProdUpdated"},
    {"GARANT", 5, false, "", "Unknown event GARANT"},
};

TEST_F(AlertHandler, ActsOnTheFirstMatchingRowForPageAndSetting)
{
    for (const AlertCase& c : kAlertCases) {
        SCOPED_TRACE(testing::Message() << c.name << " page " << c.page << " auto " << c.autoRefresh);
        // Without this, the message of one unknown name would still be there when the next row is
        // checked.
        clearRunLog();
        shared().currentPage = c.page;
        shared().settings.refreshAutoTable = c.autoRefresh;
        // The hooks keep a pointer to the recorder, so it must outlive the call; a new one for
        // each row starts with no calls.
        ActionRecorder rec;

        IBEvents1EventAlert(QString::fromLatin1(c.name), rec.actions());

        EXPECT_EQ(rec.joined().toStdString(), c.calls);
        // A row without a message expects an empty list, not a list holding one empty string, so
        // any logged line fails it.
        const QStringList expectedLog =
            *c.logLine ? QStringList{QString::fromLatin1(c.logLine)} : QStringList{};
        EXPECT_EQ(runLogMessages(), expectedLog);
    }
}

TEST_F(AlertHandler, EveryRegisteredNameHasItsOwnRow)
{
    const QStringList& names = ChangeEventNames();
    QSet<QString> lowered;
    for (const QString& n : names)
        lowered.insert(n.toLower());
    // Names are matched without regard to case, so two that differ only in case would share a row
    // and shrink the set. The 18 are six kinds with three operations each.
    EXPECT_EQ(lowered.size(), names.size());
    EXPECT_EQ(names.size(), 18);

    // Page 5 makes the Garant names run their reload too.
    shared().currentPage = 5;
    for (const QString& n : names) {
        ActionRecorder rec;
        IBEvents1EventAlert(n, rec.actions());
    }
    // The log is not cleared inside the loop, so a single name without a row leaves its "Unknown
    // event" line here.
    EXPECT_TRUE(runLogMessages().isEmpty()) << runLogMessages().join(QLatin1Char('|')).toStdString();
}

TEST_F(AlertHandler, PageDependentRowsAskForCurrentRowsOnlyOnTheirPage)
{
    int gridAsked = 0, stockAsked = 0;
    ChangeEventActions a;
    // The comma operator counts the question first and then answers with row 1.
    a.componentsGridCurrentNomer = [&] { return ++gridAsked, std::int64_t(1); };
    a.stockCurrentZpnomer = [&] { return ++stockAsked, std::int64_t(1); };
    // Both target hooks are set but do nothing, so a count of 0 cannot be blamed on a missing
    // target.
    a.loadModelList = [](std::int64_t) {};
    a.openWarrantyCases = [](const QString&) {};

    // The grid of page 6 and the stock list's row may not exist while another page is shown.
    shared().currentPage = -1;
    // On page -1 ModelInsert loads with 0, KomplektUpdate leaves the models out and GarantInsert
    // does nothing, so none of them needs a current row.
    for (const char* n : {"ModelInsert", "KomplektUpdate", "GarantInsert"})
        IBEvents1EventAlert(QString::fromLatin1(n), a);
    EXPECT_EQ(gridAsked, 0);
    EXPECT_EQ(stockAsked, 0);

    shared().currentPage = 6;
    IBEvents1EventAlert(QStringLiteral("ModelInsert"), a);
    EXPECT_EQ(gridAsked, 1);
    shared().currentPage = 5;
    IBEvents1EventAlert(QStringLiteral("GarantUpdate"), a);
    EXPECT_EQ(stockAsked, 1);
}

TEST_F(AlertHandler, MissingHooksAreSkipped)
{
    // The pages that provide some reloads are built later; their rows must not fail meanwhile.
    ChangeEventActions none;
    // With the setting on, the update rows also reach their refresh, which is missing here as
    // well.
    shared().settings.refreshAutoTable = true;
    // Pages 5 and 6 open the page-dependent branches and -1 takes the others.
    for (int page : {-1, 5, 6})
        for (const QString& n : ChangeEventNames()) {
            shared().currentPage = page;
            EXPECT_NO_THROW(IBEvents1EventAlert(n, none)) << n.toStdString();
        }
    EXPECT_TRUE(runLogMessages().isEmpty());
}

TEST(WarrantyCasesSelect, CarriesTheFullStockNumber)
{
    EXPECT_EQ(WarrantyCasesSelect(42), QStringLiteral("SELECT * FROM SELECTGARANT WHERE nomzakupprod=42"));
    // 5000000001 does not fit in 32 bits; cut down to them it would read 705032705.
    EXPECT_EQ(WarrantyCasesSelect(5000000001LL),
              QStringLiteral("SELECT * FROM SELECTGARANT WHERE nomzakupprod=5000000001"));
}

struct RefreshCase {
    const char* warrantyBox;
    const char* ticketBox;
    int mode;
    const char* from;
    const char* to;
    const char* search;
};

// A filled warranty box wins with mode 6 even when the ticket box holds 55. The ticket box alone
// gives mode 7. With both blank the mode, from and to are all -1 and the search is empty.
// Surrounding blanks are trimmed, so " 1234 " searches for 1234.
const RefreshCase kRefreshCases[] = {
    {"1234", "", 6, "", "", "1234"},
    {"1234", "55", 6, "", "", "1234"},
    {"", "55", 7, "", "", "55"},
    {"", "", -1, "-1", "-1", ""},
    {"      ", "   ", -1, "-1", "-1", ""},   // a cleared masked box keeps its blanks
    {" 1234 ", "", 6, "", "", "1234"},
    {"   ", "77 ", 7, "", "", "77"},
};

TEST(StandardRefreshArgs, BoxesDecideTheMode)
{
    for (const RefreshCase& c : kRefreshCases) {
        // The quotes make boxes that hold only blanks visible in a failure message.
        SCOPED_TRACE(testing::Message() << "'" << c.warrantyBox << "' '" << c.ticketBox << "'");
        const RefreshArgs a =
            StandardRefreshArgs(QString::fromLatin1(c.warrantyBox), QString::fromLatin1(c.ticketBox));
        EXPECT_EQ(a.mode, c.mode);
        EXPECT_EQ(a.from.toStdString(), c.from);
        EXPECT_EQ(a.to.toStdString(), c.to);
        EXPECT_EQ(a.search.toStdString(), c.search);
        // Not a column of the table, because every row expects it to be true.
        EXPECT_TRUE(a.keep);
    }
}

}  // namespace
