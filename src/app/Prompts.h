#pragma once
#include <QString>
#include <exception>
#include <functional>

// Every message box, question and file dialog of the system goes through here, so that tests
// can install a recorder with scripted answers instead of real dialogs.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void information(const QString& text) = 0;   // information icon, OK
    virtual bool question(const QString& text) = 0;      // OK and Cancel; true only for OK
    virtual QString openFile(const QString& title, const QString& filter) = 0;   // empty when cancelled
    virtual QString saveFile(const QString& title, const QString& filter, const QString& suggested) = 0;
};

Prompts& prompts();
// Installs a prompts implementation (not owned); nullptr restores the Qt dialogs.
void SetPrompts(Prompts* p);

// The general error report: an exception that escapes a handler shows one message box with its
// text, and the handler ends there.
void ReportException(const std::exception& e);
void RunGuarded(const std::function<void()>& handler);
