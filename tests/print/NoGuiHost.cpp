// Loads a print module into a process without a GUI application, as a service or a console
// tool might, and prints what ShowPrint and RenderToPdf return.
//   print_no_gui_host <module> none|core <picture> <pdf>
#include "print/ShowPrint.h"

#include <QCoreApplication>
#include <QLibrary>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 5)
        return 64;
    std::unique_ptr<QCoreApplication> app;
    if (std::strcmp(argv[2], "core") == 0)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QLibrary library(QString::fromLocal8Bit(argv[1]));
    if (!library.load())
        return 65;
    const auto show = reinterpret_cast<ShowPrintFunction>(library.resolve("ShowPrint"));
    const auto render = reinterpret_cast<RenderToPdfFunction>(library.resolve("RenderToPdf"));
    if (show == nullptr || render == nullptr)
        return 66;
    const TGarantC line{"HDD", "ST1000", "Z1", nullptr};
    const TGarantC* lines[] = {&line};
    const int shown = show(lines, 0, argv[3], "7");
    const int rendered = render(lines, 0, argv[3], "7", argv[4]);
    std::printf("%d %d\n", shown, rendered);
    library.unload();
    return 0;
}
