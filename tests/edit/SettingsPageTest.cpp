// The settings page: what it shows, "Сохранить" with the mode applied at once, conversion errors
// of the number fields, and loading a script into the script box.
#include "AdminFixture.h"

#include "app/EditPageSettings.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTabWidget>

namespace {

// Settings in memory that differ from every default, so that each control shows its own.
void distinctSettings(Settings& s)
{
    s.baseFile = QStringLiteral("/srv/shop/stock.fdb");
    s.archivFile = QStringLiteral("/srv/shop/old.fdb");
    s.archivEnable = false;
    s.nameTableZP = QStringLiteral("zp-archive.dat");
    s.nameTableGarant = QStringLiteral("garant-archive.dat");
    s.baseIP = QStringLiteral("192.168.1.10");
    s.baseUser = QStringLiteral("KASSA");
    s.basePassword = QStringLiteral("s3cret");
    s.baseProtocol = QStringLiteral("NamedPipe");
    s.archivIP = QStringLiteral("192.168.1.11");
    s.archivUser = QStringLiteral("ARCH");
    s.archivPassword = QStringLiteral("older");
    // Not one of the protocols in the drop-down list, so it shows that the box also accepts and
    // displays a value of its own.
    s.archivProtocol = QStringLiteral("my own");
}

}  // namespace

class SettingsPageTest : public ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        window.show();
        // Gives both generators known values, which the tests later expect as the last warranty
        // number 5 and the last ticket number 9.
        scratch::execute(shopName(), QStringLiteral("SET GENERATOR GNGarant TO 5"));
        scratch::execute(shopName(), QStringLiteral("SET GENERATOR GNTalona TO 9"));
    }

    void TearDown() override
    {
        window.hide();
        ShopFixture::TearDown();
    }

    // Opens the settings page as "Настройка" does and runs the steps on it while it is shown.
    template <typename Steps>
    void onSettingsPage(Steps steps)
    {
        // Without this flag a page that never opened would skip every check in the steps and the
        // test would still pass.
        bool opened = false;
        RunEditWindow(PageSettings, window, [&](TForm2* form) {
            opened = true;
            // An ASSERT that fails inside the steps leaves only the steps; the rest of the test
            // body still runs after the page has closed.
            steps(static_cast<EditPageSettings*>(form->page(PageSettings)));
        });
        ASSERT_TRUE(opened);
    }

    // Returns the raw bytes, and an empty array when the file cannot be opened. A test that
    // compares before and after should therefore first make sure that there is something to
    // compare.
    QByteArray settingsFile() const
    {
        QFile f(appPath(QStringLiteral("settings.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SettingsPageTest, OpeningShowsEverySettingAndTheLastNumbersFromTheDatabase)
{
    distinctSettings(shared().settings);
    // Stale numbers on purpose: opening the page must replace 111 and 222 with the generators' 5
    // and 9, both in the fields and in memory.
    shared().lastWarrantyNumber = 111;
    shared().lastTicketNumber = 222;
    onSettingsPage([&](EditPageSettings* page) {
        // Controls are looked up by object name. MaskEdit4 and MaskEdit5 show the numbers from the
        // database; the other fields show what distinctSettings put into memory.
        const struct {
            const char* name;
            QString value;
        } fields[] = {
            {"MaskEdit3", QStringLiteral("/srv/shop/stock.fdb")},
            {"MaskEdit4", QStringLiteral("5")},
            {"MaskEdit5", QStringLiteral("9")},
            {"MaskEdit7", QStringLiteral("/srv/shop/old.fdb")},
            {"MaskEdit17", QStringLiteral("zp-archive.dat")},
            {"MaskEdit19", QStringLiteral("garant-archive.dat")},
            {"MaskEdit2", QStringLiteral("192.168.1.10")},
            {"MaskEdit8", QStringLiteral("KASSA")},
            {"MaskEdit9", QStringLiteral("s3cret")},
            {"MaskEdit6", QStringLiteral("192.168.1.11")},
            {"MaskEdit10", QStringLiteral("ARCH")},
            {"MaskEdit11", QStringLiteral("older")},
        };
        for (const auto& f : fields) {
            auto* edit = page->findChild<QLineEdit*>(QLatin1String(f.name));
            ASSERT_NE(edit, nullptr) << f.name;
            EXPECT_EQ(edit->text(), f.value) << f.name;
            // The fields need a name that a screen reader can announce.
            EXPECT_FALSE(edit->accessibleName().isEmpty()) << f.name;
        }
        EXPECT_EQ(shared().lastWarrantyNumber, 5);
        EXPECT_EQ(shared().lastTicketNumber, 9);

        // Passwords show as "*", to the eye and to a screen reader alike.
        for (const char* name : {"MaskEdit9", "MaskEdit11"}) {
            auto* edit = page->findChild<QLineEdit*>(QLatin1String(name));
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << name;
            // One star for each character: "s3cret" is displayed as six of them.
            EXPECT_EQ(edit->displayText(), QString(edit->text().size(), QLatin1Char('*'))) << name;
            // Qt keeps this interface in its own cache, so the test must not delete it.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Value).contains(edit->text())) << name;
        }

        // The lists are compared in order, so the sequence of the entries counts as well.
        const QStringList protocols = {QStringLiteral("Local"), QStringLiteral("NamedPipe"), QStringLiteral("SPX"),
                                       QStringLiteral("TCP")};
        for (const auto& [name, value] : {std::pair{"ComboBox6", QStringLiteral("NamedPipe")},
                                          std::pair{"ComboBox7", QStringLiteral("my own")}}) {
            auto* box = page->findChild<QComboBox*>(QLatin1String(name));
            ASSERT_NE(box, nullptr) << name;
            EXPECT_TRUE(box->isEditable()) << name;
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            // Holds for both boxes: "my own" is displayed in the second one without being added to
            // its list.
            EXPECT_EQ(items, protocols) << name;
            EXPECT_EQ(box->currentText(), value) << name;
        }

        auto* archive = page->findChild<QCheckBox*>(QStringLiteral("CheckBox3"));
        ASSERT_NE(archive, nullptr);
        EXPECT_EQ(archive->text(), QStringLiteral("Переключить программу на работу с архивом"));
        EXPECT_FALSE(archive->isChecked());
        EXPECT_EQ(archive->palette().color(QPalette::WindowText), QColor(Qt::red));

        // Shown tab "База" with its parts; the archive file and the archive server stay hidden.
        EXPECT_EQ(page->tabs->count(), 2);
        EXPECT_EQ(page->tabs->tabText(0), QStringLiteral("База"));
        EXPECT_EQ(page->tabs->tabText(1), QStringLiteral("Сервер"));
        EXPECT_EQ(page->tabs->currentIndex(), 0);
        EXPECT_TRUE(page->MaskEdit3->isVisible());
        EXPECT_EQ(page->MaskEdit3->toolTip(), QStringLiteral("Полный путь к базе"));
        EXPECT_FALSE(page->MaskEdit7->isVisible());
        // The label is found through its buddy, the field it belongs to, and not through its text.
        // It has to be hidden along with the field, or a caption would stand there alone.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->buddy() == page->MaskEdit7) {
                EXPECT_FALSE(label->isVisible());
            }
        }
        EXPECT_FALSE(page->findChild<QGroupBox*>(QStringLiteral("ArchiveServerGroup"))->isVisibleTo(page));
        // The two blanks in the second caption are part of the text searched for, as is the one at
        // the end of "Выполнить " below.
        for (const char* caption : {"Установить Номера", "Создать Базу и  Архив"})
            EXPECT_TRUE(buttonWithText(page, QString::fromUtf8(caption))->isVisible()) << caption;

        QPushButton* remove = buttonWithText(page, QStringLiteral("Удалить базу данных"));
        ASSERT_NE(remove, nullptr);
        // The delete button is there but cannot be pressed when the page opens.
        EXPECT_FALSE(remove->isEnabled());
        EXPECT_EQ(remove->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::red));
        EXPECT_NE(buttonWithText(page, QStringLiteral("Выполнить ")), nullptr);
        EXPECT_TRUE(buttonWithText(page, QStringLiteral("Сохранить"))->isVisible());
        EXPECT_TRUE(buttonWithText(page, QStringLiteral("Закрыть"))->isVisible());
    });
    EXPECT_TRUE(prompts.calls().isEmpty());
}

TEST_F(SettingsPageTest, SaveWritesEveryFieldAndKeepsTheOpenConnection)
{
    // Taken before the save, to be compared with the name in use afterwards.
    const QString openName = dm().databaseName();
    // The layout may already have been applied before this point, so the test looks for an
    // increase and not for a fixed count.
    const int layoutBefore = window.geometryApplied;
    struct Field {
        const char* control;
        QString typed;
        const char* section;
        const char* key;
    };
    const Field fields[] = {
        {"MaskEdit2", QStringLiteral("10.0.0.99"), "BASE", "IP"},
        {"MaskEdit6", QStringLiteral("10.0.0.98"), "ARCHIV", "IP"},
        {"MaskEdit3", QStringLiteral("/data/new.fdb"), "BASE", "FILE"},
        {"MaskEdit7", QStringLiteral("/data/archive.fdb"), "ARCHIV", "FILE"},
        {"MaskEdit8", QStringLiteral("CLERK"), "BASE", "User"},
        {"MaskEdit9", QStringLiteral("pass word"), "BASE", "Password"},
        {"MaskEdit10", QStringLiteral("ARCHIVIST"), "ARCHIV", "User"},
        {"MaskEdit11", QStringLiteral("pw2"), "ARCHIV", "Password"},
        {"MaskEdit17", QStringLiteral("zp2.dat"), "ARCHIV", "NameTableZP"},
        {"MaskEdit19", QStringLiteral("g2.dat"), "ARCHIV", "NameTableGarant"},
    };
    onSettingsPage([&](EditPageSettings* page) {
        for (const Field& f : fields) {
            auto* edit = page->findChild<QLineEdit*>(QLatin1String(f.control));
            ASSERT_NE(edit, nullptr) << f.control;
            // Hidden controls are filled the way the page's own copy reads them.
            if (edit->isVisible())
                typeInto(edit, f.typed);
            else
                edit->setText(f.typed);
        }
        page->ComboBox6->setCurrentText(QStringLiteral("TCP"));
        page->ComboBox7->setCurrentText(QStringLiteral("SPX"));
        // Differs from the 5 that the page loaded, so the value found in memory afterwards must
        // come from the field.
        typeInto(page->MaskEdit4, QStringLiteral("77"));
        typeInto(page->MaskEdit5, QStringLiteral("88"));
        click(buttonWithText(page, QStringLiteral("Сохранить")));
    });
    EXPECT_TRUE(prompts.calls().isEmpty());
    for (const Field& f : fields)
        EXPECT_EQ(iniValue(QLatin1String(f.section), QLatin1String(f.key)), f.typed) << f.section << "." << f.key;
    EXPECT_EQ(iniValue(QStringLiteral("BASE"), QStringLiteral("Protocol")), QStringLiteral("TCP"));
    EXPECT_EQ(iniValue(QStringLiteral("ARCHIV"), QStringLiteral("Protocol")), QStringLiteral("SPX"));
    // The archive box was left unticked, which is stored as "0"; a ticked box is stored as "-1".
    EXPECT_EQ(iniValue(QStringLiteral("ARCHIV"), QStringLiteral("Enable")), QStringLiteral("0"));
    // The numbers go to memory only, never to the file.
    EXPECT_EQ(shared().lastWarrantyNumber, 77);
    EXPECT_EQ(shared().lastTicketNumber, 88);
    // None of the values typed into the other fields contains 77, so they cannot cause a match
    // here.
    EXPECT_FALSE(settingsFile().contains("77"));
    // gen_id with a step of 0 reads the generator without advancing it. It still holds 5, so the
    // 77 did not reach the database either.
    EXPECT_EQ(scratch::scalar(shopName(), QStringLiteral("select gen_id(GNGarant, 0) from rdb$database")), 5);
    // Read back into memory, with the layout applied to the main window.
    EXPECT_EQ(shared().settings.baseIP, QStringLiteral("10.0.0.99"));
    EXPECT_GT(window.geometryApplied, layoutBefore);
    // The connection was opened again on the old name: the new address counts from the next start.
    EXPECT_TRUE(dm().connected());
    EXPECT_EQ(dm().databaseName(), openName);
    // Exactly one entry: the reopening applied the mode once, and it was the working base.
    EXPECT_EQ(window.modes, QList<bool>{false});
}

TEST_F(SettingsPageTest, SavingTheArchiveBoxSwitchesTheMainWindowAtOnceAndBack)
{
    struct Step {
        bool archive;
        QString panel4;
        QString source;
        QString enable;
    };
    // The order matters. The second step starts from the archive mode that the first one saved and
    // switches it back.
    const Step steps[] = {
        {true, QStringLiteral("Архивная база"), QStringLiteral("SelectZakupProdA"), QStringLiteral("-1")},
        {false, QStringLiteral("Рабочая база"), QStringLiteral("SelectZPCount"), QStringLiteral("0")},
    };
    // Kept outside the loop because window.modes keeps growing as well: {true} after the first
    // save, {true, false} after the second. An extra or a missing switch would break the match.
    QList<bool> expectedModes;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.archive);
        onSettingsPage([&](EditPageSettings* page) {
            // The page is opened anew for each step, so the box must show the mode saved before:
            // unticked in the first step, ticked in the second.
            EXPECT_EQ(page->CheckBox3->isChecked(), !st.archive);
            tick(page->CheckBox3);
            click(buttonWithText(page, QStringLiteral("Сохранить")));
            // At once: while the page is still open.
            expectedModes << st.archive;
            EXPECT_EQ(window.modes, expectedModes);
            EXPECT_EQ(window.panel4, st.panel4);
        });
        EXPECT_EQ(dm().browseSource(), st.source);
        EXPECT_EQ(shared().settings.archivEnable, st.archive);
        // Ticked is written as "-1" and unticked as "0".
        EXPECT_EQ(iniValue(QStringLiteral("ARCHIV"), QStringLiteral("Enable")), st.enable);
        EXPECT_TRUE(prompts.calls().isEmpty());
    }
}

TEST_F(SettingsPageTest, SaveWithoutAConnectionWritesTheFileOnly)
{
    // Closed before the page opens, so the number fields are filled without a database. They must
    // still hold integers, because anything else would stop the save.
    dm().closeConnection();
    onSettingsPage([&](EditPageSettings* page) {
        typeInto(page->MaskEdit2, QStringLiteral("10.9.9.9"));
        click(buttonWithText(page, QStringLiteral("Сохранить")));
    });
    EXPECT_EQ(iniValue(QStringLiteral("BASE"), QStringLiteral("IP")), QStringLiteral("10.9.9.9"));
    // No connection was reopened, so no mode was applied to the main window.
    EXPECT_TRUE(window.modes.isEmpty());
    // Saving must not open a connection that was closed before.
    EXPECT_FALSE(dm().connected());
    EXPECT_TRUE(prompts.calls().isEmpty());
}

TEST_F(SettingsPageTest, NumberFieldThatIsNotAnIntegerStopsTheSave)
{
    // Writes a settings file first. Without one, "unchanged" would compare nothing with nothing.
    SaveSettings(&window);
    const QByteArray before = settingsFile();
    ASSERT_FALSE(before.isEmpty());
    // A copy and not a reference, so later changes to the shared settings do not alter it.
    const Settings memoryBefore = shared().settings;
    struct Case {
        QString warranty;
        QString ticket;
        QString message;
    };
    // The first case has a bad warranty number. The other two have a valid one, 1, and a bad
    // ticket number, so they show what happens when only the second conversion fails.
    const Case cases[] = {
        {QStringLiteral("12a"), QStringLiteral("7"), QStringLiteral("'12a' is not a valid integer value")},
        {QStringLiteral("1"), QString(), QStringLiteral("'' is not a valid integer value")},
        {QStringLiteral("1"), QStringLiteral("2 3"), QStringLiteral("'2 3' is not a valid integer value")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        prompts.clear();
        onSettingsPage([&](EditPageSettings* page) {
            // The address and the archive box are changed too, so a save that stopped halfway
            // would leave its mark in the file or in memory.
            typeInto(page->MaskEdit2, QStringLiteral("10.1.1.1"));
            tick(page->CheckBox3);
            typeInto(page->MaskEdit4, c.warranty);
            typeInto(page->MaskEdit5, c.ticket);
            click(buttonWithText(page, QStringLiteral("Сохранить")));
            EXPECT_TRUE(page->isVisible()) << "the page stays open for a correction";
        });
        // Just one message, which quotes the text as it was typed; an empty field gives two quotes
        // with nothing between them.
        EXPECT_EQ(prompts.informations(), QStringList{c.message});
        EXPECT_EQ(settingsFile(), before);
        EXPECT_EQ(shared().settings.baseIP, memoryBefore.baseIP);
        EXPECT_EQ(shared().settings.archivEnable, memoryBefore.archivEnable);
        // The 5 was loaded from the generator when the page opened. A 1 here would mean that the
        // warranty number had been stored before the ticket number was checked.
        EXPECT_EQ(shared().lastWarrantyNumber, 5);
        EXPECT_TRUE(window.modes.isEmpty());
    }
}

TEST_F(SettingsPageTest, LoadingAScriptReplacesTheBoxWithTheChosenFile)
{
    // The Cyrillic table name makes the two files differ in their bytes; with plain Latin text
    // both encodings would give the same file.
    const QString script = QStringLiteral("CREATE TABLE т_товар (a int)#\nCREATE TABLE t2 (a int)#\n");
    const QString utf8Path = appPath(QStringLiteral("utf8.sql"));
    const QString cp1251Path = appPath(QStringLiteral("cp1251.sql"));
    {
        // The inner block ends the life of both QFile objects, which flushes and closes the files
        // before the page reads them.
        QFile f(utf8Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
        QFile g(cp1251Path);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        QStringEncoder enc("windows-1251");
        g.write(enc.encode(script));
    }
    struct Case {
        const char* what;
        QString answer;  // the file chosen in the dialog; empty: cancelled
        QString box;
        bool errorShown;
    };
    // After a cancelled dialog and after a missing file the box is empty and not back at the old
    // text; only the missing file brings up a message.
    const Case cases[] = {
        {"UTF-8 file", utf8Path, script, false},
        {"Windows-1251 file", cp1251Path, script, false},
        {"dialog cancelled", QString(), QString(), false},
        {"file gone", appPath(QStringLiteral("missing.sql")), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        // The answer has to be in place before the command runs, because the command asks for the
        // file straight away.
        prompts.answerFile(c.answer);
        onSettingsPage([&](EditPageSettings* page) {
            // Text to be replaced, so loaded text that was merely appended would be noticed.
            page->scriptBox->setPlainText(QStringLiteral("old text"));
            // The pop-up menu of the script box holds the one command.
            const QList<QAction*> popup = page->scriptBox->actions();
            ASSERT_EQ(popup.size(), 1);
            EXPECT_EQ(page->scriptBox->contextMenuPolicy(), Qt::ActionsContextMenu);
            EXPECT_EQ(popup.first()->text(), QStringLiteral("Загрузить скрипт"));
            // Runs the command as a choice from the menu would, without opening the menu itself.
            popup.first()->trigger();
            EXPECT_EQ(page->scriptBox->toPlainText(), c.box);
        });
        // Must stop the test when nothing was recorded, since first() may not be called on an
        // empty list.
        ASSERT_FALSE(prompts.calls().isEmpty());
        EXPECT_EQ(prompts.calls().first().kind, PromptRecorder::Kind::OpenFile);
        // Counts messages only, so the file dialog recorded in the same list does not add to the
        // number.
        EXPECT_EQ(prompts.informations().size(), c.errorShown ? 1 : 0);
    }
}
