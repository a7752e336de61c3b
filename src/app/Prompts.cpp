/*
 * Sends messages, questions and file dialogs to the installed implementation, or to a Qt one when
 * none is installed. RunGuarded reports a handler's exceptions by the same route, so a test
 * recorder receives the error reports as well.
 */
#include "app/Prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QtGlobal>

namespace {

// Null when no window of the application is active; the dialog then opens without a parent.
QWidget* dialogParent()
{
    return QApplication::activeWindow();
}

QString boxTitle()
{
    return QGuiApplication::applicationDisplayName();
}

class QtPrompts final : public Prompts {
public:
    void information(const QString& text) override
    {
        QMessageBox::information(dialogParent(), boxTitle(), text, QMessageBox::Ok);
    }

    // Cancel is the default button, so pressing Enter at once, or Escape, yields false.
    bool question(const QString& text) override
    {
        // Questions are information boxes too; only OK goes on.
        return QMessageBox::information(dialogParent(), boxTitle(), text, QMessageBox::Ok | QMessageBox::Cancel,
                                        QMessageBox::Cancel)
            == QMessageBox::Ok;
    }

    QString openFile(const QString& title, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(dialogParent(), title, QString(), filter);
    }

    QString saveFile(const QString& title, const QString& filter, const QString& suggested) override
    {
        return QFileDialog::getSaveFileName(dialogParent(), title, suggested, filter);
    }
};

// Built on the first call that finds nothing installed, then kept until the program exits.
QtPrompts& qtPrompts()
{
    static QtPrompts instance;
    return instance;
}

Prompts* installed = nullptr;

}  // namespace

Prompts& prompts()
{
    return installed ? *installed : qtPrompts();
}

void SetPrompts(Prompts* p)
{
    installed = p;
}

void ReportException(const std::exception& e)
{
    prompts().information(QString::fromUtf8(e.what()));
}

void RunGuarded(const std::function<void()>& handler)
{
    // Nothing may leave a handler: an exception crossing Qt's event loop would end the process.
    try {
        // The inner handlers call prompts(), which may throw as well; the outer try catches that
        // and only logs it.
        try {
            handler();
        } catch (const std::exception& e) {
            ReportException(e);
        } catch (...) {
            prompts().information(QStringLiteral("Unknown error"));
        }
    } catch (const std::exception& e) {
        qWarning("The error report itself failed: %s", e.what());
    } catch (...) {
        qWarning("The error report itself failed");
    }
}
