/*
 * Each prompt is logged through record(), which also runs the hook, and only then takes its
 * answer, so a hook can still queue the answer to the very call it sees. Both file dialogs draw on
 * one shared queue, in call order.
 */
#include "PromptRecorder.h"

// The pointer is read before SetPrompts replaces it, so nested recorders unwind correctly when
// destroyed in reverse order.
PromptRecorder::PromptRecorder() : previous_(&prompts())
{
    SetPrompts(this);
}

PromptRecorder::~PromptRecorder()
{
    SetPrompts(previous_);
}

void PromptRecorder::record(Call call)
{
    calls_.append(call);
    // A copy: the hook may prompt again and so grow the list under a reference.
    if (onCall_)
        onCall_(call);
}

void PromptRecorder::information(const QString& text)
{
    record({Kind::Information, text, {}, {}});
}

bool PromptRecorder::question(const QString& text)
{
    record({Kind::Question, text, {}, {}});
    return questionAnswers_.isEmpty() ? defaultQuestion_ : questionAnswers_.dequeue();
}

QString PromptRecorder::openFile(const QString& title, const QString& filter)
{
    record({Kind::OpenFile, title, filter, {}});
    return fileAnswers_.isEmpty() ? defaultFile_ : fileAnswers_.dequeue();
}

QString PromptRecorder::saveFile(const QString& title, const QString& filter, const QString& suggested)
{
    record({Kind::SaveFile, title, filter, suggested});
    return fileAnswers_.isEmpty() ? defaultFile_ : fileAnswers_.dequeue();
}

QStringList PromptRecorder::texts(Kind kind) const
{
    QStringList out;
    for (const Call& c : calls_)
        if (c.kind == kind)
            out << c.text;
    return out;
}
