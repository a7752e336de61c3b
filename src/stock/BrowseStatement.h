#pragma once
// The stock list's statement, built from the browse inputs without touching a widget or the
// database, so that every text the list can run is checked directly.
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// Browse modes of the stock list.
namespace BrowseMode {
inline constexpr int FromRadioButtons = -1;
inline constexpr int All = 0;
inline constexpr int Purchases = 1;       // "Закупка"
inline constexpr int Sales = 2;           // "Продажа"
inline constexpr int Serial = 4;
inline constexpr int WarrantyNumber = 6;
inline constexpr int Ticket = 7;
inline constexpr int OnWarranty = 8;      // "На гарантии"
inline constexpr int Repairs = 9;         // "Ремонт"
}

// The period sentinel: "take the date pickers, widened by a day on each side".
inline constexpr const char* kPickerPeriod = "-1";

inline constexpr const char* kWorkingBrowseSource = "SelectZPCount";
inline constexpr const char* kArchiveBrowseSource = "SelectZakupProdA";

// The sort commands of the menu "Сортировка", in menu order, with the clause each one sets.
struct SortCommand {
    const char* title;
    const char* clause;
};
inline constexpr std::array<SortCommand, 8> kSortCommands = {{
    {"Поставщик", " Order By pname"},
    {"Наименование", " Order By kname"},
    {"Модели", " Order By mname"},
    {"Серийный №", " Order By serial"},
    {"Дата закупки", " Order By DateZakup"},
    {"Клиент", " Order By klname"},
    {"Дата продажи", " Order By DateProd"},
    {"№ Гарантии", " Order By Ngarant"},
}};

// The checked state of the five mode radio buttons.
struct ModeRadioButtons {
    bool purchases = false;    // "Закупка"
    bool sales = false;        // "Продажа"
    bool all = false;          // "Все"
    bool onWarranty = false;   // "На гарантии"
    bool repairs = false;      // "Ремонт"
};

// The numbers of the entries chosen in the four filter drop-downs; empty = the empty item.
struct BrowseFilters {
    std::optional<std::int64_t> supplier{};    // pnomer
    std::optional<std::int64_t> component{};   // knomer
    std::optional<std::int64_t> model{};       // mnomer
    std::optional<std::int64_t> client{};      // nomkl
};

struct BrowseRequest {
    int mode = BrowseMode::FromRadioButtons;
    // Period texts: system-formatted dates, kPickerPeriod, or empty. Never text the user typed:
    // they are written into the statement.
    QString dateFrom = kPickerPeriod;
    QString dateTo = kPickerPeriod;
    QString search;                 // serial, warranty number or ticket number as typed
    ModeRadioButtons radios;
    QDate pickerFrom;               // "С"
    QDate pickerTo;                 // "По"
    BrowseFilters filters;
    QString sortClause;
    int recordLimit = 200;
    QString browseSource = kWorkingBrowseSource;
};

enum class BrowseError {
    None,
    NoStatement,        // the mode is unknown or its period condition is not met
    NotAWholeNumber,    // modes 6 and 7: the search text is not a decimal integer
};

struct BrowseStatement {
    BrowseError error = BrowseError::NoStatement;
    QString sql;                           // empty unless ok()
    std::optional<QString> serialParam;    // mode 4: the one bound parameter of the statement
    int mode = BrowseMode::FromRadioButtons;   // after the radio buttons were consulted
    QString dateFrom;                      // after the picker period was filled in
    QString dateTo;
    QString filterClause;                  // the WHERE part with the sort clause appended
    QString conversionMessage;             // NotAWholeNumber: the conversion's own text

    bool ok() const { return error == BrowseError::None; }
};

// The first checked radio button in the order "Закупка", "Продажа", "Все", "На гарантии",
// "Ремонт"; -1 when none is checked.
int ModeFromRadioButtons(const ModeRadioButtons& radios);

// " WHERE  pnomer = 5 AND  knomer = 3" and so on, then the sort clause.
QString BuildFilterClause(const BrowseFilters& filters, const QString& sortClause);

BrowseStatement BuildBrowseStatement(const BrowseRequest& request);
