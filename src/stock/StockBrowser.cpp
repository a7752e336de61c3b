/*
 * Drives the stock list: user actions become browse queries, and lookup tables become the shared
 * lists and the drop-down items. Handlers lead to RunBrowseQuery, which takes a snapshot of the
 * widgets through request(), gets the SQL from BuildBrowseStatement and opens it on
 * ZakupProdIBQuery. Filter boxes and shared lists are tied by position: index 0 is the empty item
 * and index i is entry i - 1, so a reloaded list must be put into its box again. BuildPrintList
 * reads the rows the last query left and therefore has to run after it.
 */
#include "stock/StockBrowser.h"

#include "app/BusyCursor.h"
#include "app/Convert.h"
#include "app/Prompts.h"
#include "app/RunLog.h"
#include "app/Shared.h"
#include "db/ChangeEvents.h"
#include "db/TDM.h"
#include "stock/FilterStripLayout.h"
#include "stock/StockGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

// The controls must be filled in before this runs, because the pointers are used at once. If DM()
// is null here, the grid gets no data set from this constructor and currentRowStatus is not wired.
StockBrowser::StockBrowser(MainControls& controls, QObject* parent) : QObject(parent), c_(controls)
{
    for (QRadioButton* r : {c_.RadioButtonZakup, c_.RadioButtonProd, c_.RadioButtonGarant, c_.RadioButtonRemont,
                            c_.RadioButtonAll}) {
        r->installEventFilter(this);
        // Makes Qt send hover events to the button; eventFilter sets the tooltips on them.
        r->setAttribute(Qt::WA_Hover);
    }
    c_.MaskEdit2->installEventFilter(this);
    c_.MaskEdit3->installEventFilter(this);
    c_.MaskEdit1->installEventFilter(this);

    auto plain = [this](int) { RunGuarded([this] { plainRefresh(); }); };
    // Only the user's choices run the query; the fillers change the items without a signal.
    connect(c_.ComboBox1, &QComboBox::activated, this, plain);
    connect(c_.ComboBox3, &QComboBox::activated, this, plain);
    connect(c_.ComboBox4, &QComboBox::activated, this, plain);
    // The new models must be loaded before the refresh, since request() looks the model index up
    // in shared().models. Both branches that touch the model box leave it at index -1, so the
    // refresh carries no model condition from the former component.
    connect(c_.ComboBox2, &QComboBox::activated, this, [this](int index) {
        RunGuarded([this, index] {
            if (index < 1) {
                c_.ComboBox3->clear();
            } else if (index - 1 < shared().components.size()) {
                LoadModelList(shared().components.at(index - 1).nomer);
                FillModelFilter();
            }
            plainRefresh();
        });
    });
    // Unlike activated, dateChanged also fires when code sets the date, so a changed date set by
    // code runs the query as well.
    connect(c_.DateTimePicker1, &QDateEdit::dateChanged, this, [this] { RunGuarded([this] { plainRefresh(); }); });
    connect(c_.DateTimePicker2, &QDateEdit::dateChanged, this, [this] { RunGuarded([this] { plainRefresh(); }); });

    for (int i = 0; i < c_.sortActions.size(); ++i)
        connect(c_.sortActions.at(i), &QAction::triggered, this, [this, i] { RunGuarded([this, i] { setSortClause(i); }); });

    // The timer repeats by itself; serialWaitEnded stops it, which makes each start count once.
    c_.SerialTimer2->setSingleShot(false);
    connect(c_.SerialTimer2, &QTimer::timeout, this, [this] { RunGuarded([this] { serialWaitEnded(); }); });

    // Searches the shared assembly at each call, so an entry added or removed there shows up at
    // the next call.
    c_.DBGrid1->inAssembly = [](std::int64_t zpnomer) {
        for (const TZakupProd& e : shared().assembly)
            if (e.zpnomer == zpnomer)
                return true;
        return false;
    };
    c_.DBGrid1->archiveMode = [this] { return archive(); };
    if (DM())
        c_.DBGrid1->setDataSet(DM()->ZakupProdIBQuery);
    connect(c_.DBGrid1, &StockGrid::columnsResized, this, [this] { LayoutFilterStrip(); });
    connect(c_.DBGrid1->ActionRefresh, &QAction::triggered, this, [this] { RunGuarded([this] { refreshAsActivation(); }); });
    if (DM())
        connect(DM()->ZakupProdIBQuery, &DataSet::currentChanged, this, [this](int index) {
            // A negative index means there is no current row to read Status from. Nothing is
            // emitted then, so a listener is not told that the list became empty.
            if (index < 0)
                return;
            emit currentRowStatus(static_cast<int>(DM()->ZakupProdIBQuery->int64(QStringLiteral("Status"))));
        });
}

// Without a function from the window, the stored setting decides.
bool StockBrowser::archive() const { return c_.archiveMode ? c_.archiveMode() : shared().settings.archivEnable; }

// ------------------------------------------------------------------------------------------------
// The browse query

BrowseRequest StockBrowser::request(int mode, const QString& from, const QString& to, const QString& search) const
{
    // The widgets are read at the moment of the call, so a handler has to clear or reset boxes
    // before it runs the query, not after.
    BrowseRequest r;
    r.mode = mode;
    r.dateFrom = from;
    r.dateTo = to;
    r.search = search;
    r.radios.purchases = c_.RadioButtonZakup->isChecked();
    r.radios.sales = c_.RadioButtonProd->isChecked();
    r.radios.all = c_.RadioButtonAll->isChecked();
    r.radios.onWarranty = c_.RadioButtonGarant->isChecked();
    r.radios.repairs = c_.RadioButtonRemont->isChecked();
    r.pickerFrom = c_.DateTimePicker1->date();
    r.pickerTo = c_.DateTimePicker2->date();
    const SharedState& s = shared();
    // Index 3 gives the third entry, list.at(2). The empty item, no selection (-1) and an index
    // beyond the list all mean no condition.
    auto pick = [](const QComboBox* box, auto const& list) -> std::optional<std::int64_t> {
        const int i = box->currentIndex();
        if (i > 0 && i - 1 < list.size())
            return list.at(i - 1).nomer;
        return std::nullopt;
    };
    r.filters.supplier = pick(c_.ComboBox1, s.suppliers);
    r.filters.component = pick(c_.ComboBox2, s.components);
    r.filters.model = pick(c_.ComboBox3, s.models);
    r.filters.client = pick(c_.ComboBox4, s.clients);
    r.sortClause = sortClause_;
    r.recordLimit = s.settings.countRecord;
    r.browseSource = DM() ? DM()->browseSource() : QString();
    return r;
}

// Runs one browse query and replaces what the list shows. The statement and the key of the current
// row are taken first, because closing the query loses the row. A database failure while opening
// is not passed on to the caller: the list is left closed, so callers that need rows must look at
// the query afterwards.
void StockBrowser::RunBrowseQuery(int mode, const QString& dateFrom, const QString& dateTo, const QString& search,
                                  bool keepCurrent)
{
    TDM* dm = DM();
    if (!dm)
        return;
    BusyCursor busy;
    DataSet* q = dm->ZakupProdIBQuery;
    const BrowseStatement st = BuildBrowseStatement(request(mode, dateFrom, dateTo, search));

    std::int64_t kept = 0;
    // kept stays 0 unless the caller asked for it and a list is open; 0 later means that no row is
    // looked up.
    if (keepCurrent && q->isOpen())
        kept = q->int64(QStringLiteral("zpnomer"));

    q->close();
    // The old text and parameters go before the new ones are set, so a bound serial from an
    // earlier search cannot remain with a statement that has no parameter.
    q->setSql(QString());
    q->clearParams();
    try {
        // A failing rollback must not stop the refresh, so the error ends here and the transaction
        // is abandoned instead.
        q->rollback();
    } catch (const fb::DbError&) {
        q->abandon();
    }

    // Returns before disableControls, so there is nothing to enable again on this path.
    if (st.error == BrowseError::NotAWholeNumber) {
        // The list is closed already; say why it stays empty instead of leaving the user guessing.
        lastSql_.clear();
        prompts().information(QStringLiteral("Номер должен быть целым числом: «%1»").arg(search.trimmed()));
        return;
    }
    if (st.ok()) {
        q->setSql(st.sql);
        // Only the serial search has a bound value; index 0 is its single question mark.
        if (st.serialParam)
            q->setParamText(0, *st.serialParam);
    }
    lastSql_ = st.sql;

    // Both ways on must enable the controls again: the normal one after the row is placed, the
    // catch after the query is closed. An exception from last or locate takes the second way too.
    q->disableControls();
    try {
        q->open();
        // Without a kept row, or when locate does not move, the last row stays the current one.
        q->last();
        if (kept > 0)
            q->locate(QStringLiteral("zpnomer"), QVariant::fromValue<qlonglong>(kept));
        q->enableControls();
    } catch (const std::exception&) {
        q->close();
        q->enableControls();
        WriteRunLog(QStringLiteral("Error SELECT * FROM Select Zakup Prod Period Serial"));
        dm->ReconnectDatabase();
    }
}

// Mode and period both come from the widgets: the checked radio button and the two pickers,
// widened by a day.
void StockBrowser::plainRefresh()
{
    RunBrowseQuery(BrowseMode::FromRadioButtons, QString::fromLatin1(kPickerPeriod), QString::fromLatin1(kPickerPeriod),
                   QString(), false);
}

void StockBrowser::refreshAsActivation()
{
    // The archive always shows mode All, whose statement uses no period, so the picker sentinel
    // has no effect there.
    RunBrowseQuery(archive() ? BrowseMode::All : BrowseMode::FromRadioButtons, QString::fromLatin1(kPickerPeriod),
                   QString::fromLatin1(kPickerPeriod), QString(), false);
}

void StockBrowser::standardRefresh()
{
    const RefreshArgs a = StandardRefreshArgs(c_.MaskEdit2->text(), c_.MaskEdit3->text());
    RunBrowseQuery(a.mode, a.from, a.to, a.search, a.keep);
}

// command is a position in both sortActions and kSortCommands, so the two must keep the same
// order. Command 3 checks the fourth action and sets " Order By serial". A command outside the
// table keeps the former clause but still refreshes.
void StockBrowser::setSortClause(int command)
{
    // setChecked emits toggled, not triggered, so marking the actions does not call this method
    // again.
    for (int i = 0; i < c_.sortActions.size(); ++i)
        c_.sortActions.at(i)->setChecked(i == command);
    if (command >= 0 && command < static_cast<int>(kSortCommands.size()))
        sortClause_ = QString::fromUtf8(kSortCommands.at(static_cast<size_t>(command)).clause);
    plainRefresh();
}

// ------------------------------------------------------------------------------------------------
// Lookup lists

namespace {

// Reloads one list query: remembers the row the edit window's grid showed, reads every row,
// puts the row back and closes the query unless its page is open.
template <typename Entry, typename Make>
int loadList(DataSet* q, const QString& sql, int page, QList<Entry>& list, Make make, bool rollbackWhenClosing)
{
    const bool onPage = shared().currentPage == page;
    std::int64_t remembered = -1;
    if (onPage && q->isOpen())
        remembered = q->int64(QStringLiteral("nomer"));
    q->disableControls();
    // The destructor enables the controls on every exit, also when a query or make throws.
    struct Enable {
        DataSet* q;
        ~Enable() { q->enableControls(); }
    } enable{q};
    q->close();
    q->rollback();
    q->setSql(sql);
    q->clearParams();
    q->open();
    q->first();
    // The rows are gathered apart from the shared list, so an exception on the way leaves the old
    // list whole.
    QList<Entry> fresh;
    fresh.reserve(q->rowCount());
    for (int i = 0; i < q->rowCount(); ++i)
        fresh.append(make(q->row(i)));
    // An empty result empties the list: a deleted last record must not linger in the drop-downs.
    list = std::move(fresh);
    if (remembered > 0)
        q->locate(QStringLiteral("nomer"), QVariant::fromValue<qlonglong>(remembered));
    // An open page still shows these rows, so the query is closed only when its page is not the
    // current one.
    if (!onPage) {
        q->close();
        if (rollbackWhenClosing)
            q->rollback();
    }
    return static_cast<int>(list.size());
}

}  // namespace

// Returns the number of suppliers. 0 can also mean that there is no connection, and then the
// shared list is left as it was. The supplier box is not touched; FillSupplierFilter does that.
int StockBrowser::LoadSupplierList()
{
    TDM* dm = DM();
    if (!dm || !dm->connected())
        return 0;
    return loadList(dm->PostavIBQuery1, QStringLiteral("select * from postav order by name"), 2, shared().suppliers,
                    [](const fb::Row& r) {
                        TPostav p;
                        p.nomer = r.int64(QStringLiteral("nomer"));
                        p.name = r.trimmed(QStringLiteral("name"));
                        // The contact columns may be absent from the result and then stay empty,
                        // while nomer and name are read without a check.
                        p.adress = r.has(QStringLiteral("adress")) ? r.trimmed(QStringLiteral("adress")) : QString();
                        p.tel = r.has(QStringLiteral("tel")) ? r.trimmed(QStringLiteral("tel")) : QString();
                        p.contact = r.has(QStringLiteral("contact")) ? r.trimmed(QStringLiteral("contact")) : QString();
                        return p;
                    },
                    false);
}

// Works like LoadSupplierList; FillComponentFilter has to follow for the box to match the new
// list.
int StockBrowser::LoadComponentList()
{
    TDM* dm = DM();
    if (!dm || !dm->connected())
        return 0;
    return loadList(dm->KomplektIBQuery, QStringLiteral("Select * from komplekt order by name"), 6, shared().components,
                    [](const fb::Row& r) {
                        TKomplekt k;
                        k.nomer = r.int64(QStringLiteral("nomer"));
                        k.name = r.trimmed(QStringLiteral("name"));
                        return k;
                    },
                    false);
}

// Unlike the supplier and component loaders, this one refills its boxes itself, and it rolls back
// after closing the query.
int StockBrowser::LoadClientList()
{
    TDM* dm = DM();
    if (!dm || !dm->connected())
        return 0;
    const int n = loadList(dm->KlIBQuery, QStringLiteral("select * from Kl order by name"), 6, shared().clients,
                           [](const fb::Row& r) {
                               TKl k;
                               k.nomer = r.int64(QStringLiteral("nomer"));
                               k.name = r.trimmed(QStringLiteral("name"));
                               k.status = static_cast<std::int32_t>(r.int64(QStringLiteral("Status")));
                               return k;
                           },
                           true);
    FillClientBoxes();
    return n;
}

// Loads the models of one component in two passes over the same query: selectmodeldic first, then
// selectmodel. The second result is what stays open when the page is shown. The count returned is
// that of the second pass.
int StockBrowser::LoadModelList(std::int64_t component)
{
    TDM* dm = DM();
    if (!dm || !dm->connected())
        return 0;
    DataSet* q = dm->ModelIBQuery;
    const bool onPage = shared().currentPage == 6;
    std::int64_t remembered = -1;
    if (q->isOpen() && onPage)
        remembered = q->int64(QStringLiteral("nomer"));
    q->disableControls();
    // As in loadList, enables the controls again on every exit.
    struct Enable {
        DataSet* q;
        ~Enable() { q->enableControls(); }
    } enable{q};
    q->close();

    // The component number is passed in because the two passes differ: the first takes it from
    // each row, the second from the argument.
    auto model = [](const fb::Row& r, std::int64_t comp) {
        TModel m;
        m.nomer = r.int64(QStringLiteral("nomer"));
        m.nomKomplekt = comp;
        m.name = r.trimmed(QStringLiteral("name"));
        m.anytime = static_cast<std::int32_t>(r.int64(QStringLiteral("anytime")));
        return m;
    };
    q->setSql(QStringLiteral("select * from selectmodeldic  (%1)").arg(component));
    q->rollback();
    q->open();
    QList<TModel> intake;
    for (int i = 0; i < q->rowCount(); ++i)
        intake.append(model(q->row(i), q->row(i).int64(QStringLiteral("nomkomplekt"))));

    q->close();
    q->setSql(QStringLiteral("select * from selectmodel (%1)").arg(component));
    q->rollback();
    q->open();
    QList<TModel> models;
    for (int i = 0; i < q->rowCount(); ++i)
        models.append(model(q->row(i), component));
    // The first pass counts only when the second finds nothing. With no rows from selectmodel,
    // models is empty and intakeModels holds the selectmodeldic rows; with two rows, both lists
    // hold those two.
    shared().intakeModels = models.isEmpty() ? intake : models;
    shared().models = models;
    if (remembered > 0)
        q->locate(QStringLiteral("nomer"), QVariant::fromValue<qlonglong>(remembered));
    if (!onPage)
        q->close();
    return static_cast<int>(models.size());
}

namespace {

template <typename List>
void refill(QComboBox* box, const List& list, bool emptyFirst)
{
    // Clearing and adding items changes the current index, which would otherwise emit change
    // signals with the box half filled.
    const QSignalBlocker block(box);
    QStringList names;
    names.reserve(list.size() + 1);
    // This empty item is what shifts the filter boxes by one against their lists.
    if (emptyFirst)
        names << QString();
    for (const auto& e : list)
        names << e.name;
    box->clear();
    box->addItems(names);
}

}  // namespace

void StockBrowser::FillSupplierFilter() { refill(c_.ComboBox1, shared().suppliers, true); }
void StockBrowser::FillComponentFilter() { refill(c_.ComboBox2, shared().components, true); }

void StockBrowser::FillModelFilter()
{
    refill(c_.ComboBox3, shared().models, true);
    // Adding items to an empty box selects the first one, so the selection is taken away here.
    // request() reads -1 as no model condition, and activated is not emitted by code.
    c_.ComboBox3->setCurrentIndex(-1);
}

void StockBrowser::FillClientBoxes()
{
    // The filter box gets the empty item and the sale box does not, so in the sale box index i is
    // entry i itself.
    refill(c_.ComboBox4, shared().clients, true);
    // The sale box keeps what the user was typing.
    const QString typed = c_.ComboBox6->currentText();
    refill(c_.ComboBox6, shared().clients, false);
    const QSignalBlocker block(c_.ComboBox6);
    // Refilling selects the first client and shows that name; dropping the selection and putting
    // the text back undoes this.
    c_.ComboBox6->setCurrentIndex(-1);
    c_.ComboBox6->setEditText(typed);
}

// Copies the rows now in the stock list into shared().printList. The old entries go first, so -1
// (no rows) also leaves an empty list. The texts in the two number boxes decide which number an
// entry carries.
int StockBrowser::BuildPrintList()
{
    SharedState& s = shared();
    s.printList.clear();
    TDM* dm = DM();
    if (!dm || dm->ZakupProdIBQuery->isEmpty())
        return -1;
    DataSet* q = dm->ZakupProdIBQuery;
    const bool byWarranty = !c_.MaskEdit2->text().isEmpty();
    const bool byTicket = !c_.MaskEdit3->text().isEmpty();
    // A text that is not a number throws here, before any entry is added. With 15 in the ticket
    // box and an empty warranty box, each entry gets ntalona 15 and ngarant -1.
    const std::int32_t ticket = byTicket ? StrToInt(c_.MaskEdit3->text()) : -1;
    for (int i = 0; i < q->rowCount(); ++i) {
        const fb::Row& r = q->row(i);
        TPrintZP e;
        e.kname = r.trimmed(QStringLiteral("kname"));
        e.mname = r.trimmed(QStringLiteral("mname"));
        e.serial = r.trimmed(QStringLiteral("serial"));
        e.srokGarant = static_cast<std::int32_t>(r.int64(QStringLiteral("SrokGarant")));
        e.ngarant = byWarranty ? static_cast<std::int32_t>(r.int64(QStringLiteral("ngarant"))) : -1;
        e.ntalona = ticket;
        s.printList.append(e);
    }
    return 0;
}

void StockBrowser::LayoutFilterStrip()
{
    std::array<int, 6> widths{};
    for (int i = 0; i < 6; ++i)
        widths[static_cast<size_t>(i)] = c_.DBGrid1->columnWidth(i);
    // The strip starts where the grid's first column starts.
    const int firstColumnLeft = c_.DBGrid1->verticalHeader()->width() + c_.DBGrid1->frameWidth();
    const QWidget* strip = c_.ComboBox1->parentWidget();
    // Going through global coordinates turns a place in the grid into one in the strip: a column
    // at global 210 and a strip at 200 give 10.
    const int supplierLeft =
        c_.DBGrid1->mapToGlobal(QPoint(firstColumnLeft, 0)).x() - strip->mapToGlobal(QPoint(0, 0)).x();
    const FilterStripLayout l = ComputeFilterStripLayout(widths, supplierLeft);
    // setGeometry counts from the parent, so these controls must share ComboBox1's parent for the
    // places to fit.
    auto place = [](QWidget* w, const StripPlace& p) { w->setGeometry(p.left, w->y(), p.width, w->height()); };
    place(c_.ComboBox1, l.supplier);
    place(c_.ComboBox2, l.component);
    place(c_.ComboBox3, l.model);
    place(c_.MaskEdit2, l.warranty);
    place(c_.MaskEdit1, l.serial);
    place(c_.ProgressBar1, l.progress);
    place(c_.ComboBox4, l.client);
}

// ------------------------------------------------------------------------------------------------
// Filter strip and left panel handlers

void StockBrowser::setPickersEnabled(bool on)
{
    c_.DateTimePicker1->setEnabled(on);
    c_.DateTimePicker2->setEnabled(on);
}

// Sets the four filters to no condition without signals, so no query starts here; the number
// searches run their own right afterwards.
void StockBrowser::resetDropDowns()
{
    for (QComboBox* b : {c_.ComboBox1, c_.ComboBox2, c_.ComboBox3, c_.ComboBox4}) {
        const QSignalBlocker block(b);
        b->setCurrentIndex(b->count() > 0 ? 0 : -1);
    }
}

// Watches the radio buttons and the three number boxes. It returns false on every path, so the
// widgets still handle the events themselves.
bool StockBrowser::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (auto* radio = qobject_cast<QRadioButton*>(watched)) {
        if (t == QEvent::MouseButtonRelease) {
            // The button takes its checked state from this very release; act once it has.
            QTimer::singleShot(0, this, [this, radio] { onRadioReleased(radio); });
        } else if (t == QEvent::HoverEnter || t == QEvent::Enter) {
            // The text is made anew at each hover, so a changed record limit shows without a
            // restart.
            const QString hint = QStringLiteral("Первых %1 записей").arg(shared().settings.countRecord);
            for (QRadioButton* r : {c_.RadioButtonZakup, c_.RadioButtonProd, c_.RadioButtonGarant,
                                    c_.RadioButtonRemont, c_.RadioButtonAll})
                r->setToolTip(hint);
        } else if (t == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left ||
                key == Qt::Key_Right) {
                // Keyboard users choose the mode too: act on the button the focus landed on.
                QTimer::singleShot(0, this, [this] {
                    // The key may have moved the focus, so the button to act on is looked up
                    // afterwards and need not be the watched one.
                    for (QRadioButton* r : {c_.RadioButtonZakup, c_.RadioButtonProd, c_.RadioButtonGarant,
                                            c_.RadioButtonRemont, c_.RadioButtonAll})
                        if (r->hasFocus() && r->isChecked())
                            onRadioReleased(r);
                });
            }
        }
        return false;
    }
    if (t == QEvent::KeyRelease) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // A key held down sends repeated releases; only the real one at the end may run a query.
        if (ke->isAutoRepeat())
            return false;
        if (watched == c_.MaskEdit2)
            RunGuarded([this, ke] { onWarrantyKey(ke->key()); });
        else if (watched == c_.MaskEdit3)
            RunGuarded([this, ke] { onTicketKey(ke->key()); });
        else if (watched == c_.MaskEdit1)
            RunGuarded([this] { onSerialKey(); });
    }
    return false;
}

// The number boxes are cleared before the query because a mode chosen by button replaces a number
// search. Clearing them from code sends no key release, so onWarrantyKey and onTicketKey do not
// add a second refresh.
void StockBrowser::onRadioReleased(QObject* radio)
{
    RunGuarded([this, radio] {
        if (radio == c_.RadioButtonZakup || radio == c_.RadioButtonProd || radio == c_.RadioButtonRemont) {
            c_.MaskEdit2->clear();
            c_.MaskEdit3->clear();
            setPickersEnabled(true);
            plainRefresh();
        } else if (radio == c_.RadioButtonAll) {
            c_.MaskEdit2->clear();
            c_.MaskEdit3->clear();
            // Mode All takes no period, so the pickers have nothing to act on.
            setPickersEnabled(false);
            RunBrowseQuery(BrowseMode::All, QString::fromLatin1(kPickerPeriod), QString::fromLatin1(kPickerPeriod),
                           QString(), false);
        } else if (radio == c_.RadioButtonGarant) {
            c_.MaskEdit2->clear();
            c_.MaskEdit3->clear();
            // The checked button still gives the mode. Empty dates are enough, since the
            // on-warranty statement has no period.
            RunBrowseQuery(BrowseMode::FromRadioButtons, QString(), QString(), QString(), false);
            setPickersEnabled(false);
        }
    });
}

// Qt reports the main Enter key and the keypad one under different codes.
static bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Enter on a filled box searches by warranty number. Any key release that leaves the box empty
// brings back the normal list, except in the archive. Other keys in a filled box do nothing until
// Enter comes.
void StockBrowser::onWarrantyKey(int key)
{
    if (isEnter(key) && !c_.MaskEdit2->text().isEmpty()) {
        {
            // The button only shows a fitting mode here; the query names its mode itself and does
            // not consult the buttons.
            const QSignalBlocker block(c_.RadioButtonProd);
            c_.RadioButtonProd->setChecked(true);
        }
        setPickersEnabled(false);
        c_.MaskEdit3->clear();
        // Must come before the query: a supplier or client still chosen would add its condition
        // and could hide the searched number.
        resetDropDowns();
        c_.DBGrid1->ActionPrintTalon->setEnabled(false);
        c_.DBGrid1->ActionPrintGarant->setEnabled(true);
        RunBrowseQuery(BrowseMode::WarrantyNumber, QString(), QString(), c_.MaskEdit2->text(), false);
        // The ticket box was cleared above, so the entries carry the warranty number and ntalona
        // -1.
        BuildPrintList();
    }
    if (c_.MaskEdit2->text().isEmpty() && !archive()) {
        setPickersEnabled(true);
        plainRefresh();
    }
}

// The counterpart of onWarrantyKey for tickets, with the two print commands enabled the other way
// round. Here the mode button is chosen after the query, from the row found.
void StockBrowser::onTicketKey(int key)
{
    if (isEnter(key) && !c_.MaskEdit3->text().isEmpty()) {
        resetDropDowns();
        c_.MaskEdit2->clear();
        setPickersEnabled(false);
        c_.DBGrid1->ActionPrintTalon->setEnabled(true);
        c_.DBGrid1->ActionPrintGarant->setEnabled(false);
        // The dates have to be empty, because mode Ticket gives no statement when a period is
        // present.
        RunBrowseQuery(BrowseMode::Ticket, QString(), QString(), c_.MaskEdit3->text(), false);
        TDM* dm = DM();
        if (dm && dm->ZakupProdIBQuery->isOpen() && !dm->ZakupProdIBQuery->isEmpty()) {
            // The row left current by the query decides: supplier number 1 or less shows repairs,
            // 2 or more shows on warranty. Checking a button from code runs no query, since the
            // filter reacts to mouse and key releases.
            if (dm->ZakupProdIBQuery->int64(QStringLiteral("zpnompostav")) <= 1)
                c_.RadioButtonRemont->setChecked(true);
            else
                c_.RadioButtonGarant->setChecked(true);
        }
        BuildPrintList();
    }
    if (c_.MaskEdit3->text().isEmpty() && !archive()) {
        setPickersEnabled(true);
        plainRefresh();
    }
}

void StockBrowser::onSerialKey()
{
    // The wait counts from the first key and is not restarted by later ones. With an interval of
    // 1500 ms the box is read 1500 ms after the first release, with whatever it holds by then.
    if (c_.SerialTimer2->isActive())
        return;
    // A range of 0 to 0 would make Qt draw a busy indicator, so the maximum is at least 1.
    c_.ProgressBar1->setMaximum(std::max(1, c_.SerialTimer2->interval()));
    c_.ProgressBar1->setValue(0);
    c_.ProgressTimer->start();
    c_.SerialTimer2->start();
}

// Runs once per wait: both timers stop first, so the next key in the serial box can start a new
// wait even if the query below fails.
void StockBrowser::serialWaitEnded()
{
    c_.SerialTimer2->stop();
    c_.ProgressTimer->stop();
    c_.ProgressBar1->setValue(c_.ProgressBar1->maximum());
    const QString text = c_.MaskEdit1->text();
    if (!text.isEmpty()) {
        if (!archive()) {
            const QDate from = c_.DateTimePicker1->date().addDays(-1);
            const QDate to = c_.DateTimePicker2->date().addDays(1);
            RunBrowseQuery(BrowseMode::Serial, fb::DateText(from), fb::DateText(to), text, false);
        }
        TDM* dm = DM();
        // Exactly one row means the serial names a single item, which is handed to toggleAssembly
        // if one is set. The box is emptied for the next serial; with no row or several, the text
        // stays for the user to correct. Clearing it from code does not start another wait.
        if (dm && dm->ZakupProdIBQuery->rowCount() == 1) {
            c_.MaskEdit1->clear();
            if (toggleAssembly)
                toggleAssembly();
        }
    } else {
        // An emptied box brings back the list of the chosen mode and period.
        RunBrowseQuery(BrowseMode::FromRadioButtons, QString::fromLatin1(kPickerPeriod),
                       QString::fromLatin1(kPickerPeriod), text, false);
    }
}
