// Database administration against the real server: creation and the script runner driven on the
// settings page, the last numbers, and the archiving schedule.
#include "AdminFixture.h"

#include "app/Convert.h"
#include "app/EditPageSettings.h"
#include "db/ScriptSplit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The settings page of an edit window shown for the test (not modally, so the test drives it).
// On a database without the shop script the opening step cannot read the last numbers; tests
// that are about something else pass a fixture whose traces of that are then forgotten.
struct SettingsPageWindow {
    // The page number is stored in shared() before the form is made. Whatever opening prompts or
    // logs is already recorded when show() returns, so forget() has to come last. It drops
    // everything recorded up to that point, including what the test itself caused earlier.
    explicit SettingsPageWindow(FakeMainWindow& main, AdminFixture* forgetOpening = nullptr)
    {
        shared().currentPage = PageSettings;
        form = std::make_unique<TForm2>(&main, &main, main.statusSetter());
        form->show();
        // The cast is unchecked, so PageSettings must name the EditPageSettings page. The form
        // keeps the page; this pointer is good only while form lives.
        page = static_cast<EditPageSettings*>(form->page(PageSettings));
        if (forgetOpening)
            forgetOpening->forget();
    }
    // A test may close the form itself before it drops its database. The form is then hidden and
    // the second reject() is skipped. A test left early by a failed ASSERT still gets its window
    // closed here.
    ~SettingsPageWindow()
    {
        if (form && form->isVisible())
            form->reject();
    }
    // Picks the tab by its exact caption with a real click. An unknown caption clicks nothing and
    // is caught by the check at the end. That ASSERT leaves only this helper: the calling test
    // records the failure and goes on.
    void showTab(const QString& title)
    {
        QTabBar* bar = page->tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title)
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        ASSERT_EQ(page->tabs->tabText(page->tabs->currentIndex()), title);
    }
    // Null when no button shows exactly this text, which click() then reports. Spaces count: the
    // captions used below include one with a trailing space and one with two spaces in the middle.
    QPushButton* button(const QString& text) { return buttonWithText(page, text); }

    std::unique_ptr<TForm2> form;
    EditPageSettings* page = nullptr;
};

// The first column of each row as a set. Trimming is needed because Firebird pads the names in its
// system tables with blanks, and "T_ONE   " would never equal "T_ONE". The database is given by
// name, so tests can also call this after dm() has lost its connection.
QSet<QString> names(const QString& database, const QString& sql)
{
    QSet<QString> out;
    for (const fb::Row& r : scratch::query(database, sql))
        out << r.at(0).toString().trimmed();
    return out;
}

// Views and the server's own system tables are in this list too, so tests ask whether a name is
// contained and never compare the whole set.
QSet<QString> relations(const QString& database)
{
    return names(database, QStringLiteral("select rdb$relation_name from rdb$relations"));
}

using scratch::scalar;

// Every object a script statement creates, by the system table that lists its kind.
struct ScriptObject {
    // Upper-case keyword as captured from the statement; it is the key for looking up the matching
    // system table.
    QString kind;
    // Spelled as the server stores it, so it can be compared directly with what names() returns.
    QString name;
};

// Splits the script, strips comments and keeps the statements that begin by creating something;
// inserts, grants and the like are passed over. "create unique index i_a on t (a)" gives kind
// INDEX and name I_A.
QList<ScriptObject> createdObjects(const QString& script)
{
    // The lazy match ends a block comment at its first closing mark, so code between two comments
    // survives. The option lets such a comment span lines, while a "--" comment stops at its line
    // end.
    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/|--[^\\n]*"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // Anchored to the start of the statement, so a CREATE inside a procedure body is not counted.
    // The modifiers before INDEX may repeat, as in UNIQUE DESCENDING, and are not captured: group
    // 1 is the kind, group 2 the name.
    static const QRegularExpression create(
        QStringLiteral("^(?:CREATE\\s+OR\\s+ALTER|RECREATE|CREATE)\\s+(?:(?:UNIQUE|ASC|ASCENDING|DESC|DESCENDING)\\s+)*"
                       "(TABLE|VIEW|PROCEDURE|TRIGGER|SEQUENCE|GENERATOR|EXCEPTION|DOMAIN|INDEX)\\s+(\"[^\"]+\"|[\\w$]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QList<ScriptObject> objects;
    for (QString statement : SplitScript(script)) {
        // Comments go before the trim; otherwise a statement with a comment above it would not
        // start with CREATE and would be missed.
        statement.remove(comments);
        const auto m = create.match(statement.trimmed());
        if (!m.hasMatch())
            continue;
        QString name = m.captured(2);
        // Follows the server's rule for identifiers: a quoted name loses its quotes and keeps its
        // case, an unquoted one is folded to upper case, so t_one becomes T_ONE.
        name = name.startsWith(QLatin1Char('"')) ? name.mid(1, name.size() - 2) : name.toUpper();
        objects.append({m.captured(1).toUpper(), name});
    }
    return objects;
}

}  // namespace

// Tests on this fixture make their own scratch databases, or need none. Those that need the
// complete shop schema use ShopAdminTest further down.
class AdminTest : public AdminFixture {};

TEST_F(AdminTest, SettingsPageOnADatabaseWithoutTheScriptReportsTheUnreadNumbers)
{
    scratch::Database db(QStringLiteral("admin-bare"));
    db.pointSettings(shared().settings);
    ASSERT_EQ(CreateDatabaseFile(Server::Working), 1);
    // A recognisable value put in before the window opens: the failed read must leave it alone,
    // and the page then shows 17 and not a default.
    shared().lastWarrantyNumber = 17;
    SettingsPageWindow w(window);
    // Exactly one entry: after GetNGarant fails, no second entry for the ticket number follows.
    EXPECT_EQ(runLog(), QStringList{QStringLiteral("Error execute procedure GetNGarant")});
    // The general error report: reading the result that was never read fails.
    ASSERT_EQ(prompts.informations().size(), 1);
    EXPECT_FALSE(prompts.informations().first().isEmpty());
    EXPECT_TRUE(dm().connected());  // the failure reset reconnected
    EXPECT_EQ(w.page->MaskEdit4->text(), QStringLiteral("17"));
    EXPECT_EQ(w.page->tabs->currentIndex(), 0);
    EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Настойки"));
}

// ---- creation and the administrator's script -----------------------------------------------

TEST_F(AdminTest, CreatesTheDatabaseAndArchiveFromThePageThenTheShopScriptBuildsEveryObject)
{
    scratch::Database db(QStringLiteral("admin-shop"));
    db.pointSettings(shared().settings);
    SettingsPageWindow w(window);
    // A precondition for the button, which does nothing while a connection is open.
    ASSERT_FALSE(dm().connected());

    click(w.button(QStringLiteral("Создать Базу и  Архив")));
    EXPECT_EQ(prompts.informations(), QStringList{QStringLiteral("База создана, Архив создан")});
    ASSERT_TRUE(dm().connected());
    EXPECT_EQ(dm().databaseName(), db.name());
    // A null override cursor means that every busy cursor set during the command was restored; one
    // left behind would stay over the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Both archive tables are looked for in the database just created: here the archive is a pair
    // of tables in it, not a second database.
    const QSet<QString> archive = relations(db.name());
    EXPECT_TRUE(archive.contains(QStringLiteral("ARCHIVZAKUPPROD")));
    EXPECT_TRUE(archive.contains(QStringLiteral("ARCHIVGARANT")));

    w.showTab(QStringLiteral("Сервер"));
    prompts.clear();
    // The answer is queued ahead of the click because the file dialog is asked for while the click
    // is being handled.
    prompts.answerFile(scratch::shopScriptPath());
    click(w.page->findChild<QToolButton*>(QStringLiteral("LoadScriptButton")));
    ASSERT_EQ(prompts.calls().size(), 1);
    EXPECT_EQ(prompts.calls().first().kind, PromptRecorder::Kind::OpenFile);
    const QString script = scratch::readShopScript();
    ASSERT_FALSE(script.isEmpty());
    EXPECT_EQ(w.page->scriptBox->toPlainText(), script);

    prompts.clear();
    click(w.button(QStringLiteral("Выполнить ")));
    EXPECT_EQ(prompts.informations(), QStringList{QStringLiteral("Запрос к базе выполнен")});
    EXPECT_TRUE(w.page->scriptBox->toPlainText().isEmpty());
    // This is what shows that each statement worked. The completion message above appears even
    // when statements fail, and the failures go to run.log.
    EXPECT_TRUE(runLog().isEmpty()) << qPrintable(runLog().join(QLatin1Char('\n')));
    EXPECT_TRUE(dm().connected());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // What the script says it creates is there...
    const QMap<QString, QString> catalogue = {
        {QStringLiteral("TABLE"), QStringLiteral("select rdb$relation_name from rdb$relations")},
        {QStringLiteral("VIEW"), QStringLiteral("select rdb$relation_name from rdb$relations")},
        {QStringLiteral("PROCEDURE"), QStringLiteral("select rdb$procedure_name from rdb$procedures")},
        {QStringLiteral("TRIGGER"), QStringLiteral("select rdb$trigger_name from rdb$triggers")},
        {QStringLiteral("SEQUENCE"), QStringLiteral("select rdb$generator_name from rdb$generators")},
        {QStringLiteral("GENERATOR"), QStringLiteral("select rdb$generator_name from rdb$generators")},
        {QStringLiteral("EXCEPTION"), QStringLiteral("select rdb$exception_name from rdb$exceptions")},
        {QStringLiteral("DOMAIN"), QStringLiteral("select rdb$field_name from rdb$fields")},
        {QStringLiteral("INDEX"), QStringLiteral("select rdb$index_name from rdb$indices")},
    };
    // One query per kind, made before the comparison. TABLE and VIEW read the same system table,
    // as do SEQUENCE and GENERATOR, so either key of a pair gives the same set.
    QMap<QString, QSet<QString>> present;
    for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it)
        present[it.key()] = names(db.name(), it.value());
    const QList<ScriptObject> objects = createdObjects(script);
    // Guards the loop below: if the pattern stopped recognising statements, an empty list would
    // pass without checking anything.
    EXPECT_GT(objects.size(), 40);
    // The catalogue has a key for each kind the pattern can capture. A kind added to the pattern
    // alone would find an empty set here and fail.
    for (const ScriptObject& o : objects)
        EXPECT_TRUE(present[o.kind].contains(o.name)) << qPrintable(o.kind) << " " << qPrintable(o.name);

    // ...and so is everything the system calls by name.
    const QSet<QString> procedures = present[QStringLiteral("PROCEDURE")];
    // The TABLE query lists views as well, so one set answers for both.
    const QSet<QString> tablesAndViews = present[QStringLiteral("TABLE")];
    for (const char* p :
         {"ADDZAKUP", "ADDREMONT", "UPDATEZAKUP", "UPDATEREMONT", "UPDATEPROD", "PROD", "DELETEZAKUP", "RETURNPOSTAV",
          "DELETEPROD", "GENNGARANT", "GENNTALONA", "GETNGARANT", "GETNTALONA", "ADDGARANTIN", "GARANTOUTFIRMA",
          "GARANTWORK", "GARANTOUT", "DELETEGARANTIN", "ADDPOSTAV", "UPDATEPOSTAV", "ADDKOMPLEKT", "ADDMODEL", "ADDKL",
          "UPDATEKOMPLEKT", "UPDATEMODEL", "UPDATEKL", "DELETEPOSTAV", "DELETEKOMPLEKT", "DELETEMODEL", "DELETEKL",
          "ARCHIVBASE"})
        EXPECT_TRUE(procedures.contains(QLatin1String(p))) << p;
    // These names may be views or selectable procedures, since a select can read from either;
    // being found in one of the two sets is enough.
    for (const char* r : {"SELECTZPCOUNT", "SELECTZAKUPPRODA", "SELECTZPONGARANT", "SELECTZAKUPPERIOD",
                          "SELECTPRODPERIOD", "SELECTZPREMONT", "SELECTALLSERIAL", "SELECTPPERIODGARANT",
                          "SELECTZPGTALON", "SELECTMODEL", "SELECTMODELDIC", "SELECTGARANT"})
        EXPECT_TRUE(procedures.contains(QLatin1String(r)) || tablesAndViews.contains(QLatin1String(r))) << r;
    for (const char* t : {"GARANT", "POSTAV", "KOMPLEKT", "KL", "ARCHIVZAKUPPROD", "ARCHIVGARANT"})
        EXPECT_TRUE(tablesAndViews.contains(QLatin1String(t))) << t;
    for (const char* g : {"GNGARANT", "GNTALONA"})
        EXPECT_TRUE(present[QStringLiteral("SEQUENCE")].contains(QLatin1String(g))) << g;
}

// A statement counts only when a # closes it; text after the last # is dropped without a log
// entry. Each statement is committed separately, a failure does not stop the ones after it, and
// the completion message comes in every case.
TEST_F(AdminTest, ScriptRunnerSplitsAtHashAndCommitsEveryStatementOnItsOwn)
{
    struct Case {
        const char* what;
        QString script;
        QStringList present;   // tables that must exist afterwards
        QStringList absent;
        // Compared as a whole, so an extra entry fails as much as a missing one. Each entry is
        // "Error Run Script " plus the statement's text, with its inner line breaks kept and the
        // outer ones gone.
        QStringList logged;    // run.log messages, in order
    };
    // In the last case "a##b#" makes three statements: a, an empty one, and b. The empty one is
    // sent too and fails, which gives the log entry with nothing after its prefix, and b still
    // runs.
    const QList<Case> cases = {
        {"two statements", QStringLiteral("CREATE TABLE t_one (a int)#\r\nCREATE TABLE t_two (a int)#\r\n"),
         {QStringLiteral("T_ONE"), QStringLiteral("T_TWO")}, {}, {}},
        {"no terminator at all", QStringLiteral("CREATE TABLE t_none (a int)"), {}, {QStringLiteral("T_NONE")}, {}},
        {"text after the last terminator",
         QStringLiteral("  \n CREATE TABLE t_first (a int) #\nCREATE TABLE t_dropped (a int)\n"),
         {QStringLiteral("T_FIRST")}, {QStringLiteral("T_DROPPED")}, {}},
        {"failing middle statement",
         QStringLiteral("CREATE TABLE t_a (a int)#\nINSERT INTO t_missing\n  VALUES (1)#\nCREATE TABLE t_c (a int)#"),
         {QStringLiteral("T_A"), QStringLiteral("T_C")}, {},
         {QStringLiteral("Error Run Script INSERT INTO t_missing\n  VALUES (1)")}},
        // The unique index is built when its statement commits; that failure must not stay pending
        // and take the following statements down with it.
        {"statement failing at its commit",
         QStringLiteral("CREATE TABLE t_d (a int)#INSERT INTO t_d VALUES (1)#INSERT INTO t_d VALUES (1)#"
                        "CREATE UNIQUE INDEX t_d_u ON t_d (a)#CREATE TABLE t_after (a int)#"),
         {QStringLiteral("T_D"), QStringLiteral("T_AFTER")}, {},
         {QStringLiteral("Error Run Script CREATE UNIQUE INDEX t_d_u ON t_d (a)")}},
        {"two terminators in a row", QStringLiteral("CREATE TABLE t_e (a int)##CREATE TABLE t_f (a int)#"),
         {QStringLiteral("T_E"), QStringLiteral("T_F")}, {}, {QStringLiteral("Error Run Script ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database for each case, dropped at the end of the round, so a table left by one
        // case cannot satisfy or spoil the next.
        scratch::Database db(QStringLiteral("admin-script"));
        db.pointSettings(shared().settings);
        ASSERT_EQ(CreateDatabaseFile(Server::Working), 1);
        QFile::remove(appPath(QStringLiteral("run.log")));
        prompts.clear();
        {
            // Passing the fixture discards the failed reading of the last numbers, which a
            // database without the shop script causes at every opening. The exact comparison of
            // the log further down depends on it.
            SettingsPageWindow w(window, this);
            w.showTab(QStringLiteral("Сервер"));
            w.page->scriptBox->setPlainText(c.script);
            click(w.button(QStringLiteral("Выполнить ")));
            EXPECT_EQ(prompts.informations(), QStringList{QStringLiteral("Запрос к базе выполнен")});
            EXPECT_TRUE(w.page->scriptBox->toPlainText().isEmpty());
        }
        EXPECT_EQ(runLog(), c.logged);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(dm().connected());
        const QSet<QString> tables = relations(db.name());
        for (const QString& t : c.present)
            EXPECT_TRUE(tables.contains(t)) << qPrintable(t);
        for (const QString& t : c.absent)
            EXPECT_FALSE(tables.contains(t)) << qPrintable(t);
        // Only the case that fails at its commit makes this table. The two equal rows are what
        // breaks the unique index, and a count of 2 shows that both inserts had been committed
        // before it and were not rolled back with it.
        if (tables.contains(QStringLiteral("T_D"))) {
            EXPECT_EQ(scalar(db.name(), QStringLiteral("select count(*) from t_d")), 2);
        }
        db.drop();
    }
}

TEST_F(AdminTest, ArchiveBoxChoosesTheServerToCreateAndTheUserToConnect)
{
    // Not connected: the ticked box creates the database of the archive server.
    {
        scratch::Database working(QStringLiteral("admin-work"));
        scratch::Database archive(QStringLiteral("admin-arch"));
        working.pointSettings(shared().settings);
        archive.pointSettings(shared().settings);
        Settings& s = shared().settings;
        // Both pointSettings calls write into the same settings, so the two file names are
        // assigned afterwards to make sure the servers point at different files.
        s.baseFile = working.file();
        s.archivFile = archive.file();
        SettingsPageWindow w(window);
        tick(w.page->CheckBox3);
        ASSERT_TRUE(w.page->CheckBox3->isChecked());
        w.showTab(QStringLiteral("Сервер"));
        w.page->scriptBox->setPlainText(QStringLiteral("CREATE TABLE t_on_archive (a int)#"));
        // With no connection, the runner first creates the database of the chosen server and then
        // runs the script in it.
        click(w.button(QStringLiteral("Выполнить ")));
        EXPECT_EQ(prompts.informations(), QStringList{QStringLiteral("Запрос к базе выполнен")});
        EXPECT_EQ(dm().databaseName(), archive.name());
        EXPECT_TRUE(relations(archive.name()).contains(QStringLiteral("T_ON_ARCHIVE")));
        // Finding the table in the archive database is not enough: the working server's file must
        // not have been created along the way.
        EXPECT_FALSE(QFile::exists(working.file()));
        w.form->reject();
        archive.drop();
    }

    // Connected: the box picks the user and password the runner reconnects with.
    struct Case {
        const char* what;
        bool box;
        bool badBaseUser;
        bool badArchiveUser;
        // True when the script is expected to run, so that the table exists afterwards.
        bool runs;
    };
    // The run fails exactly when the login picked by the box is the wrong one: ticked takes the
    // archive user, clear the working user. A wrong name on the other side must make no
    // difference, which the second and third rows show.
    const Case cases[] = {
        {"box ticked, archive user wrong", true, false, true, false},
        {"box ticked, working user wrong", true, true, false, true},
        {"box clear, archive user wrong", false, false, true, true},
        {"box clear, working user wrong", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch::Database db(QStringLiteral("admin-user"));
        db.pointSettings(shared().settings);
        ASSERT_EQ(CreateDatabaseFile(Server::Working), 1);
        // The name is spoiled after the database has been created with a good login. The open
        // connection is not touched by this; the new name takes effect when the runner reconnects.
        if (c.badBaseUser)
            shared().settings.baseUser = QStringLiteral("NO_SUCH_TARVELO_USER");
        if (c.badArchiveUser)
            shared().settings.archivUser = QStringLiteral("NO_SUCH_TARVELO_USER");
        SettingsPageWindow w(window, this);
        if (c.box)
            tick(w.page->CheckBox3);
        ASSERT_EQ(w.page->CheckBox3->isChecked(), c.box);
        w.showTab(QStringLiteral("Сервер"));
        w.page->scriptBox->setPlainText(QStringLiteral("CREATE TABLE t_user (a int)#"));
        click(w.button(QStringLiteral("Выполнить ")));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(relations(db.name()).contains(QStringLiteral("T_USER")), c.runs);
        if (c.runs) {
            EXPECT_EQ(prompts.informations(), QStringList{QStringLiteral("Запрос к базе выполнен")});
            EXPECT_TRUE(w.page->scriptBox->toPlainText().isEmpty());
        } else {
            // The refused login ends in the general error report; the box keeps the script.
            ASSERT_EQ(prompts.informations().size(), 1);
            EXPECT_NE(prompts.informations().first(), QStringLiteral("Запрос к базе выполнен"));
            EXPECT_FALSE(dm().connected());
            EXPECT_FALSE(w.page->scriptBox->toPlainText().isEmpty());
        }
        // Closed before the drop, while w is still in scope; its destructor then finds the form
        // hidden and does nothing.
        w.form->reject();
        db.drop();
    }
}

TEST_F(AdminTest, CreateButtonTellsItsOutcomeAndDoesNothingWhileConnected)
{
    scratch::Database db(QStringLiteral("admin-create"));
    db.pointSettings(shared().settings);
    ASSERT_EQ(CreateDatabaseFile(Server::Working), 1);
    {
        SettingsPageWindow w(window, this);
        click(w.button(QStringLiteral("Создать Базу и  Архив")));
        // While connected the button is silent: no message, no log entry and, as the next checks
        // show, no archive tables.
        EXPECT_TRUE(prompts.calls().isEmpty());
        EXPECT_TRUE(runLog().isEmpty());
        EXPECT_FALSE(relations(db.name()).contains(QStringLiteral("ARCHIVZAKUPPROD")));
    }

    // The file exists already: the creation fails.
    dm().closeConnection();
    {
        SettingsPageWindow w(window);
        click(w.button(QStringLiteral("Создать Базу и  Архив")));
        EXPECT_EQ(prompts.informations(), QStringList{QStringLiteral("Ошибка создания базы")});
        EXPECT_EQ(runLog(), QStringList{QStringLiteral("Error CREATE DATABASE")});
        EXPECT_FALSE(dm().connected());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // An archive file name the server cannot hold: the database stands, the archive does not.
    db.drop();
    // The drop removed the existing file, so this time creation can succeed and the failure is
    // left to the archive step.
    db.pointSettings(shared().settings);
    shared().settings.nameTableZP = QString(300, QLatin1Char('z'));
    // The log still holds the failed creation from the step before, and the comparison below
    // expects a single entry.
    QFile::remove(appPath(QStringLiteral("run.log")));
    prompts.clear();
    {
        SettingsPageWindow w(window);
        click(w.button(QStringLiteral("Создать Базу и  Архив")));
        EXPECT_EQ(prompts.informations(), QStringList{QStringLiteral("База создана, Ошибка создания архива")});
        EXPECT_EQ(runLog(), QStringList{QStringLiteral("Error Run Script Create Archiv ZakupProd Table")});
        EXPECT_TRUE(dm().connected());
        const QSet<QString> tables = relations(db.name());
        EXPECT_FALSE(tables.contains(QStringLiteral("ARCHIVZAKUPPROD")));
        // The two tables are created independently: the failure of the first does not keep the
        // second from being made.
        EXPECT_TRUE(tables.contains(QStringLiteral("ARCHIVGARANT")));
    }
}

// The result is 1 when both tables are made, -1 when only the stock table fails, and -2 whenever
// the warranty table fails. So -2 says nothing about the stock table; with both failing the result
// is also -2, and the two log entries tell the difference.
TEST_F(AdminTest, ArchiveTablesResultTellsWhichTableFailed)
{
    const QString tooLong(300, QLatin1Char('n'));
    struct Case {
        const char* what;
        bool zpFails;
        bool garantFails;
        int result;
    };
    const Case cases[] = {
        {"both created", false, false, 1},
        {"stock table fails", true, false, -1},
        {"warranty table fails", false, true, -2},
        {"both fail", true, true, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch::Database db(QStringLiteral("admin-tables"));
        db.pointSettings(shared().settings);
        if (c.zpFails)
            shared().settings.nameTableZP = tooLong;
        if (c.garantFails)
            shared().settings.nameTableGarant = tooLong;
        ASSERT_EQ(CreateDatabaseFile(Server::Working), 1);
        QFile::remove(appPath(QStringLiteral("run.log")));
        EXPECT_EQ(CreateArchiveTables(), c.result);
        // One log entry for each failed table; the flags add up as 0 or 1, so two failures expect
        // 2.
        EXPECT_EQ(runLog().size(), int(c.zpFails) + int(c.garantFails));
        const QSet<QString> tables = relations(db.name());
        EXPECT_EQ(tables.contains(QStringLiteral("ARCHIVZAKUPPROD")), !c.zpFails);
        EXPECT_EQ(tables.contains(QStringLiteral("ARCHIVGARANT")), !c.garantFails);
        // A failed statement must not leave its transaction open on the shared query object,
        // whatever the result was.
        EXPECT_FALSE(dm().IBSQL1.inTransaction());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        db.drop();
    }
}

// ---- last numbers -------------------------------------------------------------------------------

class ShopAdminTest : public ShopFixture {
protected:
    // Hides the fixture's private function of the same name, which holds the database object; the
    // scratch helpers used here take the database name.
    static QString shop() { return shopName(); }
};

TEST_F(ShopAdminTest, LastNumbersAreShownSetAndReadBack)
{
    // The shop database is shared by the tests of this program, so the generators are set to known
    // values and not assumed to be fresh.
    scratch::execute(shop(), QStringLiteral("SET GENERATOR GNGarant TO 41"));
    scratch::execute(shop(), QStringLiteral("SET GENERATOR GNTalona TO 7"));
    {
        SettingsPageWindow w(window);
        EXPECT_EQ(w.page->MaskEdit4->text(), QStringLiteral("41"));
        EXPECT_EQ(w.page->MaskEdit5->text(), QStringLiteral("7"));
        EXPECT_EQ(shared().lastWarrantyNumber, 41);
        EXPECT_EQ(shared().lastTicketNumber, 7);

        typeInto(w.page->MaskEdit4, QStringLiteral("500"));
        typeInto(w.page->MaskEdit5, QStringLiteral("1200"));
        click(w.button(QStringLiteral("Установить Номера")));
        EXPECT_TRUE(prompts.calls().isEmpty());
        EXPECT_TRUE(runLog().isEmpty());
        // gen_id with a step of 0 reads a generator without moving it, so checking does not change
        // the number. Read with 1, it would give 501 and leave 501 behind.
        EXPECT_EQ(scalar(shop(), QStringLiteral("select gen_id(GNGarant, 0) from rdb$database")), 500);
        EXPECT_EQ(scalar(shop(), QStringLiteral("select gen_id(GNTalona, 0) from rdb$database")), 1200);
    }
    {
        // A second window reads the numbers again when it opens, so the page is checked from the
        // setting of the numbers through to their display.
        SettingsPageWindow again(window);
        EXPECT_EQ(again.page->MaskEdit4->text(), QStringLiteral("500"));
        EXPECT_EQ(again.page->MaskEdit5->text(), QStringLiteral("1200"));
    }

    // A text that is not a 32-bit integer stops the command before any statement runs.
    struct Bad {
        QString warranty;
        QString ticket;
        QString message;
    };
    // Each row has one bad text. In the second, 600 is valid but still must not be set, which
    // shows that both texts are converted before the first statement. 4294967296 is 2 to the power
    // 32: all digits, yet too large for 32 bits.
    const Bad bad[] = {
        {QStringLiteral("5x0"), QStringLiteral("1300"), QStringLiteral("'5x0' is not a valid integer value")},
        {QStringLiteral("600"), QStringLiteral(""), QStringLiteral("'' is not a valid integer value")},
        {QStringLiteral("4294967296"), QStringLiteral("1"), QStringLiteral("'4294967296' is not a valid integer value")},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message.toStdString());
        prompts.clear();
        SettingsPageWindow w(window);
        typeInto(w.page->MaskEdit4, b.warranty);
        typeInto(w.page->MaskEdit5, b.ticket);
        click(w.button(QStringLiteral("Установить Номера")));
        EXPECT_EQ(prompts.informations(), QStringList{b.message});
        // Still the values set in the first part of the test; each round checks both generators,
        // the one with a valid text included.
        EXPECT_EQ(scalar(shop(), QStringLiteral("select gen_id(GNGarant, 0) from rdb$database")), 500);
        EXPECT_EQ(scalar(shop(), QStringLiteral("select gen_id(GNTalona, 0) from rdb$database")), 1200);
    }
}

TEST_F(ShopAdminTest, LastNumbersAreNotReadWithoutAConnection)
{
    dm().closeConnection();
    shared().lastWarrantyNumber = 12;
    shared().lastTicketNumber = 34;
    // Without a connection the result is -1 and the remembered numbers stay, so the page shows 12
    // and 34. Unlike a read that fails on the server, this raises no prompt.
    EXPECT_EQ(ReadLastNumbers(), -1);
    SettingsPageWindow w(window);
    EXPECT_EQ(w.page->MaskEdit4->text(), QStringLiteral("12"));
    EXPECT_EQ(w.page->MaskEdit5->text(), QStringLiteral("34"));
    EXPECT_TRUE(prompts.calls().isEmpty());
}

TEST_F(AdminTest, SettingGeneratorsThatAreMissingIsLoggedAndResetsTheConnection)
{
    scratch::Database db(QStringLiteral("admin-nogen"));
    db.pointSettings(shared().settings);
    ASSERT_EQ(CreateDatabaseFile(Server::Working), 1);
    SettingsPageWindow w(window, this);
    typeInto(w.page->MaskEdit4, QStringLiteral("500"));
    typeInto(w.page->MaskEdit5, QStringLiteral("1200"));
    click(w.button(QStringLiteral("Установить Номера")));
    EXPECT_TRUE(prompts.calls().isEmpty());
    // Both statements are tried although the first one fails, and the entries do not carry the
    // number. The outer parentheses keep the comma inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(runLog(), (QStringList{QStringLiteral("SET GENERATOR GNGarant TO"), QStringLiteral("SET GENERATOR GNTalona TO")}));
    EXPECT_TRUE(dm().connected());
    EXPECT_FALSE(dm().IBSQL1.inTransaction());
}

// ---- archiving ---------------------------------------------------------------------------------

TEST_F(ShopAdminTest, ArchivingRunsOnlyWhenMoreDaysThanTheIntervalHavePassed)
{
    const QDate today = QDate::currentDate();
    struct Case {
        const char* what;
        QString lastScan;
        int interval;
        bool due;
    };
    // The comparison is strict: 10 days against an interval of 10 is not due, 11 days is. An empty
    // date is due whatever the interval. The last row checks that a date like 5.3.2024 is read as
    // well; 20 days is under 30, so it must not run.
    const Case cases[] = {
        {"10 days ago, interval 10", ShortDateText(today.addDays(-10)), 10, false},
        {"11 days ago, interval 10", ShortDateText(today.addDays(-11)), 10, true},
        {"today, interval 0", ShortDateText(today), 0, false},
        {"yesterday, interval 0", ShortDateText(today.addDays(-1)), 0, true},
        {"never archived", QString(), 99999, true},
        {"written without leading zeros", QStringLiteral("%1.%2.%3").arg(today.addDays(-20).day()).arg(today.addDays(-20).month()).arg(today.addDays(-20).year()), 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts without a file, so the value read back at the end comes from this
        // round and not from an earlier one.
        QFile::remove(appPath(QStringLiteral("settings.ini")));
        window.panel1History.clear();
        Settings& s = shared().settings;
        s.archivDateLastScan = c.lastScan;
        s.archivDateInterval = c.interval;
        // For the never-archived case the key is left out of the file altogether, as it would be
        // before a first run.
        if (!c.lastScan.isEmpty())
            WriteSettingsValue(QStringLiteral("ARCHIV"), QStringLiteral("DateLastScan"), c.lastScan);

        ArchiveIfDue(window.statusSetter());

        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(runLog().isEmpty()) << qPrintable(runLog().join(QLatin1Char('\n')));
        if (c.due) {
            EXPECT_EQ(window.panel1History, QStringList{QStringLiteral("Сжатие выполненно")});
            EXPECT_EQ(s.archivDateLastScan, ShortDateText(today));
            EXPECT_EQ(iniValue(QStringLiteral("ARCHIV"), QStringLiteral("DateLastScan")), ShortDateText(today));
        } else {
            EXPECT_EQ(window.panel1History, QStringList{QStringLiteral("Сжатие не проводится")});
            // A skipped run rewrites nothing: the date keeps its original text in memory and in
            // the file, even when it was written without leading zeros.
            EXPECT_EQ(s.archivDateLastScan, c.lastScan);
            EXPECT_EQ(iniValue(QStringLiteral("ARCHIV"), QStringLiteral("DateLastScan")), c.lastScan);
        }
    }
}

TEST_F(ShopAdminTest, ForcedArchivingAlwaysRunsAndRecordsToday)
{
    const QDate today = QDate::currentDate();
    Settings& s = shared().settings;
    // With today's date and an interval of 99999, ArchiveIfDue would skip the run, so a run here
    // can only come from the forcing.
    s.archivDateLastScan = ShortDateText(today);
    s.archivDateInterval = 99999;

    ForceArchive(window.statusSetter());
    EXPECT_EQ(window.panel1History, QStringList{QStringLiteral("Сжатие выполненно")});
    EXPECT_EQ(s.archivDateLastScan, ShortDateText(today));
    EXPECT_EQ(iniValue(QStringLiteral("ARCHIV"), QStringLiteral("DateLastScan")), ShortDateText(today));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Without a connection nothing runs: the past date stays in memory only, and no status is set.
    dm().closeConnection();
    window.panel1History.clear();
    s.archivDateInterval = 30;
    ForceArchive(window.statusSetter());
    EXPECT_TRUE(window.panel1History.isEmpty());
    // Forcing works by moving the date back to one day more than the interval: 30 gives today
    // minus 31, which is just due. A completed run replaces it with today, but without a
    // connection it stays.
    EXPECT_EQ(s.archivDateLastScan, ShortDateText(today.addDays(-31)));
    // Today's date here is left from the first, successful run; the moved-back date was not
    // written to the file.
    EXPECT_EQ(iniValue(QStringLiteral("ARCHIV"), QStringLiteral("DateLastScan")), ShortDateText(today));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AdminTest, FailedArchivingKeepsTheDateAndStillReportsTheRun)
{
    // A database without ArchivBase.
    scratch::Database db(QStringLiteral("admin-noarchiv"));
    db.pointSettings(shared().settings);
    ASSERT_EQ(CreateDatabaseFile(Server::Working), 1);
    // Five days ago against an interval of 1 makes the run due, so the procedure really is called
    // and fails for being absent.
    const QString past = ShortDateText(QDate::currentDate().addDays(-5));
    Settings& s = shared().settings;
    s.archivDateLastScan = past;
    s.archivDateInterval = 1;
    WriteSettingsValue(QStringLiteral("ARCHIV"), QStringLiteral("DateLastScan"), past);

    ArchiveIfDue(window.statusSetter());
    EXPECT_EQ(runLog(), QStringList{QStringLiteral("Error execute procedure ArchivBase")});
    // The status text is the same as after a successful run; the failure shows in run.log and in
    // the unchanged date.
    EXPECT_EQ(window.panel1History, QStringList{QStringLiteral("Сжатие выполненно")});
    // Because the date does not move, archiving remains due and the next call tries again.
    EXPECT_EQ(s.archivDateLastScan, past);
    EXPECT_EQ(iniValue(QStringLiteral("ARCHIV"), QStringLiteral("DateLastScan")), past);
    EXPECT_TRUE(dm().connected());  // the reset reconnected
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AdminTest, ArchivingDateThatIsNotADateIsAConversionError)
{
    // Three ways to be wrong: no date at all, a day that February does not have, and year-first
    // order with dashes. No database is needed, since the conversion fails before one is used.
    for (const QString& text : {QStringLiteral("xx"), QStringLiteral("31.02.2024"), QStringLiteral("2024-01-05")}) {
        SCOPED_TRACE(text.toStdString());
        shared().settings.archivDateLastScan = text;
        window.panel1History.clear();
        try {
            ArchiveIfDue(window.statusSetter());
            // Reached only if the call returns normally; without it a missing exception would go
            // unnoticed. An exception of another type is not caught here and fails the test
            // through gtest.
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("'%1' is not a valid date").arg(text));
        }
        // The error leaves before any status is set, and no busy cursor remains after it.
        EXPECT_TRUE(window.panel1History.isEmpty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}
