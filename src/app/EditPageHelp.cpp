/*
 * Shows readme.txt in a read-only text box with a close button below it. The file is read again at
 * each opening, so a changed text appears without a restart.
 */
#include "app/EditPageHelp.h"

#include "app/AppPaths.h"
#include "app/Prompts.h"
#include "app/RunLog.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

EditPageHelp::EditPageHelp(TForm2* form) : EditPage(form, QStringLiteral("EditPageHelp"))
{
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("Memo1"));
    text_->setReadOnly(true);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setAccessibleName(QStringLiteral("Помощь"));
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(16);
    text_->setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(buttonRow({makeCloseButton()}));
}

void EditPageHelp::openPage()
{
    setCaption(QStringLiteral("Помощь"));
    QFile file(AppFile(QStringLiteral("readme.txt")));
    // A file that cannot be opened is reported to the user and in the run log, and the box keeps
    // the text it already had.
    if (!file.open(QIODevice::ReadOnly)) {
        prompts().information(QStringLiteral("Ошибка откытия файла readme.txt"));
        WriteRunLog(QStringLiteral("Error OPen Help File Readme.txt"));
        return;
    }
    text_->setPlainText(DecodeTextFile(file.readAll()));
}
