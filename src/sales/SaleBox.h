#pragma once
// The sale box "Продажа Клиенту" and the sale of the assembly list to a client.
#include "stock/MainControls.h"
#include "stock/Records.h"
#include <QList>
#include <QObject>
#include <cstdint>

class AssemblyList;

class SaleBox : public QObject {
    Q_OBJECT
public:
    // Wires the client box's rule (key release and text change), and Timer1's end of the flash.
    SaleBox(MainControls& controls, AssemblyList* assembly, QObject* parent = nullptr);

    // "Сборка" / "Собрать".
    void sell();
    // Records the sale under warranty number w: 0 committed, -1 refused or failed.
    int SellAssembly(std::int32_t w);
    // The attention flash: the box red for one second (Timer1 ends it).
    void startFlash();
    bool flashing() const { return flashing_; }
    // The client-status buttons follow the current stock row while the client box is empty.
    void followRowStatus(int status);

    // The first checked status button: 1 "Частник", 2 "Партнер", 3 "V.I.P.",
    // 4 "Основные средства"; 0 when none is checked.
    int clientStatus() const;
    // The print lines of the entries: component, model, serial and the months + " міс".
    static QList<TGarant> WarrantyCardLines(const QList<TZakupProd>& entries);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clientBoxChanged();
    void endFlash();
    void checkStatusButton(int status);
    void clearAssembly();
    MainControls& c_;
    AssemblyList* assembly_;
    bool flashing_ = false;
};
