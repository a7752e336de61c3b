#pragma once
// The stock list's browse query, the lookup lists with their drop-downs, and the filter and
// search controls of the main window.
#include "stock/BrowseStatement.h"
#include "stock/MainControls.h"
#include <QObject>
#include <cstdint>

class StockBrowser : public QObject {
    Q_OBJECT
public:
    explicit StockBrowser(MainControls& controls, QObject* parent = nullptr);

    // Builds and runs the stock list's statement; failures are handled inside.
    void RunBrowseQuery(int mode, const QString& dateFrom, const QString& dateTo, const QString& search,
                        bool keepCurrent);
    // RunBrowseQuery(-1, "-1", "-1", "", false).
    void plainRefresh();
    // As the activation and "Обновить" do: mode 0 in archive mode, the radio buttons otherwise.
    void refreshAsActivation();
    // The change notifications' refresh: the search boxes decide, the current item is kept.
    void standardRefresh();

    int LoadSupplierList();
    int LoadComponentList();
    int LoadModelList(std::int64_t component);
    int LoadClientList();
    void FillSupplierFilter();
    void FillComponentFilter();
    void FillModelFilter();
    void FillClientBoxes();
    int BuildPrintList();
    void LayoutFilterStrip();

    void setSortClause(int command);      // a command of the menu "Сортировка", 0..7
    QString sortClause() const { return sortClause_; }
    // The last statement handed to the stock list query (for tests and diagnostics).
    QString lastStatement() const { return lastSql_; }

    // Runs the serial wait's end at once (what SerialTimer2 does when it fires).
    void serialWaitEnded();

    // "Добавить/Удалить в сборку" on the current row, supplied by the assembly list.
    std::function<void()> toggleAssembly;

signals:
    // The current row's client status, for the sale box's status buttons.
    void currentRowStatus(int status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BrowseRequest request(int mode, const QString& from, const QString& to, const QString& search) const;
    void onRadioReleased(QObject* radio);
    void onWarrantyKey(int key);
    void onTicketKey(int key);
    void onSerialKey();
    void resetDropDowns();
    void setPickersEnabled(bool on);
    bool archive() const;

    MainControls& c_;
    QString sortClause_;
    QString lastSql_;
};
