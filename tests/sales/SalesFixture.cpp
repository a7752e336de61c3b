/*
 * Builds the surroundings of a sale in two layers: one database for the suite, seeded with a
 * supplier, a component and a model, and around each test fresh settings, a scratch application
 * directory, a data module and a window. Rows stay in the database from test to test, so tests
 * make their own serials and compare counts with a state taken beforehand. The SQL helpers bypass
 * the data module under test and therefore see what a sale has committed, not what it is still
 * doing. Log messages and warranty-card calls are read back from files in the scratch directory.
 */
#include "SalesFixture.h"

#include "app/AppPaths.h"
#include "app/Shared.h"
#include "print/CallPrintModule.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QStringDecoder>
#include <QTest>
#include <QUuid>

std::int64_t SalesTest::supplier_ = 0;
std::int64_t SalesTest::component_ = 0;
std::int64_t SalesTest::model_ = 0;

namespace {

std::unique_ptr<TestDatabase> g_db;

// The run log and the card output hold Cyrillic in a one-byte code page; reading them as UTF-8
// would garble the texts that tests compare.
QString Windows1251(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

}  // namespace

void SalesTest::SetUpTestSuite()
{
    g_db = std::make_unique<TestDatabase>(QStringLiteral("sales"));
    // Without a database the seeding is skipped and the ids keep their old values; SetUp checks
    // the database again before anything uses them.
    if (!g_db->ready())
        return;
    supplier_ = g_db->addSupplier(QStringLiteral("Склад-Опт"));
    component_ = g_db->addComponent(QStringLiteral("Накопитель"));
    model_ = g_db->addModel(QStringLiteral("WD Blue 1TB"), component_);
}

void SalesTest::TearDownTestSuite() { g_db.reset(); }

void SalesTest::SetUp()
{
    TARVELO_REQUIRE_DATABASE(g_db);
    // The shared lists and settings outlive a test, so they are reset before the new data module
    // is configured from them.
    shared().assembly.clear();
    shared().clients.clear();
    shared().settings = Settings();
    g_db->pointSettings(shared().settings);

    appDir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(appDir_->isValid());
    SetAppDirOverride(appDir_->path());
    // The probe is copied under the real module's file name, so the sale loads it as it would load
    // the real one.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CARD_PROBE_MODULE), appDir_->filePath(QString::fromLatin1(kWarrantyCardModule))));
    qputenv("TARVELO_CARD_PROBE_OUT", appDir_->filePath(QStringLiteral("card.txt")).toLocal8Bit());
    qunsetenv("TARVELO_CARD_PROBE_CODE");

    prompts_ = std::make_unique<PromptRecorder>();
    dm_ = std::make_unique<TDM>();
    // The sale code reaches the module through this global pointer, so it is set before the
    // connection is opened and the window built.
    SetDM(dm_.get());
    dm_->ConfigureConnection();
    dm_->openConnection();

    win_ = std::make_unique<SalesWindow>();
    c().DBGrid1->setDataSet(dm_->ZakupProdIBQuery);
    assembly_ = new AssemblyList(c(), win_->window.get());
    assembly_->writeHeaders();
    assembly_->repaintStock = [this] { ++repaints_; };
    sale_ = new SaleBox(c(), assembly_, win_->window.get());
    win_->window->show();
    win_->window->activateWindow();
    // A widget reports hasFocus() only inside the active window; without this wait focus() would
    // fail at random.
    ASSERT_TRUE(QTest::qWaitForWindowActive(win_->window.get()));
}

// Runs even when SetUp stopped at a failed assertion, hence the test for dm_. The window goes
// first because its grid still refers to a query owned by the module, and the global pointer is
// cleared before the module is destroyed.
void SalesTest::TearDown()
{
    win_.reset();
    if (dm_) {
        // A test may leave the connection broken; an error on closing must not stop the rest of
        // the cleanup.
        try {
            dm_->closeConnection();
        } catch (const std::exception&) {
        }
        SetDM(nullptr);
        dm_.reset();
    }
    prompts_.reset();
    SetAppDirOverride(QString());
    appDir_.reset();
    qunsetenv("TARVELO_CARD_PROBE_OUT");
    qunsetenv("TARVELO_CARD_PROBE_CODE");
    shared().assembly.clear();
    shared().clients.clear();
}

QString SalesTest::databaseName() { return g_db->databaseName(); }

fb::Attachment SalesTest::connectSecond() { return g_db->connect(); }

std::vector<fb::Row> SalesTest::query(const QString& sql) { return g_db->query(sql); }

void SalesTest::execute(const QString& sql) { g_db->exec(sql); }

std::int64_t SalesTest::scalar(const QString& sql) { return g_db->scalar(sql); }

// Appends ten hex digits of a new UUID, giving for example A-3F09C1D27B. The upper-casing touches
// just the digits, so the tag keeps its letter case. Client names are made with it too.
QString SalesTest::serial(const QString& tag)
{
    return tag + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
}

std::int64_t SalesTest::addItem(const QString& serialText, int months)
{
    const std::int64_t n = g_db->addPurchase(serialText, model_, supplier_, QDate::currentDate().addDays(-10), months);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_GT(n, 0) << serialText.toStdString();
    return n;
}

std::int64_t SalesTest::addRepairItem(const QString& serialText)
{
    const std::int64_t owner = addClient(serial(QStringLiteral("Владелец")), 1);
    const std::int64_t n = g_db->addRepair(serialText, model_, owner, QDate::currentDate());
    EXPECT_GT(n, 0);
    return n;
}

std::int64_t SalesTest::addClient(const QString& name, int status) { return g_db->addClient(name, status); }

void SalesTest::sellElsewhere(std::int64_t item, std::int64_t client)
{
    ASSERT_EQ(g_db->sell(item, client, 999999), QString());
}

void SalesTest::returnToSupplier(std::int64_t item)
{
    execute(QStringLiteral("execute procedure Returnpostav %1").arg(item));
}

void SalesTest::openStockSql(const QString& sql)
{
    DataSet* q = dm_->ZakupProdIBQuery;
    q->close();
    q->setSql(sql);
    q->open();
}

// Items 5 and 7 give "zpnomer IN (5, 7)". The list must not be empty, since "IN ()" is not valid
// SQL, and the row count check catches a number that is missing or given twice.
void SalesTest::openStock(const QList<std::int64_t>& items)
{
    QStringList numbers;
    for (std::int64_t n : items)
        numbers << QString::number(n);
    openStockSql(QStringLiteral("SELECT * FROM SelectZPCount WHERE zpnomer IN (%1) ORDER BY zpnomer")
                     .arg(numbers.join(QStringLiteral(", "))));
    ASSERT_EQ(dm_->ZakupProdIBQuery->rowCount(), items.size());
}

void SalesTest::makeCurrent(std::int64_t itemNumber)
{
    ASSERT_TRUE(dm_->ZakupProdIBQuery->locate(QStringLiteral("zpnomer"), QVariant::fromValue<qlonglong>(itemNumber)));
}

// The assembly list must be empty beforehand, because the final check compares its whole count
// with the items. Entries are toggled in the order of the argument, so at(2) is items[2] whatever
// the order of the stock list.
void SalesTest::collect(const QList<std::int64_t>& items)
{
    openStock(items);
    focus(c().DBGrid1);
    for (std::int64_t n : items) {
        makeCurrent(n);
        assembly_->toggle();
    }
    ASSERT_EQ(assembly_->count(), items.size());
}

void SalesTest::loadClients()
{
    shared().clients.clear();
    for (const fb::Row& r : query(QStringLiteral("select * from Kl order by name")))
        shared().clients.append(TKl{r.int64(QStringLiteral("nomer")), r.trimmed(QStringLiteral("name")),
                                    static_cast<std::int32_t>(r.int64(QStringLiteral("Status")))});
    QComboBox* box = c().ComboBox6;
    // Keeps the box's change handlers quiet while it is refilled.
    const QSignalBlocker block(box);
    box->clear();
    for (const TKl& k : shared().clients)
        box->addItem(k.name);
    // Adding the first item to an empty combo box selects it, so the selection and the text are
    // cleared to start with no client chosen.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

void SalesTest::focus(QWidget* w)
{
    w->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(w->hasFocus()) << w->metaObject()->className();
}

QString SalesTest::gridCell(int row, int column) const
{
    const QTableWidgetItem* item = win_->c.StringGrid1->item(row, column);
    return item ? item->text() : QString();
}

// Starts at row 1 because row 0 holds the headings.
QStringList SalesTest::gridColumn(int column) const
{
    QStringList out;
    for (int r = 1; r < win_->c.StringGrid1->rowCount(); ++r)
        out << gridCell(r, column);
    return out;
}

QStringList SalesTest::runLog() const
{
    QFile f(appDir_->filePath(QStringLiteral("run.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString& line : Windows1251(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // A line is a time, five spaces and the message; the part after the first such gap is
        // kept, and a line without a gap is kept whole.
        const int at = line.indexOf(QStringLiteral("     "));
        out << (at < 0 ? line : line.mid(at + 5));
    }
    return out;
}

QStringList SalesTest::cardCalls() const
{
    QFile f(appDir_->filePath(QStringLiteral("card.txt")));
    // No file means that the module was never handed anything, which tests check as an empty list.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return Windows1251(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SalesTest::setCardCode(int code) { qputenv("TARVELO_CARD_PROBE_CODE", QByteArray::number(code)); }

void SalesTest::removeCardModule()
{
    ASSERT_TRUE(QFile::remove(appDir_->filePath(QString::fromLatin1(kWarrantyCardModule))));
}

// GEN_ID with a step of 0 reads a generator without advancing it. Generators are not rolled back
// with a transaction, so after a refused sale compare the sold and client counts, not the whole
// state.
SalesDbState SalesTest::dbState() const
{
    SalesDbState s;
    s.sold = scalar(QStringLiteral("SELECT COUNT(*) FROM zakupprod WHERE dateprod IS NOT NULL"));
    s.clients = scalar(QStringLiteral("SELECT COUNT(*) FROM kl"));
    s.warrantyGenerator = scalar(QStringLiteral("SELECT GEN_ID(GNGarant, 0) FROM rdb$database"));
    s.clientGenerator = scalar(QStringLiteral("SELECT GEN_ID(GEN_KL, 0) FROM rdb$database"));
    return s;
}

SalesItemRow SalesTest::item(std::int64_t zpnomer) const
{
    const std::vector<fb::Row> rows =
        query(QStringLiteral("SELECT dateprod, ngarant, nomkl FROM zakupprod WHERE nomer = %1").arg(zpnomer));
    SalesItemRow r;
    // A number without a row gives the same empty dateprod as an unsold item.
    if (rows.empty())
        return r;
    r.dateprod = rows.front().text(QStringLiteral("dateprod"));
    r.ngarant = rows.front().int64(QStringLiteral("ngarant"));
    r.nomkl = rows.front().int64(QStringLiteral("nomkl"));
    return r;
}

// gtest prints these when a comparison fails.
void PrintTo(const SalesDbState& s, std::ostream* os)
{
    *os << "{sold " << s.sold << ", clients " << s.clients << ", GNGarant " << s.warrantyGenerator << ", GEN_KL "
        << s.clientGenerator << "}";
}
