#pragma once
// The sale box "Продажа Клиенту" and the sale of the assembly list to a client.
#include "stock/MainControls.h"
#include <QObject>
#include <cstdint>

class AssemblyList;

class SaleBox : public QObject {
    Q_OBJECT
public:
    SaleBox(MainControls& controls, AssemblyList* assembly, QObject* parent = nullptr);

    // "Сборка" / "Собрать".
    void sell();
    // Records the sale under warranty number w: 0 committed, -1 refused or failed.
    int SellAssembly(std::int32_t w);
    // The attention flash: the box red for one second (Timer1 ends it).
    void startFlash();
    // The client-status buttons follow the current stock row while the client box is empty.
    void followRowStatus(int status);

private:
    void clientBoxChanged();
    MainControls& c_;
    AssemblyList* assembly_;
};
