#pragma once
#include <QDateTime>
#include <QString>
#include <stdexcept>

// Raised when run.log cannot be created or written; deliberately not caught by WriteRunLog,
// so the caller's handler ends in the general error report.
class RunLogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "dd.MM.yyyy HH:mm:ss" + five blanks + message; the time is left out at exactly midnight.
QString FormatRunLogLine(const QDateTime& when, const QString& message);

// Appends one Windows-1251 line ending in CR LF to run.log beside the executable.
void WriteRunLog(const QString& message);
