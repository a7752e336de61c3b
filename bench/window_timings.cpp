// Times what a shop assistant waits for in the main window, on the seeded database: start-up to a
// filled stock list (with every client loaded into the client boxes), each browse the window can
// run with its default period, and a scanned serial from the end of the wait to its row in the
// assembly list. Runs on the offscreen platform unless a display is chosen.
//
//   window_timings [--database HOST:PATH] [--rounds N]
#include "BenchCommon.h"

#include "app/AppPaths.h"
#include "app/Shared.h"
#include "app/TForm1.h"
#include "db/TDM.h"
#include "sales/AssemblyList.h"
#include "stock/StockBrowser.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Works on a copy, because sorting reorders the samples. An even count gives the upper of the two
// middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4}, and index 4 / 2 = 2 picks 3. No samples give
// 0, as when the serial query finds nothing to scan.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Returns milliseconds: the clock counts nanoseconds, so 2,500,000 ns divided by 1e6 is 2.5.
double timeOnce(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    // Events that f has queued, repaints among them, are handled before the clock is read, so the
    // figure includes them.
    QCoreApplication::processEvents();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

}  // namespace

// Returns 2 for a bad argument or a settings file that cannot be opened, 1 when there is no
// connection, 0 otherwise. dir is declared before dm and form, so it is destroyed after them and
// the settings directory outlives the window.
int main(int argc, char** argv)
{
    // Qt chooses its platform plugin in the QApplication constructor, so the variable must be set
    // before app exists.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString database = bench::DefaultDatabase();
    int rounds = 21;
    try {
        bench::Arguments a(QCoreApplication::arguments());
        while (a.next()) {
            if (a.is("--database"))
                database = a.value();
            else if (a.is("--rounds"))
                rounds = std::max(1, a.value().toInt());
            else
                a.unknown();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    QTemporaryDir dir;
    // The override has to come first: AppFile below would otherwise name the settings.ini beside
    // the executable, and opening it for writing would wipe it.
    SetAppDirOverride(dir.path());
    {
        // The first colon parts host from path and later ones stay in the path, so
        // HOST:C:/shop.fdb gives IP=HOST and FILE=C:/shop.fdb.
        const QString text = QStringLiteral("[BASE]\r\nIP=%1\r\nFILE=%2\r\nUser=SYSDBA\r\nPassword=%3\r\n"
                                            "[ARCHIV]\r\nDateLastScan=%4\r\n")
                                 .arg(database.section(QLatin1Char(':'), 0, 0), database.section(QLatin1Char(':'), 1),
                                      bench::ServerPassword(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        QFile f(AppFile(QStringLiteral("settings.ini")));
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(QStringEncoder("windows-1251").encode(text));
    }

    std::vector<double> startups;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TForm1> form;
    // Start-ups take a quarter of the rounds but never fewer than three: 21 rounds give 5, while 8
    // give 2, which is raised to 3.
    for (int r = 0; r < std::max(3, rounds / 4); ++r) {
        // The window goes before the data module it works on, and the shared state is emptied once
        // both are gone, so a round does not start with the clients of the one before.
        form.reset();
        dm.reset();
        shared() = SharedState{};
        startups.push_back(timeOnce([&] {
            dm = std::make_unique<TDM>();
            SetDM(dm.get());
            form = std::make_unique<TForm1>();
            form->FormCreate({});
            form->show();
            form->FormActivate();
        }));
        if (!dm->connected()) {
            std::fprintf(stderr, "cannot connect to %s\n", qPrintable(database));
            return 1;
        }
    }
    std::printf("start-up to a filled stock list: median %.1f ms (%lld clients, %lld rows shown)\n",
                median(startups), static_cast<long long>(shared().clients.size()),
                static_cast<long long>(dm->ZakupProdIBQuery->rowCount()));

    StockBrowser* stock = form->stock();
    struct Form {
        const char* name;
        QRadioButton* radio;
        int mode;
        bool emptyDates;
    };
    const std::vector<Form> forms = {{"Закупка (1)", form->RadioButtonZakup, -1, false},
                                     {"Продажа (2)", form->RadioButtonProd, -1, false},
                                     {"Все (0)", form->RadioButtonAll, 0, false},
                                     {"На гарантии (8)", form->RadioButtonGarant, -1, true},
                                     {"Ремонт (9)", form->RadioButtonRemont, -1, false}};
    std::printf("\n%-18s %-26s %10s %6s\n", "form", "filter / sort", "median ms", "rows");
    auto run = [&](const Form& f, const QString& label) {
        f.radio->setChecked(true);
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r)
            times.push_back(timeOnce([&] {
                stock->RunBrowseQuery(f.mode, f.emptyDates ? QString() : QStringLiteral("-1"),
                                      f.emptyDates ? QString() : QStringLiteral("-1"), QString(), false);
            }));
        // Padded as text, so Cyrillic names line up.
        const QString line = QStringLiteral("%1 %2 %3 %4")
                                 .arg(QString::fromUtf8(f.name), -18)
                                 .arg(label, -26)
                                 .arg(median(times), 10, 'f', 2)
                                 .arg(dm->ZakupProdIBQuery->rowCount(), 6);
        std::printf("%s\n", line.toUtf8().constData());
    };
    // The window has no command that drops a sort once chosen, so every form runs unsorted first.
    for (const Form& f : forms) {
        run(f, QStringLiteral("-"));
        // Each filter alone, with the first entry of its list.
        for (QComboBox* box : {form->ComboBox1, form->ComboBox2, form->ComboBox4}) {
            // Entry 0 is the unfiltered choice, so a box with fewer than two entries has nothing
            // to try. Going back to 0 after the run keeps one filter from adding to the next.
            if (box->count() < 2)
                continue;
            box->setCurrentIndex(1);
            run(f, box->accessibleName() + QStringLiteral(" = 1st"));
            box->setCurrentIndex(0);
        }
    }
    for (const Form& f : forms) {
        for (int s = 0; s < form->SortActions.size(); ++s) {
            // The index s picks both the sort clause and the action whose text labels the line, so
            // the label is right as long as the two follow the same order.
            stock->setSortClause(s);
            run(f, QStringLiteral("sort ") + form->SortActions.at(s)->text());
        }
    }

    // A scanned serial: the wait has ended; the search runs and the unique row enters the list.
    std::vector<QString> serials;
    {
        fb::Attachment att = fb::Attachment::connect(database, QStringLiteral("SYSDBA"), bench::ServerPassword());
        fb::Transaction t(att);
        // Takes at most as many serials as there are rounds, highest nomer first. Fewer matching
        // rows mean fewer scans, which is why the count is printed with the median.
        for (const fb::Row& r : fb::QueryAll(att, t,
                                             QStringLiteral("select first %1 serial from zakupprod "
                                                            "where dateprod is null order by nomer desc")
                                                 .arg(rounds)))
            serials.push_back(r.trimmed(QStringLiteral("serial")));
    }
    std::vector<double> scans;
    for (const QString& serial : serials) {
        form->MaskEdit1->setText(serial);
        scans.push_back(timeOnce([&] { stock->serialWaitEnded(); }));
        // isEmpty is tested first because back() on an empty list is undefined. A miss is reported
        // and the remaining scans still run.
        if (shared().assembly.isEmpty() || shared().assembly.back().serial != serial)
            std::fprintf(stderr, "scan of %s did not reach the assembly list\n", qPrintable(serial));
    }
    std::printf("\nscanned serial to its row in the assembly list: median %.2f ms over %zu scans\n", median(scans),
                scans.size());
    form->close();
    return 0;
}
