/*
 * Lays out a page with a close button in the lower right corner above a status bar, and names the
 * window when the page opens.
 */
#include "app/EditPageReferences.h"

#include <QVBoxLayout>

EditPageReferences::EditPageReferences(TForm2* form) : EditPage(form, QStringLiteral("EditPageReferences"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 0);
    layout->addStretch(1);
    layout->addLayout(buttonRow({makeCloseButton()}));
    layout->addWidget(makeStatusBar());
}

void EditPageReferences::openPage()
{
    setCaption(QStringLiteral("Редактировоние Комплектующих, моделей, клиентов "));
}
