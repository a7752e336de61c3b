#pragma once
// What the print tests share: a scratch directory posing as the executable's directory, the
// stand-in module's record, reading a PDF back and handling the print preview like a user.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

// The executable's directory, as the print call sees it, while the sandbox lives.
class AppDirSandbox {
public:
    AppDirSandbox();
    ~AppDirSandbox();
    AppDirSandbox(const AppDirSandbox&) = delete;
    AppDirSandbox& operator=(const AppDirSandbox&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // Copies one of the modules the project builds (ombrelin.so, ruvestra.so) or the emblem.
    void addBuilt(const QString& name);
    // Copies a test-only module under the name the system asks for.
    void addTestModule(const QString& testModule, const QString& as);
    void addFile(const QString& name, const QByteArray& content);

    // The messages of run.log (the text after the time stamp), in order.
    QStringList runLog() const;

private:
    QTemporaryDir dir_;
};

// A text as the stand-in module saw it: nullopt for a null pointer.
using ProbeText = std::optional<QByteArray>;

struct ProbeCall {
    QString module;
    int lastIndex = -2;
    ProbeText picture;
    ProbeText number;
    QList<QList<ProbeText>> lines;
};

// Points the stand-in module at a fresh record file and tells it which code to return.
class ProbeControl {
public:
    ProbeControl(const AppDirSandbox& sandbox, int code);
    ~ProbeControl();
    QList<ProbeCall> calls() const;

private:
    QString record_;
};

// Windows-1251 bytes of a text, nullopt for an empty one: what the system must hand a module.
ProbeText Expected1251(const QString& text);

// pdftotext's reading of the file, whitespace collapsed to single blanks.
QString PdfText(const QString& pdf);
int PdfPageCount(const QString& pdf);

// Waits for the print preview a module opens and answers it as a user would: prints it into
// a PDF file or closes it. Records the window title it saw.
class PreviewDriver : public QObject {
public:
    enum class Action { PrintToPdf, Cancel };
    PreviewDriver(Action action, QString pdfPath = {});

    bool sawPreview() const { return seen_; }
    QString title() const { return title_; }

private:
    void poll();

    Action action_;
    QString pdf_;
    QTimer timer_;
    bool seen_ = false;
    QString title_;
};
