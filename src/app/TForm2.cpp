#include "app/TForm2.h"

#include "app/EditPageHelp.h"
#include "app/EditPageImport.h"
#include "app/EditPageIntake.h"
#include "app/EditPageReferences.h"
#include "app/EditPageServiceHistory.h"
#include "app/EditPageSettings.h"
#include "app/EditPageStockRecord.h"
#include "app/EditPageSuppliers.h"
#include "app/Prompts.h"
#include "app/Shared.h"
#include "db/TDM.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

TForm2::TForm2(QWidget* mainWindow, SettingsWindow* mainLayout, std::function<void(const QString&)> setMainStatus)
    : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("Form2"));
    setModal(true);
    context_.mainWindow = mainWindow;
    context_.mainLayout = mainLayout;
    context_.setMainStatus = std::move(setMainStatus);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    ProgressTimer = new QTimer(this);
    ProgressTimer->setObjectName(QStringLiteral("ProgressTimer"));
    ProgressTimer->setInterval(100);

    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("PageControl1"));
    pages_[PageIntake] = new EditPageIntake(this);
    pages_[PageImport] = new EditPageImport(this);
    pages_[PageSuppliers] = new EditPageSuppliers(this);
    pages_[PageStockRecord] = new EditPageStockRecord(this);
    pages_[PageSettings] = new EditPageSettings(this);
    pages_[PageServiceHistory] = new EditPageServiceHistory(this);
    pages_[PageReferences] = new EditPageReferences(this);
    pages_[PageHelp] = new EditPageHelp(this);
    for (EditPage* p : pages_)
        stack_->addWidget(p);
    const int current = shared().currentPage;
    if (current >= 0 && current < EditPageCount)
        stack_->setCurrentIndex(current);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    // Enter belongs to the field it is typed in (a scanner ends every serial number with it) and
    // must never press a button of the page by itself.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    resize(760, 540);
}

TForm2::~TForm2()
{
    // A window destroyed without having been closed (its owner went first) still leaves the
    // current page and the queries as a closed window must.
    if (!closed_)
        runClosingStep();
}

EditPage* TForm2::page(int index) const
{
    return index >= 0 && index < EditPageCount ? pages_[static_cast<size_t>(index)] : nullptr;
}

EditPage* TForm2::currentEditPage() const { return qobject_cast<EditPage*>(stack_->currentWidget()); }

bool TForm2::CanOpenPage(int page)
{
    if (page == PageStockRecord || page == PageServiceHistory) {
        TDM* dm = DM();
        return dm && dm->ZakupProdIBQuery->int64(QStringLiteral("zpnomer")) >= 1;
    }
    return true;
}

int TForm2::OpenEditWindow(int page, QWidget* mainWindow, SettingsWindow* mainLayout,
                           std::function<void(const QString&)> setMainStatus)
{
    if (!CanOpenPage(page))
        return -1;
    shared().currentPage = page;
    QPointer<TForm2> form = new TForm2(mainWindow, mainLayout, std::move(setMainStatus));
    const int result = form->exec();
    delete form.data();
    return result;
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Message boxes and file dialogs over the window, or restoring it from the task bar, show it
    // again; the opening step runs only the first time.
    if (opened_)
        return;
    opened_ = true;
    RunGuarded([this] { runOpeningStep(); });
}

void TForm2::runOpeningStep()
{
    Timer1->stop();
    const int current = shared().currentPage;
    if (current < 0 || current >= EditPageCount)
        return;
    stack_->setCurrentIndex(current);
    pages_[static_cast<size_t>(current)]->openPage();
}

void TForm2::done(int result)
{
    if (!closed_)
        runClosingStep();
    QDialog::done(result);
}

void TForm2::runClosingStep()
{
    closed_ = true;
    shared().currentPage = -1;
    Timer1->stop();
    ProgressTimer->stop();
    if (TDM* dm = DM()) {
        // The stock list's query stays open: the main window goes on showing it.
        for (DataSet* ds : {dm->PostavIBQuery1, dm->KomplektIBQuery, dm->ModelIBQuery, dm->GarantIBQuery, dm->KlIBQuery})
            ds->close();
    }
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // The window closes by its close buttons and its frame only: Escape would throw away what was
    // typed on a page, and Enter must not press a button.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
