/*
 * Keeps the list of stock items picked for a joint operation in step with the grid that shows it.
 * The entries live in shared().assembly, not in the object; the grid holds text copies, with entry
 * i in row i + 1 below the title row. toggle() appends the stock query's current row or hands over
 * to remove(), which picks the entry by keyboard focus, and a change in either ends with the stock
 * list repainted. The two sides can differ for a while: SaleBox empties the shared list after a
 * sale and leaves the grid as it is.
 */
#include "sales/AssemblyList.h"

#include "app/Shared.h"
#include "db/TDM.h"
#include "stock/StockGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <algorithm>

namespace {

constexpr int kColumns = 5;
// The grid always keeps its title row and one spare row below the entries.
constexpr int kMinRows = 2;

}  // namespace

TZakupProd AssemblyEntryFromRow(const fb::Row& row, std::uint16_t rowNumber)
{
    // A column the query does not select gives 0, or an empty text in the helper below, instead of
    // failing, so queries with different column sets can fill an entry.
    auto number = [&](const char* column) -> std::int64_t {
        const QString name = QString::fromLatin1(column);
        return row.has(name) ? row.int64(name) : 0;
    };
    auto text = [&](const char* column) -> QString {
        const QString name = QString::fromLatin1(column);
        return row.has(name) ? row.text(name) : QString();
    };
    TZakupProd e;
    e.zpnomer = number("zpnomer");
    e.mnomer = number("mnomer");
    e.knomer = number("knomer");
    e.zpnommodel = number("zpnommodel");
    e.serial = text("serial").trimmed();
    e.datezakup = text("datezakup");
    e.dateprod = text("dateprod");
    e.ngarant = static_cast<std::int32_t>(number("ngarant"));
    e.mname = text("mname").trimmed();
    e.kname = text("kname").trimmed();
    e.pname = text("pname").trimmed();
    e.srokgarant = static_cast<std::int32_t>(number("srokgarant"));
    e.zpnompostav = number("zpnompostav");
    e.manytime = static_cast<std::int32_t>(number("manytime"));
    e.dateoutpostav = text("dateoutpostav");
    e.rowNumber = rowNumber;
    return e;
}

AssemblyList::AssemblyList(MainControls& controls, QObject* parent) : QObject(parent), c_(controls)
{
    QTableWidget* grid = c_.StringGrid1;
    // Without a grid no menu is built, and menu_ and the three actions stay null.
    if (!grid)
        return;
    if (grid->columnCount() < kColumns)
        grid->setColumnCount(kColumns);
    if (grid->rowCount() < kMinRows)
        grid->setRowCount(kMinRows);

    menu_ = new QMenu(grid);
    menu_->setObjectName(QStringLiteral("PopupMenu2"));
    ActionRemove = menu_->addAction(QStringLiteral("Удалить"));
    ActionRemove->setObjectName(QStringLiteral("ActionAssemblyRemove"));
    ActionClear = menu_->addAction(QStringLiteral("Очистить"));
    ActionClear->setObjectName(QStringLiteral("ActionAssemblyClear"));
    ActionSaveExport = menu_->addAction(QStringLiteral("Сохранить в файл экспорт"));
    ActionSaveExport->setObjectName(QStringLiteral("ActionAssemblySaveExport"));
    connect(ActionRemove, &QAction::triggered, this, &AssemblyList::remove);
    connect(ActionClear, &QAction::triggered, this, &AssemblyList::clear);

    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& pos) { menu_->popup(grid->viewport()->mapToGlobal(pos)); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { remove(); });
    // A click on the row already current selects it again: after a removal through the stock list
    // the selected assembly row may point elsewhere while the grid's current cell stays put.
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // Qt reports row -1 when the grid loses its current cell; the last selected row is kept
        // then.
        if (row >= 0)
            selectedRow_ = row;
    });
    connect(grid, &QTableWidget::cellPressed, this, [this](int row, int) {
        if (row >= 0)
            selectedRow_ = row;
    });
}

void AssemblyList::writeHeaders()
{
    QTableWidget* grid = c_.StringGrid1;
    if (grid->columnCount() < kColumns)
        grid->setColumnCount(kColumns);
    if (grid->rowCount() < kMinRows)
        grid->setRowCount(kMinRows);
    static const char* const titles[kColumns] = {"№", "Наименование", "Модель", "Серийный номер", "Гарантия"};
    const QBrush fixed = grid->palette().button();
    for (int col = 0; col < kColumns; ++col) {
        auto* item = new QTableWidgetItem(QString::fromUtf8(titles[col]));
        // The title row is never a row of the list.
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(fixed);
        // The grid takes ownership of the item and deletes the one it replaces, so the titles can
        // be written again.
        grid->setItem(0, col, item);
    }
}

int AssemblyList::count() const { return static_cast<int>(shared().assembly.size()); }

int AssemblyList::indexOf(std::int64_t zpnomer) const
{
    const QList<TZakupProd>& list = shared().assembly;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].zpnomer == zpnomer)
            return static_cast<int>(i);
    return -1;
}

bool AssemblyList::contains(std::int64_t zpnomer) const { return indexOf(zpnomer) >= 0; }

const TZakupProd& AssemblyList::at(int index) const { return shared().assembly.at(index); }

std::uint16_t AssemblyList::lastRowNumber() const
{
    const QList<TZakupProd>& list = shared().assembly;
    return list.isEmpty() ? 0 : list.last().rowNumber;
}

void AssemblyList::setCell(int row, int column, const QString& text)
{
    QTableWidget* grid = c_.StringGrid1;
    // An existing item keeps its flags; a new one can be selected but not edited.
    if (QTableWidgetItem* item = grid->item(row, column)) {
        item->setText(text);
        return;
    }
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, column, item);
}

QString AssemblyList::cell(int row, int column) const
{
    const QTableWidgetItem* item = c_.StringGrid1->item(row, column);
    return item ? item->text() : QString();
}

void AssemblyList::showCount()
{
    if (c_.setStatus)
        c_.setStatus(3, QString::number(count()));
}

void AssemblyList::repaint()
{
    if (repaintStock)
        repaintStock();
}

bool AssemblyList::stockSideFocused() const
{
    const QWidget* stock = c_.DBGrid1;
    const QWidget* serial = c_.MaskEdit1;
    return (stock && stock->hasFocus()) || (serial && serial->hasFocus());
}

void AssemblyList::toggle()
{
    if (c_.archiveMode && c_.archiveMode())
        return;
    TDM* dm = DM();
    DataSet* q = dm ? dm->ZakupProdIBQuery : nullptr;
    if (!q || q->isEmpty() || q->recNo() < 1)
        return;
    const std::int64_t zpnomer = q->int64(QStringLiteral("zpnomer"));
    if (zpnomer < 1)
        return;
    QTableWidget* grid = c_.StringGrid1;
    const int n = count();
    // The current entries reach down to row n; a grid shorter than that does not match the list,
    // and nothing is added.
    if (grid->rowCount() - 1 < n)
        return;
    // The item is already listed, so the command becomes a removal. remove() is not told which
    // zpnomer: it chooses by focus.
    if (contains(zpnomer)) {
        remove();
        return;
    }

    if (c_.setStatus)
        c_.setStatus(3, QString::number(n + 1));
    const TZakupProd entry = AssemblyEntryFromRow(q->current(), static_cast<std::uint16_t>(q->recNo()));
    shared().assembly.append(entry);
    // The new entry goes into the spare row and a new spare row is added below. With two entries
    // the grid has 4 rows; it grows to 5, the entry lands in row 3 and row 4 stays empty.
    grid->setRowCount(grid->rowCount() + 1);
    setCell(n + 1, 0, QString::number(n + 1));
    setCell(n + 1, 1, entry.kname);
    setCell(n + 1, 2, entry.mname);
    setCell(n + 1, 3, entry.serial);
    setCell(n + 1, 4, QString::number(entry.srokgarant));
    repaint();
}

void AssemblyList::remove()
{
    QList<TZakupProd>& list = shared().assembly;
    // After a sale the list is empty while the grid still shows its rows; clear() wipes those.
    if (list.isEmpty()) {
        clear();
        return;
    }

    bool removed = false;
    if (stockSideFocused()) {
        TDM* dm = DM();
        DataSet* q = dm ? dm->ZakupProdIBQuery : nullptr;
        if (!q || q->isEmpty())
            return;
        const int index = indexOf(q->int64(QStringLiteral("zpnomer")));
        if (index < 0)
            return;
        // deleteGridRow() below works on selectedRow_, so the stock path has to point it at the
        // entry's row first.
        selectedRow_ = index + 1;
        list.removeAt(index);
        removed = true;
    } else if (c_.StringGrid1->hasFocus()) {
        const int r = selectedRow_;
        // Row 0 holds the titles and the spare row has no name in column 1, so neither counts as
        // an entry.
        if (r < 1 || r >= c_.StringGrid1->rowCount() || cell(r, 1).isEmpty())
            return;
        // After a sale the grid still shows rows whose entries are gone; those have nothing to remove.
        if (r - 1 >= list.size())
            return;
        list.removeAt(r - 1);
        removed = true;
    }
    if (!removed)
        return;

    deleteGridRow(selectedRow_);
    repaint();
    showCount();
}

// With 3 entries in 5 rows, deleting row 2 copies row 3 into row 2 and the empty row 4 into row 3;
// the last row is then dropped, leaving 4 rows with row 3 as the spare one.
void AssemblyList::deleteGridRow(int row)
{
    QTableWidget* grid = c_.StringGrid1;
    const int rows = grid->rowCount();
    // Column 0 keeps its numbers: only the entry's own columns move up.
    for (int r = row; r < rows - 1; ++r)
        for (int col = 1; col < kColumns; ++col)
            setCell(r, col, cell(r + 1, col));
    grid->setRowCount(std::max(kMinRows, rows - 1));
}

void AssemblyList::clear()
{
    // The shared list goes first, so that the repaint at the end finds no entries.
    shared().assembly.clear();
    if (c_.setStatus)
        c_.setStatus(3, QStringLiteral("0"));
    QTableWidget* grid = c_.StringGrid1;
    // Row 1 outlives the shrinking to kMinRows below, so its text has to be blanked; its number in
    // column 0 stays.
    for (int r = 1; r < grid->rowCount(); ++r)
        for (int col = 1; col < kColumns; ++col)
            if (grid->item(r, col))
                setCell(r, col, QString());
    grid->setRowCount(kMinRows);
    repaint();
}
