// CallPrintModule: loading a module beside the executable, what it hands over, and how the
// system answers each outcome.
#include "PrintTestSupport.h"
#include "support/PromptRecorder.h"
#include "app/Shared.h"
#include "print/CallPrintModule.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Tests here write to the process-wide settings, so the emblem name is saved before and put back
// after a test. The sandbox redirects the application directory and the recorder collects the
// information prompts. GoogleTest calls TearDown before the members are destroyed, so the setting
// is restored while the redirection still holds.
class CallPrintModuleTest : public ::testing::Test {
protected:
    void SetUp() override { savedPicture_ = shared().settings.pictureGarant; }
    void TearDown() override { shared().settings.pictureGarant = savedPicture_; }

    AppDirSandbox sandbox;
    PromptRecorder recorder;

private:
    QString savedPicture_;
};

// Two lines, so the last index handed to a module is 1. The texts mix Latin with Cyrillic,
// including the Ukrainian і, which windows-1251 can encode.
const QList<TGarant> kSaleLines = {
    {QStringLiteral("Материнская плата"), QStringLiteral("ASUS Прайм B450"), QStringLiteral("МП-7781"),
     QStringLiteral("12 міс")},
    {QStringLiteral("Процессор"), QStringLiteral("Ryzen 5"), QStringLiteral("Ц9Д"), QStringLiteral("36 міс")},
};

// Runs both modules through the whole path: load, preview, print to PDF, and read the PDF back as
// text.
TEST_F(CallPrintModuleTest, RealModulesPrintFromTheirPreview)
{
    struct Case {
        const char* module;
        QString heading;
        QList<TGarant> lines;
    };
    // The repair ticket has no warranty column. Its warranty texts are emptied because the loop
    // below expects each non-empty field to turn up in the PDF.
    QList<TGarant> ticketLines = kSaleLines;
    for (TGarant& l : ticketLines)
        l.warranty.clear();
    const Case cases[] = {
        {kWarrantyCardModule, QStringLiteral("Гарантийный талон"), kSaleLines},
        {kRepairTicketModule, QStringLiteral("Талон на ремонт"), ticketLines},
    };
    // The card module gives code 3 without its emblem, so the bitmap has to lie beside it before
    // the first call.
    sandbox.addBuilt(QStringLiteral("morvin.bmp"));
    shared().settings.pictureGarant = QStringLiteral("morvin.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        sandbox.addBuilt(QString::fromLatin1(c.module));
        const QString pdf = sandbox.file(QStringLiteral("printed.pdf"));
        // Both cases print to the same path. Without the removal, the second could pass on the
        // text left by the first.
        QFile::remove(pdf);
        // The driver has to exist before the call, because the call does not return until the
        // modal preview is closed. The driver's timer fires inside the dialog's event loop and
        // closes it.
        PreviewDriver user(PreviewDriver::Action::PrintToPdf, pdf);
        EXPECT_EQ(CallPrintModule(c.lines, QStringLiteral("1024"), QString::fromLatin1(c.module)), 1);
        EXPECT_TRUE(user.sawPreview());
        EXPECT_EQ(user.title(), c.heading + QStringLiteral(" № 1024"));
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(c.heading)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("№ 1024"))) << text.toStdString();
        for (const TGarant& l : c.lines) {
            for (const QString& field : {l.kname, l.mname, l.serial, l.warranty}) {
                // An empty field proves nothing, since every string contains the empty one.
                if (!field.isEmpty()) {
                    EXPECT_TRUE(text.contains(field)) << field.toStdString() << " missing in " << text.toStdString();
                }
            }
        }
    }
    // Checked after the loop, so it covers both modules: a successful print leaves no prompt and
    // no log message.
    EXPECT_TRUE(recorder.informations().isEmpty()) << recorder.informations().join('|').toStdString();
    EXPECT_TRUE(sandbox.runLog().isEmpty());
}

TEST_F(CallPrintModuleTest, OutcomesOfTheRealCardModule)
{
    struct Case {
        const char* name;
        bool emblem;
        PreviewDriver::Action action;
        QString pdfName;
        int code;
        bool previewShown;
        QStringList messages;
        QStringList log;
    };
    // A closed preview gives 0 and stays silent. A PDF path in a directory that does not exist
    // makes the printer fail, which gives 2 with one prompt and one log message.
    const Case cases[] = {
        {"preview closed", true, PreviewDriver::Action::Cancel, QString(), 0, true, {}, {}},
        {"printer refuses the job", true, PreviewDriver::Action::PrintToPdf, QStringLiteral("no-such-dir/card.pdf"), 2,
         true, {QStringLiteral("Ошибка при печати")}, {QStringLiteral("Error module dll printing")}},
        // The call itself leaves code 3 to its callers; it only must not open the preview.
        {"emblem missing", false, PreviewDriver::Action::Cancel, QString(), 3, false, {}, {}},
    };
    // This file name has to match kWarrantyCardModule, or the calls below would find no module to
    // load.
    sandbox.addBuilt(QStringLiteral("ombrelin.so"));
    shared().settings.pictureGarant = QStringLiteral("morvin.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        QFile::remove(sandbox.file(QStringLiteral("run.log")));
        // The bitmap from the case before is removed first, otherwise the "emblem missing" case
        // would still find one.
        QFile::remove(sandbox.file(QStringLiteral("morvin.bmp")));
        if (c.emblem)
            sandbox.addBuilt(QStringLiteral("morvin.bmp"));
        // For the Cancel cases the path is built from an empty name but never used, because the
        // driver rejects the dialog before it touches the printer.
        PreviewDriver user(c.action, sandbox.file(c.pdfName));
        EXPECT_EQ(CallPrintModule(kSaleLines, QStringLiteral("55"), kWarrantyCardModule), c.code);
        EXPECT_EQ(user.sawPreview(), c.previewShown);
        EXPECT_EQ(recorder.informations(), c.messages);
        EXPECT_EQ(sandbox.runLog(), c.log);
    }
}

// Covers three stages at which loading can fail. The prompt and the log message are the same as
// for a module that itself returns -1, so the return value is what tells callers the two apart.
TEST_F(CallPrintModuleTest, ModuleThatCannotBeUsedIsReportedAndGivesMinusTen)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    // The first case finds no file, the second loads a library but cannot resolve ShowPrint in it,
    // and the third gives the loader plain text.
    const Case cases[] = {
        {"no module file", [] {}},
        {"library without ShowPrint",
         [&] { sandbox.addTestModule(QStringLiteral("print_no_entry.so"), QStringLiteral("ombrelin.so")); }},
        {"file that is no library",
         [&] { sandbox.addFile(QStringLiteral("ombrelin.so"), "not an ELF file"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        QFile::remove(sandbox.file(QStringLiteral("run.log")));
        // Whatever module file the case before installed is removed, so a case sees just what its
        // own prepare step adds.
        QFile::remove(sandbox.file(QStringLiteral("ombrelin.so")));
        c.prepare();
        EXPECT_EQ(CallPrintModule(kSaleLines, QStringLiteral("1"), kWarrantyCardModule), kPrintModuleMissing);
        EXPECT_EQ(recorder.informations(), QStringList{QStringLiteral("Ошибка при загрузке печати")});
        EXPECT_EQ(sandbox.runLog(), QStringList{QStringLiteral("Error load dll print")});
    }
}

TEST_F(CallPrintModuleTest, EachModuleCodeIsReportedOnceAndReturned)
{
    struct Case {
        int code;
        QStringList messages;
        QStringList log;
    };
    // Codes -1 and 2 are reported. Code 3 passes silently because callers answer it, and an
    // unknown code such as 7 is returned unchanged without a message.
    const Case cases[] = {
        {-1, {QStringLiteral("Ошибка при загрузке печати")}, {QStringLiteral("Error load dll print")}},
        {2, {QStringLiteral("Ошибка при печати")}, {QStringLiteral("Error module dll printing")}},
        {1, {}, {}},
        {0, {}, {}},
        {3, {}, {}},
        {7, {}, {}},
    };
    sandbox.addTestModule(QStringLiteral("print_probe.so"), QStringLiteral("ruvestra.so"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        recorder.clear();
        QFile::remove(sandbox.file(QStringLiteral("run.log")));
        // Must be created before the call, since the probe module reads its code and record path
        // from the environment. A new one per case also deletes the old record, so the count below
        // covers this call alone.
        ProbeControl probe(sandbox, c.code);
        EXPECT_EQ(CallPrintModule(kSaleLines, QStringLiteral("8"), kRepairTicketModule), c.code);
        EXPECT_EQ(probe.calls().size(), 1);
        EXPECT_EQ(recorder.informations(), c.messages);
        EXPECT_EQ(sandbox.runLog(), c.log);
    }
}

TEST_F(CallPrintModuleTest, HandsOverWindows1251TextsWithNullForEmpty)
{
    struct Case {
        const char* name;
        QList<TGarant> lines;
        QString picture;
        QString number;
    };
    // The second line lacks model and warranty and the third lacks everything, so null pointers
    // are checked beside filled fields. The letter ё lies outside the contiguous А to я block of
    // windows-1251, which a simple offset conversion would get wrong.
    const Case cases[] = {
        {"sale lines and a Cyrillic emblem name",
         {{QStringLiteral("Жёсткий диск"), QStringLiteral("WD Синий"), QStringLiteral("WX-ё1"), QStringLiteral("12 міс")},
          {QStringLiteral("Кабель"), QString(), QStringLiteral("Б/Н"), QString()},
          {QString(), QString(), QString(), QString()}},
         QStringLiteral("эмблема.bmp"), QStringLiteral("305")},
        {"no lines, no emblem, no number", {}, QString(), QString()},
    };
    sandbox.addTestModule(QStringLiteral("print_probe.so"), QStringLiteral("ombrelin.so"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared().settings.pictureGarant = c.picture;
        ProbeControl probe(sandbox, 1);
        ASSERT_EQ(CallPrintModule(c.lines, c.number, kWarrantyCardModule), 1);
        const QList<ProbeCall> calls = probe.calls();
        ASSERT_EQ(calls.size(), 1);
        const ProbeCall& call = calls.first();
        EXPECT_EQ(call.module, QStringLiteral("ombrelin.so"));
        // The module receives the last index and not a count: three lines give 2, and an empty
        // list gives -1.
        EXPECT_EQ(call.lastIndex, c.lines.size() - 1);
        // An empty text is expected as a null pointer. Had the call passed a pointer to an empty
        // string, the probe would record "=" and this comparison would fail.
        EXPECT_EQ(call.picture, Expected1251(c.picture));
        EXPECT_EQ(call.number, Expected1251(c.number));
        // Stops here on a wrong count, so that the loop cannot index past the recorded lines.
        ASSERT_EQ(call.lines.size(), c.lines.size());
        for (qsizetype i = 0; i < c.lines.size(); ++i) {
            const TGarant& l = c.lines[i];
            EXPECT_EQ(call.lines[i], (QList<ProbeText>{Expected1251(l.kname), Expected1251(l.mname),
                                                       Expected1251(l.serial), Expected1251(l.warranty)}))
                << "line " << i;
        }
    }
    EXPECT_TRUE(recorder.informations().isEmpty());
}

TEST_F(CallPrintModuleTest, ModuleIsUnloadedAfterTheCall)
{
    sandbox.addTestModule(QStringLiteral("print_probe.so"), QStringLiteral("ruvestra.so"));
    const QString modulePath = sandbox.file(QStringLiteral("ruvestra.so"));
    ProbeControl probe(sandbox, 1);
    ASSERT_EQ(CallPrintModule(kSaleLines, QStringLiteral("2"), kRepairTicketModule), 1);
    // Proves that the module was loaded and ran. Without this, its absence from the memory map
    // would say nothing about unloading.
    ASSERT_EQ(probe.calls().size(), 1);
    // Linux lists the files mapped into the process here, so a library that is still loaded would
    // appear with its full path.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromLocal8Bit(maps.readAll()).contains(modulePath));
}

}  // namespace
