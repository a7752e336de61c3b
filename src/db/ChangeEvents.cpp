#include "db/ChangeEvents.h"

#include "app/Prompts.h"
#include "app/RunLog.h"
#include "app/Shared.h"
#include "db/TDM.h"

#include <QMetaObject>
#include <mutex>
#include <utility>

namespace {

constexpr int kServiceHistoryPage = 5;
constexpr int kComponentsPage = 6;

void call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

}  // namespace

const QStringList& ChangeEventNames()
{
    static const QStringList names = {
        QStringLiteral("ZakupProdUpdate"), QStringLiteral("ZakupProdInsert"), QStringLiteral("ZakupProdDelete"),
        QStringLiteral("PostavUpdate"),    QStringLiteral("PostavInsert"),    QStringLiteral("PostavDelete"),
        QStringLiteral("GarantUpdate"),    QStringLiteral("GarantInsert"),    QStringLiteral("GarantDelete"),
        QStringLiteral("KomplektUpdate"),  QStringLiteral("KomplektInsert"),  QStringLiteral("KomplektDelete"),
        QStringLiteral("ModelUpdate"),     QStringLiteral("ModelInsert"),     QStringLiteral("ModelDelete"),
        QStringLiteral("KlUpdate"),        QStringLiteral("KlInsert"),        QStringLiteral("KlDelete"),
    };
    return names;
}

RefreshArgs StandardRefreshArgs(const QString& warrantyBoxText, const QString& ticketBoxText)
{
    // A masked box that was cleared may still hold its blanks; that is no number.
    const QString warranty = warrantyBoxText.trimmed();
    if (!warranty.isEmpty())
        return {6, QString(), QString(), warranty, true};
    const QString ticket = ticketBoxText.trimmed();
    if (!ticket.isEmpty())
        return {7, QString(), QString(), ticket, true};
    return {-1, QStringLiteral("-1"), QStringLiteral("-1"), QString(), true};
}

QString WarrantyCasesSelect(std::int64_t zpnomer)
{
    return QStringLiteral("SELECT * FROM SELECTGARANT WHERE nomzakupprod=%1").arg(zpnomer);
}

void IBEvents1EventAlert(const QString& eventName, const ChangeEventActions& a)
{
    const QString name = eventName.toLower();
    const int page = shared().currentPage;
    const bool autoRefresh = shared().settings.refreshAutoTable;

    auto refresh = [&] { call(a.standardRefresh); };
    auto refreshIfAuto = [&] {
        if (autoRefresh)
            refresh();
    };
    auto suppliers = [&] {
        call(a.loadSupplierList);
        call(a.fillSupplierFilter);
    };
    auto components = [&] {
        call(a.loadComponentList);
        call(a.fillComponentFilter);
    };
    auto gridComponent = [&]() -> std::int64_t {
        return a.componentsGridCurrentNomer ? a.componentsGridCurrentNomer() : 0;
    };
    auto modelsOfShownComponent = [&] {
        if (page == kComponentsPage && a.loadModelList)
            a.loadModelList(gridComponent());
    };
    auto models = [&] {
        if (a.loadModelList)
            a.loadModelList(page == kComponentsPage ? gridComponent() : 0);
    };

    if (name == QLatin1String("zakupprodupdate") || name == QLatin1String("zakupprodinsert") ||
        name == QLatin1String("zakupproddelete")) {
        refresh();
    } else if (name == QLatin1String("postavupdate")) {
        suppliers();
        refreshIfAuto();
    } else if (name == QLatin1String("postavinsert")) {
        suppliers();
    } else if (name == QLatin1String("postavdelete")) {
        suppliers();
        refresh();
    } else if (name == QLatin1String("garantupdate") || name == QLatin1String("garantinsert") ||
               name == QLatin1String("garantdelete")) {
        if (page == kServiceHistoryPage && a.openWarrantyCases) {
            const std::int64_t zpnomer = a.stockCurrentZpnomer ? a.stockCurrentZpnomer() : 0;
            a.openWarrantyCases(WarrantyCasesSelect(zpnomer));
        }
    } else if (name == QLatin1String("komplektupdate")) {
        components();
        modelsOfShownComponent();
        refreshIfAuto();
    } else if (name == QLatin1String("komplektdelete")) {
        components();
        modelsOfShownComponent();
        refresh();
    } else if (name == QLatin1String("komplektinsert")) {
        components();
    } else if (name == QLatin1String("modelinsert")) {
        models();
    } else if (name == QLatin1String("modelupdate")) {
        models();
        refreshIfAuto();
    } else if (name == QLatin1String("modeldelete")) {
        models();
        refresh();
    } else if (name == QLatin1String("klinsert")) {
        call(a.loadClientList);
    } else if (name == QLatin1String("klupdate")) {
        call(a.loadClientList);
        refreshIfAuto();
    } else if (name == QLatin1String("kldelete")) {
        call(a.loadClientList);
        refresh();
    } else {
        WriteRunLog(QStringLiteral("Unknown event ") + eventName);
    }
}

// ---------------------------------------------------------------------------------------------

// The listener's notify runs on the client library's thread and may outlive this object (the
// listener belongs to the data module); it reaches the object only through this relay, which the
// destructor empties under the same lock.
// It also remembers whether a delivery came since the last look, because the listener's collect()
// answers the same for "nothing arrived" and "the counts did not grow".
struct ChangeEvents::Relay {
    std::mutex mutex;
    ChangeEvents* target = nullptr;
    bool pending = false;

    void post()
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending = true;
        if (target)
            QMetaObject::invokeMethod(target, [t = target] { t->takeDelivery(); }, Qt::QueuedConnection);
    }
    bool take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(pending, false);
    }
    void forget()
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending = false;
    }
};

ChangeEvents& ChangeEvents::of(TDM& dm)
{
    if (auto* existing = dm.findChild<ChangeEvents*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ChangeEvents(dm);
}

ChangeEvents::ChangeEvents(TDM& dm) : QObject(&dm), dm_(dm), relay_(std::make_shared<Relay>())
{
    relay_->target = this;
    connect(&dm, &TDM::reconnected, this, &ChangeEvents::onReconnected);
    connect(&dm, &TDM::disconnected, this, &ChangeEvents::onDisconnected);
}

ChangeEvents::~ChangeEvents()
{
    // The data module may already be half gone (this object is its child), so only the relay is
    // touched here; calls already posted to this object are dropped with it.
    std::lock_guard<std::mutex> lock(relay_->mutex);
    relay_->target = nullptr;
}

void ChangeEvents::start()
{
    listening_ = false;
    // Stop the earlier request before forgetting its delivery: once cancelled it posts no more.
    try {
        dm_.IBEvents1.cancel();
    } catch (const std::exception&) {
    }
    relay_->forget();
    std::shared_ptr<Relay> relay = relay_;
    dm_.IBEvents1.start(*dm_.attachment(), ChangeEventNames(), [relay] { relay->post(); });
}

void ChangeEvents::registerEvents()
{
    if (!dm_.connected())
        return;
    try {
        start();
        registered_ = true;
        lossLogged_ = false;
    } catch (const std::exception&) {
        WriteRunLog(QStringLiteral("Error registering events"));
    }
}

void ChangeEvents::unregisterEvents()
{
    if (!registered_)
        return;
    registered_ = false;
    listening_ = false;
    try {
        dm_.IBEvents1.cancel();
    } catch (const std::exception&) {
        WriteRunLog(QStringLiteral("Error unregister events"));
    }
    relay_->forget();
}

void ChangeEvents::onReconnected()
{
    // A failed database call reopens the connection, which cancels the listener with it; without
    // registering again this workstation would stop following the others.
    if (!registered_ || !dm_.connected())
        return;
    try {
        start();
        lossLogged_ = false;
    } catch (const std::exception&) {
        // Runs inside the reconnection, whose own failure line must not be taken for this one.
        RunGuarded([] { WriteRunLog(QStringLiteral("Error registering events")); });
    }
}

void ChangeEvents::onDisconnected()
{
    // Closing the connection cancelled the listener; what it delivered before is of no use.
    listening_ = false;
    relay_->forget();
}

void ChangeEvents::takeDelivery()
{
    // A call posted before a reconnection or an unregistration finds nothing to take.
    if (!relay_->take())
        return;
    const fb::EventListener::Delivery delivery = dm_.IBEvents1.collect();
    if (delivery.lost) {
        listening_ = false;
        if (registered_ && !lossLogged_) {
            lossLogged_ = true;
            RunGuarded([] { WriteRunLog(QStringLiteral("Events connection lost")); });
        }
        return;
    }
    if (!dm_.IBEvents1.isActive())
        return;
    if (!listening_) {
        listening_ = true;
        emit listeningStarted();
    }
    // Copy: a reload may reconnect, and with it register again, while these names are handled.
    const QStringList fired = delivery.fired;
    for (const QString& name : fired) {
        RunGuarded([&] { IBEvents1EventAlert(name, actions); });
        emit alertHandled(name);
    }
}

void RegisterChangeEvents(TDM& dm) { ChangeEvents::of(dm).registerEvents(); }

void UnregisterChangeEvents(TDM& dm) { ChangeEvents::of(dm).unregisterEvents(); }
