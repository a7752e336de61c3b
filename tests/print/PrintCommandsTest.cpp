// Printing from the print list of a number search, and the stock list's two print commands.
#include "PrintTestSupport.h"
#include "support/PromptRecorder.h"
#include "app/Shared.h"
#include "print/CallPrintModule.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Saves and restores both the shared print list and the emblem name. SetUp only names the emblem
// and does not copy the bitmap, so a test that runs the card module itself starts without one.
class PrintListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedList_ = shared().printList;
        savedPicture_ = shared().settings.pictureGarant;
        shared().settings.pictureGarant = QStringLiteral("morvin.bmp");
    }
    void TearDown() override
    {
        shared().printList = savedList_;
        shared().settings.pictureGarant = savedPicture_;
    }

    // A stand-in answering to both module names.
    void useProbe()
    {
        // The probe records the file name it was loaded from, so installing it under both names
        // lets a test see which module was chosen.
        sandbox.addTestModule(QStringLiteral("print_probe.so"), QStringLiteral("ombrelin.so"));
        sandbox.addTestModule(QStringLiteral("print_probe.so"), QStringLiteral("ruvestra.so"));
    }
    // No prompts and no run log left from the case before.
    void reset()
    {
        recorder.clear();
        QFile::remove(sandbox.file(QStringLiteral("run.log")));
    }

    AppDirSandbox sandbox;
    PromptRecorder recorder;

private:
    QList<TPrintZP> savedList_;
    QString savedPicture_;
};

// In ngarant and ntalona, -1 means that the entry has no such number, while 0 counts as a number.
TPrintZP Entry(const QString& kname, const QString& mname, const QString& serial, int months, int ngarant,
               int ntalona)
{
    TPrintZP e;
    e.kname = kname;
    e.mname = mname;
    e.serial = serial;
    e.srokGarant = months;
    e.ngarant = ngarant;
    e.ntalona = ntalona;
    return e;
}

TEST_F(PrintListTest, OneLinePerEntryWithMonthsInDecimal)
{
    useProbe();
    // Two entries under one warranty number. The second has no model and zero months, which must
    // be treated differently: the model becomes a null pointer, the months the text "0".
    shared().printList = {
        Entry(QStringLiteral("Видеокарта"), QStringLiteral("GeForce ГТ"), QStringLiteral("ВК-1"), 24, 812, -1),
        Entry(QStringLiteral("Мышь"), QString(), QStringLiteral("M2"), 0, 812, -1),
    };
    ProbeControl probe(sandbox, 1);
    EXPECT_EQ(PrintFromPrintList(kWarrantyCardModule, 812), 1);
    const QList<ProbeCall> calls = probe.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].module, QStringLiteral("ombrelin.so"));
    // The integer 812 passed to PrintFromPrintList reaches the module as the text "812".
    EXPECT_EQ(calls[0].number, Expected1251(QStringLiteral("812")));
    EXPECT_EQ(calls[0].picture, Expected1251(QStringLiteral("morvin.bmp")));
    ASSERT_EQ(calls[0].lines.size(), 2);
    // The months arrive as bare decimal digits, 24 as "24", without the unit that the sale lines
    // carry in their warranty text.
    EXPECT_EQ(calls[0].lines[0], (QList<ProbeText>{Expected1251(QStringLiteral("Видеокарта")),
                                                   Expected1251(QStringLiteral("GeForce ГТ")),
                                                   Expected1251(QStringLiteral("ВК-1")), QByteArray("24")}));
    EXPECT_EQ(calls[0].lines[1], (QList<ProbeText>{Expected1251(QStringLiteral("Мышь")), std::nullopt,
                                                   QByteArray("M2"), QByteArray("0")}));
    EXPECT_TRUE(recorder.informations().isEmpty());
}

TEST_F(PrintListTest, MissingEmblemIsReportedOnceForEachCode)
{
    struct Case {
        int code;
        QStringList messages;
        QStringList log;
    };
    // CallPrintModule alone stays silent on code 3, so the prompt expected here comes from
    // printing by the list. Code 2 must still give a single message, which shows that it is not
    // reported a second time on the way out.
    const Case cases[] = {
        {3, {QStringLiteral("Ошибка при загрузке рисунка эмблемы")},
         {QStringLiteral("Error module dll printing ( Load picture )")}},
        {2, {QStringLiteral("Ошибка при печати")}, {QStringLiteral("Error module dll printing")}},
        {1, {}, {}},
    };
    useProbe();
    shared().printList = {Entry(QStringLiteral("ИБП"), QStringLiteral("APC 650"), QStringLiteral("U1"), 12, -1, 40)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Prompts and log lines pile up over calls, so both are emptied before each code is tried.
        reset();
        ProbeControl probe(sandbox, c.code);
        EXPECT_EQ(PrintFromPrintList(kRepairTicketModule, 40), c.code);
        EXPECT_EQ(recorder.informations(), c.messages);
        EXPECT_EQ(sandbox.runLog(), c.log);
    }
}

TEST_F(PrintListTest, RealCardWithoutEmblemGivesThree)
{
    // The module is copied but the bitmap that the settings name is not. The card gives up before
    // it opens a preview, so no PreviewDriver is needed to close one.
    sandbox.addBuilt(QStringLiteral("ombrelin.so"));
    shared().printList = {Entry(QStringLiteral("Сканер"), QStringLiteral("Canon"), QStringLiteral("C5"), 12, 90, -1)};
    EXPECT_EQ(PrintFromPrintList(kWarrantyCardModule, 90), 3);
    EXPECT_EQ(recorder.informations(), QStringList{QStringLiteral("Ошибка при загрузке рисунка эмблемы")});
    EXPECT_EQ(sandbox.runLog(), QStringList{QStringLiteral("Error module dll printing ( Load picture )")});
}

// A command prints when all entries share one number of its kind. It asks for a number when the
// list is empty or an entry has none, and it refuses a mixture.
TEST_F(PrintListTest, PrintCommandsRefuseOrPrintByTheListsNumbers)
{
    enum class Command { Ticket, Warranty };
    struct Case {
        const char* name;
        Command command;
        QList<std::pair<int, int>> numbers;   // warranty and ticket number of each entry
        QString message;                      // empty when it prints
        // True for mixed numbers alone: that refusal runs the callback once, while asking for a
        // number and printing leave it uncalled.
        bool clearsAssembly;
        QString module;
        QString number;
    };
    const QString askTicket = QStringLiteral("Введите Номер талона и нажмите Enter");
    const QString mixedTickets = QStringLiteral("В выборке есть различные номера талона. Введите номер сначала");
    const QString askWarranty = QStringLiteral("Введите Номер гарантии и нажмите Enter");
    const QString mixedWarranties = QStringLiteral("В выборке есть различные номера гарантии. Введите номер сначала");
    // In {-1, 5}, {-1, -1} the second entry has no ticket number, so the command asks for one
    // instead of calling the numbers different. {-1, 0} prints as ticket "0". In the warranty list
    // 31, 32, 31 the odd number is in the middle, so comparing just the first and last entries
    // would miss it.
    const Case cases[] = {
        {"ticket, empty list", Command::Ticket, {}, askTicket, false, {}, {}},
        {"ticket after a warranty search", Command::Ticket, {{31, -1}, {31, -1}}, askTicket, false, {}, {}},
        {"ticket, one entry unnumbered", Command::Ticket, {{-1, 5}, {-1, -1}}, askTicket, false, {}, {}},
        {"ticket, different numbers", Command::Ticket, {{-1, 5}, {-1, 6}}, mixedTickets, true, {}, {}},
        {"ticket, one number", Command::Ticket, {{-1, 5}, {-1, 5}}, {}, false, QStringLiteral("ruvestra.so"),
         QStringLiteral("5")},
        {"ticket number zero", Command::Ticket, {{-1, 0}}, {}, false, QStringLiteral("ruvestra.so"), QStringLiteral("0")},
        {"warranty, empty list", Command::Warranty, {}, askWarranty, false, {}, {}},
        {"warranty after a ticket search", Command::Warranty, {{-1, 5}}, askWarranty, false, {}, {}},
        {"warranty, different numbers", Command::Warranty, {{31, -1}, {32, -1}, {31, -1}}, mixedWarranties, true, {},
         {}},
        {"warranty, one number", Command::Warranty, {{31, -1}, {31, -1}, {31, -1}}, {}, false,
         QStringLiteral("ombrelin.so"), QStringLiteral("31")},
    };
    useProbe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The list is shared state, so entries of the previous case must go before this one's are
        // added.
        shared().printList.clear();
        // The first of each pair is the warranty number, the second the ticket number. The serial
        // takes the list size before the append, giving S0, S1 and so on.
        for (const auto& [ngarant, ntalona] : c.numbers)
            shared().printList.append(Entry(QStringLiteral("Корпус"), QStringLiteral("Zalman"),
                                            QStringLiteral("S%1").arg(shared().printList.size()), 12, ngarant, ntalona));
        // The probe returns 1, a code that causes no prompt, so any prompt recorded below comes
        // from the command's own check of the list.
        ProbeControl probe(sandbox, 1);
        int clears = 0;
        // Counts the calls instead of noting that one happened, so a callback run twice would fail
        // too.
        const auto clearAssembly = [&] { ++clears; };
        if (c.command == Command::Ticket)
            PrintTicketCommand(clearAssembly);
        else
            PrintWarrantyCommand(clearAssembly);

        EXPECT_EQ(recorder.informations(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(clears, c.clearsAssembly ? 1 : 0);
        const QList<ProbeCall> calls = probe.calls();
        // An empty module name marks a refusal, and then no module may have been called at all.
        if (c.module.isEmpty()) {
            EXPECT_TRUE(calls.isEmpty());
        } else {
            ASSERT_EQ(calls.size(), 1);
            EXPECT_EQ(calls[0].module, c.module);
            EXPECT_EQ(calls[0].number, Expected1251(c.number));
            // Each entry of the list has to become one printed line, even where all entries share
            // the same number.
            EXPECT_EQ(calls[0].lines.size(), c.numbers.size());
        }
    }
}

}  // namespace
