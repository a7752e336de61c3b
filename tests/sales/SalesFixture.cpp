#include "SalesFixture.h"

#include "app/AppPaths.h"
#include "app/Shared.h"
#include "print/CallPrintModule.h"
#include "SalesDatabase.h"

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

QString Windows1251(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

std::int64_t RunProcedure(fb::Attachment& att, const QString& sql, const QList<QVariant>& params,
                          const QString& output)
{
    fb::Transaction tra(att);
    fb::Statement st(att, tra, sql);
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].typeId() == QMetaType::LongLong || params[i].typeId() == QMetaType::Int)
            st.setInt64(i, params[i].toLongLong());
        else
            st.setText(i, params[i].toString());
    }
    const fb::Row row = st.execute(tra);
    st.close();
    tra.commit();
    return output.isEmpty() ? 0 : row.int64(output);
}

}  // namespace

void SalesTest::SetUpTestSuite()
{
    g_db = std::make_unique<TestDatabase>(QStringLiteral("sales"));
    QString error;
    if (!g_db->create(&error)) {
        g_db.reset();
        return;
    }
    fb::Attachment att = connectSecond();
    supplier_ = RunProcedure(att, QStringLiteral("execute procedure addpostav ?, ?, ?, ?"),
                             {QStringLiteral("Склад-Опт"), QString(), QString(), QString()}, QStringLiteral("iNomer"));
    component_ = RunProcedure(att, QStringLiteral("execute procedure addkomplekt ?"), {QStringLiteral("Накопитель")},
                              QStringLiteral("iNomer"));
    model_ = RunProcedure(att, QStringLiteral("execute procedure addmodel ?, ?, ?"),
                          {QStringLiteral("WD Blue 1TB"), QVariant::fromValue<qlonglong>(component_), 0},
                          QStringLiteral("iNomer"));
}

void SalesTest::TearDownTestSuite() { g_db.reset(); }

void SalesTest::SetUp()
{
    if (!g_db) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "Firebird server not usable for the sales tests";
        GTEST_SKIP() << "Firebird server not usable for the sales tests";
    }
    shared().assembly.clear();
    shared().clients.clear();
    shared().settings = Settings();

    appDir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(appDir_->isValid());
    SetAppDirOverride(appDir_->path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(CARD_PROBE_MODULE), appDir_->filePath(QString::fromLatin1(kWarrantyCardModule))));
    qputenv("TARVELO_CARD_PROBE_OUT", appDir_->filePath(QStringLiteral("card.txt")).toLocal8Bit());
    qunsetenv("TARVELO_CARD_PROBE_CODE");

    prompts_ = std::make_unique<PromptRecorder>();
    dm_ = std::make_unique<TDM>();
    SetDM(dm_.get());
    g_db->configure(*dm_);
    dm_->openConnection();

    win_ = std::make_unique<SalesWindow>();
    c().DBGrid1->setDataSet(dm_->ZakupProdIBQuery);
    assembly_ = new AssemblyList(c(), win_->window.get());
    assembly_->writeHeaders();
    assembly_->repaintStock = [this] { ++repaints_; };
    sale_ = new SaleBox(c(), assembly_, win_->window.get());
    win_->window->show();
    win_->window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win_->window.get()));
}

void SalesTest::TearDown()
{
    win_.reset();
    if (dm_) {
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

QString SalesTest::databaseName() { return g_db->name(); }

fb::Attachment SalesTest::connectSecond() { return g_db->connect(); }

std::vector<fb::Row> SalesTest::query(const QString& sql)
{
    fb::Attachment att = connectSecond();
    fb::Transaction tra(att);
    std::vector<fb::Row> rows = fb::QueryAll(att, tra, sql);
    tra.commit();
    return rows;
}

void SalesTest::execute(const QString& sql)
{
    fb::Attachment att = connectSecond();
    fb::Transaction tra(att);
    fb::ExecuteImmediate(att, tra, sql);
    tra.commit();
}

std::int64_t SalesTest::scalar(const QString& sql)
{
    const std::vector<fb::Row> rows = query(sql);
    return rows.empty() || rows.front().size() == 0 || !rows.front().at(0).isValid() ? 0 : rows.front().at(0).toLongLong();
}

QString SalesTest::serial(const QString& tag)
{
    return tag + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
}

std::int64_t SalesTest::addItem(const QString& serialText, int months)
{
    fb::Attachment att = connectSecond();
    const std::int64_t n = RunProcedure(att, QStringLiteral("execute procedure addzakup ?, ?, ?, ?, ?"),
                                        {serialText, QVariant::fromValue<qlonglong>(model_),
                                         QVariant::fromValue<qlonglong>(supplier_),
                                         fb::DateText(QDate::currentDate().addDays(-10)), months},
                                        QStringLiteral("iNomer"));
    EXPECT_GT(n, 0) << serialText.toStdString();
    return n;
}

std::int64_t SalesTest::addRepairItem(const QString& serialText)
{
    const std::int64_t owner = addClient(serial(QStringLiteral("Владелец")), 1);
    fb::Attachment att = connectSecond();
    const std::int64_t n = RunProcedure(att, QStringLiteral("execute procedure addremont ?, ?, ?, ?, ?"),
                                        {serialText, QVariant::fromValue<qlonglong>(model_),
                                         QVariant::fromValue<qlonglong>(owner),
                                         fb::DateText(QDate::currentDate()), 0},
                                        QStringLiteral("iNomer"));
    EXPECT_GT(n, 0);
    return n;
}

std::int64_t SalesTest::addClient(const QString& name, int status)
{
    fb::Attachment att = connectSecond();
    return RunProcedure(att, QStringLiteral("execute procedure addkl ?, ?"), {name, status}, QStringLiteral("iNomer"));
}

void SalesTest::sellElsewhere(std::int64_t item, std::int64_t client)
{
    fb::Attachment att = connectSecond();
    fb::Transaction tra(att);
    fb::Statement st(att, tra, QStringLiteral("execute procedure prod %1, %2, 999999").arg(item).arg(client));
    const fb::Row row = st.execute(tra);
    st.close();
    tra.commit();
    ASSERT_EQ(row.text(QStringLiteral("E")), QString());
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
    const QSignalBlocker block(box);
    box->clear();
    for (const TKl& k : shared().clients)
        box->addItem(k.name);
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
        const int at = line.indexOf(QStringLiteral("     "));
        out << (at < 0 ? line : line.mid(at + 5));
    }
    return out;
}

QStringList SalesTest::cardCalls() const
{
    QFile f(appDir_->filePath(QStringLiteral("card.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return Windows1251(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SalesTest::setCardCode(int code) { qputenv("TARVELO_CARD_PROBE_CODE", QByteArray::number(code)); }

void SalesTest::removeCardModule()
{
    ASSERT_TRUE(QFile::remove(appDir_->filePath(QString::fromLatin1(kWarrantyCardModule))));
}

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
