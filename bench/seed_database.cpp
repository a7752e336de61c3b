// Fills a database with a shop's six years of stock: a few hundred suppliers and components,
// thousands of models, 50,000 clients, 1,000,000 units (most of them sold, some returned to
// their supplier, a few clients' units in for repair) and about 200,000 warranty cases.
//
//   seed_database [--database HOST:PATH] [--items N] [--workers N] [--create]
//
// Without --create an existing database is filled further; a database that cannot be attached
// is created with its archive tables and the schema. The rows are made by the server itself in
// EXECUTE BLOCK loops, one date range per worker attachment, through the schema's own triggers.
#include "BenchCommon.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

namespace {

// Main attaches to the database or creates it, then loads it in an order that matters. The
// reference rows are committed first, because the workers draw supplier, model and client numbers
// from the ranges those rows received. The plain indexes are switched off before the units are
// loaded and rebuilt after all workers have finished, and their statistics are refreshed last.
// Threads share no connection: each one opens its own attachment, reports failure through its own
// error slot, and is joined before any error is raised again.
constexpr int kSuppliers = 300;
constexpr int kComponents = 200;
constexpr int kModels = 5000;
constexpr int kClients = 50000;
// The number of days, 2190, over which the units are spread; SeedItems derives the units per day
// from it.
constexpr int kDays = 6 * 365;

struct Options {
    QString database = bench::DefaultDatabase();
    int items = 1000000;
    int workers = 3;
    bool create = false;
};

// A worker count below 1, or one that is not a number, becomes 1. The item count is taken as it
// is, and SeedItems raises a result of zero or less to one unit.
Options ParseOptions(const QStringList& args)
{
    Options o;
    bench::Arguments a(args);
    while (a.next()) {
        if (a.is("--database"))
            o.database = a.value();
        else if (a.is("--items"))
            o.items = a.value().toInt();
        else if (a.is("--workers"))
            o.workers = std::max(1, a.value().toInt());
        else if (a.is("--create"))
            o.create = true;
        else
            a.unknown();
    }
    return o;
}

fb::Attachment Connect(const Options& o)
{
    return fb::Attachment::connect(o.database, QStringLiteral("SYSDBA"), bench::ServerPassword());
}

// The archive files are named after the database, so that two benchmark databases never share one.
void CreateDatabase(const Options& o)
{
    // A CREATE DATABASE statement takes no parameters, so the path and the password go in as
    // quoted literals. Both are filled in by a single arg() call, which does not scan inserted
    // text again; a percent sign followed by a digit in the password therefore stays as it is. The
    // WIN1251 character set covers the Cyrillic names seeded below.
    const QString create = QStringLiteral("CREATE DATABASE %1 USER 'SYSDBA' PASSWORD %2 DEFAULT CHARACTER SET WIN1251")
                               .arg(QuoteSqlLiteral(o.database), QuoteSqlLiteral(bench::ServerPassword()));
    fb::Attachment created = fb::Attachment::create(create);
    created.detach();
    fb::Attachment att = Connect(o);
    const QString base = QFileInfo(o.database.section(QLatin1Char(':'), 1)).completeBaseName();
    for (const QString& sql : {ArchiveZakupProdStatement(base + QStringLiteral("-ArchivZakupProd.dat")),
                               ArchiveGarantStatement(base + QStringLiteral("-ArchivGarant.dat"))}) {
        // Firebird completes a table definition at commit, so each statement is committed before
        // the next one and before the schema script runs.
        fb::Transaction tra(att);
        fb::ExecuteImmediate(att, tra, sql);
        tra.commit();
    }
    bench::RunScript(att, bench::ScriptPath());
}

// Returns the first column of the first row, looked up by whatever name the server gave it, so
// that counts and generator reads need no alias. A query without rows gives 0.
std::int64_t Scalar(fb::Attachment& att, const QString& sql)
{
    fb::Transaction tra(att);
    const auto rows = fb::QueryAll(att, tra, sql);
    return rows.empty() ? 0 : rows.front().int64(rows.front().name(0));
}

// A gapless run of numbers, first to first + count - 1. The workers pick randomly inside it
// without looking the number up, so a gap would yield a reference to a row that does not exist.
struct Range {
    std::int64_t first = 0;
    int count = 0;
};

struct References {
    Range suppliers, components, models, clients;
};

// Names in the shop's own language, varied enough that sorting by them means something.
References SeedReferences(fb::Attachment& att)
{
    fb::Transaction tra(att);
    // The four loops run inside the server, which spares a round trip per row. Names combine
    // remainders of the row counter with the counter itself: the kinds repeat, yet no two rows of
    // one run share a name. k0 is the component generator before its rows are inserted, so k0 + 1
    // to k0 + nk are the new components, and models are scattered over them by a multiplier: model
    // 1 gets 7919 mod 200 = 119, component k0 + 120. Each 50th model has anytime set to 1.
    fb::Statement block(att, tra, QStringLiteral(R"(
EXECUTE BLOCK (np INTEGER = ?, nk INTEGER = ?, nm INTEGER = ?, nc INTEGER = ?)
AS
DECLARE i INTEGER;
DECLARE k0 BIGINT;
BEGIN
    i = 1;
    WHILE (i <= np) DO BEGIN
        INSERT INTO postav (nomer, name, adress, tel, contact)
        VALUES (GEN_ID(GEN_POSTAV, 1),
                DECODE(MOD(:i, 5), 0, 'ООО ', 1, 'ЗАО ', 2, 'ЧП ', 3, 'ТОВ ', 'ИП ') ||
                DECODE(MOD(:i * 7, 9), 0, 'Альфа', 1, 'Вектор', 2, 'Гарант', 3, 'Дельта', 4, 'Электрон',
                       5, 'Компьютерный мир', 6, 'Сигма', 7, 'Юпитер', 'Орион') || '-' || :i,
                'г. Киев, ул. Крещатик, ' || :i, '+380 44 ' || (2000000 + :i * 37), 'Менеджер ' || :i);
        i = i + 1;
    END
    k0 = GEN_ID(GEN_KOMPLEKT, 0);
    i = 1;
    WHILE (i <= nk) DO BEGIN
        INSERT INTO komplekt (nomer, name)
        VALUES (GEN_ID(GEN_KOMPLEKT, 1),
                DECODE(MOD(:i, 10), 0, 'Винчестер', 1, 'Монитор', 2, 'Материнская плата', 3, 'Память',
                       4, 'Видеокарта', 5, 'Блок питания', 6, 'Корпус', 7, 'Клавиатура', 8, 'Мышь', 'Привод')
                || ' ' || :i);
        i = i + 1;
    END
    i = 1;
    WHILE (i <= nm) DO BEGIN
        INSERT INTO model (nomer, name, nomkomplekt, anytime)
        VALUES (GEN_ID(GEN_MODEL, 1),
                DECODE(MOD(:i, 8), 0, 'Samsung ', 1, 'WD ', 2, 'Seagate ', 3, 'LG ', 4, 'Asus ', 5, 'Kingston ',
                       6, 'Logitech ', 'Gigabyte ') || (100 + :i),
                :k0 + 1 + MOD(:i * 7919, :nk), IIF(MOD(:i, 50) = 0, 1, 0));
        i = i + 1;
    END
    i = 1;
    WHILE (i <= nc) DO BEGIN
        INSERT INTO kl (nomer, name, Status)
        VALUES (GEN_ID(GEN_KL, 1),
                DECODE(MOD(:i, 7), 0, 'Иванов', 1, 'Петренко', 2, 'Сидоров', 3, 'Коваленко', 4, 'Шевченко',
                       5, 'Бондаренко', 'Ткаченко') || ' ' ||
                DECODE(MOD(:i, 5), 0, 'А.', 1, 'Б.', 2, 'В.', 3, 'Г.', 'Д.') || ' ' || :i,
                1 + MOD(:i, 4));
        i = i + 1;
    END
END)"));
    // The positions follow the parameter list in the block's header: suppliers, components,
    // models, clients.
    block.setInt64(0, kSuppliers);
    block.setInt64(1, kComponents);
    block.setInt64(2, kModels);
    block.setInt64(3, kClients);
    block.execute(tra);
    // The workers run on other attachments and see these rows only once they are committed.
    tra.commit();

    References r;
    // GEN_ID with a step of 0 reads a generator without advancing it, and after the inserts it
    // stands at the last number given out. If it reads 900 after 300 suppliers, the run began at
    // 900 - 300 + 1 = 601. Earlier rows in the database do not matter, but nothing else may draw
    // from these generators between the inserts and these reads.
    r.suppliers = {Scalar(att, QStringLiteral("SELECT GEN_ID(GEN_POSTAV, 0) FROM rdb$database")) - kSuppliers + 1, kSuppliers};
    r.components = {Scalar(att, QStringLiteral("SELECT GEN_ID(GEN_KOMPLEKT, 0) FROM rdb$database")) - kComponents + 1, kComponents};
    r.models = {Scalar(att, QStringLiteral("SELECT GEN_ID(GEN_MODEL, 0) FROM rdb$database")) - kModels + 1, kModels};
    r.clients = {Scalar(att, QStringLiteral("SELECT GEN_ID(GEN_KL, 0) FROM rdb$database")) - kClients + 1, kClients};
    return r;
}

// One worker's days, counted back from today. Per unit: 3 % are clients' units in for repair,
// of the bought ones 85 % are sold within two months (several units often under one warranty
// number), 3 % of the unsold ones went back to their supplier. About one sold unit in five
// and most repair units come back for service; cases of the last weeks are still open.
const char* kItemsBlock = R"(
EXECUTE BLOCK (day_from INTEGER = ?, day_to INTEGER = ?, per_day INTEGER = ?,
               p0 BIGINT = ?, pn INTEGER = ?, m0 BIGINT = ?, mn INTEGER = ?, c0 BIGINT = ?, cn INTEGER = ?)
AS
DECLARE today DATE;
DECLARE day_back INTEGER;
DECLARE d DATE;
DECLARE k INTEGER;
DECLARE n BIGINT;
DECLARE r DOUBLE PRECISION;
DECLARE model BIGINT;
DECLARE srok INTEGER;
DECLARE dp DATE;
DECLARE kl BIGINT;
DECLARE owner BIGINT;
DECLARE g BIGINT;
DECLARE left_in_sale INTEGER = 0;
DECLARE postav BIGINT;
DECLARE dout DATE;
DECLARE di DATE;
DECLARE age INTEGER;
DECLARE firm BIGINT;
DECLARE t BIGINT;
DECLARE fo DATE;
DECLARE wk DATE;
DECLARE ok DATE;
BEGIN
    today = CURRENT_DATE;
    day_back = day_from;
    WHILE (day_back >= day_to) DO
    BEGIN
        d = DATEADD(-day_back DAY TO today);
        k = 0;
        WHILE (k < per_day) DO
        BEGIN
            n = GEN_ID(GEN_ZAKUPPROD, 1);
            r = RAND();
            model = m0 + CAST(FLOOR(RAND() * mn) AS INTEGER);
            srok = DECODE(MOD(n, 7), 0, 0, 1, 3, 2, 6, 3, 12, 4, 12, 5, 24, 36);
            dp = NULL; owner = NULL; postav = NULL; dout = NULL; di = NULL;
            IF (r < 0.03) THEN
            BEGIN
                srok = 0;
                owner = c0 + CAST(FLOOR(RAND() * cn) AS INTEGER);
                IF (RAND() < 0.9) THEN di = d;
            END
            ELSE
            BEGIN
                postav = p0 + CAST(FLOOR(RAND() * pn) AS INTEGER);
                IF (r < 0.8545) THEN
                BEGIN
                    dp = DATEADD(CAST(FLOOR(RAND() * 60) AS INTEGER) DAY TO d);
                    IF (dp > today) THEN dp = NULL;
                END
                IF (dp IS NOT NULL) THEN
                BEGIN
                    IF (left_in_sale <= 0) THEN
                    BEGIN
                        g = GEN_ID(GNGarant, 1);
                        kl = c0 + CAST(FLOOR(RAND() * cn) AS INTEGER);
                        left_in_sale = 1 + CAST(FLOOR(RAND() * 4) AS INTEGER);
                    END
                    left_in_sale = left_in_sale - 1;
                    IF (RAND() < 0.235) THEN di = DATEADD(CAST(FLOOR(RAND() * 365) AS INTEGER) DAY TO dp);
                END
                ELSE IF (RAND() < 0.2 AND DATEADD(30 DAY TO d) < today) THEN
                    dout = DATEADD(30 DAY TO d);
            END
            IF (di > today) THEN di = NULL;
            fo = NULL; wk = NULL; ok = NULL;
            IF (di IS NOT NULL) THEN
            BEGIN
                age = DATEDIFF(DAY FROM di TO today);
                t = GEN_ID(GNTalona, 1);
                firm = IIF(RAND() < 0.5, NULL, p0 + CAST(FLOOR(RAND() * pn) AS INTEGER));
                IF (age >= 3) THEN fo = DATEADD(1 DAY TO di);
                IF (age >= 10) THEN wk = DATEADD(8 DAY TO di);
                IF (age >= 30) THEN ok = DATEADD(10 DAY TO di);
            END
            INSERT INTO zakupprod (nomer, serial, datezakup, dateprod, nommodel, nomkl, ngarant, srokgarant, nompostav,
                                   dateoutpostav, gdatein, gdateoutfirma, gntalona)
            VALUES (:n, IIF(:postav IS NULL, 'R', 'SN') || LPAD(:n, 10, '0'), :d, :dp, :model,
                    IIF(:postav IS NULL, :owner, IIF(:dp IS NULL, NULL, :kl)),
                    IIF(:dp IS NULL, NULL, :g), :srok, :postav, :dout,
                    IIF(:ok IS NULL, :di, NULL), IIF(:ok IS NULL, :fo, NULL), IIF(:ok IS NULL AND :di IS NOT NULL, :t, NULL));
            IF (di IS NOT NULL) THEN
                INSERT INTO garant (nomer, datein, dateoutfirma, datework, dateoutkl, ntalona, nomzakupprod, nomfirma)
                VALUES (GEN_ID(GEN_GARANT, 1), :di, :fo, :wk, :ok, :t, :n, IIF(:fo IS NULL, NULL, :firm));
            k = k + 1;
        END
        day_back = day_back - 1;
    END
END)";

// Indexes that no constraint owns are rebuilt once after the load instead of row by row.
QStringList LoadIndexes(fb::Attachment& att)
{
    // Unique indexes stay active and go on rejecting duplicates during the load, and Firebird does
    // not let an index that belongs to a constraint be switched off. A missing unique flag counts
    // as not unique. The current state of an index is not tested, so one that is already inactive
    // is listed too and will be active after the rebuild. Names in the system tables are padded
    // with blanks, hence the trimming.
    fb::Transaction tra(att);
    QStringList names;
    for (const fb::Row& row : fb::QueryAll(att, tra, QStringLiteral(
             "SELECT i.rdb$index_name FROM rdb$indices i "
             "WHERE i.rdb$relation_name IN ('ZAKUPPROD', 'GARANT') AND COALESCE(i.rdb$unique_flag, 0) = 0 "
             "AND NOT EXISTS (SELECT 1 FROM rdb$relation_constraints c WHERE c.rdb$index_name = i.rdb$index_name)")))
        names << row.trimmed(row.name(0));
    return names;
}

// The state is the SQL keyword ACTIVE or INACTIVE. Names are inserted without quotes, so they must
// be ordinary identifiers. One transaction per index keeps the finished ones if a later one fails.
void SetIndexes(fb::Attachment& att, const QStringList& names, const char* state)
{
    for (const QString& name : names) {
        fb::Transaction tra(att);
        fb::ExecuteImmediate(att, tra, QStringLiteral("ALTER INDEX %1 %2").arg(name, QLatin1String(state)));
        tra.commit();
    }
}

// Each rebuild reads the whole table once; several attachments rebuild side by side.
void RebuildIndexes(const Options& o, const QStringList& names, int attachments)
{
    std::vector<std::thread> threads;
    // There is one slot per thread, allocated before the first thread starts, so the threads write
    // without a lock and the vector never moves under them.
    std::vector<std::string> errors(static_cast<size_t>(attachments));
    for (int a = 0; a < attachments; ++a) {
        // The counter is captured by value because the loop changes it while the threads run; the
        // other references stay valid because the function joins all threads before returning.
        threads.emplace_back([&, a] {
            try {
                fb::Attachment att = Connect(o);
                QStringList mine;
                // Deals the names out in turn: with 7 names and 3 attachments the first takes 0, 3
                // and 6, the second 1 and 4, the third 2 and 5. With fewer names than attachments,
                // some get an empty list and do nothing.
                for (int i = a; i < names.size(); i += attachments)
                    mine << names.at(i);
                SetIndexes(att, mine, "ACTIVE");
            } catch (const std::exception& e) {
                // An exception that leaves a thread's function ends the whole program, so its text
                // is carried to the calling thread instead.
                errors[static_cast<size_t>(a)] = e.what();
            }
        });
    }
    // All threads are joined before the errors are looked at, since destroying a thread that is
    // still joinable terminates the program. The first message in slot order is then thrown.
    for (auto& t : threads)
        t.join();
    for (const auto& e : errors)
        if (!e.empty())
            throw std::runtime_error(e);
}

// Firebird's optimizer relies on stored index selectivity, which inserting rows does not update.
// This covers all user indexes, including those of constraints and of the reference tables, which
// were never rebuilt.
void RefreshStatistics(fb::Attachment& att)
{
    QStringList names;
    {
        // The inner scope ends the reading transaction before the first index is touched.
        fb::Transaction tra(att);
        for (const fb::Row& row : fb::QueryAll(att, tra, QStringLiteral(
                 "SELECT rdb$index_name FROM rdb$indices WHERE COALESCE(rdb$system_flag, 0) = 0")))
            names << row.trimmed(row.name(0));
    }
    for (const QString& name : names) {
        fb::Transaction tra(att);
        fb::ExecuteImmediate(att, tra, QStringLiteral("SET STATISTICS INDEX %1").arg(name));
        tra.commit();
    }
}

// Both divisions round up, so slightly more units than asked for may be made. For 1,000,000 items,
// 1,002,189 / 2190 gives 457 units a day, and 1,000,456 / 457 gives 2189 days, in all 1,000,373
// units. A small request such as 10 items becomes one unit a day for 10 days, and the lower limits
// of 1 keep the divisor from being zero.
void SeedItems(const Options& o, const References& refs)
{
    const int perDay = std::max(1, (o.items + kDays - 1) / kDays);
    const int days = std::max(1, (o.items + perDay - 1) / perDay);
    std::vector<std::thread> threads;
    std::vector<std::string> errors(static_cast<size_t>(o.workers));
    for (int w = 0; w < o.workers; ++w) {
        // Worker w takes one run of consecutive days, counted back from today.
        const int from = days - 1 - (days * w) / o.workers;
        // The ranges meet without gap or overlap. With 2189 days and 3 workers they are 2188 to
        // 1460, 1459 to 730 and 729 to 0, where 0 is today. With more workers than days, some get
        // from below to, and their block loops zero times.
        const int to = days - (days * (w + 1)) / o.workers;
        threads.emplace_back([&, w, from, to] {
            try {
                // A worker has its own attachment and one transaction for its whole share, so that
                // share is stored completely or not at all. Unit, warranty and ticket numbers come
                // from server generators, which never hand the same number to two workers.
                fb::Attachment att = Connect(o);
                fb::Transaction tra(att);
                // The block splits units with one random number: below 0.03 is a repair unit, and
                // below 0.8545 a sold one, since 0.03 + 0.97 * 0.85 = 0.8545. A sale date that
                // falls in the future is dropped, leaving the unit in stock. left_in_sale carries
                // a buyer and warranty number over one to four sold units. A case is closed once
                // it is 30 days old; only open cases are also copied into the unit's own row. The
                // text is plain ASCII, so the Latin-1 conversion loses nothing.
                fb::Statement block(att, tra, QString::fromLatin1(kItemsBlock));
                // The order must match the nine parameters in the block's header, and the loop
                // below counts on exactly nine. The block counts days downwards, so the older end
                // comes first.
                const std::int64_t values[] = {from, to, perDay, refs.suppliers.first, refs.suppliers.count,
                                               refs.models.first, refs.models.count, refs.clients.first,
                                               refs.clients.count};
                for (int i = 0; i < 9; ++i)
                    block.setInt64(i, values[i]);
                block.execute(tra);
                tra.commit();
            } catch (const std::exception& e) {
                errors[static_cast<size_t>(w)] = e.what();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (const auto& e : errors)
        if (!e.empty())
            throw std::runtime_error(e);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const Options o = ParseOptions(app.arguments());
        bench::Stopwatch total;

        bool exists = false;
        if (!o.create) {
            // Only a database error is taken to mean that there is no database yet; a missing
            // password raises another exception and ends the program. With --create no attempt to
            // attach is made.
            try {
                Connect(o).detach();
                exists = true;
            } catch (const fb::DbError&) {
            }
        }
        if (!exists) {
            bench::Stopwatch t;
            CreateDatabase(o);
            std::printf("created %s with its archive tables and the schema: %.1f s\n",
                        qPrintable(o.database), t.seconds());
        }

        fb::Attachment att = Connect(o);
        bench::Stopwatch t;
        // Must be finished before the workers start, because it supplies the number ranges they
        // draw from.
        const References refs = SeedReferences(att);
        std::printf("%d suppliers, %d components, %d models, %d clients: %.1f s\n", kSuppliers, kComponents,
                    kModels, kClients, t.seconds());

        // The list is kept for the whole load: the same names that are switched off here are the
        // ones made active again below.
        const QStringList indexes = LoadIndexes(att);
        SetIndexes(att, indexes, "INACTIVE");
        t = bench::Stopwatch();
        SeedItems(o, refs);
        std::printf("stock units and warranty cases (%d workers): %.1f s\n", o.workers, t.seconds());

        t = bench::Stopwatch();
        // Runs after SeedItems has joined its workers, so their rows are committed. Three
        // attachments are used whatever --workers says.
        RebuildIndexes(o, indexes, 3);
        RefreshStatistics(att);
        std::printf("indexes rebuilt and statistics refreshed: %.1f s\n", t.seconds());

        // The counts cover the whole tables, so a database that is filled further also reports the
        // rows of earlier runs. Repair units are recognized by having no supplier, and open cases
        // by having no date of return to the client.
        std::printf("database now holds %lld units (%lld sold, %lld repair units, %lld returned), "
                    "%lld warranty cases (%lld open)\n",
                    static_cast<long long>(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM zakupprod"))),
                    static_cast<long long>(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM zakupprod WHERE dateprod IS NOT NULL"))),
                    static_cast<long long>(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM zakupprod WHERE nompostav IS NULL"))),
                    static_cast<long long>(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM zakupprod WHERE dateoutpostav IS NOT NULL"))),
                    static_cast<long long>(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM garant"))),
                    static_cast<long long>(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM garant WHERE dateoutkl IS NULL"))));
        std::printf("seeding took %.1f s\n", total.seconds());
        att.detach();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seed_database: %s\n", e.what());
        return 1;
    }
}
