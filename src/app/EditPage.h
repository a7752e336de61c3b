#pragma once
// One page of the edit window. Each task of the window is a page class of its own; the window
// builds all eight when it is created, shows one, and asks that one to run its opening step.
#include <QByteArray>
#include <QList>
#include <QPushButton>
#include <QStatusBar>
#include <QString>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class SettingsWindow;
class TForm2;

// What the pages need of the main window.
struct EditWindowContext {
    QWidget* mainWindow = nullptr;
    SettingsWindow* mainLayout = nullptr;              // the layout LoadSettings/SaveSettings apply
    std::function<void(const QString&)> setMainStatus; // panel 1 of the main window's status bar
};

// The status bar of a page: panel 0 reads "Статус", panel 1 takes the outcome texts of the page.
class EditPageStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit EditPageStatusBar(int panels = 2, QWidget* parent = nullptr);
    int panelCount() const { return static_cast<int>(panels_.size()); }
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);

private:
    QList<QLabel*> panels_;
};

class EditPage : public QWidget {
    Q_OBJECT
public:
    EditPage(TForm2* form, const QString& objectName);

    // The opening step: runs once for each opening of the window on this page, before the user
    // can act. An exception ends it in the general error report; the page stays as far as filled.
    virtual void openPage() = 0;

    TForm2* form() const { return form_; }
    const EditWindowContext& context() const;
    // Pages 4 and 7 have none.
    EditPageStatusBar* statusBar() const { return statusBar_; }

protected:
    void setCaption(const QString& caption);
    // "Закрыть": closes the edit window, which runs its closing step.
    QPushButton* makeCloseButton();
    EditPageStatusBar* makeStatusBar(int panels = 2);
    // A row of buttons kept to the right edge of the page.
    static QHBoxLayout* buttonRow(const QList<QWidget*>& buttons);

private:
    TForm2* form_;
    EditPageStatusBar* statusBar_ = nullptr;
};

// Text files written by hand (the help text, administrators' scripts) come as UTF-8 or, from
// older Windows machines, as Windows-1251; the bytes decide.
QString DecodeTextFile(const QByteArray& bytes);
