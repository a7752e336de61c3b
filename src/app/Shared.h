#pragma once
// The state the whole system shares, kept in one place: the settings, the edit window's current
// page, the last numbers shown on the settings page, the lookup lists and the assembly list.
#include "app/Settings.h"
#include "stock/Records.h"
#include <QList>
#include <cstdint>

struct SharedState {
    Settings settings;
    int currentPage = -1;                 // page of the edit window, -1 when it is closed
    std::int64_t lastWarrantyNumber = 0;
    std::int64_t lastTicketNumber = 0;

    QList<TPostav> suppliers;
    QList<TKomplekt> components;
    QList<TModel> models;
    QList<TModel> intakeModels;
    QList<TKl> clients;
    QList<TPrintZP> printList;
    QList<TZakupProd> assembly;
};

SharedState& shared();
