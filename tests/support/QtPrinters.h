/*
 * Prints Qt strings, string lists and string sets as quoted text, the set by way of the list
 * overload.
 */
#pragma once
// Readable failure messages for Qt values in GoogleTest assertions.
#include <QSet>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l.at(i).toStdString() << '"';
    *os << ']';
}

inline void PrintTo(const QSet<QString>& set, std::ostream* os)
{
    QStringList l(set.begin(), set.end());
    // QSet has no fixed order; sorting makes equal sets print alike.
    l.sort();
    PrintTo(l, os);
}
