/*
 * Prints a list of goods through a shared library that is loaded for the one call. Both menu
 * commands go through PrintNumberedList, which insists on a single number for the whole shared
 * print list; PrintFromPrintList then turns the entries into lines, and CallPrintModule encodes
 * them, calls ShowPrint and unloads the library. The user is told of failures along the way, so
 * the commands drop the return code.
 */
#include "print/CallPrintModule.h"

#include "app/AppPaths.h"
#include "app/Prompts.h"
#include "app/RunLog.h"
#include "app/Shared.h"
#include "print/ShowPrint.h"

#include <QByteArray>
#include <QLibrary>
#include <QStringEncoder>
#include <algorithm>
#include <vector>

namespace {

QByteArray ToWindows1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// The pointer is borrowed from bytes and holds only while that array lives unchanged.
const char* TextOrNull(const QByteArray& bytes)
{
    return bytes.isEmpty() ? nullptr : bytes.constData();
}

void ReportLoadFailure()
{
    prompts().information(QStringLiteral("Ошибка при загрузке печати"));
    WriteRunLog(QStringLiteral("Error load dll print"));
}

// The Windows-1251 copies of one line, alive for as long as the module may read them.
struct EncodedLine {
    QByteArray kname;
    QByteArray mname;
    QByteArray serial;
    QByteArray warranty;
    // Points into the four arrays above, so it is filled after them.
    TGarantC view{};
};

// number selects the TPrintZP field to check. Numbers 5, 5, -1 bring up askNumber and 5, 5, 7
// bring up mixedNumbers; 0 passes as a number. A refusal returns 0, the same value as a cancelled
// print.
int PrintNumberedList(int TPrintZP::*number, const QString& askNumber, const QString& mixedNumbers,
                      const char* module, const std::function<void()>& clearAssembly)
{
    const QList<TPrintZP>& list = shared().printList;
    const bool unnumbered = std::any_of(list.begin(), list.end(), [&](const TPrintZP& e) { return e.*number < 0; });
    if (list.isEmpty() || unnumbered) {
        prompts().information(askNumber);
        return 0;
    }
    const int first = list.first().*number;
    const bool mixed = std::any_of(list.begin(), list.end(), [&](const TPrintZP& e) { return e.*number != first; });
    if (mixed) {
        prompts().information(mixedNumbers);
        // The callback may be empty, and calling an empty std::function throws.
        if (clearAssembly)
            clearAssembly();
        return 0;
    }
    return PrintFromPrintList(QString::fromLatin1(module), first);
}

}  // namespace

int CallPrintModule(const QList<TGarant>& lines, const QString& numberText, const QString& moduleFileName)
{
    QLibrary library(AppFile(moduleFileName));
    if (!library.load()) {
        ReportLoadFailure();
        return kPrintModuleMissing;
    }
    const auto showPrint = reinterpret_cast<ShowPrintFunction>(library.resolve("ShowPrint"));
    if (showPrint == nullptr) {
        library.unload();
        ReportLoadFailure();
        return kPrintModuleMissing;
    }

    // Both vectors get their full size up front: references keeps the addresses of elements in
    // encoded, and growing that vector would move them.
    std::vector<EncodedLine> encoded(lines.size());
    std::vector<const TGarantC*> references(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EncodedLine& e = encoded[i];
        e.kname = ToWindows1251(lines[i].kname);
        e.mname = ToWindows1251(lines[i].mname);
        e.serial = ToWindows1251(lines[i].serial);
        e.warranty = ToWindows1251(lines[i].warranty);
        e.view = {TextOrNull(e.kname), TextOrNull(e.mname), TextOrNull(e.serial), TextOrNull(e.warranty)};
        references[i] = &e.view;
    }
    const QByteArray picture = ToWindows1251(shared().settings.pictureGarant);
    const QByteArray number = ToWindows1251(numberText);

    // Three lines give a last index of 2, an empty list gives -1. picture and number are named
    // locals because the module reads their bytes during this call.
    const int code = showPrint(references.data(), static_cast<int32_t>(lines.size()) - 1, TextOrNull(picture),
                               TextOrNull(number));
    // showPrint dangles from here on; only the integer code is used further.
    library.unload();

    // SHOWPRINT_NO_PICTURE gets no message here; PrintFromPrintList adds one, and any other caller
    // has to handle that code itself.
    if (code == SHOWPRINT_CANNOT_START) {
        ReportLoadFailure();
    } else if (code == SHOWPRINT_PRINT_FAILED) {
        prompts().information(QStringLiteral("Ошибка при печати"));
        WriteRunLog(QStringLiteral("Error module dll printing"));
    }
    return code;
}

int PrintFromPrintList(const QString& module, int number)
{
    QList<TGarant> lines;
    for (const TPrintZP& entry : shared().printList)
        lines.append({entry.kname, entry.mname, entry.serial, QString::number(entry.srokGarant)});
    const int code = CallPrintModule(lines, QString::number(number), module);
    if (code == SHOWPRINT_NO_PICTURE) {
        prompts().information(QStringLiteral("Ошибка при загрузке рисунка эмблемы"));
        WriteRunLog(QStringLiteral("Error module dll printing ( Load picture )"));
    }
    return code;
}

void PrintTicketCommand(const std::function<void()>& clearAssembly)
{
    PrintNumberedList(&TPrintZP::ntalona, QStringLiteral("Введите Номер талона и нажмите Enter"),
                      QStringLiteral("В выборке есть различные номера талона. Введите номер сначала"),
                      kRepairTicketModule, clearAssembly);
}

void PrintWarrantyCommand(const std::function<void()>& clearAssembly)
{
    PrintNumberedList(&TPrintZP::ngarant, QStringLiteral("Введите Номер гарантии и нажмите Enter"),
                      QStringLiteral("В выборке есть различные номера гарантии. Введите номер сначала"),
                      kWarrantyCardModule, clearAssembly);
}
