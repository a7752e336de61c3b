#pragma once
// Stands in for the main window's and the pages' reloads: each hook notes its call, in order.
#include "db/ChangeEvents.h"

#include <QStringList>

namespace events_test {

struct ActionRecorder {
    QStringList calls;
    std::int64_t gridComponent = 77;   // current row of the components grid
    std::int64_t stockZpnomer = 42;    // current row of the stock list

    ChangeEventActions actions()
    {
        ChangeEventActions a;
        a.standardRefresh = [this] { calls << QStringLiteral("refresh"); };
        a.loadSupplierList = [this] { calls << QStringLiteral("suppliers"); };
        a.fillSupplierFilter = [this] { calls << QStringLiteral("supplierFilter"); };
        a.loadComponentList = [this] { calls << QStringLiteral("components"); };
        a.fillComponentFilter = [this] { calls << QStringLiteral("componentFilter"); };
        a.loadClientList = [this] { calls << QStringLiteral("clients"); };
        a.loadModelList = [this](std::int64_t c) { calls << QStringLiteral("models(%1)").arg(c); };
        a.componentsGridCurrentNomer = [this] { return gridComponent; };
        a.stockCurrentZpnomer = [this] { return stockZpnomer; };
        a.openWarrantyCases = [this](const QString& sql) { calls << QStringLiteral("warranty[%1]").arg(sql); };
        return a;
    }

    QString joined() const { return calls.join(QLatin1Char(',')); }
};

}  // namespace events_test
