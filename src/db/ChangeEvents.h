#pragma once
// Change notifications between workstations: the database posts an event for every change of
// stock items, suppliers, warranty cases, components, models and clients, and every running
// workstation reloads what shows the changed kind of data.
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class TDM;

// The event names in the order they are registered with the server.
const QStringList& ChangeEventNames();

// What the standard refresh passes to RunBrowseQuery: mode, date from, date to, search, keep current.
struct RefreshArgs {
    int mode = -1;
    QString from;
    QString to;
    QString search;
    bool keep = true;
};

// A number in the warranty-number box (MaskEdit2) makes the refresh a warranty search, else one in
// the ticket box (MaskEdit3) a ticket search, else the plain refresh of the period.
RefreshArgs StandardRefreshArgs(const QString& warrantyBoxText, const QString& ticketBoxText);

// The reloads an alert may call. They belong to the main window and the edit window's pages, which
// fill them in; an empty hook does nothing.
struct ChangeEventActions {
    std::function<void()> standardRefresh;
    std::function<void()> loadSupplierList;
    std::function<void()> fillSupplierFilter;
    std::function<void()> loadComponentList;
    std::function<void()> fillComponentFilter;
    std::function<void()> loadClientList;                   // refills the client boxes too
    std::function<void(std::int64_t component)> loadModelList;
    std::function<std::int64_t()> componentsGridCurrentNomer; // asked only while page 6 is shown
    std::function<std::int64_t()> stockCurrentZpnomer;        // asked only while page 5 is shown
    std::function<void(const QString& selectText)> openWarrantyCases;
};

// The alert handler: acts on one arrived event name, compared without regard to letter case. The
// edit window's current page and TABLE.RefreshAutoTable are read at the moment of the alert.
void IBEvents1EventAlert(const QString& eventName, const ChangeEventActions& actions);

// The statement that reopens the warranty cases of one stock item.
QString WarrantyCasesSelect(std::int64_t zpnomer);

// Owns the hand-over of alerts from the client library's thread to the user-interface thread, and
// the registration state. One per data module, created on first use as the data module's child.
class ChangeEvents : public QObject {
    Q_OBJECT
public:
    static ChangeEvents& of(TDM& dm);
    ~ChangeEvents() override;

    ChangeEventActions actions;

    // Registers the names on the open connection; nothing when it is not open. A failure writes
    // "Error registering events" and leaves the workstation without notifications.
    void registerEvents();
    // Ends the registration; a refusal of the server writes "Error unregister events".
    void unregisterEvents();

    // Registered by registerEvents and not yet unregistered. Kept across reconnections: after the
    // data module opens its connection again the names are registered anew.
    bool registered() const { return registered_; }
    // The server has answered the registration, so every later commit of a change is reported.
    bool listening() const { return listening_; }

signals:
    // The server's first answer to a registration arrived.
    void listeningStarted();
    // One arrived name was handled (after its reloads ran).
    void alertHandled(const QString& name);

private:
    explicit ChangeEvents(TDM& dm);
    void start();
    void takeDelivery();
    void onReconnected();
    void onDisconnected();

    struct Relay;
    TDM& dm_;
    std::shared_ptr<Relay> relay_;
    bool registered_ = false;
    bool listening_ = false;
    bool lossLogged_ = false;
};

// The routines the main window calls at the end of its creation and in its close handler.
void RegisterChangeEvents(TDM& dm);
void UnregisterChangeEvents(TDM& dm);
