/*
 * Checks how a stock row's dates, supplier number and service columns become states, and how those
 * states decide cell colours and menu entries. Row builders start from a plain item and change a
 * few fields, so a table row shows which field causes which result. The current date is passed in
 * as a constant, which keeps the age limits of 2 and 14 days independent of the clock. The colour
 * conversion, the settings mapping and the choice of status button are checked separately.
 */
#include "PrintQt.h"
#include "app/Settings.h"
#include "stock/ItemState.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Ages in the tables are counted back from this day. It lies shortly after 29 February 2024, which
// one of the cases relies on.
const QDate kToday(2024, 3, 15);

// Returns the day as the text a row would hold. A negative count gives a future date: -5 yields
// 20.03.2024.
QString daysAgo(int n)
{
    return kToday.addDays(-n).toString("dd.MM.yyyy");
}

// A supplier number above zero with no sale or return date is what makes an item count as in
// stock. The sold and returned builders start from this row and add one date each.
StockRowView inStock()
{
    StockRowView r;
    r.zpnompostav = 4;
    return r;
}
StockRowView sold()
{
    StockRowView r = inStock();
    r.dateprod = "01.03.2024";
    return r;
}
StockRowView returned()
{
    StockRowView r = inStock();
    r.dateoutpostav = "02.03.2024";
    return r;
}
// A supplier number of zero or less marks a repair item, so the default of 0 is enough. Passing 1
// gives an ordinary purchase.
StockRowView repair(std::int64_t supplier = 0)
{
    StockRowView r;
    r.zpnompostav = supplier;
    return r;
}
// A row of a statement that carries the service columns.
StockRowView accepted(StockRowView r, int days, bool givenToFirm, bool withFirmColumn = true)
{
    // Whether the statement has a column is recorded apart from the column's text, because an
    // absent column and an empty value mean different things for the dispatch rule.
    r.hasDatein = true;
    r.hasDateoutfirma = withFirmColumn;
    r.datein = daysAgo(days);
    // The item goes to the firm one day after it was accepted, so with 3 days the date is 2 days
    // ago. The text is set even when the firm column is marked absent.
    r.dateoutfirma = givenToFirm ? daysAgo(days - 1) : QString();
    return r;
}

// Distinct colours, so the winning rule shows.
StateColours colours()
{
    // The values are small and differ from one another, so a rule that picked the wrong setting
    // cannot pass by coincidence.
    StateColours c;
    c.zakup = 0x000001;
    c.prod = 0x000002;
    c.repair = 0x000003;
    c.outPostav = 0x000004;
    c.outFirma = 0x000005;
    c.outGarant = 0x000006;
    return c;
}

// These differ from the state colours and from the red and white of the assembly, so a selected
// cell cannot be mistaken for another rule's result.
const QColor kHighlight(10, 20, 30);
const QColor kHighlightText(200, 210, 220);

}  // namespace

// Both limits are exclusive: an item awaits dispatch from day 3 and is long in service from day
// 15. Awaiting dispatch also needs the firm column to be present and empty. Being in stock
// excludes sold, returned and repair items, whereas sold can combine with returned or repair.
TEST(ItemState, States)
{
    struct Case {
        const char* what;
        StockRowView row;
        // sold, returned, repair, inStock, inService, awaitingDispatch, longInService, alwaysInStock
        ItemStates s;
    };
    // The flags are passed by position, in the order given in the comment on the case struct.
    // Reordering the fields of ItemStates would change the meaning of each row without a compile
    // error.
    auto st = [](bool so, bool re, bool rp, bool is, bool sv, bool ad, bool lo, bool al) {
        return ItemStates{so, re, rp, is, sv, ad, lo, al};
    };
    // Of the values tried, 1 turns the state on, while 0 and -1 leave it off.
    auto always = [](StockRowView r, int flag) {
        r.manytime = flag;
        return r;
    };
    auto soldToo = [](StockRowView r) {
        r.dateprod = "01.01.2024";
        return r;
    };
    StockRowView soldAndReturned = sold();
    soldAndReturned.dateoutpostav = "05.03.2024";
    // The text is 20 days old, but the row does not claim to have the column, so none of the
    // service states may appear.
    StockRowView noColumnButText = inStock();
    noColumnButText.datein = daysAgo(20);
    const std::vector<Case> cases = {
        {"in stock", inStock(), st(0, 0, 0, 1, 0, 0, 0, 0)},
        {"sold", sold(), st(1, 0, 0, 0, 0, 0, 0, 0)},
        {"returned to supplier", returned(), st(0, 1, 0, 0, 0, 0, 0, 0)},
        {"sold and returned", soldAndReturned, st(1, 1, 0, 0, 0, 0, 0, 0)},
        {"repair item, supplier 0", repair(0), st(0, 0, 1, 0, 0, 0, 0, 0)},
        {"repair item, negative supplier", repair(-3), st(0, 0, 1, 0, 0, 0, 0, 0)},
        {"supplier 1 is a purchase", repair(1), st(0, 0, 0, 1, 0, 0, 0, 0)},
        {"sold repair item", soldToo(repair()), st(1, 0, 1, 0, 0, 0, 0, 0)},
        {"always in stock", always(inStock(), 1), st(0, 0, 0, 1, 0, 0, 0, 1)},
        {"always-in-stock flag 0", always(inStock(), 0), st(0, 0, 0, 1, 0, 0, 0, 0)},
        {"always-in-stock flag negative", always(inStock(), -1), st(0, 0, 0, 1, 0, 0, 0, 0)},
        {"accepted today", accepted(sold(), 0, false), st(1, 0, 0, 0, 1, 0, 0, 0)},
        {"accepted exactly 2 days ago", accepted(sold(), 2, false), st(1, 0, 0, 0, 1, 0, 0, 0)},
        {"accepted 3 days ago", accepted(sold(), 3, false), st(1, 0, 0, 0, 1, 1, 0, 0)},
        {"accepted 3 days ago, given to the firm", accepted(sold(), 3, true), st(1, 0, 0, 0, 1, 0, 0, 0)},
        {"accepted 3 days ago, no firm column", accepted(sold(), 3, false, false), st(1, 0, 0, 0, 1, 0, 0, 0)},
        {"accepted exactly 14 days ago", accepted(sold(), 14, true), st(1, 0, 0, 0, 1, 0, 0, 0)},
        {"accepted 15 days ago", accepted(sold(), 15, true), st(1, 0, 0, 0, 1, 0, 1, 0)},
        {"accepted 15 days ago, not given", accepted(sold(), 15, false), st(1, 0, 0, 0, 1, 1, 1, 0)},
        {"accepted 15 days ago, no firm column", accepted(sold(), 15, false, false), st(1, 0, 0, 0, 1, 0, 1, 0)},
        {"accepted in the future", accepted(sold(), -5, false), st(1, 0, 0, 0, 1, 0, 0, 0)},
        {"datein text without the column", noColumnButText, st(0, 0, 0, 1, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The states are compared one field at a time so that a failure names the flag that
        // differs.
        const ItemStates s = StockItemStates(c.row, kToday);
        EXPECT_EQ(s.sold, c.s.sold);
        EXPECT_EQ(s.returnedToSupplier, c.s.returnedToSupplier);
        EXPECT_EQ(s.repairItem, c.s.repairItem);
        EXPECT_EQ(s.inStock, c.s.inStock);
        EXPECT_EQ(s.inService, c.s.inService);
        EXPECT_EQ(s.awaitingDispatch, c.s.awaitingDispatch);
        EXPECT_EQ(s.longInService, c.s.longInService);
        EXPECT_EQ(s.alwaysInStock, c.s.alwaysInStock);
    }
}

// An age is returned when the column is present and its text begins with a valid date. An absent
// column, an empty text or an impossible date gives nullopt, which is distinct from 0 for an item
// accepted today.
TEST(ItemState, DaysSinceAccepted)
{
    struct Case {
        const char* what;
        StockRowView row;
        std::optional<qint64> days;
    };
    StockRowView timestamp = accepted(inStock(), 0, false);
    // The time of day is ignored: from 12 March at 10:30 to 15 March counts as 3 days.
    timestamp.datein = "12.03.2024 10:30:00";
    StockRowView garbage = accepted(inStock(), 0, false);
    garbage.datein = "32.13.2024";
    StockRowView noColumn = inStock();
    noColumn.datein = "12.03.2024";
    const std::vector<Case> cases = {
        {"three days", accepted(inStock(), 3, false), 3},
        {"over a leap day", [] {
             StockRowView r = accepted(inStock(), 0, false);
             // One day to 29 February plus 15 days in March makes 16; without the leap day it
             // would be 15.
             r.datein = "28.02.2024";
             return r;
         }(),
         16},
        {"date and time", timestamp, 3},
        {"not a date", garbage, std::nullopt},
        {"today", accepted(inStock(), 0, false), 0},
        {"no column", noColumn, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DaysSinceAccepted(c.row, kToday), c.days);
    }
    StockRowView empty = accepted(inStock(), 0, false);
    empty.datein.clear();
    EXPECT_EQ(DaysSinceAccepted(empty, kToday), std::nullopt);
}

// Red sits in the lowest byte and blue in the highest, the reverse of the usual RGB order. So
// 0x123456 gives red 0x56, green 0x34 and blue 0x12.
TEST(ItemState, ColorFromBgr)
{
    EXPECT_EQ(ColorFromBgr(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromBgr(0x008000), QColor(0, 128, 0));
    EXPECT_EQ(ColorFromBgr(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromBgr(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(ColorFromBgr(0), QColor(0, 0, 0));
    EXPECT_EQ(ColorFromBgr(0xFFFFFF), QColor(255, 255, 255));
}

// Each setting gets its own number, so two swapped fields would show up.
TEST(ItemState, StateColoursFromSettings)
{
    Settings s;
    s.zakupColor = 1;
    s.prodColor = 2;
    s.repairColor = 3;
    s.outPostavColor = 4;
    s.outFirmaColor = 5;
    s.outGarantColor = 6;
    const StateColours c = StateColoursFrom(s);
    EXPECT_EQ(c.zakup, 1u);
    EXPECT_EQ(c.prod, 2u);
    EXPECT_EQ(c.repair, 3u);
    EXPECT_EQ(c.outPostav, 4u);
    EXPECT_EQ(c.outFirma, 5u);
    EXPECT_EQ(c.outGarant, 6u);
}

// The rules apply in a strict order: selected, in the assembly, long in service, awaiting
// dispatch, returned, repair, sold, and finally the plain purchase colour. For example, a sold
// item accepted 15 days ago and not given to the firm meets both service rules and takes
// outGarant, not outFirma.
TEST(ItemState, CellColours)
{
    const StateColours c = colours();
    const QColor red(255, 0, 0), white(255, 255, 255);
    struct Case {
        const char* what;
        StockRowView row;
        bool inAssembly;
        bool selected;
        QColor font;
        // An empty value means the rule sets no background of its own; here just selection and the
        // assembly set one.
        std::optional<QColor> background;
    };
    StockRowView soldAndReturned = sold();
    soldAndReturned.dateoutpostav = "05.03.2024";
    StockRowView soldRepair = repair();
    soldRepair.dateprod = "01.03.2024";
    StockRowView returnedRepair = repair();
    returnedRepair.dateoutpostav = "01.03.2024";
    const std::vector<Case> cases = {
        {"not sold", inStock(), false, false, ColorFromBgr(c.zakup), std::nullopt},
        {"sold", sold(), false, false, ColorFromBgr(c.prod), std::nullopt},
        {"returned, unsold", returned(), false, false, ColorFromBgr(c.outPostav), std::nullopt},
        {"sold and returned: returned wins", soldAndReturned, false, false, ColorFromBgr(c.outPostav), std::nullopt},
        {"repair item", repair(), false, false, ColorFromBgr(c.repair), std::nullopt},
        {"sold repair item: repair wins", soldRepair, false, false, ColorFromBgr(c.repair), std::nullopt},
        {"returned repair item: returned wins", returnedRepair, false, false, ColorFromBgr(c.outPostav),
         std::nullopt},
        {"accepted 3 days ago, not given", accepted(sold(), 3, false), false, false, ColorFromBgr(c.outFirma),
         std::nullopt},
        {"accepted exactly 2 days ago keeps its state", accepted(sold(), 2, false), false, false,
         ColorFromBgr(c.prod), std::nullopt},
        {"accepted 3 days ago, given to the firm", accepted(sold(), 3, true), false, false, ColorFromBgr(c.prod),
         std::nullopt},
        {"accepted 3 days ago, no firm column", accepted(sold(), 3, false, false), false, false,
         ColorFromBgr(c.prod), std::nullopt},
        {"returned but awaiting dispatch", accepted(returned(), 3, false), false, false, ColorFromBgr(c.outFirma),
         std::nullopt},
        {"accepted 14 days ago, not given", accepted(sold(), 14, false), false, false, ColorFromBgr(c.outFirma),
         std::nullopt},
        {"accepted 15 days ago, not given", accepted(sold(), 15, false), false, false, ColorFromBgr(c.outGarant),
         std::nullopt},
        {"accepted 15 days ago, given", accepted(sold(), 15, true), false, false, ColorFromBgr(c.outGarant),
         std::nullopt},
        {"accepted 15 days ago, no firm column", accepted(repair(), 15, false, false), false, false,
         ColorFromBgr(c.outGarant), std::nullopt},
        {"in the assembly", inStock(), true, false, white, red},
        {"in the assembly overrides long in service", accepted(sold(), 20, false), true, false, white, red},
        {"selected", sold(), false, true, kHighlightText, kHighlight},
        {"selected and in the assembly", inStock(), true, true, kHighlightText, kHighlight},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const CellColours got = StockCellColours(k.row, c, k.inAssembly, k.selected, kHighlight, kHighlightText, kToday);
        EXPECT_EQ(got.font, k.font);
        EXPECT_EQ(got.background, k.background);
    }
}

// Untouched settings must give black for an unsold purchase. The green 0x008000 reads the same in
// either byte order, so this case checks that the setting is used, while ColorFromBgr checks the
// order of the bytes.
TEST(ItemState, DefaultAndGreenPurchase)
{
    Settings s;
    const CellColours black = StockCellColours(inStock(), StateColoursFrom(s), false, false, kHighlight,
                                               kHighlightText, kToday);
    EXPECT_EQ(black.font, QColor(0, 0, 0));
    s.zakupColor = 0x008000;
    const CellColours green = StockCellColours(inStock(), StateColoursFrom(s), false, false, kHighlight,
                                               kHighlightText, kToday);
    EXPECT_EQ(green.font, QColor(0, 128, 0));
}

// The archive switches off the five changing commands whatever the row. Otherwise returning to
// stock needs a sold item, and returning to the supplier needs one neither sold nor already
// returned. Toggle, edit and delete stay on.
TEST(ItemState, PopupMenuFlags)
{
    struct Case {
        const char* what;
        // An empty value stands for a list with no current row; outside the archive the commands
        // then all stay enabled.
        std::optional<ItemStates> current;
        bool archive;
        // toggle, edit, returnToStock, deletePurchase, returnToSupplier
        bool t, e, rs, d, rp;
    };
    const ItemStates unsold = StockItemStates(inStock(), kToday);
    const ItemStates soldItem = StockItemStates(sold(), kToday);
    const ItemStates returnedItem = StockItemStates(returned(), kToday);
    StockRowView sr = sold();
    sr.dateoutpostav = "05.03.2024";
    const ItemStates soldReturned = StockItemStates(sr, kToday);
    const ItemStates repairItem = StockItemStates(repair(), kToday);
    const std::vector<Case> cases = {
        {"no rows", std::nullopt, false, 1, 1, 1, 1, 1},
        {"no rows, archive", std::nullopt, true, 0, 0, 0, 0, 0},
        {"in stock", unsold, false, 1, 1, 0, 1, 1},
        {"sold", soldItem, false, 1, 1, 1, 1, 0},
        {"returned", returnedItem, false, 1, 1, 0, 1, 0},
        {"sold and returned", soldReturned, false, 1, 1, 1, 1, 0},
        {"repair item", repairItem, false, 1, 1, 0, 1, 1},
        {"sold, archive", soldItem, true, 0, 0, 0, 0, 0},
        {"in stock, archive", unsold, true, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StockMenuFlags f = StockMenuFlagsFor(c.current, c.archive);
        EXPECT_EQ(f.toggleAssembly, c.t);
        EXPECT_EQ(f.edit, c.e);
        EXPECT_EQ(f.returnToStock, c.rs);
        EXPECT_EQ(f.deletePurchase, c.d);
        EXPECT_EQ(f.returnToSupplier, c.rp);
        // History and refresh stay available in each case, including the archive and the empty
        // list.
        EXPECT_TRUE(f.history);
        EXPECT_TRUE(f.refresh);
    }
}

// Statuses 1 to 4 select the button of the same number, and others such as 5 or -1 fall back to
// button 0. Any text in the client box, even a single space, gives nullopt, which is not the same
// as button 0.
TEST(ItemState, StatusButtonFollowsRow)
{
    struct Case {
        QString clientBox;
        int status;
        std::optional<int> button;
    };
    const std::vector<Case> cases = {
        {"", 1, 1}, {"", 2, 2}, {"", 3, 3}, {"", 4, 4},
        {"", 0, 0}, {"", 5, 0}, {"", -1, 0},
        {"Иванов", 2, std::nullopt}, {"Иванов", 0, std::nullopt}, {" ", 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clientBox.toStdString() + " / " + std::to_string(c.status));
        EXPECT_EQ(StatusButtonForRow(c.clientBox, c.status), c.button);
    }
}
