/*
 * Turns the raw C arguments of a print call into a PrintDocument and paints it, either through a
 * modal preview or straight into a PDF file. Both routes check the application and the thread
 * first, then let Build decode the texts and load the emblem, and only then set up a printer. The
 * result of RenderDocument decides between the printed and the failed code.
 */
#include "ModuleEntry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStringDecoder>
#include <QThread>
#include <dlfcn.h>

namespace printdoc {

namespace {

// The directory this copy of the code was loaded from: the module itself, wherever the system
// found it.
QString ModuleDir()
{
    // dladdr maps an address inside this function to the file that contains it, whereas
    // applicationDirPath() would give the executable's directory.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ModuleDir), &info) != 0 && info.dli_fname != nullptr)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    return {};
}

// Null text succeeds with an empty out. False means only that no windows-1251 decoder is
// available.
bool Decode(const char* text, QString& out)
{
    out.clear();
    if (text == nullptr)
        return true;
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        return false;
    out = decoder.decode(QByteArrayView(text));
    return true;
}

// The GUI application the modal preview needs, on its own thread; a module loaded anywhere else
// cannot show anything.
bool OnGuiThread(bool needWidgets)
{
    QCoreApplication* app = QCoreApplication::instance();
    // QApplication derives from QGuiApplication, so the PDF route accepts either. With no
    // application the cast yields null, and the && below stops before app->thread() is reached.
    const bool fit = needWidgets ? qobject_cast<QApplication*>(app) != nullptr
                                 : qobject_cast<QGuiApplication*>(app) != nullptr;
    return fit && QThread::currentThread() == app->thread();
}

// 0 when the document is ready, else the code to return.
int32_t Build(const DocumentKind& kind, const TGarantC* const* lines, int32_t lastIndex,
              const char* pictureFile, const char* numberText, PrintDocument& doc)
{
    // A lastIndex of -1 is an empty table, for which lines may be null.
    if (lastIndex < -1 || (lastIndex >= 0 && lines == nullptr))
        return SHOWPRINT_CANNOT_START;
    // doc keeps only the address, so kind must outlive it.
    doc.kind = &kind;
    doc.date = QDate::currentDate();
    if (!Decode(numberText, doc.numberText))
        return SHOWPRINT_CANNOT_START;
    // The bound is inclusive: 2 reads lines[0] to lines[2], -1 reads nothing.
    for (int32_t i = 0; i <= lastIndex; ++i) {
        const TGarantC* line = lines[i];
        if (line == nullptr)
            return SHOWPRINT_CANNOT_START;
        PrintLine decoded;
        if (!Decode(line->kname, decoded.kname) || !Decode(line->mname, decoded.mname)
            || !Decode(line->serial, decoded.serial) || !Decode(line->warranty, decoded.warranty))
            return SHOWPRINT_CANNOT_START;
        doc.lines.append(decoded);
    }
    QString picture;
    if (!Decode(pictureFile, picture))
        return SHOWPRINT_CANNOT_START;
    const QString path = ResolvePicture(picture);
    if (!path.isEmpty()) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        doc.emblem = reader.read();
    }
    // A missing picture and an unreadable one both leave the emblem null; a kind that does not
    // require one goes on without it.
    if (doc.emblem.isNull() && kind.emblemRequired)
        return SHOWPRINT_NO_PICTURE;
    return 0;
}

}  // namespace

// An absolute name is taken as it is or not at all. A relative one is tried in the module's
// directory first, so a picture there wins over one beside the executable. An empty result means
// nothing was found.
QString ResolvePicture(const QString& name)
{
    if (name.isEmpty())
        return {};
    if (QFileInfo(name).isAbsolute())
        return QFileInfo::exists(name) ? name : QString();
    for (const QString& dir : {ModuleDir(), QCoreApplication::applicationDirPath()}) {
        if (dir.isEmpty())
            continue;
        const QString candidate = QDir(dir).filePath(name);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

int32_t ShowPrintFor(const DocumentKind& kind, const TGarantC* const* lines, int32_t lastIndex,
                     const char* pictureFile, const char* numberText)
{
    // Nothing may unwind through the C boundary into the caller.
    try {
        if (!OnGuiThread(true))
            return SHOWPRINT_CANNOT_START;
        PrintDocument doc;
        // Build's 0 means ready and falls through, unlike the 0 this function returns for a
        // cancelled preview.
        if (const int32_t refused = Build(kind, lines, lastIndex, pictureFile, numberText, doc))
            return refused;

        // Declared before the dialog, which holds a pointer to it and so has to be destroyed
        // first.
        QPrinter printer(QPrinter::HighResolution);
        PreparePrinter(printer, kind);
        QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
        dialog.setWindowTitle(QStringLiteral("%1 № %2").arg(kind.heading, doc.numberText));
        // The preview paints into the printer too; the paint that counts is the last one, which
        // the dialog runs for the real printer or file right before it accepts.
        bool lastPaintOk = true;
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&](QPrinter* target) { lastPaintOk = RenderDocument(*target, doc); });
        // Closing the preview counts as cancelled even if a preview paint failed.
        if (dialog.exec() != QDialog::Accepted)
            return SHOWPRINT_CANCELLED;
        return lastPaintOk ? SHOWPRINT_PRINTED : SHOWPRINT_PRINT_FAILED;
    } catch (...) {
        return SHOWPRINT_PRINT_FAILED;
    }
}

int32_t RenderToPdfFor(const DocumentKind& kind, const TGarantC* const* lines, int32_t lastIndex,
                       const char* pictureFile, const char* numberText, const char* pdfPath)
{
    try {
        if (!OnGuiThread(false) || pdfPath == nullptr || *pdfPath == '\0')
            return SHOWPRINT_CANNOT_START;
        PrintDocument doc;
        if (const int32_t refused = Build(kind, lines, lastIndex, pictureFile, numberText, doc))
            return refused;
        QPrinter printer(QPrinter::HighResolution);
        // The format is set outright, so the path need not end in .pdf.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromUtf8(pdfPath));
        PreparePrinter(printer, kind);
        return RenderDocument(printer, doc) ? SHOWPRINT_PRINTED : SHOWPRINT_PRINT_FAILED;
    } catch (...) {
        return SHOWPRINT_PRINT_FAILED;
    }
}

}  // namespace printdoc
