#pragma once
// Stands in for the main window's and the pages' reloads: each hook notes its call, in order.
#include "db/ChangeEvents.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

namespace events_test {

struct ActionRecorder {
    QStringList calls;
    std::int64_t gridComponent = 77;   // current row of the components grid
    std::int64_t stockZpnomer = 42;    // current row of the stock list
    int offGuiThread = 0;              // reloads run anywhere but the user-interface thread

    void note(const QString& call)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offGuiThread;
        calls << call;
    }

    ChangeEventActions actions()
    {
        ChangeEventActions a;
        a.standardRefresh = [this] { note(QStringLiteral("refresh")); };
        a.loadSupplierList = [this] { note(QStringLiteral("suppliers")); };
        a.fillSupplierFilter = [this] { note(QStringLiteral("supplierFilter")); };
        a.loadComponentList = [this] { note(QStringLiteral("components")); };
        a.fillComponentFilter = [this] { note(QStringLiteral("componentFilter")); };
        a.loadClientList = [this] { note(QStringLiteral("clients")); };
        a.loadModelList = [this](std::int64_t c) { note(QStringLiteral("models(%1)").arg(c)); };
        a.componentsGridCurrentNomer = [this] { return gridComponent; };
        a.stockCurrentZpnomer = [this] { return stockZpnomer; };
        a.openWarrantyCases = [this](const QString& sql) { note(QStringLiteral("warranty[%1]").arg(sql)); };
        return a;
    }

    QString joined() const { return calls.join(QLatin1Char(',')); }
};

}  // namespace events_test
