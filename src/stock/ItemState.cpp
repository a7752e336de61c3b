/*
 * Reads the states of a stock row from its values and today's date, then turns them into cell
 * colours and menu flags. StockCellColours works the states out itself through StockItemStates,
 * while StockMenuFlagsFor is handed states already worked out. Today's date is passed in and not
 * read from the clock, so the same arguments give the same answer.
 */
#include "stock/ItemState.h"
#include "app/Settings.h"

namespace {

QDate parseShortDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) {
        // A timestamp column reads as date and time; only the day counts.
        d = QDate::fromString(t.section(QLatin1Char(' '), 0, 0), QStringLiteral("dd.MM.yyyy"));
    }
    return d;
}

}  // namespace

std::optional<qint64> DaysSinceAccepted(const StockRowView& row, const QDate& today)
{
    if (!row.hasDatein || row.datein.isEmpty())
        return std::nullopt;
    const QDate accepted = parseShortDate(row.datein);
    // A date that does not read as one cannot age; the row keeps its other colours.
    if (!accepted.isValid() || !today.isValid())
        return std::nullopt;
    // The result is negative when datein lies after today; no age limit below is passed then.
    return accepted.daysTo(today);
}

ItemStates StockItemStates(const StockRowView& row, const QDate& today)
{
    ItemStates s;
    s.sold = !row.dateprod.isEmpty();
    s.returnedToSupplier = !row.dateoutpostav.isEmpty();
    // The supplier number alone decides: zero or less means a repair item, which for that reason
    // can never be inStock.
    s.repairItem = row.zpnompostav <= 0;
    s.inStock = row.zpnompostav > 0 && !s.sold && !s.returnedToSupplier;
    s.inService = row.hasDatein && !row.datein.isEmpty();
    const std::optional<qint64> days = DaysSinceAccepted(row, today);
    // An item accepted 3 days ago with an empty dateoutfirma is awaiting dispatch, one accepted 2
    // days ago is not. The column check matters because a statement without the column also leaves
    // the text empty.
    s.awaitingDispatch = days && row.hasDateoutfirma && *days > 2 && row.dateoutfirma.isEmpty();
    s.longInService = days && *days > 14;
    s.alwaysInStock = row.manytime > 0;
    return s;
}

StateColours StateColoursFrom(const Settings& settings)
{
    StateColours c;
    c.zakup = settings.zakupColor;
    c.prod = settings.prodColor;
    c.repair = settings.repairColor;
    c.outPostav = settings.outPostavColor;
    c.outFirma = settings.outFirmaColor;
    c.outGarant = settings.outGarantColor;
    return c;
}

QColor ColorFromBgr(std::uint32_t bgr)
{
    // The lowest byte is red, so 0x0000FF becomes red 255, green 0, blue 0.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

CellColours StockCellColours(const StockRowView& row, const StateColours& colours, bool inAssembly,
                             bool selected, const QColor& highlight, const QColor& highlightedText,
                             const QDate& today)
{
    const ItemStates s = StockItemStates(row, today);
    // Each later test overwrites the colour chosen before it, so their order is the priority. A
    // sold item accepted 15 days ago gets outGarant, not prod.
    std::uint32_t font = s.sold ? colours.prod : colours.zakup;
    if (s.repairItem)
        font = colours.repair;
    if (s.returnedToSupplier)
        font = colours.outPostav;
    if (s.awaitingDispatch)
        font = colours.outFirma;
    if (s.longInService)
        font = colours.outGarant;

    CellColours out;
    out.font = ColorFromBgr(font);
    if (inAssembly) {
        out.background = ColorFromBgr(kAssemblyBackgroundBgr);
        out.font = ColorFromBgr(kAssemblyFontBgr);
    }
    if (selected) {
        out.background = highlight;
        out.font = highlightedText;
    }
    return out;
}

StockMenuFlags StockMenuFlagsFor(const std::optional<ItemStates>& current, bool archiveMode)
{
    StockMenuFlags f;
    if (current) {
        f.returnToStock = current->sold;
        f.edit = !archiveMode;
        f.returnToSupplier = !(current->sold || current->returnedToSupplier);
    }
    // The archive is read-only whether or not the list has rows: an empty archive list must not
    // offer to delete or return the row of nothing.
    if (archiveMode) {
        // history and refresh are left out on purpose of this block's effect: they stay enabled in
        // the archive too.
        f.toggleAssembly = false;
        f.edit = false;
        f.returnToStock = false;
        f.deletePurchase = false;
        f.returnToSupplier = false;
    }
    return f;
}

std::optional<int> StatusButtonForRow(const QString& clientBoxText, int rowStatus)
{
    if (!clientBoxText.isEmpty())
        return std::nullopt;
    // A status such as 5 gives 0, which is still an answer (check none) and differs from the empty
    // result above.
    return rowStatus >= 1 && rowStatus <= 4 ? rowStatus : 0;
}
