#pragma once
// The messages of run.log in a directory, without their time stamps.
#include <QDir>
#include <QFile>
#include <QStringList>

namespace events_test {

inline QStringList RunLogLines(const QString& dir)
{
    QFile f(QDir(dir).filePath(QStringLiteral("run.log")));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype at = line.indexOf("     ");
        out << QString::fromLatin1(at < 0 ? line : line.mid(at + 5));
    }
    return out;
}

}  // namespace events_test
