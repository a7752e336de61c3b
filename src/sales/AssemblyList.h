#pragma once
// The assembly list: stock items collected to be sold, exported or taken in for service together,
// shown in the lower grid of the main window (StringGrid1) with its count in status panel 3.
#include "stock/MainControls.h"
#include "stock/Records.h"
#include <QObject>
#include <cstdint>
#include <functional>

class QAction;
class QMenu;
namespace fb {
class Row;
}

// A stock list row copied into an assembly entry; rowNumber is the row's record number (1 = first).
TZakupProd AssemblyEntryFromRow(const fb::Row& row, std::uint16_t rowNumber);

class AssemblyList : public QObject {
    Q_OBJECT
public:
    // Wires the grid's own pop-up menu ("Удалить", "Очистить", "Сохранить в файл экспорт"), its
    // double click ("Удалить") and its cell selection (the selected assembly row).
    AssemblyList(MainControls& controls, QObject* parent = nullptr);

    // Row 0 titles "№", "Наименование", "Модель", "Серийный номер", "Гарантия"; one data row.
    void writeHeaders();

    // "Добавить/Удалить в сборку" on the stock list's current row.
    void toggle();
    // "Удалить": by the focus rule (stock list or serial box focused: the current stock row's
    // entry; assembly grid focused: the selected assembly row).
    void remove();
    // "Очистить".
    void clear();

    int selectedRow() const { return selectedRow_; }
    void setSelectedRow(int row) { selectedRow_ = row; }

    int count() const;
    bool contains(std::int64_t zpnomer) const;
    int indexOf(std::int64_t zpnomer) const;   // -1 when absent
    const TZakupProd& at(int index) const;
    std::uint16_t lastRowNumber() const;   // row number kept in the last entry; 0 when empty

    // The grid's pop-up menu. "Сохранить в файл экспорт" is left for the assembly file to connect.
    QMenu* popupMenu() const { return menu_; }
    QAction* ActionRemove = nullptr;       // "Удалить"
    QAction* ActionClear = nullptr;        // "Очистить"
    QAction* ActionSaveExport = nullptr;   // "Сохранить в файл экспорт"

    // Called after every change, so the stock list repaints its red rows.
    std::function<void()> repaintStock;

private:
    void setCell(int row, int column, const QString& text);
    QString cell(int row, int column) const;
    void deleteGridRow(int row);
    void showCount();
    void repaint();
    bool stockSideFocused() const;

    MainControls& c_;
    int selectedRow_ = 1;
    QMenu* menu_ = nullptr;
};
