/*
 * Lays out a page with a close button above a status bar, and names the window when the page
 * opens.
 */
#include "app/EditPageImport.h"

#include <QVBoxLayout>

EditPageImport::EditPageImport(TForm2* form) : EditPage(form, QStringLiteral("EditPageImport"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 0);
    layout->addStretch(1);
    layout->addLayout(buttonRow({makeCloseButton()}));
    layout->addWidget(makeStatusBar());
}

void EditPageImport::openPage()
{
    setCaption(QStringLiteral("Импорт данных"));
}
