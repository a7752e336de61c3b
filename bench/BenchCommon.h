#pragma once
// What the two benchmark programs share: where the benchmark database lives, the server's
// password, and running the administrator's script on a new database.
#include "db/ArchiveTables.h"
#include "db/ScriptSplit.h"
#include "db/fb/Fb.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace bench {

// Reads "--flag [value]" arguments in order; a flag it is not told about, or a flag without its
// value, ends the program with a message rather than a run on the wrong settings.
class Arguments {
public:
    explicit Arguments(QStringList args) : args_(std::move(args)) {}
    bool next() { return ++i_ < args_.size(); }
    bool is(const char* flag) const { return args_.at(i_) == QLatin1String(flag); }
    QString value()
    {
        if (i_ + 1 >= args_.size())
            throw std::runtime_error(("missing value after " + args_.at(i_)).toStdString());
        return args_.at(++i_);
    }
    [[noreturn]] void unknown() const { throw std::runtime_error(("unknown argument " + args_.at(i_)).toStdString()); }

private:
    QStringList args_;
    qsizetype i_ = 0;   // 0 is the program itself
};

inline QString DefaultDatabase()
{
    return QStringLiteral("127.0.0.1:/var/lib/firebird/3.0/data/bench.fdb");
}

// FIREBIRD_PASSWORD, else the password Debian's package stores for SYSDBA.
inline QString ServerPassword()
{
    const QString fromEnv = qEnvironmentVariable("FIREBIRD_PASSWORD");
    if (!fromEnv.isEmpty())
        return fromEnv;
    QFile file(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            QString line = in.readLine().trimmed();
            if (!line.startsWith(QLatin1String("ISC_PASSWORD=")))
                continue;
            line = line.mid(13);
            if (line.size() >= 2 && line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"')))
                line = line.mid(1, line.size() - 2);
            return line;
        }
    }
    throw std::runtime_error("no SYSDBA password: set FIREBIRD_PASSWORD");
}

inline QString ScriptPath()
{
    return QStringLiteral(TARVELO_SOURCE_DIR "/sql/tarvelo.sql");
}

// Runs every statement of the script in a transaction of its own; the first failure ends the run.
inline void RunScript(fb::Attachment& att, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    const QStringList statements = SplitScript(QString::fromUtf8(file.readAll()));
    for (const QString& sql : statements) {
        fb::Transaction tra(att);
        try {
            fb::ExecuteImmediate(att, tra, sql);
            tra.commit();
        } catch (const fb::DbError& e) {
            throw std::runtime_error(("script statement failed: " + e.message() + "\n" + sql.left(200)).toStdString());
        }
    }
}

class Stopwatch {
public:
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    double milliseconds() const { return seconds() * 1000.0; }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace bench
