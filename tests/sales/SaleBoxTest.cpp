// The sale box: the checks of "Сборка" that refuse before anything is written, the attention flash,
// and the client-status buttons following the client box and the stock list.
#include "SalesFixture.h"

#include "app/Shared.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

using SaleBoxTest = SalesTest;

namespace {

// Reads the colour from the palette, so the flash can be checked without rendering the window.
QColor BoxFace(QWidget* box) { return box->palette().color(QPalette::Window); }

}  // namespace

// Each refusal must give exactly one message, leave the database as it was and never reach the
// card module.
TEST_F(SaleBoxTest, RefusalsBeforeTheSaleWriteNothing)
{
    enum Entries { Fine, OneSold, SecondReturned, OneRepair, None };
    struct Case {
        const char* name;
        QString client;
        int status;   // 0: no button checked
        Entries entries;
        QString message;
        bool flash;
        bool listCleared;
    };
    // The cases fall into three groups. A missing client or status flashes and keeps the list, so
    // the user can complete the entry; an empty list only gives the message; an item that can't be
    // sold clears the list without a flash.
    const std::vector<Case> cases{
        {"no client", QString(), 1, Fine, QStringLiteral("Выберете или введите клиента"), true, false},
        {"client of blanks only", QStringLiteral("   "), 2, Fine, QStringLiteral("Выберете или введите клиента"), true,
         false},
        {"no status", QStringLiteral("Покупатель"), 0, Fine, QStringLiteral("Выберете статус клиента"), true, false},
        {"empty assembly list", QStringLiteral("Покупатель"), 1, None, QStringLiteral("Выберете товар"), false, false},
        {"a sold item", QStringLiteral("Покупатель"), 1, OneSold, QStringLiteral("Один из товаров уже продан"), false,
         true},
        {"the second of three returned to its supplier", QStringLiteral("Покупатель"), 1, SecondReturned,
         QStringLiteral("Один из товаров возвращен поставщику"), false, true},
        {"a repair item", QStringLiteral("Покупатель"), 1, OneRepair, QStringLiteral("Один из товаров на ремонте"), false,
         true},
    };
    const std::int64_t buyer = addClient(serial(QStringLiteral("Другой")), 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        assembly_->clear();
        prompts_->clear();
        // Ends a flash left by the previous case, which would otherwise satisfy or spoil the check
        // below. Invoking the timeout signal directly runs the handler before the call returns,
        // without waiting out the interval.
        if (sale_->flashing()) {
            ASSERT_TRUE(QMetaObject::invokeMethod(c().Timer1, "timeout", Qt::DirectConnection));
        }
        QList<std::int64_t> items;
        switch (k.entries) {
        case Fine:
            items = {addItem(serial(QStringLiteral("F")))};
            break;
        case OneSold:
            items = {addItem(serial(QStringLiteral("F"))), addItem(serial(QStringLiteral("S")))};
            // The item is sold to another client before it is collected, so it does get into the
            // list and sell() has to find the obstacle.
            sellElsewhere(items[1], buyer);
            break;
        case SecondReturned:
            // The returned item stands between two sound ones; a check of only the first or the
            // last entry would miss it.
            items = {addItem(serial(QStringLiteral("F"))), addItem(serial(QStringLiteral("R"))),
                     addItem(serial(QStringLiteral("F")))};
            returnToSupplier(items[1]);
            break;
        case OneRepair:
            items = {addItem(serial(QStringLiteral("F"))), addRepairItem(serial(QStringLiteral("P")))};
            break;
        case None:
            break;
        }
        if (!items.isEmpty())
            collect(items);
        // The order of these steps matters: followRowStatus() is ignored while the box holds a
        // client, so the box is emptied, the status set, and only then the client typed. A name
        // that is not listed keeps the checked button.
        c().ComboBox6->setEditText(QString());
        // An unsold row of the stock list leaves every button unchecked.
        sale_->followRowStatus(k.status);
        ASSERT_EQ(sale_->clientStatus(), k.status);
        c().ComboBox6->setEditText(k.client);
        // Taken after the items were added, sold or returned, so only what sell() writes could
        // make a difference.
        const SalesDbState before = dbState();

        sale_->sell();

        EXPECT_EQ(prompts_->informations(), QStringList{k.message});
        EXPECT_EQ(sale_->flashing(), k.flash);
        EXPECT_EQ(c().Timer1->isActive(), k.flash);
        EXPECT_EQ(assembly_->count(), k.listCleared ? 0 : items.size());
        if (k.listCleared) {
            EXPECT_EQ(c().StringGrid1->rowCount(), 2);
            EXPECT_EQ(win().status[3], QStringLiteral("0"));
        }
        EXPECT_EQ(dbState(), before);
        EXPECT_TRUE(cardCalls().isEmpty());
    }
}

TEST_F(SaleBoxTest, TheFlashPaintsTheBoxRedUntilTimer1Fires)
{
    const QColor normal = BoxFace(c().GroupBox3);
    // If the box were red from the start, the comparisons below would prove nothing.
    ASSERT_NE(normal, QColor(Qt::red));
    c().ComboBox6->setEditText(QString());
    sale_->sell();
    ASSERT_TRUE(c().Timer1->isActive());
    EXPECT_EQ(c().Timer1->interval(), 1000);
    EXPECT_EQ(BoxFace(c().GroupBox3), QColor(Qt::red));
    // Without this flag Qt need not fill the widget with its Window colour, and the red in the
    // palette might not show.
    EXPECT_TRUE(c().GroupBox3->autoFillBackground());

    // What Timer1 does when its second is up.
    ASSERT_TRUE(QMetaObject::invokeMethod(c().Timer1, "timeout", Qt::DirectConnection));
    EXPECT_FALSE(c().Timer1->isActive()) << "the timer stops itself";
    EXPECT_FALSE(sale_->flashing());
    EXPECT_EQ(BoxFace(c().GroupBox3), normal);
}

TEST_F(SaleBoxTest, AListedClientInTheBoxLocksTheStatusButtonsOnItsStatus)
{
    const QString vip = serial(QStringLiteral("ВИП"));
    const QString odd = serial(QStringLiteral("Странный"));
    addClient(vip, 3);
    // 7 lies outside the four buttons, so this client locks them without choosing one.
    addClient(odd, 7);
    loadClients();
    QComboBox* box = c().ComboBox6;
    const auto buttons = win().statusButtons();
    auto enabled = [&] {
        QList<bool> out;
        for (QRadioButton* b : buttons)
            out << b->isEnabled();
        return out;
    };
    const QList<bool> all{true, true, true, true};
    const QList<bool> none{false, false, false, false};

    // Picking a listed client runs the rule through the box's own signals: all four buttons are
    // disabled and the third is checked.
    box->setCurrentIndex(box->findText(vip));
    EXPECT_EQ(enabled(), none);
    EXPECT_EQ(sale_->clientStatus(), 3);

    // A typed name that is no listed client frees the buttons and keeps the checked one.
    box->setEditText(vip + QStringLiteral("-новый"));
    EXPECT_EQ(enabled(), all);
    EXPECT_EQ(sale_->clientStatus(), 3);

    // Chosen by hand so that the client with status 7 meets a known button; clientStatus() must
    // still be 1 afterwards.
    buttons[0]->setChecked(true);
    box->setCurrentIndex(box->findText(odd));
    EXPECT_EQ(enabled(), none);
    EXPECT_EQ(sale_->clientStatus(), 1) << "a status outside 1 to 4 leaves the buttons as they are";

    // The rule also runs on a key release in the box.
    {
        // With signals blocked, the new text does not run the rule, and the buttons stay locked as
        // the assertion below confirms. The key release is then the only thing that can free them.
        const QSignalBlocker block(box);
        box->setEditText(QStringLiteral("ещё не клиент"));
    }
    ASSERT_EQ(enabled(), none);
    // A line edit inserts text on the press, not on the release, so this event leaves the box's
    // text as it was set.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_T, Qt::NoModifier, QStringLiteral("т"));
    QCoreApplication::sendEvent(box->lineEdit(), &release);
    EXPECT_EQ(enabled(), all);
    {
        // The opposite direction: a listed name set silently must lock the buttons and move the
        // status from 1 to 3 on the next key release.
        const QSignalBlocker block(box);
        box->setEditText(vip);
    }
    QCoreApplication::sendEvent(box->lineEdit(), &release);
    EXPECT_EQ(enabled(), none);
    EXPECT_EQ(sale_->clientStatus(), 3);
}

TEST_F(SaleBoxTest, TheStatusButtonsFollowTheStockRowOnlyWhileTheClientBoxIsEmpty)
{
    c().ComboBox6->setEditText(QString());
    // Each status differs from the one before, so a call that did nothing would be caught.
    for (int status : {2, 4, 1, 3}) {
        sale_->followRowStatus(status);
        EXPECT_EQ(sale_->clientStatus(), status);
    }
    for (int status : {0, 5, -1}) {
        // Checks a button first, so that the 0 expected below must come from the next call and not
        // from an earlier pass.
        sale_->followRowStatus(2);
        sale_->followRowStatus(status);
        EXPECT_EQ(sale_->clientStatus(), 0) << status;
    }
    sale_->followRowStatus(4);
    c().ComboBox6->setEditText(QStringLiteral("Кто-то"));
    // With a client in the box both calls are ignored, the one that would check another button and
    // the one that would uncheck them all, so 4 stays.
    sale_->followRowStatus(2);
    EXPECT_EQ(sale_->clientStatus(), 4);
    sale_->followRowStatus(0);
    EXPECT_EQ(sale_->clientStatus(), 4);
}

TEST(SaleCardLines, EachEntryGivesComponentModelSerialAndMonths)
{
    TZakupProd a;
    a.kname = QStringLiteral("Монитор");
    a.mname = QStringLiteral("Dell P2419H");
    a.serial = QStringLiteral("CN-0ABC");
    a.srokgarant = 12;
    // A copy that differs only in serial and warranty, so the second line shows that each entry
    // supplies its own values.
    TZakupProd b = a;
    b.serial = QStringLiteral("CN-0XYZ");
    b.srokgarant = 0;
    const QList<TGarant> lines = SaleBox::WarrantyCardLines({a, b});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].kname, QStringLiteral("Монитор"));
    EXPECT_EQ(lines[0].mname, QStringLiteral("Dell P2419H"));
    EXPECT_EQ(lines[0].serial, QStringLiteral("CN-0ABC"));
    EXPECT_EQ(lines[0].warranty, QStringLiteral("12 міс"));
    EXPECT_EQ(lines[1].serial, QStringLiteral("CN-0XYZ"));
    // A warranty of zero is still written out as a number, not left blank.
    EXPECT_EQ(lines[1].warranty, QStringLiteral("0 міс"));
}
