// Times every form of the stock list's statement on a seeded database, the way the stock list
// runs it: a fresh read transaction, prepare, open, fetch every row (the list moves to its last
// row), close. Each mode is timed bare, with each of the four filters alone, with each of the
// eight sort clauses, and with the supplier and component filters sorted by supplier; with
// --combinations also every filter with every sort. The median of the runs counts.
//
//   browse_forms [--database HOST:PATH] [--runs N] [--limit MS] [--combinations] [--sql TEXT]...
//
// Exits with 1 when a form's median is over the limit (50 ms by default).
#include "BenchCommon.h"
#include "stock/BrowseStatement.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

struct Options {
    QString database = bench::DefaultDatabase();
    int runs = 15;
    double limitMs = 50.0;
    bool combinations = false;
    QStringList statements;  // --sql: time these instead of the browse forms
};

Options ParseOptions(const QStringList& args)
{
    Options o;
    bench::Arguments a(args);
    while (a.next()) {
        if (a.is("--database"))
            o.database = a.value();
        else if (a.is("--runs"))
            o.runs = std::max(1, a.value().toInt());
        else if (a.is("--limit"))
            o.limitMs = a.value().toDouble();
        else if (a.is("--combinations"))
            o.combinations = true;
        else if (a.is("--sql"))
            o.statements << a.value();
        else
            a.unknown();
    }
    return o;
}

// Values the forms search and filter for, taken from the data so that every form finds rows:
// the supplier, component, model and client of a unit sold in the period, a serial number, a
// warranty number shared by several units and the ticket of an open case.
struct Probe {
    std::int64_t supplier = 0, component = 0, model = 0, client = 0;
    QString serial, warranty, ticket;
};

Probe FindProbe(fb::Attachment& att, const QDate& from, const QDate& to)
{
    fb::Transaction tra(att, fb::Isolation::ReadCommittedReadOnly);
    Probe p;
    fb::Statement sold(att, tra, QStringLiteral(
        "SELECT FIRST 1 nompostav, knomer, nommodel, nomkl, serial FROM zakupprod "
        "WHERE dateprod > ? AND dateprod < ? AND nompostav IS NOT NULL ORDER BY dateprod"));
    sold.setDate(0, fb::DateText(from));
    sold.setDate(1, fb::DateText(to));
    fb::Cursor c = sold.openCursor(tra);
    if (!c.fetch())
        throw std::runtime_error("the database has no sales in the period; seed it first");
    p.supplier = c.row().int64(QStringLiteral("nompostav"));
    p.component = c.row().int64(QStringLiteral("knomer"));
    p.model = c.row().int64(QStringLiteral("nommodel"));
    p.client = c.row().int64(QStringLiteral("nomkl"));
    p.serial = c.row().trimmed(QStringLiteral("serial"));
    c.close();
    const auto warranty = fb::QueryAll(att, tra, QStringLiteral(
        "SELECT FIRST 1 ngarant FROM zakupprod WHERE ngarant = (SELECT MAX(ngarant) FROM zakupprod) - 100"));
    p.warranty = warranty.empty() ? QStringLiteral("1") : warranty.front().text(QStringLiteral("ngarant"));
    const auto ticket = fb::QueryAll(att, tra, QStringLiteral(
        "SELECT FIRST 1 ntalona FROM garant WHERE dateoutkl IS NULL ORDER BY ntalona"));
    p.ticket = ticket.empty() ? QStringLiteral("1") : ticket.front().text(QStringLiteral("ntalona"));
    return p;
}

struct Form {
    QString mode;
    QString variant;
    BrowseStatement statement;
};

struct Timing {
    double medianMs = 0;
    double maxMs = 0;
    int rows = 0;
};

Timing TimeForm(fb::Attachment& att, const BrowseStatement& st, int runs)
{
    std::vector<double> ms;
    Timing t;
    for (int run = 0; run < runs + 2; ++run) {
        bench::Stopwatch watch;
        fb::Transaction tra(att, fb::Isolation::ReadCommittedReadOnly);
        fb::Statement stmt(att, tra, st.sql);
        if (st.serialParam)
            stmt.setText(0, *st.serialParam);
        fb::Cursor cursor = stmt.openCursor(tra);
        int rows = 0;
        while (cursor.fetch())
            ++rows;
        cursor.close();
        stmt.close();
        tra.rollback();
        const double elapsed = watch.milliseconds();
        if (run >= 2)  // the first two runs bring the pages into the cache
            ms.push_back(elapsed);
        t.rows = rows;
    }
    std::sort(ms.begin(), ms.end());
    t.medianMs = ms[ms.size() / 2];
    t.maxMs = ms.back();
    return t;
}

std::vector<Form> BuildForms(const Probe& probe, const QDate& pickerFrom, const QDate& pickerTo, bool combinations)
{
    struct ModeCase {
        const char* name;
        BrowseRequest request;
    };
    auto request = [&](int mode, ModeRadioButtons radios, QString from, QString to, QString search) {
        BrowseRequest r;
        r.mode = mode;
        r.radios = radios;
        r.dateFrom = std::move(from);
        r.dateTo = std::move(to);
        r.search = std::move(search);
        r.pickerFrom = pickerFrom;
        r.pickerTo = pickerTo;
        return r;
    };
    const QString picker = QString::fromLatin1(kPickerPeriod);
    ModeRadioButtons purchases, sales, onWarranty, repairs;
    purchases.purchases = true;
    sales.sales = true;
    onWarranty.onWarranty = true;
    repairs.repairs = true;
    // Modes 1, 2, 8 and 9 are reached as the radio buttons reach them, with the picker period.
    const ModeCase modes[] = {
        {"0 all", request(BrowseMode::All, {}, picker, picker, {})},
        {"1 purchases", request(BrowseMode::FromRadioButtons, purchases, picker, picker, {})},
        {"2 sales", request(BrowseMode::FromRadioButtons, sales, picker, picker, {})},
        {"4 serial", request(BrowseMode::Serial, {}, picker, picker, probe.serial)},
        {"6 warranty no.", request(BrowseMode::WarrantyNumber, {}, {}, {}, probe.warranty)},
        {"7 ticket", request(BrowseMode::Ticket, {}, {}, {}, probe.ticket)},
        {"8 on warranty", request(BrowseMode::FromRadioButtons, onWarranty, picker, picker, {})},
        {"9 repairs", request(BrowseMode::FromRadioButtons, repairs, picker, picker, {})},
    };

    std::vector<std::pair<QString, BrowseFilters>> filters;
    filters.push_back({QStringLiteral("bare"), {}});
    {
        BrowseFilters f;
        f.supplier = probe.supplier;
        filters.push_back({QStringLiteral("pnomer"), f});
    }
    {
        BrowseFilters f;
        f.component = probe.component;
        filters.push_back({QStringLiteral("knomer"), f});
    }
    {
        BrowseFilters f;
        f.model = probe.model;
        filters.push_back({QStringLiteral("mnomer"), f});
    }
    {
        BrowseFilters f;
        f.client = probe.client;
        filters.push_back({QStringLiteral("nomkl"), f});
    }

    std::vector<Form> forms;
    for (const ModeCase& m : modes) {
        for (const auto& [label, f] : filters) {
            BrowseRequest r = m.request;
            r.filters = f;
            forms.push_back({QString::fromUtf8(m.name), label, BuildBrowseStatement(r)});
        }
        for (const SortCommand& sort : kSortCommands) {
            BrowseRequest r = m.request;
            r.sortClause = QString::fromUtf8(sort.clause);
            forms.push_back({QString::fromUtf8(m.name), QString::fromUtf8(sort.clause).trimmed(), BuildBrowseStatement(r)});
        }
        // The filter strip and a sort together, as the user combines them: every filter with
        // every sort, and the supplier with the component.
        for (size_t i = 1; i < filters.size() && combinations; ++i) {
            for (const SortCommand& sort : kSortCommands) {
                BrowseRequest r = m.request;
                r.filters = filters[i].second;
                r.sortClause = QString::fromUtf8(sort.clause);
                forms.push_back({QString::fromUtf8(m.name), filters[i].first + QLatin1Char(' ') +
                                 QString::fromUtf8(sort.clause).trimmed(), BuildBrowseStatement(r)});
            }
        }
        BrowseRequest r = m.request;
        r.filters.supplier = probe.supplier;
        r.filters.component = probe.component;
        r.sortClause = QStringLiteral(" Order By pname");
        forms.push_back({QString::fromUtf8(m.name), QStringLiteral("pnomer knomer Order By pname"), BuildBrowseStatement(r)});
    }
    return forms;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const Options o = ParseOptions(app.arguments());
        fb::Attachment att = fb::Attachment::connect(o.database, QStringLiteral("SYSDBA"), bench::ServerPassword());

        if (!o.statements.isEmpty()) {
            for (const QString& sql : o.statements) {
                BrowseStatement st;
                st.error = BrowseError::None;
                st.sql = sql;
                const Timing t = TimeForm(att, st, o.runs);
                std::printf("%.1f ms median, %.1f max, %d rows: %s\n", t.medianMs, t.maxMs, t.rows, qPrintable(sql));
            }
            return 0;
        }

        // The default period of the main window: the last 7 days.
        const QDate pickerTo = QDate::currentDate();
        const QDate pickerFrom = pickerTo.addDays(-7);
        const Probe probe = FindProbe(att, pickerFrom.addDays(-1), pickerTo.addDays(1));
        std::printf("database %s; period %s..%s; supplier %lld, component %lld, model %lld, client %lld, "
                    "serial %s, warranty %s, ticket %s; %d runs per form\n\n",
                    qPrintable(o.database), qPrintable(fb::DateText(pickerFrom)), qPrintable(fb::DateText(pickerTo)),
                    static_cast<long long>(probe.supplier), static_cast<long long>(probe.component),
                    static_cast<long long>(probe.model), static_cast<long long>(probe.client),
                    qPrintable(probe.serial), qPrintable(probe.warranty), qPrintable(probe.ticket), o.runs);

        std::printf("| mode | form | rows | median ms | max ms |\n|---|---|---:|---:|---:|\n");
        int misses = 0;
        double worst = 0;
        for (const Form& form : BuildForms(probe, pickerFrom, pickerTo, o.combinations)) {
            if (!form.statement.ok())
                throw std::runtime_error(("no statement for mode " + form.mode + " " + form.variant).toStdString());
            const Timing t = TimeForm(att, form.statement, o.runs);
            const bool miss = t.medianMs > o.limitMs;
            misses += miss ? 1 : 0;
            worst = std::max(worst, t.medianMs);
            std::printf("| %s | %s | %d | %.1f%s | %.1f |\n", qPrintable(form.mode), qPrintable(form.variant), t.rows,
                        t.medianMs, miss ? " MISS" : "", t.maxMs);
            if (miss)
                std::printf("|  | `%s` |  |  |  |\n", qPrintable(form.statement.sql));
            std::fflush(stdout);
        }
        std::printf("\nworst median %.1f ms; %d form(s) over %.0f ms\n", worst, misses, o.limitMs);
        att.detach();
        return misses == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "browse_forms: %s\n", e.what());
        return 2;
    }
}
