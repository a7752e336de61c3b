// The help page: readme.txt from the executable's directory in a read-only box.
#include "AdminFixture.h"

#include "app/EditPageHelp.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringEncoder>

// Puts chosen bytes into readme.txt, opens the help page and compares what its box held.
// writeReadme has to come before openHelp, because the page reads the file while it opens.
// openHelp copies the state into a Shown while the form still exists, and the checks then work on
// that copy. The tests cover the accepted encodings, a missing file and the help text kept in the
// source tree.
class HelpPageTest : public AdminFixture {
protected:
    void writeReadme(const QByteArray& bytes)
    {
        QFile f(appPath(QStringLiteral("readme.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    struct Shown {
        bool opened = false;
        QString caption;
        int page = -1;
        QString text;
        bool readOnly = false;
        // This default and those around it differ from the expected values, so a Shown that was
        // never filled in cannot pass.
        Qt::ScrollBarPolicy vertical = Qt::ScrollBarAsNeeded;
        int fontPixels = 0;
    };

    Shown openHelp()
    {
        Shown s;
        RunEditWindow(PageHelp, window, [&](TForm2* form) {
            auto* page = static_cast<EditPageHelp*>(form->page(PageHelp));
            s.opened = true;
            s.caption = form->windowTitle();
            s.page = form->pageStack()->currentIndex();
            s.text = page->textBox()->toPlainText();
            s.readOnly = page->textBox()->isReadOnly();
            s.vertical = page->textBox()->verticalScrollBarPolicy();
            s.fontPixels = page->textBox()->font().pixelSize();
        });
        return s;
    }
};

TEST_F(HelpPageTest, ShowsTheHelpTextWholeInAReadOnlyBox)
{
    const QString text = QStringLiteral("Помощь по программе\r\n\r\n1. Поставка — приём товара.\r\n2. Сборка — продажа.\r\n");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QStringEncoder cp1251("windows-1251");
    // All three files have the same name and must give the same text, so the page has only the
    // bytes to tell the encodings by, and the byte order mark must not appear in the box.
    const Case cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with a byte order mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"Windows-1251 from an older installation", cp1251.encode(text)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeReadme(c.bytes);
        const Shown s = openHelp();
        ASSERT_TRUE(s.opened);
        EXPECT_EQ(s.caption, QStringLiteral("Помощь"));
        EXPECT_EQ(s.page, PageHelp);
        // The file has "\r\n" line ends while the box returns "\n" alone, so the carriage returns
        // are taken out of the expected text.
        EXPECT_EQ(s.text, QString(text).remove(QLatin1Char('\r')));
        EXPECT_TRUE(s.readOnly);
        EXPECT_EQ(s.vertical, Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(s.fontPixels, 16);
        EXPECT_TRUE(prompts.calls().isEmpty());
        EXPECT_TRUE(runLog().isEmpty());
    }
}

TEST_F(HelpPageTest, MissingHelpFileIsReportedAndThePageShownEmpty)
{
    QFile::remove(appPath(QStringLiteral("readme.txt")));
    const Shown s = openHelp();
    ASSERT_TRUE(s.opened);
    EXPECT_EQ(s.caption, QStringLiteral("Помощь"));
    EXPECT_EQ(s.page, PageHelp);
    EXPECT_TRUE(s.text.isEmpty());
    EXPECT_EQ(prompts.informations(), QStringList{QStringLiteral("Ошибка откытия файла readme.txt")});
    EXPECT_EQ(runLog(), QStringList{QStringLiteral("Error OPen Help File Readme.txt")});
    // The failed reading does not disturb the closing: the page number is reset as usual.
    EXPECT_EQ(shared().currentPage, -1);
}

TEST_F(HelpPageTest, ShippedHelpTellsTheAdministratorTheCommandsByTheirCaptions)
{
    // TARVELO_SOURCE_DIR is a string macro set by the build; the compiler joins it with the
    // literal after it into one path.
    QFile shipped(QStringLiteral(TARVELO_SOURCE_DIR "/data/readme.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // The page reads only from the application directory, so the text is copied there byte for
    // byte.
    writeReadme(shipped.readAll());
    const Shown s = openHelp();
    EXPECT_TRUE(prompts.calls().isEmpty());
    // The captions as the settings page shows them, blanks included, so that staff find them.
    for (const QString& caption :
         {QStringLiteral("«Создать Базу и  Архив»"), QStringLiteral("«Загрузить скрипт»"), QStringLiteral("«Выполнить »"),
          QStringLiteral("tarvelo -c"), QStringLiteral("tarvelo.sql"), QStringLiteral("«Поставка»"),
          QStringLiteral("«Принять на обслуживание»"), QStringLiteral("«История обслуживания»")})
        EXPECT_TRUE(s.text.contains(caption)) << caption.toStdString();
}
