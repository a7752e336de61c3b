/*
 * Checks how messages and questions reach the user: RunGuarded turning an escaping exception into
 * an information message, PromptRecorder answering from a script, and the Qt message boxes behind
 * prompts(). A PromptRecorder takes over prompts() while it lives and its destruction puts the
 * previous object back, so scope decides who answers. The last test installs no recorder and
 * drives real modal boxes from a timer, which needs a QApplication.
 */
#include "PromptRecorder.h"

#include "app/Convert.h"
#include "app/Prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(GeneralErrorReport, AnEscapingExceptionShowsOneBoxAndEndsTheHandler)
{
    struct Case {
        const char* name;
        std::function<void()> fault;  // empty: the handler runs through
        QStringList shown;
    };
    const Case cases[] = {
        {"no failure", {}, {}},
        {"conversion error", [] { StrToInt("abc"); }, {"'abc' is not a valid integer value"}},
        {"runtime error with Russian text",
         [] { throw std::runtime_error(QString::fromUtf8("Нет файла").toStdString()); },
         {QString::fromUtf8("Нет файла")}},
        {"not a standard exception", [] { throw 42; }, {"Unknown error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptRecorder recorder;
        // Set by the handler's last statement, so it stays false when the fault unwinds past it.
        bool finished = false;

        RunGuarded([&] {
            if (c.fault)
                c.fault();
            finished = true;
        });

        EXPECT_EQ(recorder.informations(), c.shown);
        // informations() lists one kind of call, so the total is compared too: an extra question
        // or file prompt would make the counts differ.
        EXPECT_EQ(recorder.calls().size(), c.shown.size());
        EXPECT_EQ(finished, !c.fault);
    }
}

TEST(GeneralErrorReport, AFailingReportDoesNotEscape)
{
    PromptRecorder recorder;
    // Throws from inside the information call, so a second exception arises while RunGuarded is
    // still reporting the first.
    recorder.setOnCall([](const PromptRecorder::Call&) { throw std::runtime_error("box failed"); });
    EXPECT_NO_THROW(RunGuarded([] { throw std::runtime_error("first"); }));
    EXPECT_EQ(recorder.informations(), QStringList{"first"});
}

TEST(PromptRecorderTest, AnswersFromTheScriptThenTheDefault)
{
    PromptRecorder recorder;
    recorder.answerQuestion(false);
    recorder.answerFile("/tmp/a.xml");
    recorder.setDefaultFileAnswer("/tmp/default.xml");

    EXPECT_FALSE(prompts().question("Удалить?"));
    EXPECT_TRUE(prompts().question("Ещё?"));
    recorder.setDefaultQuestionAnswer(false);
    EXPECT_FALSE(prompts().question("И ещё?"));
    // Save and open draw on the same queue: this call uses up its one entry, so openFile below
    // falls back to the default.
    EXPECT_EQ(prompts().saveFile("Экспорт", "*.xml", "a.xml"), "/tmp/a.xml");
    EXPECT_EQ(prompts().openFile("Импорт", "*.xml"), "/tmp/default.xml");

    ASSERT_EQ(recorder.calls().size(), 5);
    EXPECT_EQ(recorder.questions(), (QStringList{"Удалить?", "Ещё?", "И ещё?"}));
    const PromptRecorder::Call& save = recorder.calls()[3];
    EXPECT_EQ(save.kind, PromptRecorder::Kind::SaveFile);
    EXPECT_EQ(save.text, "Экспорт");
    EXPECT_EQ(save.filter, "*.xml");
    EXPECT_EQ(save.suggested, "a.xml");
    EXPECT_EQ(recorder.calls()[4].kind, PromptRecorder::Kind::OpenFile);
}

TEST(PromptRecorderTest, PutsBackWhatWasInstalledBefore)
{
    Prompts* const qt = &prompts();
    {
        PromptRecorder outer;
        {
            PromptRecorder inner;
            prompts().information("inner");
            EXPECT_EQ(inner.informations(), QStringList{"inner"});
        }
        prompts().information("outer");
        // Exactly one entry also proves that the message sent while the inner recorder was
        // installed did not reach the outer one.
        EXPECT_EQ(outer.informations(), QStringList{"outer"});
    }
    EXPECT_EQ(&prompts(), qt);
}

namespace {
// Answers the next message box the application shows with the given button and keeps its text.
void pressInNextBox(QMessageBox::StandardButton button, QString* text, QList<QMessageBox::StandardButton>* buttons)
{
    // Must be armed before the prompt is opened: the prompt blocks, and its nested event loop
    // fires this timer. The lambda copies its captures because this function has returned by then;
    // text and buttons must outlive the box.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is active, so it arms itself again for another turn.
        if (!box) {
            pressInNextBox(button, text, buttons);
            return;
        }
        *text = box->text();
        buttons->clear();
        for (QAbstractButton* b : box->buttons())
            *buttons << box->standardButton(b);
        // Clicking closes the box and lets the blocked prompt return, so text and buttons are
        // filled in first.
        box->button(button)->click();
    });
}
}  // namespace

TEST(QtPrompts, InformationAndQuestionBoxes)
{
    QString text;
    QList<QMessageBox::StandardButton> buttons;

    pressInNextBox(QMessageBox::Ok, &text, &buttons);
    prompts().information("Ошибка подключения к базе");
    EXPECT_EQ(text, "Ошибка подключения к базе");
    EXPECT_EQ(buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});

    pressInNextBox(QMessageBox::Ok, &text, &buttons);
    EXPECT_TRUE(prompts().question("Продолжить?"));
    EXPECT_EQ(text, "Продолжить?");
    EXPECT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons.contains(QMessageBox::Ok) && buttons.contains(QMessageBox::Cancel));

    pressInNextBox(QMessageBox::Cancel, &text, &buttons);
    EXPECT_FALSE(prompts().question("Продолжить?"));
}
