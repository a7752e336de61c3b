#pragma once
#include <QString>
#include <QStringList>

// Splits an administrator's script at "#": each statement ends with a "#", text after the last
// "#" belongs to no statement, and two "#" in a row give an empty statement.
inline QStringList SplitScript(const QString& script)
{
    QStringList statements;
    const QString text = script.trimmed();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('#')) {
            statements << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    return statements;
}
