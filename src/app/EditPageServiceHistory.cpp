/*
 * Lays out a page with a picture button for closing and a status bar, and puts a stock item's
 * component, model and serial in the window title. The item comes from the data module's shared
 * stock query, so that query must already stand on the wanted row when openPage runs.
 */
#include "app/EditPageServiceHistory.h"

#include "app/TForm2.h"
#include "db/TDM.h"

#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

EditPageServiceHistory::EditPageServiceHistory(TForm2* form)
    : EditPage(form, QStringLiteral("EditPageServiceHistory"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 0);
    layout->addStretch(1);

    // This page closes with a picture button; its hint says what it does.
    QPushButton* close = makeCloseButton();
    close->setText(QString());
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    close->setIconSize(QSize(24, 24));
    close->setToolTip(QStringLiteral("Закрыть"));
    // With the text cleared, a screen reader has no caption to read out, so the name is given
    // here.
    close->setAccessibleName(QStringLiteral("Закрыть"));
    layout->addLayout(buttonRow({close}));
    layout->addWidget(makeStatusBar());
}

void EditPageServiceHistory::openPage()
{
    const DataSet* stock = DM()->ZakupProdIBQuery;
    setCaption(QStringLiteral("Гарантия. Наименование: ") + stock->text(QStringLiteral("kname")).trimmed() +
               QStringLiteral(", Модель: ") + stock->text(QStringLiteral("mname")).trimmed() +
               QStringLiteral(", Серийный №: ") + stock->text(QStringLiteral("serial")).trimmed());
}
