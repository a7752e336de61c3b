/*
 * Lays out a page with a close button row above a status bar, held at the bottom by a stretch, and
 * captions it when opened.
 */
#include "app/EditPageStockRecord.h"

#include <QVBoxLayout>

EditPageStockRecord::EditPageStockRecord(TForm2* form) : EditPage(form, QStringLiteral("EditPageStockRecord"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 0);
    layout->addStretch(1);
    layout->addLayout(buttonRow({makeCloseButton()}));
    layout->addWidget(makeStatusBar());
}

void EditPageStockRecord::openPage()
{
    setCaption(QStringLiteral("Редактирование ..."));
}
