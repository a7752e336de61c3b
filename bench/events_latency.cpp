// From the commit on one workstation to the other workstation's stock list shown refreshed.
//
//   events_latency [--database HOST:PATH] [--rounds N] [--warmup N]
//
// The watching workstation is this process's data module with the stock browser over a real
// (offscreen) stock grid, registered for the change events as the main window does. The other
// workstation is a second attachment that changes one stock item of the browsed period and
// commits. Each round is timed from just before that commit until the alert has re-run the browse
// query and the grid has repainted. Run it on the database bench/seed_database fills.
#include "BenchCommon.h"

#include "app/AppPaths.h"
#include "app/Prompts.h"
#include "app/Shared.h"
#include "db/ChangeEvents.h"
#include "db/TDM.h"
#include "stock/MainControls.h"
#include "stock/StockBrowser.h"
#include "stock/StockGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Main builds a complete watching workstation inside this process, then plays the second
// workstation itself over a separate attachment. The order of setup matters: the application
// exists before the widgets, the settings are filled before the data module connects, and the
// alert handler is in place before the first round. A round prepares an uncommitted update,
// commits it under the stopwatch and spins a local event loop until the alert for that change has
// been handled. The dataset of the data module is the shared state: the browser refills it, its
// resets are counted, and its current row is checked after the repaint.
struct Options {
    QString database = bench::DefaultDatabase();
    int rounds = 50;
    int warmup = 3;
};

// At least one measured round is forced, because Percentile needs a sample; text that is not a
// number converts to 0 and so also gives one round. Warm-up may be 0.
Options ParseOptions(const QStringList& args)
{
    Options o;
    bench::Arguments a(args);
    while (a.next()) {
        if (a.is("--database"))
            o.database = a.value();
        else if (a.is("--rounds"))
            o.rounds = std::max(1, a.value().toInt());
        else if (a.is("--warmup"))
            o.warmup = std::max(0, a.value().toInt());
        else
            a.unknown();
    }
    return o;
}

// A message box would wait for a click nobody gives; say it on the terminal instead.
class ConsolePrompts : public Prompts {
public:
    void information(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    // Answering no at once keeps a confirmation from blocking the event loop that the timing
    // depends on.
    bool question(const QString& text) override
    {
        std::fprintf(stderr, "question: %s\n", qPrintable(text));
        return false;
    }
    QString openFile(const QString&, const QString&) override { return QString(); }
    QString saveFile(const QString&, const QString&, const QString&) override { return QString(); }
};

// The main window's controls that the stock browser works on, in one plain window.
struct Controls {
    // The window owns the widgets through its layout and the timers and actions through their
    // parent argument, so c only passes pointers around and must not be used after the window is
    // gone.
    QWidget window;
    MainControls c;

    Controls()
    {
        auto* layout = new QVBoxLayout(&window);
        // Adding to the layout gives the widget its parent; returning the argument with its own
        // type lets one line create, parent and store a control.
        auto add = [&](auto* w) {
            layout->addWidget(w);
            return w;
        };
        c.window = &window;
        c.DateTimePicker1 = add(new QDateEdit);
        c.DateTimePicker2 = add(new QDateEdit);
        c.RadioButtonZakup = add(new QRadioButton(QStringLiteral("Закупка")));
        c.RadioButtonProd = add(new QRadioButton(QStringLiteral("Продажа")));
        c.RadioButtonGarant = add(new QRadioButton(QStringLiteral("На гарантии")));
        c.RadioButtonRemont = add(new QRadioButton(QStringLiteral("Ремонт")));
        c.RadioButtonAll = add(new QRadioButton(QStringLiteral("Все")));
        // Radio buttons under one parent exclude each other, so this choice leaves the others
        // unchecked, including those added further down. It selects the list of purchases, which
        // fits the item picked later by its purchase date.
        c.RadioButtonZakup->setChecked(true);
        c.MaskEdit3 = add(new QLineEdit);
        c.ComboBox1 = add(new QComboBox);
        c.ComboBox2 = add(new QComboBox);
        c.ComboBox3 = add(new QComboBox);
        c.MaskEdit2 = add(new QLineEdit);
        c.MaskEdit1 = add(new QLineEdit);
        c.ProgressBar1 = add(new QProgressBar);
        c.ComboBox4 = add(new QComboBox);
        c.DBGrid1 = add(new StockGrid);
        c.StringGrid1 = add(new QTableWidget);
        c.GroupBox3 = add(new QGroupBox);
        c.ComboBox6 = add(new QComboBox);
        c.RadioButton6 = add(new QRadioButton);
        c.RadioButton7 = add(new QRadioButton);
        c.RadioButton8 = add(new QRadioButton);
        c.RadioButton9 = add(new QRadioButton);
        c.Timer1 = new QTimer(&window);
        c.SerialTimer2 = new QTimer(&window);
        c.ProgressTimer = new QTimer(&window);
        for (int i = 0; i < 8; ++i)
            c.sortActions << new QAction(&window);
        // Status texts are dropped and the archive is reported as not in use, so the browser works
        // on the live table's list.
        c.setStatus = [](int, const QString&) {};
        c.archiveMode = [] { return false; };
        window.resize(1200, 900);
    }
};

// Picks the nearest rank without interpolating. With 50 samples, p = 0.5 gives 24.5 + 0.5 = 25 and
// p = 0.9 gives 44.1 + 0.5, cut to 44; 0 and 1 give the smallest and largest sample. The vector
// comes by value, so sorting leaves the caller's order alone. It must not be empty.
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so this has to come first.
    // A platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const Options o = ParseOptions(app.arguments());
        const QString password = bench::ServerPassword();

        // Failures of the workstation go to run.log; keep it apart and read it at the end.
        QTemporaryDir appDir;
        SetAppDirOverride(appDir.path());
        ConsolePrompts console;
        SetPrompts(&console);

        const qsizetype colon = o.database.indexOf(QLatin1Char(':'), 2);
        Settings& s = shared().settings;
        s.baseIP = colon > 0 ? o.database.left(colon) : QStringLiteral("127.0.0.1");
        s.baseFile = colon > 0 ? o.database.mid(colon + 1) : o.database;
        s.baseUser = QStringLiteral("SYSDBA");
        s.basePassword = password;
        // The same 7 days set the start of the picker period and the lower bound of the query that
        // chooses the item to change.
        s.backDate = 7;
        s.countRecord = 200;

        TDM dm;
        SetDM(&dm);
        dm.ConfigureConnection();
        if (!dm.OpenDatabase())
            throw std::runtime_error(("cannot open " + o.database).toStdString());

        Controls controls;
        StockBrowser stock(controls.c);
        {
            // Without the blockers, setting one date would signal a change while the other end of
            // the period is still the old one. The first browse is started explicitly below.
            const QSignalBlocker b1(controls.c.DateTimePicker1), b2(controls.c.DateTimePicker2);
            controls.c.DateTimePicker2->setDate(QDate::currentDate());
            controls.c.DateTimePicker1->setDate(QDate::currentDate().addDays(-s.backDate));
        }
        // Qt's repaint() does nothing on a hidden widget, so the window must be shown even though
        // nobody sees it.
        controls.window.show();
        bench::Stopwatch first;
        stock.refreshAsActivation();
        DataSet* q = dm.ZakupProdIBQuery;
        std::printf("stock list: %d rows of the period, first browse %.1f ms\n", q->rowCount(), first.milliseconds());

        fb::Attachment other = fb::Attachment::connect(o.database, QStringLiteral("SYSDBA"), password);
        std::int64_t item = 0, term = 0;
        {
            fb::Transaction tra(other);
            // Takes the highest item number bought since the start of the period and remembers its
            // warranty term, so that the rounds can vary the term and the end of the run can put
            // it back.
            fb::Statement st(other, tra,
                             QStringLiteral("SELECT FIRST 1 nomer, srokgarant FROM zakupprod "
                                            "WHERE datezakup >= ? ORDER BY nomer DESC"));
            st.setText(0, fb::DateText(QDate::currentDate().addDays(-s.backDate)));
            fb::Cursor c = st.openCursor(tra);
            if (!c.fetch())
                throw std::runtime_error("no stock item in the browsed period; seed the database first");
            item = c.row().int64(QStringLiteral("nomer"));
            term = c.row().int64(QStringLiteral("srokgarant"));
            c.close();
            tra.commit();
        }
        // The watched row is the changed one, so keeping the current item is part of what is timed.
        q->locate(QStringLiteral("zpnomer"), QVariant::fromValue<qlonglong>(item));
        // Read back from the dataset after the move; the rounds compare the current row with this
        // number.
        const std::int64_t current = q->int64(QStringLiteral("zpnomer"));

        ChangeEvents& events = ChangeEvents::of(dm);
        // The handler refers to the local browser, so the events have to be unregistered before
        // that goes out of scope.
        events.actions.standardRefresh = [&stock] { stock.standardRefresh(); };
        // Comparing this count before and after a commit shows whether the dataset was really
        // reloaded, which a handled alert alone does not prove.
        int resets = 0;
        QObject::connect(q, &DataSet::reset, [&resets] { ++resets; });
        RegisterChangeEvents(dm);
        {
            QEventLoop wait;
            QObject::connect(&events, &ChangeEvents::listeningStarted, &wait, &QEventLoop::quit);
            QTimer::singleShot(10000, &wait, &QEventLoop::quit);
            // Listening may have begun before the signal was connected; waiting regardless would
            // then sit out the full 10 seconds. The second check tells a start from a timeout, as
            // both end the loop.
            if (!events.listening())
                wait.exec();
            if (!events.listening())
                throw std::runtime_error("the change events were not registered");
        }

        std::vector<double> ms;
        int rowMoved = 0;
        for (int round = 0; round < o.warmup + o.rounds; ++round) {
            fb::Transaction tra(other);
            fb::Statement st(other, tra, QStringLiteral("UPDATE zakupprod SET srokgarant = ? WHERE nomer = ?"));
            // Alternates between two values so that each update changes the stored one: a term of
            // 12 becomes 13, 12, 13 and so on.
            st.setInt64(0, term + (round % 2 == 0 ? 1 : 0));
            st.setInt64(1, item);
            // Runs ahead of the stopwatch. Firebird delivers posted events at commit, so the alert
            // cannot arrive while the update is still pending.
            st.execute(tra);

            bool handled = false;
            QEventLoop wait;
            // Connected before the commit so that the signal cannot be missed. Alerts with other
            // names do not end the wait.
            const QMetaObject::Connection done =
                QObject::connect(&events, &ChangeEvents::alertHandled, &wait, [&](const QString& name) {
                    if (name == QLatin1String("ZakupProdUpdate")) {
                        handled = true;
                        wait.quit();
                    }
                });
            // Ends a wait that gets no alert, leaving handled false. The timer call is bound to
            // this round's loop, so it cannot end a later round.
            QTimer::singleShot(10000, &wait, &QEventLoop::quit);
            const int resetsBefore = resets;
            bench::Stopwatch t;
            tra.commit();
            wait.exec();
            // Unlike update(), repaint() paints before it returns, which puts the drawing inside
            // the measured time.
            controls.c.DBGrid1->viewport()->repaint();
            const double elapsed = t.milliseconds();
            // The lambda holds references to locals of this round, so it must not outlive it.
            QObject::disconnect(done);
            if (!handled)
                throw std::runtime_error("no alert within 10 s of the commit");
            if (resets == resetsBefore)
                throw std::runtime_error("the alert did not re-run the stock list");
            if (q->int64(QStringLiteral("zpnomer")) != current)
                ++rowMoved;
            // Warm-up rounds pass through the same checks but leave no sample.
            if (round >= o.warmup)
                ms.push_back(elapsed);
        }
        {
            // The last round may have left the term one too high: with the default 3 + 50 rounds
            // the last index is 52, an even one, which wrote term + 1.
            fb::Transaction tra(other);
            fb::Statement st(other, tra, QStringLiteral("UPDATE zakupprod SET srokgarant = ? WHERE nomer = ?"));
            st.setInt64(0, term);
            st.setInt64(1, item);
            st.execute(tra);
            tra.commit();
        }
        other.detach();
        // Comes while the browser that the refresh handler refers to still exists.
        UnregisterChangeEvents(dm);

        const std::int64_t units = [&] {
            fb::Transaction tra(*dm.attachment());
            const auto rows = fb::QueryAll(*dm.attachment(), tra, QStringLiteral("SELECT COUNT(*) AS n FROM zakupprod"));
            tra.commit();
            return rows.at(0).int64(QStringLiteral("n"));
        }();
        std::printf("database: %s, %lld stock units\n", qPrintable(o.database), static_cast<long long>(units));
        std::printf("commit -> other workstation's stock list refreshed (%zu rounds after %d warm-up): "
                    "median %.1f ms, p90 %.1f ms, min %.1f ms, max %.1f ms (target: median under 200 ms)\n",
                    ms.size(), o.warmup, Percentile(ms, 0.5), Percentile(ms, 0.9), Percentile(ms, 0.0),
                    Percentile(ms, 1.0));
        if (rowMoved)
            std::printf("warning: the current row moved off the changed item in %d rounds\n", rowMoved);

        // The directory was new, so a log that can be opened was written during this run. The run
        // then counts as failed although its timings are already printed.
        QFile log(AppFile(QStringLiteral("run.log")));
        if (log.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "run.log of the watching workstation:\n%s", log.readAll().constData());
            return 1;
        }
        dm.closeConnection();
        // The console prompts are a local object, so the global pointer to them is cleared before
        // they are destroyed.
        SetPrompts(nullptr);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "events_latency: %s\n", e.what());
        return 1;
    }
}
