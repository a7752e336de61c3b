/*
 * Turns the browse inputs into one SQL text for the stock list, or into an error that tells why
 * there is none. BuildBrowseStatement first settles the mode and the period, then joins the filter
 * conditions and the sort clause, and last picks the select that fits the mode. The result starts
 * out as NoStatement and becomes None only in the final lines, so an early return leaves an error
 * in place. Nothing is remembered between calls.
 */
#include "stock/BrowseStatement.h"

#include <QRegularExpression>
#include "app/Convert.h"

namespace {

const QString kShortDate = QStringLiteral("dd.MM.yyyy");

QString number(std::int64_t v)
{
    return QString::number(v);
}

}  // namespace

int ModeFromRadioButtons(const ModeRadioButtons& radios)
{
    if (radios.purchases)
        return BrowseMode::Purchases;
    if (radios.sales)
        return BrowseMode::Sales;
    if (radios.all)
        return BrowseMode::All;
    if (radios.onWarranty)
        return BrowseMode::OnWarranty;
    if (radios.repairs)
        return BrowseMode::Repairs;
    // No case of the statement's switch matches -1, so a request without a checked button ends as
    // NoStatement.
    return BrowseMode::FromRadioButtons;
}

QString BuildFilterClause(const BrowseFilters& filters, const QString& sortClause)
{
    // The pieces carry their own leading blanks; joining them is what gives the double blanks
    // (" WHERE  pnomer = 5 AND  knomer = 3") that saved statements and logs have always shown.
    QString clause;
    // The first condition used takes " WHERE " from prefix, which is then emptied, and the later
    // ones take " AND " from joint. Component 3 with model 7 gives " WHERE  knomer = 3 AND  mnomer
    // = 7".
    QString prefix = QStringLiteral(" WHERE ");
    QString joint;
    const std::pair<const std::optional<std::int64_t>*, const char*> conditions[] = {
        {&filters.supplier, " pnomer = "},
        {&filters.component, " knomer = "},
        {&filters.model, " mnomer = "},
        {&filters.client, " nomkl = "},
    };
    for (const auto& [value, column] : conditions) {
        if (!value->has_value())
            continue;
        clause += joint + prefix + QLatin1String(column) + number(**value);
        prefix.clear();
        joint = QStringLiteral(" AND ");
    }
    return clause + sortClause;
}

BrowseStatement BuildBrowseStatement(const BrowseRequest& request)
{
    BrowseStatement out;
    out.mode = request.mode;
    out.dateFrom = request.dateFrom;
    out.dateTo = request.dateTo;
    // The picker sentinel is replaced only in this branch. A caller that names a mode with a
    // period itself must pass real date texts.
    if (request.mode == BrowseMode::FromRadioButtons) {
        out.mode = ModeFromRadioButtons(request.radios);
        if (request.dateFrom == QLatin1String(kPickerPeriod) && request.dateTo == QLatin1String(kPickerPeriod)) {
            // Pickers on the 5th and the 10th give the 4th and the 11th.
            out.dateFrom = request.pickerFrom.addDays(-1).toString(kShortDate);
            out.dateTo = request.pickerTo.addDays(1).toString(kShortDate);
        }
    }
    out.filterClause = BuildFilterClause(request.filters, request.sortClause);

    const QString& clause = out.filterClause;
    const QString n = QString::number(request.recordLimit);
    // These two are not opposites: with just one date filled in both are false, and then
    // purchases, sales and ticket searches yield no statement.
    const bool bothDates = !out.dateFrom.isEmpty() && !out.dateTo.isEmpty();
    const bool noDates = out.dateFrom.isEmpty() && out.dateTo.isEmpty();

    // Either fills value or records the error in out and returns false. The caller then returns at
    // once, so sql stays empty.
    auto searchNumber = [&](int& value) {
        // Warranty and ticket numbers are typed in decimal; "$69" or "0x69" is not number 105.
        static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
        if (!decimal.match(request.search).hasMatch()) {
            out.error = BrowseError::NotAWholeNumber;
            out.conversionMessage = QStringLiteral("'%1' is not a valid integer value").arg(request.search);
            return false;
        }
        try {
            value = StrToInt(request.search);
            return true;
        } catch (const ConversionError& e) {
            out.error = BrowseError::NotAWholeNumber;
            out.conversionMessage = QString::fromUtf8(e.what());
            return false;
        }
    };

    QString sql;
    switch (out.mode) {
    case BrowseMode::All:
        // The texts go into one arg call, which replaces the markers in a single pass; a percent
        // sign inside an inserted text is not taken for a marker.
        sql = QStringLiteral("SELECT FIRST( %1 ) * FROM %2 %3").arg(n, request.browseSource, clause);
        break;
    case BrowseMode::Purchases:
        if (bothDates)
            sql = QStringLiteral("SELECT FIRST( %1 ) * FROM SelectZakupPeriod('%2','%3') %4")
                      .arg(n, out.dateFrom, out.dateTo, clause);
        break;
    case BrowseMode::Sales:
        if (bothDates)
            sql = QStringLiteral("SELECT FIRST( %1 ) * FROM SelectProdPeriod('%2','%3') %4")
                      .arg(n, out.dateFrom, out.dateTo, clause);
        break;
    case BrowseMode::Serial:
        // A scanned serial may hold anything, quotes included: it travels only as a parameter.
        sql = QStringLiteral("SELECT * FROM SelectAllSerial(?) ") + clause;
        out.serialParam = request.search;
        break;
    case BrowseMode::WarrantyNumber: {
        int v = 0;
        if (!searchNumber(v))
            return out;
        sql = QStringLiteral("SELECT * FROM SelectPPeriodGarant( %1 ) %2").arg(QString::number(v), clause);
        break;
    }
    case BrowseMode::Ticket: {
        // A ticket search runs only without a period; a date on either side leaves sql empty.
        if (!noDates)
            break;
        int v = 0;
        if (!searchNumber(v))
            return out;
        sql = QStringLiteral("SELECT * FROM SelectZPGTalon( %1 ) %2").arg(QString::number(v), clause);
        break;
    }
    case BrowseMode::OnWarranty:
        sql = QStringLiteral("SELECT FIRST( %1 ) * FROM SelectZPOnGarant %2").arg(n, clause);
        break;
    case BrowseMode::Repairs:
        sql = QStringLiteral("SELECT FIRST( %1 ) * FROM SelectZPRemont ('%2', '%3') %4")
                  .arg(n, out.dateFrom, out.dateTo, clause);
        break;
    default:
        break;
    }
    // The mode, the dates and the filter clause stay filled in for the caller; only the bound
    // serial is dropped.
    if (sql.isEmpty()) {
        out.error = BrowseError::NoStatement;
        out.serialParam.reset();
        return out;
    }
    out.error = BrowseError::None;
    out.sql = sql;
    return out;
}
