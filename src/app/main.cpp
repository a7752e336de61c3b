// Start-up: splash, data module, main window creation and activation, message loop; the process
// ends as soon as the main window is gone.
#include "app/TForm1.h"
#include "app/TSplashForm.h"
#include "app/WheelTranslator.h"
#include "app/Prompts.h"
#include "db/TDM.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto* splash = new TSplashForm;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    QApplication::setApplicationName(QStringLiteral("Tarvelo"));
    auto* dm = new TDM;
    SetDM(dm);

    auto* form = new TForm1;
    WheelTranslator::install();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!form->runCreation(arguments)) {
        std::fflush(nullptr);
        ::_exit(0);
    }
    form->show();
    form->activateWindow();
    try {
        form->FormActivate();
    } catch (const std::exception& e) {
        ReportException(e);
    }
    splash->hide();
    delete splash;
    app.exec();
    // The destroy handler ends the process at once; nothing of the run time is torn down after it.
    std::fflush(nullptr);
    ::_exit(0);
}
