/*
 * Gives the print tests a directory to act as the application's, control over the probe module,
 * and ways to read results back. AppDirSandbox redirects the application directory while it lives
 * and fills it with modules and pictures. ProbeControl talks to the probe through environment
 * variables and a record file, so it must be created before the call under test and read before it
 * is destroyed. PreviewDriver answers the modal preview from a timer while that call is still
 * running. PDF contents are read with the external programs pdftotext and pdfinfo.
 */
#include "PrintTestSupport.h"

#include "app/AppPaths.h"

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

AppDirSandbox::AppDirSandbox()
{
    SetAppDirOverride(dir_.path());
}

AppDirSandbox::~AppDirSandbox()
{
    SetAppDirOverride(QString());
}

namespace {
void CopyInto(const QString& from, const QString& to)
{
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        ADD_FAILURE() << "cannot copy " << from.toStdString() << " to " << to.toStdString();
}
}  // namespace

void AppDirSandbox::addBuilt(const QString& name)
{
    CopyInto(QStringLiteral(TARVELO_BIN_DIR "/") + name, file(name));
}

// Installs the module under another file name, because the system picks its print modules by name.
void AppDirSandbox::addTestModule(const QString& testModule, const QString& as)
{
    CopyInto(QStringLiteral(PRINT_TEST_MODULE_DIR "/") + testModule, file(as));
}

void AppDirSandbox::addFile(const QString& name, const QByteArray& content)
{
    QFile f(file(name));
    // On failure this leaves addFile alone, and the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QStringList AppDirSandbox::runLog() const
{
    // A log that does not exist counts as one without messages.
    QFile f(file(QStringLiteral("run.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The log is windows-1251 text with CRLF line ends, and five blanks part the time stamp from
    // the message. If they start at position 8, the message begins at 13. A line without them is
    // kept whole.
    QStringDecoder decoder("windows-1251");
    const QString text = decoder.decode(f.readAll());
    QStringList messages;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(QStringLiteral("     "));
        messages.append(at < 0 ? line : line.mid(at + 5));
    }
    return messages;
}

ProbeControl::ProbeControl(const AppDirSandbox& sandbox, int code)
    : record_(sandbox.file(QStringLiteral("probe-record.txt")))
{
    // The probe appends to its record, so an old file would add earlier calls to the new ones.
    QFile::remove(record_);
    qputenv("TARVELO_PROBE_RECORD", QFile::encodeName(record_));
    qputenv("TARVELO_PROBE_CODE", QByteArray::number(code));
}

ProbeControl::~ProbeControl()
{
    // Both variables are visible to the whole process, so they are removed before another test can
    // load a probe.
    qunsetenv("TARVELO_PROBE_RECORD");
    qunsetenv("TARVELO_PROBE_CODE");
}

namespace {
// Keeps a null pointer ("-") apart from an empty text ("="). Anything else is hex, so "4d32"
// becomes "M2".
ProbeText ParseText(const QString& token)
{
    if (token == QLatin1String("-"))
        return std::nullopt;
    if (token == QLatin1String("="))
        return QByteArray();
    return QByteArray::fromHex(token.toLatin1());
}
}  // namespace

QList<ProbeCall> ProbeControl::calls() const
{
    QList<ProbeCall> calls;
    QFile f(record_);
    // No record file means that the probe was not called, which tests of a refusal rely on.
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    for (const QString& line : QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.split(QLatin1Char(' '));
        // A "call" line starts a new entry, and the lines after it fill that entry until the next
        // "call".
        if (words[0] == QLatin1String("call")) {
            calls.append(ProbeCall{});
            calls.last().module = words.value(1);
        } else if (calls.isEmpty()) {
            ADD_FAILURE() << "record starts without a call";
        } else if (words[0] == QLatin1String("last")) {
            calls.last().lastIndex = words.value(1).toInt();
        } else if (words[0] == QLatin1String("picture")) {
            calls.last().picture = ParseText(words.value(1));
        } else if (words[0] == QLatin1String("number")) {
            calls.last().number = ParseText(words.value(1));
        } else if (words[0] == QLatin1String("line")) {
            QList<ProbeText> texts;
            for (int i = 1; i < words.size(); ++i)
                texts.append(ParseText(words[i]));
            calls.last().lines.append(texts);
        }
    }
    return calls;
}

// States what a module should receive: nullopt, standing for a null pointer, when the text is
// empty, and windows-1251 bytes otherwise.
ProbeText Expected1251(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QStringEncoder encoder("windows-1251");
    return QByteArray(encoder.encode(text));
}

QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                                QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // Waits without a time limit. The wait also fails when the program cannot be started, so a
    // missing pdftotext is reported as a failure.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    // Line breaks and repeated blanks become single blanks, so that callers can search for phrases
    // that wrap in the document.
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

int PdfPageCount(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(-1);
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                           .match(QString::fromUtf8(process.readAllStandardOutput()));
    // Gives -1 when no page count was printed, for example because pdfinfo could not read the
    // file.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

PreviewDriver::PreviewDriver(Action action, QString pdfPath) : action_(action), pdf_(std::move(pdfPath))
{
    // The dialog does not exist yet at this point, so the driver looks for it every 10 ms.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &PreviewDriver::poll);
    timer_.start();
}

void PreviewDriver::poll()
{
    auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr)
        return;
    // Stopped as soon as a preview is found, so that the same dialog is not handled twice.
    timer_.stop();
    seen_ = true;
    title_ = dialog->windowTitle();
    if (action_ == Action::Cancel) {
        dialog->reject();
        return;
    }
    // What the dialog's print button ends in once the user has picked a PDF file.
    QPrinter* printer = dialog->printer();
    // Format and file name have to be set before print, which paints to this same printer object.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf_);
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    if (preview == nullptr) {
        ADD_FAILURE() << "the print preview has no preview widget";
        dialog->reject();
        return;
    }
    preview->print();
    // Closes the dialog as accepted, which lets the waiting call in the module continue.
    dialog->accept();
}
