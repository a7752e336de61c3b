#include "db/Admin.h"

#include "app/BusyCursor.h"
#include "app/Convert.h"
#include "app/Prompts.h"
#include "app/RunLog.h"
#include "app/SettingsFile.h"
#include "app/Shared.h"
#include "db/ArchiveTables.h"
#include "db/ScriptSplit.h"
#include "db/TDM.h"

#include <QDate>
#include <QRegularExpression>
#include <optional>

namespace {

const QString kArchiveTableError = QStringLiteral("Error Run Script Create Archiv ZakupProd Table");

// A statement that failed leaves its transaction behind; a failed commit would even keep the
// failed work pending there and take every later statement down with it at the next commit.
// Only the failed statement lives in that transaction (each one before it was committed), so
// rolling it back loses nothing that had succeeded.
void discardFailedStatement(StatementRunner& q)
{
    try {
        q.rollback();
    } catch (const std::exception&) {
        // The handle is released either way; the next statement starts a fresh transaction.
    }
}

bool runAndCommit(StatementRunner& q, const QString& sql)
{
    try {
        if (!q.inTransaction())
            q.startTransaction();
        q.setSql(sql);
        q.execQuery();
        q.commit();
        return true;
    } catch (const std::exception&) {
        discardFailedStatement(q);
        return false;
    }
}

// GetNGarant and GetNTalona give the last issued number in their output column "i".
std::int64_t readLastNumber(StatementRunner& q, const QString& procedure)
{
    try {
        q.setSql(QStringLiteral("execute procedure ") + procedure);
        if (!q.inTransaction())
            q.startTransaction();
        q.execQuery();
    } catch (const std::exception&) {
        WriteRunLog(QStringLiteral("Error execute procedure ") + procedure);
        DM()->ReconnectDatabase();
    }
    // After a failure there is no output row, and asking for "i" throws: the page's opening step
    // ends in the general error report instead of showing a number that was never read.
    return q.fieldInt64(QStringLiteral("i"));
}

void setGenerator(StatementRunner& q, const QString& sql, const QString& logLine)
{
    try {
        q.close();
        if (!q.inTransaction())
            q.startTransaction();
        q.setSql(sql);
        q.execQuery();
    } catch (const std::exception&) {
        WriteRunLog(logLine);
        DM()->ReconnectDatabase();
    }
}

}  // namespace

QString ShortDateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QDate ShortDateFromText(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(text).toStdString());
    return d;
}

int CreateDatabaseFile(Server server)
{
    BusyCursor busy;
    TDM* dm = DM();
    if (dm->connected())
        return 1;
    const Settings& s = shared().settings;
    const bool archive = server == Server::Archive;
    const QString name = (archive ? s.archivIP : s.baseIP) + QLatin1Char(':') + (archive ? s.archivFile : s.baseFile);
    try {
        dm->createDatabase(name, archive ? s.archivUser : s.baseUser, archive ? s.archivPassword : s.basePassword);
        return 1;
    } catch (const std::exception&) {
        WriteRunLog(QStringLiteral("Error CREATE DATABASE"));
        return -1;
    }
}

int CreateArchiveTables()
{
    BusyCursor busy;
    StatementRunner& q = DM()->IBSQL1;
    const Settings& s = shared().settings;
    int result = 1;
    if (!runAndCommit(q, ArchiveZakupProdStatement(s.nameTableZP))) {
        WriteRunLog(kArchiveTableError);
        result = -1;
    }
    if (!runAndCommit(q, ArchiveGarantStatement(s.nameTableGarant))) {
        WriteRunLog(kArchiveTableError);
        result = -2;
    }
    return result;
}

void CreateDatabaseAndArchive()
{
    if (DM()->connected())
        return;
    if (CreateDatabaseFile(Server::Working) <= 0) {
        prompts().information(QStringLiteral("Ошибка создания базы"));
        return;
    }
    const int archive = CreateArchiveTables();
    prompts().information(QStringLiteral("База создана") +
                          (archive > 0 ? QStringLiteral(", Архив создан") : QStringLiteral(", Ошибка создания архива")));
}

int ReadLastNumbers()
{
    TDM* dm = DM();
    if (!dm->connected())
        return -1;
    StatementRunner& q = dm->IBSQL1;
    if (q.inTransaction())
        q.rollback();
    q.close();
    shared().lastWarrantyNumber = readLastNumber(q, QStringLiteral("GetNGarant"));
    shared().lastTicketNumber = readLastNumber(q, QStringLiteral("GetNTalona"));
    return 0;
}

void SetLastNumbers(const QString& warrantyText, const QString& ticketText)
{
    // Both texts are checked before anything runs: a bad ticket number must not leave the warranty
    // generator's change pending in the default transaction for whoever commits next.
    const int warranty = StrToInt(warrantyText);
    const int ticket = StrToInt(ticketText);
    StatementRunner& q = DM()->IBSQL1;
    setGenerator(q, QStringLiteral("SET GENERATOR GNGarant TO %1").arg(warranty),
                 QStringLiteral("SET GENERATOR GNGarant TO"));
    setGenerator(q, QStringLiteral("SET GENERATOR GNTalona TO %1").arg(ticket),
                 QStringLiteral("SET GENERATOR GNTalona TO"));
    if (q.inTransaction())
        q.commit();
}

bool RunScript(const QString& script, bool archiveBox)
{
    std::optional<BusyCursor> busy(std::in_place);
    TDM* dm = DM();
    if (CreateDatabaseFile(archiveBox ? Server::Archive : Server::Working) < 0)
        return false;
    if (dm->connected())
        dm->closeConnection();
    const Settings& s = shared().settings;
    dm->setParams({QStringLiteral("user_name=") + (archiveBox ? s.archivUser : s.baseUser),
                   QStringLiteral("password=") + (archiveBox ? s.archivPassword : s.basePassword),
                   QStringLiteral("lc_ctype=WIN1251")});
    dm->openConnection();

    StatementRunner& q = dm->IBSQL1;
    const QStringList statements = SplitScript(script);
    if (!q.inTransaction())
        q.startTransaction();
    for (const QString& statement : statements) {
        try {
            q.setSql(statement);
            q.execQuery();
            q.commit();
        } catch (const std::exception&) {
            WriteRunLog(QStringLiteral("Error Run Script ") + MaskPasswords(statement));
            discardFailedStatement(q);
        }
        if (!q.inTransaction())
            q.startTransaction();
    }
    q.commit();
    if (!dm->connected())
        dm->openConnection();
    busy.reset();
    prompts().information(QStringLiteral("Запрос к базе выполнен"));
    return true;
}

void ArchiveIfDue(const std::function<void(const QString&)>& setStatusPanel1)
{
    auto status = [&](const QString& text) {
        if (setStatusPanel1)
            setStatusPanel1(text);
    };
    Settings& s = shared().settings;
    if (!s.archivDateLastScan.isEmpty()) {
        const QDate last = ShortDateFromText(s.archivDateLastScan);
        if (static_cast<qint64>(s.archivDateInterval) >= last.daysTo(QDate::currentDate())) {
            status(QStringLiteral("Сжатие не проводится"));
            return;
        }
    }

    std::optional<BusyCursor> busy(std::in_place);
    TDM* dm = DM();
    if (!dm->connected())
        return;
    StatementRunner& q = dm->IBSQL1;
    bool archived = false;
    try {
        if (q.inTransaction())
            q.rollback();
        q.close();
        q.setSql(QStringLiteral("execute procedure ArchivBase"));
        if (!q.inTransaction())
            q.startTransaction();
        q.execQuery();
        q.commit();
        archived = true;
    } catch (const std::exception&) {
        WriteRunLog(QStringLiteral("Error execute procedure ArchivBase"));
        dm->ReconnectDatabase();
    }
    if (archived) {
        const QString today = ShortDateText(QDate::currentDate());
        s.archivDateLastScan = today;
        try {
            WriteSettingsValue(QStringLiteral("ARCHIV"), QStringLiteral("DateLastScan"), today);
        } catch (const SettingsFileError&) {
            // Memory holds the date, and the settings are written again when the main window closes.
            WriteRunLog(QStringLiteral("Error Write Settings to settings.ini"));
        }
    }
    busy.reset();
    status(QStringLiteral("Сжатие выполненно"));
}

void ForceArchive(const std::function<void(const QString&)>& setStatusPanel1)
{
    Settings& s = shared().settings;
    s.archivDateLastScan =
        ShortDateText(QDate::currentDate().addDays(-(static_cast<qint64>(s.archivDateInterval) + 1)));
    ArchiveIfDue(setStatusPanel1);
}

QString MaskPasswords(const QString& statement)
{
    // PASSWORD 'it''s' — the literal runs to the first quote that is not doubled.
    static const QRegularExpression literal(QStringLiteral("(\\bPASSWORD\\s+)'(?:[^']|'')*'"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString masked = statement;
    masked.replace(literal, QStringLiteral("\\1'***'"));
    return masked;
}
