#pragma once
// DBGrid1: the read-only stock list over the browse query, its cell colours, its pop-up menu and
// its mouse behaviour.
#include "db/DataSet.h"
#include <QStyledItemDelegate>
#include <QTableView>
#include <cstdint>
#include <functional>

class QMenu;
class QAction;

class StockGridModel : public DataSetModel {
    Q_OBJECT
public:
    StockGridModel(DataSet* ds, QObject* parent = nullptr);
    static QList<DataSetModel::Column> stockColumns();
    // The row indicator: a mark beside the current row.
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    int markedRow_ = -1;
};

class StockGrid : public QTableView {
    Q_OBJECT
public:
    explicit StockGrid(QWidget* parent = nullptr);

    // Binds the grid to the browse query; the grid follows its current row and moves it.
    void setDataSet(DataSet* ds);
    DataSet* dataSet() const { return ds_; }

    std::function<bool(std::int64_t zpnomer)> inAssembly;
    std::function<bool()> archiveMode;

    QMenu* popupMenu() const { return menu_; }
    QAction* ActionToggle = nullptr;        // "Добавить/Удалить в сборку"
    QAction* ActionEdit = nullptr;          // "Изменить"
    QAction* ActionHistory = nullptr;       // "История обслуживания"
    QAction* ActionReturnStock = nullptr;   // "Вернуть на склад"
    QAction* ActionPrintGarant = nullptr;   // "Печатать гарантию"
    QAction* ActionPrintTalon = nullptr;    // "Печатать талон"
    QAction* ActionDeletePurchase = nullptr;// "Удалить закупку"
    QAction* ActionRefresh = nullptr;       // "Обновить"
    QAction* ActionReturnSupplier = nullptr;// "Вернуть поставщику"

    // Enables the pop-up commands for the current row, as every opening of the menu does.
    void updateMenuState();

signals:
    void rowDoubleClicked();
    void shiftReleased();          // mouse released with Shift held, after the row became current
    void columnsResized();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followDataSet(int index);
    DataSet* ds_ = nullptr;
    StockGridModel* model_ = nullptr;
    QMenu* menu_ = nullptr;
    bool syncing_ = false;
};

// Paints each cell in the colours of its row's state.
class StockGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit StockGridDelegate(StockGrid* grid);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    StockGrid* grid_;
};

// The two pictures of the always-in-stock column.
QPixmap AlwaysInStockPicture(bool alwaysInStock);
