/*
 * Puts a close button and a status bar at the bottom of an otherwise empty layout and sets the
 * caption on each opening.
 */
#include "app/EditPageSuppliers.h"

#include <QVBoxLayout>

EditPageSuppliers::EditPageSuppliers(TForm2* form) : EditPage(form, QStringLiteral("EditPageSuppliers"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 0);
    layout->addStretch(1);
    layout->addLayout(buttonRow({makeCloseButton()}));
    layout->addWidget(makeStatusBar());
}

void EditPageSuppliers::openPage()
{
    setCaption(QStringLiteral("Список поставщиков"));
}
