#pragma once
// Stands in for every message box and file dialog while it lives: keeps each call with its text and
// answers questions and file dialogs from scripted queues.
#include "app/Prompts.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

class PromptRecorder : public Prompts {
public:
    enum class Kind { Information, Question, OpenFile, SaveFile };

    struct Call {
        Kind kind;
        QString text;       // the message, or the dialog's title
        QString filter;     // file dialogs only
        QString suggested;  // save dialog only
    };

    PromptRecorder();   // installs itself
    ~PromptRecorder() override;  // puts back whatever was installed before
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    void information(const QString& text) override;
    bool question(const QString& text) override;
    QString openFile(const QString& title, const QString& filter) override;
    QString saveFile(const QString& title, const QString& filter, const QString& suggested) override;

    // Answers taken in order; when a queue runs dry the default answer is given (OK, and an empty
    // path, unless set otherwise).
    void answerQuestion(bool ok) { questionAnswers_.enqueue(ok); }
    void answerFile(const QString& path) { fileAnswers_.enqueue(path); }
    void setDefaultQuestionAnswer(bool ok) { defaultQuestion_ = ok; }
    void setDefaultFileAnswer(const QString& path) { defaultFile_ = path; }

    // Runs at every call after it is recorded, as if while the box were shown.
    void setOnCall(std::function<void(const Call&)> hook) { onCall_ = std::move(hook); }

    const QList<Call>& calls() const { return calls_; }
    QStringList texts(Kind kind) const;
    QStringList informations() const { return texts(Kind::Information); }
    QStringList questions() const { return texts(Kind::Question); }
    void clear() { calls_.clear(); }

private:
    void record(Call call);

    Prompts* previous_;
    QList<Call> calls_;
    QQueue<bool> questionAnswers_;
    QQueue<QString> fileAnswers_;
    bool defaultQuestion_ = true;
    QString defaultFile_;
    std::function<void(const Call&)> onCall_;
};
