/*
 * Shows the stock records of a DataSet as a single-selection table, keeping the table's current
 * cell and the data set's current record in step in both directions. The data set's position
 * decides the row marker, the highlighted row and the record the menu judges; the view's own
 * selection only feeds it. A click travels through currentChanged to the data set, while a move
 * made elsewhere comes back through followDataSet, and the shared flag syncing_ stops the two from
 * calling each other. The delegate and the context menu both turn a record into a StockRowView and
 * leave the state rules to helper functions. setDataSet has to run before rows can appear.
 */
#include "stock/StockGrid.h"

#include "app/Shared.h"
#include "stock/ItemState.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// Copies the fields that the state and colour rules need. A field for which has() is false becomes
// an empty string or 0, so callers need no checks of their own; for datein and dateoutfirma the
// has flags also keep "absent" distinct from "present but blank".
StockRowView rowView(const fb::Row& r)
{
    StockRowView v;
    v.dateprod = r.has(QStringLiteral("dateprod")) ? r.text(QStringLiteral("dateprod")) : QString();
    v.dateoutpostav = r.has(QStringLiteral("dateoutpostav")) ? r.text(QStringLiteral("dateoutpostav")) : QString();
    v.zpnompostav = r.has(QStringLiteral("zpnompostav")) ? r.int64(QStringLiteral("zpnompostav")) : 0;
    v.manytime = r.has(QStringLiteral("manytime")) ? static_cast<std::int32_t>(r.int64(QStringLiteral("manytime"))) : 0;
    v.hasDatein = r.has(QStringLiteral("datein"));
    v.hasDateoutfirma = r.has(QStringLiteral("dateoutfirma"));
    if (v.hasDatein)
        v.datein = r.text(QStringLiteral("datein"));
    if (v.hasDateoutfirma)
        v.dateoutfirma = r.text(QStringLiteral("dateoutfirma"));
    return v;
}

}  // namespace

// The pictures are built on the first call and then shared, so that call must come after the
// QApplication exists, as QPixmap requires.
QPixmap AlwaysInStockPicture(bool alwaysInStock)
{
    // Drawn once: a green tick for models always kept in stock, a grey dash otherwise.
    static const QPixmap yes = [] {
        QPixmap p(14, 14);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(0, 140, 0), 2.2));
        g.drawLine(QPointF(2, 7.5), QPointF(5.5, 11));
        g.drawLine(QPointF(5.5, 11), QPointF(12, 3));
        return p;
    }();
    static const QPixmap no = [] {
        QPixmap p(14, 14);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setPen(QPen(QColor(150, 150, 150), 2));
        g.drawLine(QPointF(3, 7), QPointF(11, 7));
        return p;
    }();
    return alwaysInStock ? yes : no;
}

StockGridModel::StockGridModel(DataSet* ds, QObject* parent) : DataSetModel(ds, stockColumns(), parent)
{
    // markedRow_ remembers which header section last carried the marker, so a move from row 3 to
    // row 5 repaints just sections 3 and 5. Both ends are range-checked because the remembered row
    // may lie past the end once the row count has shrunk, and an index of -1 marks nothing.
    connect(ds, &DataSet::currentChanged, this, [this](int index) {
        const int before = markedRow_;
        markedRow_ = index;
        if (before >= 0 && before < rowCount())
            emit headerDataChanged(Qt::Vertical, before, before);
        if (index >= 0 && index < rowCount())
            emit headerDataChanged(Qt::Vertical, index, index);
    });
}

// The marker is worked out from the data set's current index at paint time, not from markedRow_,
// which only tells what to repaint. Horizontal headers go to the base class.
QVariant StockGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical) {
        if (role == Qt::DisplayRole && dataSet() && section == dataSet()->currentIndex())
            return QStringLiteral("\u25B8");
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    return DataSetModel::headerData(section, o, role);
}

// The order here sets the column numbers. StockGridDelegate::paint draws its picture in column 9,
// the MANYTIME entry, so inserting or moving a column means changing that number too.
QList<DataSetModel::Column> StockGridModel::stockColumns()
{
    return {{QStringLiteral("PNAME"), QStringLiteral("Поставщик")},
            {QStringLiteral("KNAME"), QStringLiteral("Наименование")},
            {QStringLiteral("MNAME"), QStringLiteral("Модель")},
            {QStringLiteral("NGARANT"), QStringLiteral("№ Гарантии")},
            {QStringLiteral("SERIAL"), QStringLiteral("Серийный №")},
            {QStringLiteral("KLNAME"), QStringLiteral("Клиент")},
            {QStringLiteral("DATEZAKUP"), QStringLiteral("Дата Закупки")},
            {QStringLiteral("DATEPROD"), QStringLiteral("Дата продажи")},
            {QStringLiteral("SROKGARANT"), QStringLiteral("Срок Гарантии")},
            {QStringLiteral("MANYTIME"), QStringLiteral("Всегда на складе")}};
}

// ------------------------------------------------------------------------------------------------

StockGrid::StockGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(16);
    verticalHeader()->setSectionsClickable(false);
    setItemDelegate(new StockGridDelegate(this));
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { emit columnsResized(); });

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char* name, const QString& text) {
        QAction* a = menu_->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    ActionToggle = add("ActionToggleAssembly", QStringLiteral("Добавить/Удалить в сборку"));
    ActionToggle->setIcon(QIcon(AlwaysInStockPicture(true)));
    ActionEdit = add("ActionEditItem", QStringLiteral("Изменить"));
    ActionHistory = add("ActionItemHistory", QStringLiteral("История обслуживания"));
    ActionReturnStock = add("ActionReturnStock", QStringLiteral("Вернуть на склад"));
    ActionPrintGarant = add("ActionPrintGarant", QStringLiteral("Печатать гарантию"));
    ActionPrintTalon = add("ActionPrintTalon", QStringLiteral("Печатать талон"));
    ActionDeletePurchase = add("ActionDeletePurchase", QStringLiteral("Удалить закупку"));
    ActionRefresh = add("ActionRefresh", QStringLiteral("Обновить"));
    ActionReturnSupplier = add("ActionReturnSupplier", QStringLiteral("Вернуть поставщику"));
    // updateMenuState does not touch these two print actions, so the state set here stands until
    // other code changes it.
    ActionPrintGarant->setEnabled(false);
    ActionPrintTalon->setEnabled(false);
    // The flags are recomputed at each opening, so the menu reflects the record that is current at
    // that moment.
    connect(menu_, &QMenu::aboutToShow, this, &StockGrid::updateMenuState);
}

void StockGrid::setDataSet(DataSet* ds)
{
    ds_ = ds;
    // The model connects to currentChanged in its constructor, ahead of the grid's connection
    // below, so its marker is updated before the grid moves its own current cell.
    model_ = new StockGridModel(ds, this);
    setModel(model_);
    connect(ds, &DataSet::currentChanged, this, &StockGrid::followDataSet);
    connect(ds, &DataSet::reset, this, [this] { followDataSet(ds_->currentIndex()); });
    // Widths can be set only after setModel, since the header has no sections before that.
    for (int i = 0; i < model_->columnCount(); ++i)
        setColumnWidth(i, 100);
}

// Data set to view: selects the row for the given index, or clears the current cell when the index
// is outside the model, as with an empty list.
void StockGrid::followDataSet(int index)
{
    if (syncing_ || !model_)
        return;
    syncing_ = true;
    if (index >= 0 && index < model_->rowCount()) {
        const QModelIndex cur = currentIndex();
        // Keeps the user's column, so that following a record does not scroll the table sideways.
        const int col = cur.isValid() ? cur.column() : 0;
        const QModelIndex target = model_->index(index, col);
        setCurrentIndex(target);
        scrollTo(target);
    } else {
        setCurrentIndex(QModelIndex());
    }
    viewport()->update();
    syncing_ = false;
}

// View to data set: passes the newly chosen row on. The flag is held during moveTo so that a
// currentChanged signal from the data set does not re-enter through followDataSet.
void StockGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (syncing_ || !ds_ || !current.isValid())
        return;
    syncing_ = true;
    ds_->moveTo(current.row());
    syncing_ = false;
    // Row colours depend on the data set's current index, so both the row left and the row entered
    // need repainting.
    viewport()->update();
}

void StockGrid::updateMenuState()
{
    // Stays empty when there is no data set, or it is closed or has no records; StockMenuFlagsFor
    // then decides without an item. An unset archiveMode callback counts as false.
    std::optional<ItemStates> states;
    if (ds_ && ds_->isOpen() && !ds_->isEmpty())
        states = StockItemStates(rowView(ds_->current()), QDate::currentDate());
    const StockMenuFlags f = StockMenuFlagsFor(states, archiveMode && archiveMode());
    ActionToggle->setEnabled(f.toggleAssembly);
    ActionEdit->setEnabled(f.edit);
    ActionHistory->setEnabled(f.history);
    ActionReturnStock->setEnabled(f.returnToStock);
    ActionDeletePurchase->setEnabled(f.deletePurchase);
    ActionRefresh->setEnabled(f.refresh);
    ActionReturnSupplier->setEnabled(f.returnToSupplier);
}

void StockGrid::contextMenuEvent(QContextMenuEvent* e)
{
    const QModelIndex at = indexAt(e->pos());
    // Moving the current cell first also moves the data set, so the menu's flags and actions apply
    // to the row under the pointer. A click on empty space leaves the current record as it was.
    if (at.isValid())
        setCurrentIndex(at);
    menu_->popup(e->globalPos());
}

void StockGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton && indexAt(e->pos()).isValid())
        emit rowDoubleClicked();
}

void StockGrid::mouseReleaseEvent(QMouseEvent* e)
{
    QTableView::mouseReleaseEvent(e);
    // Tests the modifier alone, so releasing any mouse button with Shift held emits the signal,
    // even away from a row.
    if (e->modifiers() & Qt::ShiftModifier)
        emit shiftReleased();
}

// ------------------------------------------------------------------------------------------------

StockGridDelegate::StockGridDelegate(StockGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void StockGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    DataSet* ds = grid_->dataSet();
    // A row the data set does not hold gets the standard painting, as ds->row() must not be asked
    // for it.
    if (!ds || ds->isEmpty() || index.row() >= ds->rowCount()) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    const fb::Row& r = ds->row(index.row());
    const StockRowView view = rowView(r);
    const std::int64_t zpnomer = r.has(QStringLiteral("zpnomer")) ? r.int64(QStringLiteral("zpnomer")) : 0;
    const bool inAssembly = grid_->inAssembly && grid_->inAssembly(zpnomer);
    // Taken from the data set rather than option.state, so the highlight agrees with the header
    // marker.
    const bool selected = index.row() == ds->currentIndex();
    const QPalette& pal = option.palette;
    // The Active palette group is named explicitly, so the highlight keeps its colours when the
    // window loses focus.
    const CellColours colours =
        StockCellColours(view, StateColoursFrom(shared().settings), inAssembly, selected,
                         pal.color(QPalette::Active, QPalette::Highlight),
                         pal.color(QPalette::Active, QPalette::HighlightedText), QDate::currentDate());

    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Without the selected and focus states the style draws no highlight or focus frame of its own
    // over the colours chosen above.
    opt.state &= ~QStyle::State_Selected;
    opt.state &= ~QStyle::State_HasFocus;
    if (colours.background)
        p->fillRect(opt.rect, *colours.background);
    opt.palette.setColor(QPalette::Text, colours.font);
    opt.palette.setColor(QPalette::WindowText, colours.font);
    opt.backgroundBrush = colours.background ? QBrush(*colours.background) : QBrush();
    QStyledItemDelegate::paint(p, opt, index);

    // Drawn after the base painting so that the picture lies on top. It is centred vertically: in
    // a cell 20 pixels high the 14-pixel picture starts (20 - 14) / 2 = 3 pixels down. A record
    // without manytime counts as 0 and gets the dash.
    if (index.column() == 9) {
        const QPixmap pic = AlwaysInStockPicture(view.manytime > 0);
        p->drawPixmap(opt.rect.left() + 5, opt.rect.top() + (opt.rect.height() - pic.height()) / 2, pic);
    }
}
