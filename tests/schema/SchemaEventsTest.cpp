// The 18 change events, as a second workstation's attachment receives them.
#include "SchemaSuite.h"

#include <condition_variable>
#include <functional>
#include <mutex>

using namespace schema_test;

class SchemaEvents : public SchemaSuite<SchemaEvents> {
public:
    static constexpr const char* kTag = "schema-events";
};

namespace {

// Six tables with three kinds of change each. The tests compare whole names, case included, so the
// spelling must match both the steps below and the names the database posts.
const QStringList kEventNames = {
    QStringLiteral("ZakupProdUpdate"), QStringLiteral("ZakupProdInsert"), QStringLiteral("ZakupProdDelete"),
    QStringLiteral("PostavUpdate"),    QStringLiteral("PostavInsert"),    QStringLiteral("PostavDelete"),
    QStringLiteral("GarantUpdate"),    QStringLiteral("GarantInsert"),    QStringLiteral("GarantDelete"),
    QStringLiteral("KomplektUpdate"),  QStringLiteral("KomplektInsert"),  QStringLiteral("KomplektDelete"),
    QStringLiteral("ModelUpdate"),     QStringLiteral("ModelInsert"),     QStringLiteral("ModelDelete"),
    QStringLiteral("KlUpdate"),        QStringLiteral("KlInsert"),        QStringLiteral("KlDelete")};

// Listens on an attachment of its own for all 18 names, as the shop's other workstation would.
class Watcher {
public:
    // Returns once the baseline has been collected, or after the wait runs out. Changes committed
    // before a watcher is constructed thus belong to the baseline and are not reported as fired.
    explicit Watcher(const TestDatabase& db) : att_(db.connect())
    {
        // The callback only counts the delivery and wakes the waiting side; collecting is left to
        // the test's own thread. The mutex is needed because both sides touch the counter.
        listener_.start(att_, kEventNames, [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++deliveries_;
            wake_.notify_all();
        });
        // The first delivery carries the current counts: the baseline, not a change.
        if (wait())
            listener_.collect();
    }

    // Everything that fired until `expected` has (or nothing more came for a while).
    QStringList firedUntil(const QString& expected)
    {
        // Gathers names over as many deliveries as it takes, since other events may arrive before
        // the expected one. It also stops on a silent wait or a lost connection and returns what
        // it has, so callers must check for the name themselves. The time limit applies to each
        // wait, not to the whole loop.
        QStringList fired;
        while (!fired.contains(expected)) {
            if (!wait())
                break;
            const fb::EventListener::Delivery d = listener_.collect();
            if (d.lost)
                break;
            fired << d.fired;
        }
        return fired;
    }

private:
    bool wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers a delivery that came before the wait began as well as spurious
        // wake-ups. Each successful wait uses up one delivery: with two pending, the first call
        // returns at once and leaves one for the next.
        const bool came = wake_.wait_for(lock, std::chrono::seconds(15), [this] { return deliveries_ > 0; });
        if (came)
            --deliveries_;
        return came;
    }

    fb::Attachment att_;
    fb::EventListener listener_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int deliveries_ = 0;
};

}  // namespace

TEST_F(SchemaEvents, EveryInsertUpdateAndDeleteOfTheSixTablesIsAnnounced)
{
    // Created before the first step, so that every change made below comes after the baseline.
    Watcher watcher(db());
    const TestDatabase& d = db();
    // Records the steps below work on, made as they go.
    std::int64_t supplier = 0, component = 0, model = 0, client = 0, item = 0, kase = 0;
    struct Step {
        const char* event;
        // Returns void, which GoogleTest's ASSERT macros require of the function they are used in.
        // Such a failure leaves only the lambda, and the loop still goes on to wait for the event.
        std::function<void()> act;
    };
    // The order is part of the test. Supplier, component, model and client exist before the unit
    // and its case refer to them, and deletion starts with the case and the unit. The lambdas
    // capture by reference, so a step reads the number stored by an earlier one, not the initial
    // 0.
    const Step steps[] = {
        {"PostavInsert", [&] { supplier = d.addSupplier(QStringLiteral("Поставщик событий")); }},
        {"PostavUpdate", [&] { d.exec(QStringLiteral("execute procedure UpdatePostav %1, 'Другое имя', '', '', ''").arg(supplier)); }},
        {"KomplektInsert", [&] { component = d.addComponent(QStringLiteral("Комплектующее событий")); }},
        {"KomplektUpdate", [&] { d.exec(QStringLiteral("execute procedure updatekomplekt %1, 'Другое'").arg(component)); }},
        {"ModelInsert", [&] { model = d.addModel(QStringLiteral("Модель событий"), component); }},
        {"ModelUpdate", [&] { d.exec(QStringLiteral("execute procedure updatemodel %1, 'Другая', %2, 1").arg(model).arg(component)); }},
        {"KlInsert", [&] { client = d.addClient(QStringLiteral("Клиент событий"), 1); }},
        {"KlUpdate", [&] { d.exec(QStringLiteral("execute procedure updatekl %1, 'Другой', 2").arg(client)); }},
        {"ZakupProdInsert", [&] { item = d.addPurchase(QStringLiteral("EVT-1"), model, supplier, QDate::currentDate()); }},
        {"ZakupProdUpdate", [&] { ASSERT_EQ(d.sell(item, client, 71), QString()); }},
        {"GarantInsert", [&] {
             // Keeps the number of the new case, which the update and delete steps for Garant
             // need.
             kase = d.call(QStringLiteral("execute procedure AddGarantIn %1, '%2', 1 ").arg(item).arg(Day(QDate::currentDate())))
                        .int64(QStringLiteral("iNomer"));
         }},
        {"GarantUpdate", [&] { d.exec(QStringLiteral("execute procedure garantOutFirma %1, '%2', 0 ").arg(kase).arg(Day(QDate::currentDate()))); }},
        {"GarantDelete", [&] { d.exec(QStringLiteral("execute procedure DeletegarantIn %1").arg(kase)); }},
        {"ZakupProdDelete", [&] { d.exec(QStringLiteral("execute procedure DeleteZakup %1").arg(item)); }},
        {"ModelDelete", [&] { d.exec(QStringLiteral("execute procedure deletemodel %1").arg(model)); }},
        {"KomplektDelete", [&] { d.exec(QStringLiteral("execute procedure deletekomplekt %1").arg(component)); }},
        {"PostavDelete", [&] { d.exec(QStringLiteral("execute procedure deletepostav '%1' ").arg(supplier)); }},
        {"KlDelete", [&] { d.exec(QStringLiteral("execute procedure deletekl %1").arg(client)); }},
    };
    // Each change is awaited before the next one is made, so a missing event is reported against
    // the step that should have caused it.
    for (const Step& s : steps) {
        s.act();
        const QStringList fired = watcher.firedUntil(QLatin1String(s.event));
        EXPECT_TRUE(fired.contains(QLatin1String(s.event))) << s.event << " did not arrive; got "
                                                            << fired.join(QLatin1Char(' ')).toStdString();
    }
}

// Copies of names and case dates kept in the stock rows are not changes of the stock list's own
// data: a rename is announced by its own table only, as is a warranty case.
TEST_F(SchemaEvents, ChangesOfCopiesInStockRowsAnnounceOnlyTheirOwnTable)
{
    const Parties p = MakeParties(db(), QStringLiteral("copies"));
    const std::int64_t item = db().addPurchase(Unique(QStringLiteral("COPY")), p.model, p.supplier, QDate::currentDate());
    ASSERT_EQ(db().sell(item, p.client, 72), QString());
    // Started only after the purchase and the sale, which change ZakupProd themselves. Their
    // events go into the baseline and cannot be mistaken for a result of the rename.
    Watcher watcher(db());

    db().exec(QStringLiteral("execute procedure UpdatePostav %1, 'Переименован', '', '', ''").arg(p.supplier));
    QStringList fired = watcher.firedUntil(QStringLiteral("PostavUpdate"));
    EXPECT_TRUE(fired.contains(QStringLiteral("PostavUpdate")));
    // The absence is judged on the deliveries collected up to and including the one that brought
    // PostavUpdate.
    EXPECT_FALSE(fired.contains(QStringLiteral("ZakupProdUpdate")));

    // The same watcher goes on, so the list now covers only what was collected after the rename.
    // The unit was sold above and has no case yet, so this acceptance inserts its first one.
    db().exec(QStringLiteral("execute procedure AddGarantIn %1, '%2', 1 ").arg(item).arg(Day(QDate::currentDate())));
    fired = watcher.firedUntil(QStringLiteral("GarantInsert"));
    EXPECT_TRUE(fired.contains(QStringLiteral("GarantInsert")));
    EXPECT_FALSE(fired.contains(QStringLiteral("ZakupProdUpdate")));
}
