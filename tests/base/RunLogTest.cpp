/*
 * Checks the format of a run log line and how lines are written to run.log. FormatRunLogLine gets
 * fixed times, whereas WriteRunLog stamps lines with the current time, so its output is parsed
 * back and held against a time window taken around the calls.
 */
#include "ScratchAppDir.h"

#include "app/RunLog.h"

#include <QDateTime>
#include <QRegularExpression>

class RunLog : public ScratchAppDir {};

TEST(RunLogLine, DateTimeFiveBlanksMessage)
{
    const QDate day(2024, 3, 5);
    struct Case {
        QTime time;
        const char* line;
    };
    // The time is left out only at exact midnight; one millisecond later it appears as 00:00:00.
    // Milliseconds are cut, not rounded: 23:59:59.999 stays 23:59:59.
    const Case cases[] = {
        {QTime(14, 7, 9), "05.03.2024 14:07:09     Error Connect database"},
        {QTime(23, 59, 59, 999), "05.03.2024 23:59:59     Error Connect database"},
        {QTime(0, 0), "05.03.2024     Error Connect database"},
        {QTime(0, 0, 0, 1), "05.03.2024 00:00:00     Error Connect database"},
        {QTime(0, 0, 1), "05.03.2024 00:00:01     Error Connect database"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRunLogLine(QDateTime(day, c.time), "Error Connect database"), QString::fromLatin1(c.line))
            << c.time.toString("HH:mm:ss.zzz").toStdString();
}

TEST_F(RunLog, FirstLineCreatesTheFileAndLaterOnesAppend)
{
    ASSERT_FALSE(QFile::exists(path("run.log")));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    WriteRunLog("Error Connect database");
    ASSERT_TRUE(QFile::exists(path("run.log")));
    WriteRunLog(QString::fromUtf8("Ошибка ёЁ"));

    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QByteArray bytes = readFile("run.log");
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "every line ends in CR LF";

    // Dropping the final CR LF avoids an empty third element. Splitting at LF leaves the CR on the
    // first line only, hence the "\r" in just the first expected message.
    const QList<QByteArray> lines = bytes.chopped(2).split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QByteArray messages[] = {"Error Connect database\r", "\xCE\xF8\xE8\xE1\xEA\xE0 \xB8\xA8"};
    const QRegularExpression stamp("^(\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)?)     ");
    for (int i = 0; i < 2; ++i) {
        // Latin-1 maps each byte to one character, so the match length can serve as a byte offset
        // below.
        const QString line = QString::fromLatin1(lines[i]);
        const QRegularExpressionMatch m = stamp.match(line);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        const QString text = m.captured(1);
        // Ten characters are a bare date, the form written at midnight.
        const QDateTime when = text.size() == 10 ? QDateTime(QDate::fromString(text, "dd.MM.yyyy"), QTime(0, 0))
                                                 : QDateTime::fromString(text, "dd.MM.yyyy HH:mm:ss");
        // Stamps hold whole seconds, so the lower bound loses its milliseconds too: 14:07:08.600
        // becomes 14:07:08.000.
        EXPECT_GE(when, before.addMSecs(-before.time().msec()));
        EXPECT_LE(when, after);
        EXPECT_EQ(lines[i].mid(m.capturedLength()), messages[i]);
    }
}

TEST_F(RunLog, FailureToWriteIsThrown)
{
    SetAppDirOverride(path("missing"));
    EXPECT_THROW(WriteRunLog("Error Connect database"), RunLogError);

    SetAppDirOverride(dir_.path());
    // A directory of that name makes opening the log for writing fail.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("run.log"));
    EXPECT_THROW(WriteRunLog("Error Connect database"), RunLogError);
}
