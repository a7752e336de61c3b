/*
 * Test fixture that redirects the application directory to a temporary one before each test and
 * clears the redirection afterwards. The directory itself is deleted with the fixture object,
 * since QTemporaryDir removes it on destruction.
 */
#pragma once
// Every test works in a directory of its own in place of the executable's, with fresh settings in memory.
#include "app/AppPaths.h"
#include "app/Shared.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ScratchAppDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        SetAppDirOverride(dir_.path());
        shared().settings = Settings{};
    }

    void TearDown() override { SetAppDirOverride(QString()); }

    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    QByteArray readFile(const QString& name) const
    {
        QFile f(path(name));
        // An absent file reads like an empty one, so run.log can be checked before anything was
        // logged.
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The messages of run.log without their time stamps.
    QList<QByteArray> runLogMessages() const
    {
        QList<QByteArray> messages;
        for (const QByteArray& line : readFile(QStringLiteral("run.log")).split('\n')) {
            if (line.isEmpty())
                continue;
            // The stamp holds at most a single blank, so the first run of five ends it.
            const qsizetype at = line.indexOf("     ");
            messages << (at < 0 ? line : line.mid(at + 5)).chopped(line.endsWith('\r') ? 1 : 0);
        }
        return messages;
    }

    QTemporaryDir dir_;
};
