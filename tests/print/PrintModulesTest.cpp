// The two real print modules, called the way the system calls them, rendered straight into PDF
// files and read back.
#include "PrintTestSupport.h"
#include "print/ShowPrint.h"
#include "stock/Records.h"

#include <QDate>
#include <QLibrary>
#include <QProcess>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The lines of one call, encoded as the system encodes them and kept alive for the call.
class EncodedLines {
public:
    // Builds three layers: the encoded bytes, the structs of pointers into them, and the array of
    // struct pointers that the module takes. Three lines reserve room for 12 texts and 3 structs.
    explicit EncodedLines(const QList<TGarant>& lines)
    {
        texts_.reserve(lines.size() * 4);
        views_.reserve(lines.size());
        for (const TGarant& l : lines) {
            views_.push_back({keep(l.kname), keep(l.mname), keep(l.serial), keep(l.warranty)});
        }
        // Runs after views_ is complete, because growing that vector could move the structs these
        // pointers refer to. The loop variable has to be a reference, or each stored address would
        // be that of a short-lived copy.
        for (const TGarantC& v : views_)
            refs_.push_back(&v);
    }
    const TGarantC* const* data() const { return refs_.data(); }
    // The module interface takes the last index, so three lines give 2 and no lines give -1.
    int32_t lastIndex() const { return int32_t(refs_.size()) - 1; }

private:
    // Returns null for an empty text, as the interface expects. Otherwise the bytes are stored in
    // texts_ and the pointer stays valid as long as this object lives.
    const char* keep(const QString& text)
    {
        const ProbeText bytes = Expected1251(text);
        if (!bytes)
            return nullptr;
        texts_.push_back(*bytes);
        return texts_.back().constData();
    }
    std::vector<QByteArray> texts_;
    std::vector<TGarantC> views_;
    std::vector<const TGarantC*> refs_;
};

// Renders through the module's own RenderToPdf, loaded from where the sandbox put it.
int Render(const QString& modulePath, const QList<TGarant>& lines, const QString& picture, const QString& number,
           const QString& pdf)
{
    QLibrary library(modulePath);
    // A library that does not load is recorded as a failure with the loader's reason. The -100
    // returned matches none of the codes the tests expect, so their comparison fails as well.
    if (!library.load()) {
        ADD_FAILURE() << library.errorString().toStdString();
        return -100;
    }
    const auto render = reinterpret_cast<RenderToPdfFunction>(library.resolve("RenderToPdf"));
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function returning int. The null check below does the early return instead.
    EXPECT_NE(render, nullptr);
    EXPECT_NE(library.resolve("ShowPrint"), nullptr);
    if (render == nullptr)
        return -100;
    // The encoded lines, picture and number are held in named variables so that their bytes
    // outlive the call.
    const EncodedLines encoded(lines);
    const ProbeText pictureBytes = Expected1251(picture);
    const ProbeText numberBytes = Expected1251(number);
    // The module gets picture and number in windows-1251 but the PDF path in UTF-8. The temporary
    // made by toUtf8 lives until the whole call expression ends.
    const int code = render(encoded.data(), encoded.lastIndex(), pictureBytes ? pictureBytes->constData() : nullptr,
                            numberBytes ? numberBytes->constData() : nullptr, pdf.toUtf8().constData());
    // Unloading is explicit because destroying a QLibrary leaves the library loaded.
    library.unload();
    return code;
}

// What sets one module's document apart from the other's: its heading, the two signature captions,
// and whether a warranty column is printed.
struct ModuleCase {
    const char* module;
    QString heading;
    QStringList signatures;
    bool warrantyColumn;
};

const QList<ModuleCase>& Modules()
{
    static const QList<ModuleCase> cases = {
        {"ombrelin.so", QStringLiteral("Гарантийный талон"), {QStringLiteral("Продавец"), QStringLiteral("Покупатель")},
         true},
        {"ruvestra.so", QStringLiteral("Талон на ремонт"), {QStringLiteral("Принял"), QStringLiteral("Сдал")}, false},
    };
    return cases;
}

// Gives three lines, the last without model and warranty, so the documents are also tried with
// null fields. Passing false empties the remaining warranty texts, for a document that has no such
// column.
QList<TGarant> ShopLines(bool withWarranty)
{
    QList<TGarant> lines = {
        {QStringLiteral("Жёсткий диск"), QStringLiteral("Seagate Barracuda 1ТБ"), QStringLiteral("ZA1Б2345"),
         QStringLiteral("12 міс")},
        {QStringLiteral("Монитор"), QStringLiteral("Samsung S24"), QStringLiteral("ЮЩ-00817"), QStringLiteral("36 міс")},
        {QStringLiteral("Клавиатура"), QString(), QStringLiteral("K-1"), QString()},
    };
    if (!withWarranty)
        for (TGarant& l : lines)
            l.warranty.clear();
    return lines;
}

// Puts both modules into the sandbox but no emblem. A test that needs the card to succeed has to
// add the bitmap, since the card returns 3 without it.
class PrintModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox.addBuilt(QStringLiteral("ombrelin.so"));
        sandbox.addBuilt(QStringLiteral("ruvestra.so"));
    }
    AppDirSandbox sandbox;
};

TEST_F(PrintModules, DocumentShowsHeadingNumberDateAndEveryLine)
{
    sandbox.addBuilt(QStringLiteral("morvin.bmp"));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    for (const ModuleCase& m : Modules()) {
        SCOPED_TRACE(m.module);
        const QList<TGarant> lines = ShopLines(m.warrantyColumn);
        const QString pdf = sandbox.file(QStringLiteral("%1.pdf").arg(m.module));
        ASSERT_EQ(Render(sandbox.file(m.module), lines, QStringLiteral("morvin.bmp"), QStringLiteral("4711"), pdf), 1);
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(m.heading)) << text.toStdString();
        // PdfText reduces every run of white space to one blank, so this phrase matches even if
        // the PDF breaks the line inside it.
        EXPECT_TRUE(text.contains(QStringLiteral("№ 4711 от ") + today)) << text.toStdString();
        for (const TGarant& l : lines) {
            for (const QString& field : {l.kname, l.mname, l.serial, l.warranty}) {
                if (!field.isEmpty()) {
                    EXPECT_TRUE(text.contains(field)) << field.toStdString() << " missing in " << text.toStdString();
                }
            }
        }
        // Looks for the column title. The card's heading "Гарантийный талон" does not contain this
        // word, so it cannot satisfy the check by itself.
        EXPECT_EQ(text.contains(QStringLiteral("Гарантия")), m.warrantyColumn) << text.toStdString();
        for (const QString& s : m.signatures)
            EXPECT_TRUE(text.contains(s + QStringLiteral(" (подпись, Ф.И.О.)"))) << text.toStdString();
        EXPECT_EQ(PdfPageCount(pdf), 1);
    }
}

TEST_F(PrintModules, LongListsRunOverPagesWithoutLosingALine)
{
    sandbox.addBuilt(QStringLiteral("morvin.bmp"));
    QList<TGarant> lines;
    // Serials run from SN0001Ж to SN0070Ж, zero-padded to four digits. Each is unique, so a row
    // lost at a page break is noticed by its serial.
    for (int i = 1; i <= 70; ++i)
        lines.append({QStringLiteral("Модуль памяти"), QStringLiteral("DDR4 8ГБ"), QStringLiteral("SN%1Ж").arg(i, 4, 10,
                      QLatin1Char('0')), QStringLiteral("24 міс")});
    for (const ModuleCase& m : Modules()) {
        SCOPED_TRACE(m.module);
        const QString pdf = sandbox.file(QStringLiteral("long-%1.pdf").arg(m.module));
        ASSERT_EQ(Render(sandbox.file(m.module), lines, QStringLiteral("morvin.bmp"), QStringLiteral("9"), pdf), 1);
        const int pages = PdfPageCount(pdf);
        // Without a second page the test would say nothing about page breaks. This also stops on
        // the -1 that PdfPageCount gives when it finds no count.
        ASSERT_GT(pages, 1);
        const QString text = PdfText(pdf);
        for (const TGarant& l : lines)
            EXPECT_TRUE(text.contains(l.serial)) << l.serial.toStdString();
        // QString::arg fills both places marked %1, so a document of three pages must contain
        // "страница 3 из 3".
        EXPECT_TRUE(text.contains(QStringLiteral("страница %1 из %1").arg(pages))) << text.toStdString();
        // The signatures come once, after the last line.
        EXPECT_EQ(text.count(m.signatures.first() + QStringLiteral(" (подпись")), 1);
        EXPECT_GT(text.indexOf(m.signatures.first() + QStringLiteral(" (подпись")), text.indexOf(QStringLiteral("SN0070Ж")));
    }
}

TEST_F(PrintModules, LineTallerThanAPageIsStillPrinted)
{
    sandbox.addBuilt(QStringLiteral("morvin.bmp"));
    // The middle model is 900 times a word of seven characters with its blank, 6300 characters in
    // one cell. The short rows around it show that printing continues properly before and after
    // it.
    const QList<TGarant> lines = {
        {QStringLiteral("Корпус"), QStringLiteral("Zalman"), QStringLiteral("ПЕРВЫЙ-1"), QString()},
        {QStringLiteral("Комплект"), QStringLiteral("кабель ").repeated(900), QStringLiteral("ВЫСОКИЙ-2"), QString()},
        {QStringLiteral("Вентилятор"), QStringLiteral("Arctic"), QStringLiteral("ПОСЛЕДНИЙ-3"), QString()},
    };
    const QString pdf = sandbox.file(QStringLiteral("tall.pdf"));
    ASSERT_EQ(Render(sandbox.file(QStringLiteral("ruvestra.so")), lines, QStringLiteral("morvin.bmp"),
                     QStringLiteral("12"), pdf),
              1);
    const QString text = PdfText(pdf);
    for (const TGarant& l : lines)
        EXPECT_TRUE(text.contains(l.serial)) << l.serial.toStdString();
    // The oversized row must spread over further pages, so two pages would be too few.
    EXPECT_GT(PdfPageCount(pdf), 2);
}

// The card insists on a picture it can load and otherwise returns 3. The ticket returns 1 in every
// case, with or without a picture.
TEST_F(PrintModules, EmblemIsFoundBesideTheModuleOrRefusedOnTheCard)
{
    sandbox.addFile(QStringLiteral("broken.bmp"), "this is no picture");
    struct Case {
        const char* name;
        bool emblemBesideModule;
        QString picture;
        int card;
        int ticket;
    };
    // A bare file name is looked up beside the module. The absolute path case has no bitmap in the
    // sandbox, so its success shows that the path itself was used.
    const Case cases[] = {
        {"relative name beside the module", true, QStringLiteral("morvin.bmp"), 1, 1},
        {"relative name nowhere", false, QStringLiteral("morvin.bmp"), 3, 1},
        {"absolute path", false, QStringLiteral(TARVELO_EMBLEM_SOURCE), 1, 1},
        {"file that is no picture", false, QStringLiteral("broken.bmp"), 3, 1},
        {"no picture named", false, QString(), 3, 1},
    };
    const QList<TGarant> lines = {{QStringLiteral("Блок питания"), QStringLiteral("FSP 450"), QStringLiteral("F77"),
                                   QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the bitmap, or the one added for the first case would also
        // satisfy "relative name nowhere".
        QFile::remove(sandbox.file(QStringLiteral("morvin.bmp")));
        if (c.emblemBesideModule)
            sandbox.addBuilt(QStringLiteral("morvin.bmp"));
        const QString pdf = sandbox.file(QStringLiteral("emblem.pdf"));
        EXPECT_EQ(Render(sandbox.file(QStringLiteral("ombrelin.so")), lines, c.picture, QStringLiteral("1"), pdf), c.card);
        EXPECT_EQ(Render(sandbox.file(QStringLiteral("ruvestra.so")), lines, c.picture, QStringLiteral("1"), pdf), c.ticket);
    }
}

TEST_F(PrintModules, UnwritableFileIsAFailedPrint)
{
    // With the emblem in place the card gets past its picture check, so the code 2 below comes
    // from the output path, whose directory does not exist.
    sandbox.addBuilt(QStringLiteral("morvin.bmp"));
    for (const ModuleCase& m : Modules()) {
        SCOPED_TRACE(m.module);
        EXPECT_EQ(Render(sandbox.file(m.module), ShopLines(false), QStringLiteral("morvin.bmp"), QStringLiteral("3"),
                         sandbox.file(QStringLiteral("no-such-dir/out.pdf"))),
                  2);
    }
}

TEST_F(PrintModules, ProcessWithoutGuiApplicationCannotStartPrinting)
{
    // "none" runs the host without any application object, "core" with a QCoreApplication, which
    // has no GUI support.
    for (const char* mode : {"none", "core"}) {
        SCOPED_TRACE(mode);
        // The calls are made in a child process because the application object belongs to the
        // whole process, so its absence cannot be tried inside this one.
        QProcess host;
        host.start(QStringLiteral(PRINT_NO_GUI_HOST),
                   {sandbox.file(QStringLiteral("ombrelin.so")), QString::fromLatin1(mode),
                    QStringLiteral(TARVELO_EMBLEM_SOURCE), sandbox.file(QStringLiteral("nogui.pdf"))});
        ASSERT_TRUE(host.waitForFinished(-1));
        // The host uses 64 to 66 for its own troubles, such as a library that does not load. Exit
        // code 0 therefore means that both functions were called.
        EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
        // The two numbers are the results of ShowPrint and RenderToPdf, in that order.
        EXPECT_EQ(QString::fromLatin1(host.readAllStandardOutput()).trimmed(), QStringLiteral("-1 -1"));
        EXPECT_FALSE(QFile::exists(sandbox.file(QStringLiteral("nogui.pdf"))));
    }
}

}  // namespace
