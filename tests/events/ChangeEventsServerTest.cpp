// Two workstations on one real database: changes committed on a second attachment reach the data
// module's listener, are handed to this thread and run the right reloads.
#include "ActionRecorder.h"
#include "EventsDatabase.h"
#include "RunLogLines.h"

#include "app/AppPaths.h"
#include "app/Shared.h"
#include "db/ChangeEvents.h"
#include "db/TDM.h"
#include "support/PromptRecorder.h"

#include <QTemporaryDir>
#include <utility>
#include <QTest>
#include <gtest/gtest.h>

using events_test::ActionRecorder;
using events_test::EventsDatabase;

namespace {

// Generous: only a lost alert may take this long, and that fails the test anyway.
constexpr int kPatienceMs = 15000;

// Each test has a new database with two attachments: dm_ is the listening workstation and other_
// the one that commits. An alert leaves two traces, the reloads in rec_ and the event name in
// handled_, and the tests compare both after waiting with the event loop running.
class ChangeEventsServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        SetAppDirOverride(dir_.path());
        shared().settings = Settings{};
        shared().currentPage = -1;
        // Creates the database, or fails or skips the test. The macro returns from the function it
        // stands in, so it belongs directly in SetUp, where that also keeps the test body from
        // running.
        EVENTS_REQUIRE_SERVER(db_);
        db_.configure(dm_);
        ASSERT_NO_THROW(dm_.openConnection());
        ASSERT_NO_THROW(other_ = db_.connect());
        // The hooks point into rec_, which is destroyed before dm_ because it is declared later;
        // TearDown closes the connection before either goes.
        events().actions = rec_.actions();
        // Connected without a context object, the lambda runs directly in the thread that emits
        // the signal.
        QObject::connect(&events(), &ChangeEvents::alertHandled, [this](const QString& n) { handled_ << n; });
    }

    // Runs after a failed or skipped SetUp as well, so each step has to cope with a connection or
    // database that was not made.
    void TearDown() override
    {
        EXPECT_EQ(rec_.offGuiThread, 0) << "reloads must run on the user-interface thread";
        // Some tests have the server end this attachment, so closing it may fail; the error is
        // swallowed to let the remaining cleanup go on.
        try {
            dm_.closeConnection();
        } catch (const fb::DbError&) {
        }
        try {
            other_.detach();
        } catch (const fb::DbError&) {
        }
        // Comes after both attachments are gone, since Firebird does not drop a database that
        // others still use, and drop() would hide that error and leave the file behind.
        db_.drop();
        SetAppDirOverride(QString());
        shared().currentPage = -1;
        shared().settings = Settings{};
    }

    ChangeEvents& events() { return ChangeEvents::of(dm_); }

    // qWaitFor keeps processing events while it waits, so work queued for this thread can run. It
    // gives false after 15000 ms.
    bool waitListening() { return QTest::qWaitFor([this] { return events().listening(); }, kPatienceMs); }

    // Registration is expected at once, but listening starts later and has to be waited for. A
    // change committed before then could go unnoticed, so tests call this before their first
    // commit. A failed ASSERT leaves only this helper, not the calling test.
    void registerAndListen()
    {
        RegisterChangeEvents(dm_);
        ASSERT_TRUE(events().registered());
        ASSERT_TRUE(waitListening());
    }

    // Another workstation commits one transaction.
    void commitOnOther(const QStringList& statements)
    {
        // Firebird sends posted events only when the transaction commits, so the statements of one
        // list reach the listener together.
        fb::Transaction tra(other_);
        for (const QString& sql : statements)
            fb::ExecuteImmediate(other_, tra, sql);
        tra.commit();
    }

    // Counts all entries in handled_, not just those since the call, so tests that reuse a name
    // clear the list first.
    bool waitHandled(const QString& name, int times = 1)
    {
        return QTest::qWaitFor([&] { return handled_.count(name) >= times; }, kPatienceMs);
    }

    // Alerts arrive in commit order, so once a later commit's alert is handled every earlier one
    // has been. The marker's own reload is taken out of the record again.
    void settle()
    {
        // Counted before the commit, so that an earlier KlInsert is not taken for the marker's:
        // with none so far, the wait is for the first.
        const int before = handled_.count(QStringLiteral("KlInsert"));
        // The key is raised first, so the markers use 1001, 1002 and so on, and repeated calls in
        // one test do not break the primary key.
        commitOnOther({QStringLiteral("INSERT INTO kl (nomer, name) VALUES (%1, 'marker')").arg(++marker_)});
        ASSERT_TRUE(waitHandled(QStringLiteral("KlInsert"), before + 1));
        ASSERT_FALSE(rec_.calls.isEmpty());
        // A KlInsert runs just the client reload, so that must be the newest entry; only then may
        // it be removed without losing a call under test.
        ASSERT_EQ(rec_.calls.last(), QStringLiteral("clients"));
        rec_.calls.removeLast();
        handled_.removeOne(QStringLiteral("KlInsert"));
    }

    QStringList runLog() const { return events_test::RunLogLines(dir_.path()); }

    // CURRENT_CONNECTION is the number that MON$ATTACHMENTS lists for this attachment, and
    // RDB$DATABASE has exactly one row, so the query gives one result. On an attachment that the
    // server has ended it throws fb::DbError, which one test uses to make the loss noticed.
    std::int64_t dmAttachmentId()
    {
        fb::Transaction tra(*dm_.attachment());
        const auto rows =
            fb::QueryAll(*dm_.attachment(), tra, QStringLiteral("SELECT CURRENT_CONNECTION AS id FROM RDB$DATABASE"));
        tra.commit();
        return rows.at(0).int64(QStringLiteral("id"));
    }

    // The server ends the data module's attachment, as when an administrator or a network drop does.
    void killDmAttachment()
    {
        const std::int64_t id = dmAttachmentId();
        // Deleting a row of this monitoring table makes Firebird close that attachment. The id has
        // to be read through dm_, while the delete goes through other_.
        commitOnOther({QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id)});
    }

    QTemporaryDir dir_;
    PromptRecorder prompts_;
    EventsDatabase db_;
    TDM dm_;
    fb::Attachment other_;
    ActionRecorder rec_;
    QStringList handled_;
    int marker_ = 1000;
};

// One transaction of the second workstation, the event name to wait for, and the reloads expected
// in joined() form.
struct CommitCase {
    QStringList statements;
    QString event;
    QString calls;
};

TEST_F(ChangeEventsServer, StockItemChangesRunTheStandardRefresh)
{
    registerAndListen();
    // The order matters: the update and the delete act on row 1, which the first case inserts, and
    // a trigger posts nothing when no row is touched.
    const CommitCase cases[] = {
        {{QStringLiteral("INSERT INTO zakupprod (nomer, name) VALUES (1, 'HDD')")}, QStringLiteral("ZakupProdInsert"),
         QStringLiteral("refresh")},
        {{QStringLiteral("UPDATE zakupprod SET name = 'SSD' WHERE nomer = 1")}, QStringLiteral("ZakupProdUpdate"),
         QStringLiteral("refresh")},
        {{QStringLiteral("DELETE FROM zakupprod WHERE nomer = 1")}, QStringLiteral("ZakupProdDelete"),
         QStringLiteral("refresh")},
        // Several posts of one name in one transaction come as one alert.
        {{QStringLiteral("INSERT INTO zakupprod (nomer, name) VALUES (2, 'A')"),
          QStringLiteral("INSERT INTO zakupprod (nomer, name) VALUES (3, 'B')")},
         QStringLiteral("ZakupProdInsert"), QStringLiteral("refresh")},
    };
    for (const CommitCase& c : cases) {
        SCOPED_TRACE(c.statements.join(QLatin1String("; ")).toStdString());
        rec_.calls.clear();
        handled_.clear();
        commitOnOther(c.statements);
        ASSERT_TRUE(waitHandled(c.event));
        // Waiting for the first alert would not reveal a second one. After the marker, a duplicate
        // for the two inserts would show up in handled_ and in the calls.
        settle();
        EXPECT_EQ(rec_.joined(), c.calls);
        EXPECT_EQ(handled_, QStringList{c.event});
    }
    EXPECT_TRUE(runLog().isEmpty()) << runLog().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChangeEventsServer, SupplierChangesReloadTheSupplierListsAndRefreshAsTheSettingSays)
{
    registerAndListen();
    struct SupplierCase {
        bool autoRefresh;
        QString statement;
        QString event;
        QString calls;
    };
    // The rows build on each other through supplier 1. The two updates differ only in the setting,
    // and only the second refreshes; the delete refreshes although the setting is off.
    const SupplierCase cases[] = {
        {false, QStringLiteral("INSERT INTO postav (nomer, name) VALUES (1, 'Vendor')"), QStringLiteral("PostavInsert"),
         QStringLiteral("suppliers,supplierFilter")},
        {false, QStringLiteral("UPDATE postav SET name = 'Vendor 2' WHERE nomer = 1"), QStringLiteral("PostavUpdate"),
         QStringLiteral("suppliers,supplierFilter")},
        {true, QStringLiteral("UPDATE postav SET name = 'Vendor 3' WHERE nomer = 1"), QStringLiteral("PostavUpdate"),
         QStringLiteral("suppliers,supplierFilter,refresh")},
        {false, QStringLiteral("DELETE FROM postav WHERE nomer = 1"), QStringLiteral("PostavDelete"),
         QStringLiteral("suppliers,supplierFilter,refresh")},
    };
    for (const SupplierCase& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        // Set before the commit, because the handler looks at the setting when the alert is
        // handled.
        shared().settings.refreshAutoTable = c.autoRefresh;
        rec_.calls.clear();
        handled_.clear();
        commitOnOther({c.statement});
        ASSERT_TRUE(waitHandled(c.event));
        settle();
        EXPECT_EQ(rec_.joined(), c.calls);
    }
}

TEST_F(ChangeEventsServer, WarrantyCasesReopenOnlyWhileTheServiceHistoryPageIsShown)
{
    registerAndListen();

    shared().currentPage = -1;
    commitOnOther({QStringLiteral("INSERT INTO garant (nomer, name) VALUES (1, 'case')")});
    ASSERT_TRUE(waitHandled(QStringLiteral("GarantInsert")));
    // Nothing is expected here, so the marker has to prove that the alert is finished before the
    // empty record means anything. It also keeps this alert from being handled under page 5.
    settle();
    EXPECT_EQ(rec_.joined(), QString());

    shared().currentPage = 5;
    // Differs from the preset 42, which shows that the number is asked for when the alert is
    // handled.
    rec_.stockZpnomer = 7001;
    commitOnOther({QStringLiteral("UPDATE garant SET name = 'at the firm' WHERE nomer = 1")});
    ASSERT_TRUE(waitHandled(QStringLiteral("GarantUpdate")));
    EXPECT_EQ(rec_.joined(), QStringLiteral("warranty[SELECT * FROM SELECTGARANT WHERE nomzakupprod=7001]"));
}

TEST_F(ChangeEventsServer, OneCommitOfSeveralKindsRunsEachKindsReloads)
{
    registerAndListen();
    shared().currentPage = 6;
    commitOnOther({QStringLiteral("INSERT INTO komplekt (nomer, name) VALUES (1, 'Monitor')"),
                   QStringLiteral("INSERT INTO model (nomer, name) VALUES (1, 'X1')"),
                   QStringLiteral("DELETE FROM kl WHERE nomer = -1"),  // deletes nothing, posts nothing
                   QStringLiteral("INSERT INTO postav (nomer, name) VALUES (1, 'Vendor')")});
    // Three names and not four: the delete matches no row, so its row trigger does not fire.
    ASSERT_TRUE(QTest::qWaitFor([this] { return handled_.size() >= 3; }, kPatienceMs));
    settle();
    // Sorted because the order of different names within one commit is not part of what is
    // checked.
    QStringList got = handled_;
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("KomplektInsert"), QStringLiteral("ModelInsert"),
                                QStringLiteral("PostavInsert")}));
    QStringList calls = rec_.calls;
    calls.sort();
    // On page 6 models(77) comes from ModelInsert alone, as KomplektInsert reloads only the
    // component list and its filter.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("componentFilter"), QStringLiteral("components"),
                                  QStringLiteral("models(77)"), QStringLiteral("supplierFilter"),
                                  QStringLiteral("suppliers")}));
}

TEST_F(ChangeEventsServer, ListenerKeepsDeliveringAfterTheConnectionIsReopened)
{
    registerAndListen();
    struct Reopen {
        const char* how;
        std::function<void(TDM&)> run;
    };
    // ReconnectDatabase comes twice to show that the listener can be started again more than once.
    // An ASSERT inside a lambda leaves only the lambda, so the loop checks the connection itself.
    const Reopen ways[] = {
        {"ReconnectDatabase", [](TDM& dm) { dm.ReconnectDatabase(); }},
        {"OpenDatabase", [](TDM& dm) { ASSERT_TRUE(dm.OpenDatabase()); }},
        {"ReconnectDatabase again", [](TDM& dm) { dm.ReconnectDatabase(); }},
    };
    int n = 0;
    for (const Reopen& w : ways) {
        SCOPED_TRACE(w.how);
        w.run(dm_);
        ASSERT_TRUE(dm_.connected());
        EXPECT_TRUE(events().registered());
        // Being registered outlasts the reopening, but listening has to start anew, and the commit
        // below must wait for it.
        ASSERT_TRUE(waitListening());
        rec_.calls.clear();
        handled_.clear();
        // Gives the keys 1, 2 and 3, as all rounds insert into the same table.
        commitOnOther({QStringLiteral("INSERT INTO zakupprod (nomer, name) VALUES (%1, 'x')").arg(++n)});
        ASSERT_TRUE(waitHandled(QStringLiteral("ZakupProdInsert")));
        EXPECT_EQ(rec_.joined(), QStringLiteral("refresh"));
    }
    EXPECT_TRUE(runLog().isEmpty()) << runLog().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChangeEventsServer, StartWithoutConnectionStaysWithoutNotifications)
{
    // SetUp has already opened the connection, so it is closed to get the state of a start without
    // one.
    dm_.closeConnection();
    RegisterChangeEvents(dm_);
    EXPECT_FALSE(events().registered());

    // A later step opens the connection; the workstation still does not listen.
    ASSERT_TRUE(dm_.OpenDatabase());
    // Both ways of opening are tried, since for a registered workstation either one would start
    // the listener again.
    dm_.ReconnectDatabase();
    ASSERT_TRUE(dm_.connected());
    EXPECT_FALSE(events().registered());
    EXPECT_FALSE(dm_.IBEvents1.isActive());
    EXPECT_TRUE(runLog().isEmpty()) << runLog().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChangeEventsServer, FailedRegistrationIsLoggedAndNotRetried)
{
    // The server has already ended this attachment when the registration is tried.
    killDmAttachment();
    RegisterChangeEvents(dm_);
    EXPECT_FALSE(events().registered());
    // Comparing the whole list also rules out a second message, such as one about a lost
    // connection.
    EXPECT_EQ(runLog(), QStringList{QStringLiteral("Error registering events")});

    dm_.ReconnectDatabase();
    ASSERT_TRUE(dm_.connected());
    EXPECT_FALSE(dm_.IBEvents1.isActive());
}

TEST_F(ChangeEventsServer, UnregisteringStopsTheListenerForGood)
{
    registerAndListen();
    UnregisterChangeEvents(dm_);
    EXPECT_FALSE(events().registered());
    EXPECT_FALSE(dm_.IBEvents1.isActive());
    // A reconnection restarts the listener only while the registration stands, and
    // UnregisterChangeEvents has ended it.
    dm_.ReconnectDatabase();
    ASSERT_TRUE(dm_.connected());
    EXPECT_FALSE(dm_.IBEvents1.isActive());
    EXPECT_TRUE(runLog().isEmpty()) << runLog().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChangeEventsServer, LostConnectionIsLoggedOnceAndAReconnectionListensAgain)
{
    registerAndListen();
    killDmAttachment();
    // The client library notices on the workstation's next call, and then ends the listener too.
    EXPECT_THROW(dmAttachmentId(), fb::DbError);
    ASSERT_TRUE(QTest::qWaitFor([this] { return runLog().contains(QStringLiteral("Events connection lost")); },
                                kPatienceMs))
        << runLog().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(runLog(), QStringList{QStringLiteral("Events connection lost")});
    // The loss ends the listening but not the registration, which is why the reconnection below
    // listens again without another RegisterChangeEvents. After a failed registration it would
    // not.
    EXPECT_FALSE(events().listening());
    EXPECT_TRUE(events().registered());

    // The next failed call of the workstation reopens the connection.
    dm_.ReconnectDatabase();
    ASSERT_TRUE(dm_.connected());
    ASSERT_TRUE(waitListening());
    commitOnOther({QStringLiteral("INSERT INTO zakupprod (nomer, name) VALUES (1, 'x')")});
    ASSERT_TRUE(waitHandled(QStringLiteral("ZakupProdInsert")));
    settle();
    EXPECT_EQ(rec_.joined(), QStringLiteral("refresh"));
    // Checked again at the end, because closing the old connection and listening anew must not log
    // the loss a second time.
    EXPECT_EQ(runLog().count(QStringLiteral("Events connection lost")), 1) << runLog().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChangeEventsServer, AReloadThatReconnectsStillLetsTheOtherNamesAndLaterAlertsThrough)
{
    registerAndListen();
    // A reload whose database call failed resets the connection, in the middle of one delivery.
    bool reconnectOnce = true;
    // Replaces the hook from SetUp, so it has to note the call itself for the record to stay
    // complete.
    events().actions.standardRefresh = [&] {
        rec_.note(QStringLiteral("refresh"));
        // exchange returns the old value and stores false before the reconnection starts, so only
        // the first refresh reconnects and a refresh during it would not do so again.
        if (std::exchange(reconnectOnce, false))
            dm_.ReconnectDatabase();
    };
    commitOnOther({QStringLiteral("INSERT INTO zakupprod (nomer, name) VALUES (1, 'x')"),
                   QStringLiteral("INSERT INTO postav (nomer, name) VALUES (1, 'Vendor')")});
    ASSERT_TRUE(QTest::qWaitFor([this] { return handled_.size() >= 2; }, kPatienceMs));
    // The reload has restarted the listener, so the marker that settle() commits must wait until
    // it listens.
    ASSERT_TRUE(waitListening());
    settle();
    QStringList got = handled_;
    got.sort();
    // Each name exactly once: the reconnection neither dropped the name still to be handled nor
    // delivered one twice.
    EXPECT_EQ(got, (QStringList{QStringLiteral("PostavInsert"), QStringLiteral("ZakupProdInsert")}));

    rec_.calls.clear();
    // A new commit after the reset shows that the restarted listener still delivers, beyond the
    // alerts that were already under way.
    commitOnOther({QStringLiteral("DELETE FROM zakupprod WHERE nomer = 1")});
    ASSERT_TRUE(waitHandled(QStringLiteral("ZakupProdDelete")));
    EXPECT_EQ(rec_.joined(), QStringLiteral("refresh"));
    EXPECT_TRUE(runLog().isEmpty()) << runLog().join(QLatin1Char('|')).toStdString();
}

}  // namespace
