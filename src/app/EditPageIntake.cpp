/*
 * Lays out a page with a close button and a status bar. Opening it also gives the window's Timer1
 * the scan wait from the current settings, without starting the timer.
 */
#include "app/EditPageIntake.h"

#include "app/Shared.h"
#include "app/TForm2.h"

#include <QTimer>
#include <QVBoxLayout>

EditPageIntake::EditPageIntake(TForm2* form) : EditPage(form, QStringLiteral("EditPageIntake"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 0);
    layout->addStretch(1);
    layout->addLayout(buttonRow({makeCloseButton()}));
    layout->addWidget(makeStatusBar());
}

void EditPageIntake::openPage()
{
    setCaption(QStringLiteral("Добавление ( ремонт ) товара"));
    form()->Timer1->setInterval(shared().settings.timeWaitScanSerialPurchase);
}
