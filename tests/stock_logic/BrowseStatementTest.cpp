/*
 * Pins down how a BrowseRequest becomes SQL text: the chosen mode, the period, the filter and sort
 * clause, the bound serial and the error when nothing can be built. Builder functions return
 * requests by value, table rows adjust copies of them, and each loop hands the row to
 * BuildBrowseStatement or one of its neighbours. Statements are compared as whole strings, so
 * spacing counts, including the double space where a clause follows the source name. The sort
 * table is checked by position, because other cases here pick sort clauses from it by index.
 */
#include "PrintQt.h"
#include "stock/BrowseStatement.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// The date pickers of every case unless the case says otherwise.
const QDate kFrom(2005, 12, 17);
// Widened by one day at each end, this pair gives 16.12.2005 and 24.12.2005. Those two dates are
// written out in the expected statements, so a change to either picker date must be carried into
// them.
const QDate kTo(2005, 12, 23);

// By default both dates hold the picker sentinel, whose text is "-1" as the explicit-mode cases
// show. The pickers are filled in even for explicit modes, so a builder that wrongly consulted
// them there would produce different dates and fail.
BrowseRequest request(int mode, const QString& from = kPickerPeriod, const QString& to = kPickerPeriod)
{
    BrowseRequest r;
    r.mode = mode;
    r.dateFrom = from;
    r.dateTo = to;
    r.pickerFrom = kFrom;
    r.pickerTo = kTo;
    return r;
}

// A number outside the five listed ones, such as -1, leaves each flag false. That is how the
// tables express a request with no button checked.
ModeRadioButtons radio(int mode)
{
    ModeRadioButtons b;
    b.purchases = mode == 1;
    b.sales = mode == 2;
    b.all = mode == 0;
    b.onWarranty = mode == 8;
    b.repairs = mode == 9;
    return b;
}

// The mode is left for the builder to work out from the buttons. On this path a period with the
// sentinel at both ends is replaced by the widened picker dates; with explicit modes the sentinel
// is passed through.
BrowseRequest fromRadio(int checked, const QString& from = kPickerPeriod, const QString& to = kPickerPeriod)
{
    BrowseRequest r = request(BrowseMode::FromRadioButtons, from, to);
    r.radios = radio(checked);
    return r;
}

// Takes the request by value and returns the altered copy, so a table row can stay a single
// expression. The callables passed in must take their argument by reference; one taking it by
// value would change its own copy and the row would silently test the unmodified request.
template <typename F>
BrowseRequest with(BrowseRequest r, F change)
{
    change(r);
    return r;
}

struct StatementCase {
    const char* what;
    BrowseRequest in;
    QString sql;
};

}  // namespace

// Modes 0, 1, 2, 8 and 9 carry the FIRST limit, while the lookups by serial, warranty number and
// ticket (4, 6 and 7) do not. The source part ends in a space and the clause begins with one,
// hence the two spaces before WHERE and Order By.
TEST(BrowseStatement, StatementTexts)
{
    const std::vector<StatementCase> cases = {
        {"all, working mode", request(0), "SELECT FIRST( 200 ) * FROM SelectZPCount "},
        {"all, archive mode", with(request(0), [](auto& r) { r.browseSource = kArchiveBrowseSource; }),
         "SELECT FIRST( 200 ) * FROM SelectZakupProdA "},
        {"all through the radio button", fromRadio(0), "SELECT FIRST( 200 ) * FROM SelectZPCount "},
        {"record limit", with(request(0), [](auto& r) { r.recordLimit = 50; }),
         "SELECT FIRST( 50 ) * FROM SelectZPCount "},
        {"purchases, pickers widened", fromRadio(1),
         "SELECT FIRST( 200 ) * FROM SelectZakupPeriod('16.12.2005','24.12.2005') "},
        {"sales, pickers widened", fromRadio(2),
         "SELECT FIRST( 200 ) * FROM SelectProdPeriod('16.12.2005','24.12.2005') "},
        {"repairs, pickers widened", fromRadio(9),
         "SELECT FIRST( 200 ) * FROM SelectZPRemont ('16.12.2005', '24.12.2005') "},
        {"on warranty with empty dates", fromRadio(8, "", ""), "SELECT FIRST( 200 ) * FROM SelectZPOnGarant "},
        {"on warranty, explicit mode", request(8), "SELECT FIRST( 200 ) * FROM SelectZPOnGarant "},
        {"repairs with empty dates still builds", fromRadio(9, "", ""),
         "SELECT FIRST( 200 ) * FROM SelectZPRemont ('', '') "},
        {"given dates are not widened", fromRadio(1, "01.01.2006", "31.01.2006"),
         "SELECT FIRST( 200 ) * FROM SelectZakupPeriod('01.01.2006','31.01.2006') "},
        {"one sentinel alone is not replaced", fromRadio(1, "-1", "05.01.2006"),
         "SELECT FIRST( 200 ) * FROM SelectZakupPeriod('-1','05.01.2006') "},
        {"an explicit mode takes the sentinel as it is", request(1),
         "SELECT FIRST( 200 ) * FROM SelectZakupPeriod('-1','-1') "},
        {"explicit sales with dates", request(2, "01.02.2006", "03.02.2006"),
         "SELECT FIRST( 200 ) * FROM SelectProdPeriod('01.02.2006','03.02.2006') "},
        {"serial", with(request(4), [](auto& r) { r.search = "SN123"; }), "SELECT * FROM SelectAllSerial(?) "},
        {"serial with filter and sort", with(request(4), [](auto& r) {
             // The serial stays out of the text as a question mark, while the model filter is
             // written into it as a number.
             r.search = "SN123";
             r.filters.model = 7;
             // Index 3 is the clause ordering by serial. SortCommandsInMenuOrder fixes these
             // positions, so reordering the table breaks both tests.
             r.sortClause = kSortCommands[3].clause;
         }),
         "SELECT * FROM SelectAllSerial(?)  WHERE  mnomer = 7 Order By serial"},
        {"warranty number", with(request(6, "", ""), [](auto& r) { r.search = "105"; }),
         "SELECT * FROM SelectPPeriodGarant( 105 ) "},
        {"warranty number with sign", with(request(6, "", ""), [](auto& r) { r.search = "+105"; }),
         "SELECT * FROM SelectPPeriodGarant( 105 ) "},
        {"warranty number with sort", with(request(6, "", ""), [](auto& r) {
             r.search = "105";
             r.sortClause = kSortCommands[7].clause;
         }),
         "SELECT * FROM SelectPPeriodGarant( 105 )  Order By Ngarant"},
        {"ticket", with(request(7, "", ""), [](auto& r) { r.search = "42"; }), "SELECT * FROM SelectZPGTalon( 42 ) "},
        {"ticket with client filter", with(request(7, "", ""), [](auto& r) {
             // The ticket text is converted to a number before it goes into the call, and the
             // filter is added after the closing parenthesis.
             r.search = "42";
             r.filters.client = 12;
         }),
         "SELECT * FROM SelectZPGTalon( 42 )  WHERE  nomkl = 12"},
        {"purchases with supplier, component and sort", with(fromRadio(1), [](auto& r) {
             // Filters are joined in a fixed order, supplier before component, and the sort clause
             // comes last.
             r.filters.supplier = 5;
             r.filters.component = 3;
             r.sortClause = kSortCommands[0].clause;
         }),
         "SELECT FIRST( 200 ) * FROM SelectZakupPeriod('16.12.2005','24.12.2005')  WHERE  pnomer = 5 AND  knomer = 3 "
         "Order By pname"},
        {"archive with a filter", with(request(0), [](auto& r) {
             // The archive source replaces the view name but keeps the record limit and still
             // accepts filters.
             r.browseSource = kArchiveBrowseSource;
             r.filters.supplier = 2;
         }),
         "SELECT FIRST( 200 ) * FROM SelectZakupProdA  WHERE  pnomer = 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BrowseStatement s = BuildBrowseStatement(c.in);
        EXPECT_TRUE(s.ok());
        EXPECT_EQ(s.sql, c.sql);
    }
}

// Two kinds of refusal are told apart. NoStatement covers unknown modes and dates that do not suit
// the mode: 1 and 2 need both dates, 7 needs both empty. NotAWholeNumber covers search text that
// modes 6 and 7 cannot convert. The dates are judged first, so a ticket search for "x" with dates
// present reports NoStatement.
TEST(BrowseStatement, NoStatement)
{
    struct Case {
        const char* what;
        BrowseRequest in;
        BrowseError error;
    };
    // In the ticket rows that leave the dates at their default, the sentinel "-1" counts as a
    // date, because an explicit mode does not replace it. The warranty number 2147483648 is one
    // more than the largest signed 32-bit value, 2147483647, and is refused instead of wrapping
    // round.
    const std::vector<Case> cases = {
        {"no radio button checked", fromRadio(-1), BrowseError::NoStatement},
        {"purchases with empty dates (right click on the warranty button)", fromRadio(1, "", ""),
         BrowseError::NoStatement},
        {"sales with empty dates", fromRadio(2, "", ""), BrowseError::NoStatement},
        {"sales with one date", request(2, "01.02.2006", ""), BrowseError::NoStatement},
        {"purchases with one date", request(1, "", "01.02.2006"), BrowseError::NoStatement},
        {"ticket with dates", with(request(7), [](auto& r) { r.search = "42"; }), BrowseError::NoStatement},
        {"ticket with one date", with(request(7, "01.02.2006", ""), [](auto& r) { r.search = "42"; }),
         BrowseError::NoStatement},
        {"ticket text is not looked at when the dates rule it out", with(request(7), [](auto& r) { r.search = "x"; }),
         BrowseError::NoStatement},
        {"mode 3", request(3), BrowseError::NoStatement},
        {"mode 5", request(5), BrowseError::NoStatement},
        {"mode 10", request(10), BrowseError::NoStatement},
        {"mode -2", request(-2), BrowseError::NoStatement},
        {"warranty number with letters", with(request(6, "", ""), [](auto& r) { r.search = "12a"; }),
         BrowseError::NotAWholeNumber},
        {"warranty number empty", request(6, "", ""), BrowseError::NotAWholeNumber},
        {"warranty number beyond 32 bits", with(request(6, "", ""), [](auto& r) { r.search = "2147483648"; }),
         BrowseError::NotAWholeNumber},
        {"warranty number with a quote", with(request(6, "", ""), [](auto& r) { r.search = "1' OR '1'='1"; }),
         BrowseError::NotAWholeNumber},
        {"ticket with letters", with(request(7, "", ""), [](auto& r) { r.search = "x7"; }),
         BrowseError::NotAWholeNumber},
        {"ticket as a fraction", with(request(7, "", ""), [](auto& r) { r.search = "7.5"; }),
         BrowseError::NotAWholeNumber},
        {"warranty number in hexadecimal", with(request(6, "", ""), [](auto& r) { r.search = "$69"; }),
         BrowseError::NotAWholeNumber},
        {"ticket in hexadecimal", with(request(7, "", ""), [](auto& r) { r.search = "0x69"; }),
         BrowseError::NotAWholeNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BrowseStatement s = BuildBrowseStatement(c.in);
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.error, c.error);
        // A refused request must leave neither text nor parameter behind, so a caller cannot run a
        // half-built statement. The text is streamed so that a failure shows what was built.
        EXPECT_TRUE(s.sql.isEmpty()) << s.sql.toStdString();
        EXPECT_FALSE(s.serialParam.has_value());
    }
}

// The message quotes the rejected text as typed, and it stays empty when a statement is built.
TEST(BrowseStatement, NotAWholeNumberCarriesTheConversionText)
{
    const BrowseStatement warranty = BuildBrowseStatement(with(request(6, "", ""), [](auto& r) { r.search = "12a"; }));
    EXPECT_EQ(warranty.conversionMessage, "'12a' is not a valid integer value");
    const BrowseStatement ticket = BuildBrowseStatement(with(request(7, "", ""), [](auto& r) { r.search = "abc"; }));
    EXPECT_EQ(ticket.conversionMessage, "'abc' is not a valid integer value");
    EXPECT_TRUE(BuildBrowseStatement(request(0)).conversionMessage.isEmpty());
}

// Whatever the serial contains, the SQL text must come out identical and the parameter must equal
// the input character for character.
TEST(BrowseStatement, SerialReachesOnlyTheParameter)
{
    // Quotes and semicolons would change the SQL if pasted into it, and %1 and %2 would be taken
    // as placeholders by a later QString::arg call. The padded serial must not be trimmed, and the
    // empty one must still be bound.
    const QStringList serials = {"AB'C", "'; DELETE FROM zakupprod; --", "x%1%2", "  padded  ", ""};
    for (const QString& serial : serials) {
        SCOPED_TRACE(serial.toStdString());
        BrowseRequest r = request(4);
        r.search = serial;
        r.filters.supplier = 5;
        const BrowseStatement s = BuildBrowseStatement(r);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s.sql, "SELECT * FROM SelectAllSerial(?)  WHERE  pnomer = 5");
        // ASSERT leaves the test here if the parameter is absent, since the next check
        // dereferences the optional.
        ASSERT_TRUE(s.serialParam.has_value());
        EXPECT_EQ(*s.serialParam, serial);
    }
    // No other mode binds anything.
    for (int mode : {0, 1, 2, 6, 7, 8, 9}) {
        SCOPED_TRACE(mode);
        // Each mode gets a period it accepts: a ticket search is refused when dates are present,
        // while purchases and sales are refused without them. The search text "7" is a whole
        // number, so modes 6 and 7 build as well.
        BrowseRequest r = request(mode, mode == 6 || mode == 7 ? "" : "01.01.2006", mode == 6 || mode == 7 ? "" : "02.01.2006");
        r.search = "7";
        const BrowseStatement s = BuildBrowseStatement(r);
        ASSERT_TRUE(s.ok());
        EXPECT_FALSE(s.serialParam.has_value());
    }
}

// The resolved mode and dates are reported even when no statement results. For that reason the
// loop does not check ok(): the row with no button checked resolves to -1 and still has its period
// widened.
TEST(BrowseStatement, ResolvedModeAndPeriod)
{
    struct Case {
        const char* what;
        BrowseRequest in;
        int mode;
        QString from, to;
    };
    const std::vector<Case> cases = {
        {"widened by a day", fromRadio(1), 1, "16.12.2005", "24.12.2005"},
        {"widened even when no radio button decides", fromRadio(-1), -1, "16.12.2005", "24.12.2005"},
        {"widened across month and year",
         with(fromRadio(2), [](auto& r) {
             // One day before 1 March 2008 is 29 February, a leap day, and one day after 31
             // December 2005 falls in the next year. The start lies after the end here, yet each
             // end is still moved on its own.
             r.pickerFrom = QDate(2008, 3, 1);
             r.pickerTo = QDate(2005, 12, 31);
         }),
         2, "29.02.2008", "01.01.2006"},
        {"empty dates stay empty", fromRadio(8, "", ""), 8, "", ""},
        {"explicit mode keeps the sentinel", request(0), 0, "-1", "-1"},
        {"typed period kept", fromRadio(9, "01.01.2006", "02.01.2006"), 9, "01.01.2006", "02.01.2006"},
        {"serial ignores the radio buttons", with(request(4, "16.12.2005", "24.12.2005"), [](auto& r) {
             // The purchases button is checked but mode 4 was given explicitly, so the button must
             // have no effect.
             r.radios = radio(1);
         }),
         4, "16.12.2005", "24.12.2005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BrowseStatement s = BuildBrowseStatement(c.in);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.dateFrom, c.from);
        EXPECT_EQ(s.dateTo, c.to);
    }
}

// The order of precedence is purchases, sales, all, on warranty, repairs, which gives modes 1, 2,
// 0, 8, 9. It does not follow the mode numbers: with both "all" and "on warranty" checked the
// answer is 0.
TEST(BrowseStatement, RadioButtonOrder)
{
    struct Case {
        // The rows below use designated initialisers, which C++ requires to follow the declaration
        // order of the members, so reordering the flags in ModeRadioButtons stops this table
        // compiling.
        ModeRadioButtons b;
        int mode;
    };
    // Several checked at once can only happen between two clicks; the first in the fixed order wins.
    const std::vector<Case> cases = {
        {{}, -1},
        {{.purchases = true}, 1},
        {{.sales = true}, 2},
        {{.all = true}, 0},
        {{.onWarranty = true}, 8},
        {{.repairs = true}, 9},
        {{.purchases = true, .sales = true, .all = true, .onWarranty = true, .repairs = true}, 1},
        {{.sales = true, .all = true}, 2},
        {{.all = true, .onWarranty = true}, 0},
        {{.onWarranty = true, .repairs = true}, 8},
        {{.purchases = true, .repairs = true}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(ModeFromRadioButtons(c.b), c.mode);
    }
}

// An unset filter adds nothing, but a supplier of 0 is a real value and gives "pnomer = 0". The
// component 9000000000000 does not fit in 32 bits, so keys must stay 64-bit all the way into the
// text. A sort clause is appended unchanged and also works without filters.
TEST(BrowseStatement, FilterClause)
{
    struct Case {
        BrowseFilters f;
        QString sort;
        QString clause;
    };
    const std::vector<Case> cases = {
        {{}, "", ""},
        {{}, " Order By serial", " Order By serial"},
        {{.supplier = 5}, "", " WHERE  pnomer = 5"},
        {{.supplier = 5, .component = 3}, " Order By pname", " WHERE  pnomer = 5 AND  knomer = 3 Order By pname"},
        {{.component = 3, .model = 7}, "", " WHERE  knomer = 3 AND  mnomer = 7"},
        {{.client = 12}, " Order By DateProd", " WHERE  nomkl = 12 Order By DateProd"},
        {{.supplier = 5, .client = 12}, "", " WHERE  pnomer = 5 AND  nomkl = 12"},
        {{.model = 7}, "", " WHERE  mnomer = 7"},
        {{.supplier = 1, .component = 2, .model = 3, .client = 4}, " Order By klname",
         " WHERE  pnomer = 1 AND  knomer = 2 AND  mnomer = 3 AND  nomkl = 4 Order By klname"},
        {{.component = 9000000000000LL}, "", " WHERE  knomer = 9000000000000"},
        {{.supplier = 0}, "", " WHERE  pnomer = 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clause.toStdString());
        EXPECT_EQ(BuildFilterClause(c.f, c.sort), c.clause);
        // The statement carries the same clause.
        BrowseRequest r = request(0);
        // The same inputs go through the full builder, so the clause reported on its own and the
        // one inside the SQL cannot drift apart.
        r.filters = c.f;
        r.sortClause = c.sort;
        const BrowseStatement s = BuildBrowseStatement(r);
        EXPECT_EQ(s.filterClause, c.clause);
        EXPECT_EQ(s.sql, "SELECT FIRST( 200 ) * FROM SelectZPCount " + c.clause);
    }
}

// Fixes titles, clauses and their order together. The expected text has two spaces before Order By
// because the clause brings its own leading space.
TEST(BrowseStatement, SortCommandsInMenuOrder)
{
    const std::vector<std::pair<QString, QString>> expected = {
        {"Поставщик", "SELECT FIRST( 200 ) * FROM SelectZPCount  Order By pname"},
        {"Наименование", "SELECT FIRST( 200 ) * FROM SelectZPCount  Order By kname"},
        {"Модели", "SELECT FIRST( 200 ) * FROM SelectZPCount  Order By mname"},
        {"Серийный №", "SELECT FIRST( 200 ) * FROM SelectZPCount  Order By serial"},
        {"Дата закупки", "SELECT FIRST( 200 ) * FROM SelectZPCount  Order By DateZakup"},
        {"Клиент", "SELECT FIRST( 200 ) * FROM SelectZPCount  Order By klname"},
        {"Дата продажи", "SELECT FIRST( 200 ) * FROM SelectZPCount  Order By DateProd"},
        {"№ Гарантии", "SELECT FIRST( 200 ) * FROM SelectZPCount  Order By Ngarant"},
    };
    // The sizes must match before the loop indexes both tables. A shorter command table would be
    // read past its end, and an added command would otherwise go untested.
    ASSERT_EQ(kSortCommands.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QString::fromUtf8(kSortCommands[i].title), expected[i].first);
        BrowseRequest r = request(0);
        r.sortClause = QString::fromUtf8(kSortCommands[i].clause);
        EXPECT_EQ(BuildBrowseStatement(r).sql, expected[i].second);
    }
}
