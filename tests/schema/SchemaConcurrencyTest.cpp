// Two workstations doing the same thing at the same moment: one sale of a unit, one unit per
// serial number, one open warranty case per unit.
#include "SchemaSuite.h"

#include <chrono>
#include <future>
#include <thread>

using namespace schema_test;

class SchemaConcurrency : public SchemaSuite<SchemaConcurrency> {
public:
    static constexpr const char* kTag = "schema-concurrency";
};

namespace {

// One workstation: its own attachment and an open transaction, as the statement runner holds it.
class Workstation {
public:
    // The transaction starts here, not at the first statement, so two workstations constructed
    // together both have one open before either writes.
    explicit Workstation(const TestDatabase& db) : att_(db.connect()), tra_(att_) {}
    // The statement lives only for this call while the transaction stays open. What the call has
    // changed or locked is held until commit or rollback, and the other workstation can run into
    // it.
    fb::Row run(const QString& sql, const QList<QVariant>& params = {})
    {
        fb::Statement st(att_, tra_, sql);
        BindValues(st, params);
        return st.execute(tra_);
    }
    void commit() { tra_.commit(); }
    void rollback() { tra_.rollback(); }

private:
    // The transaction is built on the attachment, so the attachment must be declared first:
    // members are constructed in this order and destroyed in reverse.
    fb::Attachment att_;
    fb::Transaction tra_;
};

// The other workstation's call runs on a thread of its own, since it waits for the first one's
// transaction; the pause only gives it time to reach that wait, the outcome does not depend on it.
template <typename F>
auto Meanwhile(F&& f)
{
    // The async policy is needed for a real overlap; a deferred call would not start until get(),
    // after the first transaction had ended. The caller must end the first transaction before
    // calling get(), or both sides wait for each other. The future has to be kept as well, since
    // its destructor waits for the call.
    auto result = std::async(std::launch::async, std::forward<F>(f));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return result;
}

}  // namespace

TEST_F(SchemaConcurrency, OfTwoSalesOfOneUnitExactlyOneSucceeds)
{
    const Parties p = MakeParties(db(), QStringLiteral("race"));
    const std::int64_t rival = db().addClient(Unique(QStringLiteral("Соперник")), 1);
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("RACE")), p.model, p.supplier, QDate::currentDate());

    Workstation first(db()), second(db());
    // An empty E means the sale was accepted, but it is not committed yet. The rival's sale of the
    // same unit starts in that gap.
    EXPECT_EQ(first.run(QStringLiteral("execute procedure prod %1, %2, 81 ").arg(item).arg(p.client)).text(QStringLiteral("E")),
              QString());
    auto other = Meanwhile([&] {
        const QString e = second.run(QStringLiteral("execute procedure prod %1, %2, 82 ").arg(item).arg(rival)).text(QStringLiteral("E"));
        second.commit();
        return e;
    });
    // Ending the first transaction lets the waiting sale go on, so this has to come before
    // other.get().
    first.commit();
    const QString e = other.get();
    EXPECT_FALSE(e.isEmpty()) << "the second sale went through as well";

    // The stored row must show the first buyer and warranty number 81; 82 or the rival would mean
    // that the second sale had overwritten the first.
    const auto row = StockRow(db(), item);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->int64(QStringLiteral("nomkl")), p.client);
    EXPECT_EQ(row->int64(QStringLiteral("ngarant")), 81);
}

TEST_F(SchemaConcurrency, SalesStartedTogetherSellTheUnitOnce)
{
    const Parties p = MakeParties(db(), QStringLiteral("together"));
    const std::int64_t rival = db().addClient(Unique(QStringLiteral("Соперник")), 1);
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("TOGETHER")), p.model, p.supplier, QDate::currentDate());
    Workstation a(db()), b(db());
    std::promise<void> go;
    // Both threads wait on this shared future and set_value releases them together, so neither
    // sale has a planned head start and either may win.
    std::shared_future<void> start = go.get_future().share();
    auto sell = [&](Workstation& w, std::int64_t client, int warranty) {
        start.wait();
        const QString e = w.run(QStringLiteral("execute procedure prod %1, %2, %3 ").arg(item).arg(client).arg(warranty))
                              .text(QStringLiteral("E"));
        // Each side ends its transaction as soon as it has its answer. A winner that kept it open
        // would leave the other thread waiting and both get() calls stuck.
        if (e.isEmpty())
            w.commit();
        else
            w.rollback();
        return e;
    };
    // std::async copies its arguments, so the workstations go in by std::ref and each thread uses
    // the attachment opened above.
    auto ea = std::async(std::launch::async, sell, std::ref(a), p.client, 91);
    auto eb = std::async(std::launch::async, sell, std::ref(b), rival, 92);
    go.set_value();
    const QString resultA = ea.get(), resultB = eb.get();
    // Holds when exactly one text is empty: two successes fail it and so do two refusals. The
    // buyer expected in the row is then taken from whichever sale won.
    EXPECT_NE(resultA.isEmpty(), resultB.isEmpty()) << resultA.toStdString() << " / " << resultB.toStdString();
    const auto row = StockRow(db(), item);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->int64(QStringLiteral("nomkl")), resultA.isEmpty() ? p.client : rival);
}

TEST_F(SchemaConcurrency, TwoWorkstationsAddingOneSerialNumberStoreItOnce)
{
    const Parties p = MakeParties(db(), QStringLiteral("serial"));
    const QString serial = Unique(QStringLiteral("TWICE"));
    const QString add = QStringLiteral("execute procedure addzakup ?, ?, ?, ?, ?");
    const QList<QVariant> values = {serial, QVariant::fromValue<qlonglong>(p.model),
                                    QVariant::fromValue<qlonglong>(p.supplier), QDate::currentDate(), 12};

    Workstation first(db()), second(db());
    // A positive iNomer is the number of the stored unit. The second workstation, adding the same
    // serial number, gets -1 once the first has committed.
    EXPECT_GT(first.run(add, values).int64(QStringLiteral("iNomer")), 0);
    auto other = Meanwhile([&] {
        const std::int64_t n = second.run(add, values).int64(QStringLiteral("iNomer"));
        second.commit();
        return n;
    });
    first.commit();
    EXPECT_EQ(other.get(), -1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM zakupprod WHERE serial = '%1'").arg(serial)), 1);
}

TEST_F(SchemaConcurrency, ASerialNumberWhoseFirstAddWasRolledBackIsStoredByTheSecond)
{
    const Parties p = MakeParties(db(), QStringLiteral("undone"));
    const QString serial = Unique(QStringLiteral("UNDONE"));
    const QString add = QStringLiteral("execute procedure addremont ?, ?, ?, ?, ?");
    const QList<QVariant> values = {serial, QVariant::fromValue<qlonglong>(p.model),
                                    QVariant::fromValue<qlonglong>(p.client), QDate::currentDate(), 0};

    Workstation first(db()), second(db());
    EXPECT_GT(first.run(add, values).int64(QStringLiteral("iNomer")), 0);
    auto other = Meanwhile([&] {
        const std::int64_t n = second.run(add, values).int64(QStringLiteral("iNomer"));
        second.commit();
        return n;
    });
    // The counterpart of the committed case: with the first row undone the serial number is free
    // again, so the waiting call must return a positive number instead of -1, and one row remains.
    first.rollback();
    EXPECT_GT(other.get(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM zakupprod WHERE serial = '%1'").arg(serial)), 1);
}

TEST_F(SchemaConcurrency, TwoAcceptancesOfOneUnitOpenOneCase)
{
    const Parties p = MakeParties(db(), QStringLiteral("accept"));
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("ACC")), p.model, p.supplier, QDate::currentDate());
    ASSERT_EQ(db().sell(item, p.client, 93), QString());
    const QString accept = QStringLiteral("execute procedure AddGarantIn %1, '%2', 1 ").arg(item).arg(Day(QDate::currentDate()));

    Workstation first(db()), second(db());
    first.run(accept);
    // Here a refusal arrives as an exception, not in a result column. Catching it inside the
    // thread turns it into false; otherwise get() would rethrow it and the test would end before
    // its checks.
    auto other = Meanwhile([&] {
        try {
            second.run(accept);
            second.commit();
            return true;
        } catch (const fb::DbError&) {
            second.rollback();
            return false;
        }
    });
    first.commit();
    EXPECT_FALSE(other.get()) << "a second open case was accepted";
    // A case counts as open while dateoutkl is NULL. One such row shows that the first acceptance
    // was kept and the second left nothing behind.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM garant WHERE nomzakupprod = %1 AND dateoutkl IS NULL").arg(item)), 1);
}
