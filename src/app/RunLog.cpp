#include "app/RunLog.h"

#include "app/AppPaths.h"

#include <QFile>
#include <QStringEncoder>

QString FormatRunLogLine(const QDateTime& when, const QString& message)
{
    // A moment of exactly midnight prints as the bare date, the way the date-time text is formatted
    // everywhere else in the system.
    const QString stamp = when.time() == QTime(0, 0)
        ? when.toString(QStringLiteral("dd.MM.yyyy"))
        : when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return stamp + QStringLiteral("     ") + message;
}

void WriteRunLog(const QString& message)
{
    const QString path = AppFile(QStringLiteral("run.log"));
    QStringEncoder encoder("windows-1251");
    if (!encoder.isValid())
        throw RunLogError("The Windows-1251 encoding is not available");
    QByteArray line = encoder.encode(FormatRunLogLine(QDateTime::currentDateTime(), message));
    line += "\r\n";

    // Append mode creates the file when it is missing, so the first failure ever logged starts it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw RunLogError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()).toStdString());
    if (file.write(line) != line.size() || !file.flush())
        throw RunLogError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()).toStdString());
}
