#pragma once
// What a stock list row says about its item, how its cells are coloured, which pop-up commands
// apply to it and which client-status button it selects: rules over a row's values only, so the
// grid, the menu and the sale box share one tested reading of a row.
#include <QColor>
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

struct Settings;

// The columns of one stock list row that decide its state. Dates as the row gives them
// (dd.MM.yyyy, empty when not set).
struct StockRowView {
    QString dateprod;
    QString dateoutpostav;
    std::int64_t zpnompostav = 0;
    std::int32_t manytime = 0;
    // Only some browse statements add the service columns.
    bool hasDatein = false;
    bool hasDateoutfirma = false;
    QString datein;
    QString dateoutfirma;
};

struct ItemStates {
    bool sold = false;
    bool returnedToSupplier = false;
    bool repairItem = false;
    bool inStock = false;
    bool inService = false;
    bool awaitingDispatch = false;    // accepted more than 2 days ago, not yet given to the firm
    bool longInService = false;       // accepted more than 14 days ago
    bool alwaysInStock = false;
};

ItemStates StockItemStates(const StockRowView& row, const QDate& today);

// Whole days from the row's datein to today; empty when the row has no usable datein.
std::optional<qint64> DaysSinceAccepted(const StockRowView& row, const QDate& today);

// The font colours of the row states, as the settings hold them (0x00BBGGRR).
struct StateColours {
    std::uint32_t zakup = 0;        // not sold
    std::uint32_t prod = 0;         // sold
    std::uint32_t repair = 0;
    std::uint32_t outPostav = 0;    // returned to supplier
    std::uint32_t outFirma = 0;     // awaiting dispatch
    std::uint32_t outGarant = 0;    // long in service
};
StateColours StateColoursFrom(const Settings& settings);

QColor ColorFromBgr(std::uint32_t bgr);

inline constexpr std::uint32_t kAssemblyBackgroundBgr = 0x0000FF;   // red
inline constexpr std::uint32_t kAssemblyFontBgr = 0xFFFFFF;         // white

struct CellColours {
    QColor font;
    std::optional<QColor> background;   // empty: the grid's normal background
};

// The colours of any cell of a row; the later rules win: state colours, then the assembly's
// white on red, then the selection's highlight.
CellColours StockCellColours(const StockRowView& row, const StateColours& colours, bool inAssembly,
                             bool selected, const QColor& highlight, const QColor& highlightedText,
                             const QDate& today);

// Enabled state of the stock list's pop-up commands. "Печатать гарантию" and "Печатать талон"
// are not here: they keep what the number searches set.
struct StockMenuFlags {
    bool toggleAssembly = true;     // "Добавить/Удалить в сборку"
    bool edit = true;               // "Изменить"
    bool history = true;            // "История обслуживания"
    bool returnToStock = true;      // "Вернуть на склад"
    bool deletePurchase = true;     // "Удалить закупку"
    bool refresh = true;            // "Обновить"
    bool returnToSupplier = true;   // "Вернуть поставщику"
};

// current: the states of the current row, empty when the list has no rows.
StockMenuFlags StockMenuFlagsFor(const std::optional<ItemStates>& current, bool archiveMode);

// The client-status radio button the current row selects while the sale box's client box is
// empty: 1 "Частник", 2 "Партнер", 3 "V.I.P.", 4 "Основные средства", 0 none checked.
// Empty result: the client box holds text and the buttons are left alone.
std::optional<int> StatusButtonForRow(const QString& clientBoxText, int rowStatus);
