#pragma once
// Database administration: creating the database and its archive tables, running the
// administrator's "#" script, the last warranty and ticket numbers, and the archiving schedule.
// Everything runs through the data module's statement runner.
#include <QDate>
#include <QString>
#include <functional>

enum class Server { Working, Archive };

// Creates the database named IP:FILE of the chosen server with its user and password; the new
// database becomes the connection. 1 when created or when the connection was already open
// (nothing is done then), -1 when the creation failed ("Error CREATE DATABASE" in the run log).
int CreateDatabaseFile(Server server);

// The two external archive tables in the open database. 1 when both were created, -1 when the
// first failed, -2 when the second failed.
int CreateArchiveTables();

// "Создать Базу и  Архив": creates the working database and the archive tables and tells the
// outcome in one message box; does nothing while connected.
void CreateDatabaseAndArchive();

// Reads GetNGarant and GetNTalona into shared().lastWarrantyNumber / lastTicketNumber.
// -1 when not connected (nothing read), 0 otherwise. When a procedure fails the line is logged,
// the connection is reset, and reading its missing result throws.
int ReadLastNumbers();

// "Установить Номера": sets the generators GNGarant and GNTalona from the two field texts
// (32-bit decimal). A text that is not an integer throws ConversionError before any statement runs.
void SetLastNumbers(const QString& warrantyText, const QString& ticketText);

// "Выполнить ": runs the script statement by statement, each committed on its own; a failing
// statement is logged as "Error Run Script " + its text and the rest go on. archiveBox chooses the
// archive server and user for the database creation and the connection parameters.
// Returns false when the database creation failed and nothing ran; otherwise it has shown
// "Запрос к базе выполнен" and the caller clears the script box. Failures to close or open the
// connection throw.
bool RunScript(const QString& script, bool archiveBox);

// The archiving schedule: runs ArchivBase when no date is recorded or when more than
// ARCHIV.DateInterval days have passed since ARCHIV.DateLastScan, then records today. The status
// texts go to panel 1 of the main window's status bar. A DateLastScan that is not a date throws
// ConversionError.
void ArchiveIfDue(const std::function<void(const QString&)>& setStatusPanel1);

// "Перенос базы в архив": makes the schedule due and runs it.
void ForceArchive(const std::function<void(const QString&)>& setStatusPanel1);

// The short date format of the system, as DateLastScan holds it.
QString ShortDateText(const QDate& date);
// Reads a short date text; anything else throws ConversionError "'text' is not a valid date".
QDate ShortDateFromText(const QString& text);

// A statement as the run log may show it: the literal after every PASSWORD keyword is masked, so
// a failing CREATE USER or ALTER USER line never puts a password into run.log.
QString MaskPasswords(const QString& statement);
