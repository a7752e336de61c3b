#pragma once
// The edit window: a modal window over the main window that hosts every secondary task on one of
// eight pages. The opening command sets the shared current page, creates the window, shows it and
// destroys it when it has closed, so every opening starts from the design state of the controls.
#include "app/EditPage.h"

#include <QDialog>
#include <array>
#include <functional>

class QStackedWidget;
class QTimer;
class SettingsWindow;

// The pages, by the number the current page holds.
enum EditPageIndex : int {
    PageIntake = 0,          // "Добавление ( ремонт ) товара"
    PageImport = 1,          // "Импорт данных"
    PageSuppliers = 2,       // "Список поставщиков"
    PageStockRecord = 3,     // "Редактирование ..."
    PageSettings = 4,        // "Настойки"
    PageServiceHistory = 5,  // "Гарантия. Наименование: ..."
    PageReferences = 6,      // components, models and clients
    PageHelp = 7,            // "Помощь"
    EditPageCount = 8,
};

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(QWidget* mainWindow, SettingsWindow* mainLayout,
           std::function<void(const QString&)> setMainStatus = {});
    ~TForm2() override;

    // The opening commands of the main window. Pages 3 and 5 need a current stock item
    // (zpnomer of the stock list's current row at least 1); without one nothing opens and -1 is
    // returned. Otherwise the window's result once it has closed.
    static int OpenEditWindow(int page, QWidget* mainWindow, SettingsWindow* mainLayout,
                              std::function<void(const QString&)> setMainStatus = {});
    static bool CanOpenPage(int page);

    const EditWindowContext& context() const { return context_; }
    QStackedWidget* pageStack() const { return stack_; }
    EditPage* page(int index) const;
    EditPage* currentEditPage() const;

    // Both stopped when the window is created. Timer1 is the intake page's automatic add, its
    // interval set by that page's opening step; ProgressTimer (100 ms) fills the intake progress bar.
    QTimer* Timer1 = nullptr;
    QTimer* ProgressTimer = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runOpeningStep();
    void runClosingStep();

    EditWindowContext context_;
    QStackedWidget* stack_ = nullptr;
    std::array<EditPage*, EditPageCount> pages_{};
    bool opened_ = false;
    bool closed_ = false;
};
