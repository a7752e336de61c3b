#pragma once
// Each test: a scratch directory in place of the executable's (settings.ini, run.log, readme.txt),
// fresh settings with their defaults, a data module of its own, the prompt recorder and a fake
// main window. Tests that need a shop database share one per test program.
#include "FakeMainWindow.h"
#include "PromptRecorder.h"
#include "ScratchDatabase.h"

#include "app/AppPaths.h"
#include "app/SettingsFile.h"
#include "app/Shared.h"
#include "app/TForm2.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failures: gtest prints QString and QStringList as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class AdminFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(appDir_.isValid());
        SetAppDirOverride(appDir_.path());
        shared() = SharedState{};
        LoadSettings(nullptr);  // no file yet: every default
        dm_ = std::make_unique<TDM>();
        SetDM(dm_.get());
        window.attach(*dm_);
    }

    void TearDown() override
    {
        dm_.reset();
        SetDM(nullptr);
        SetAppDirOverride(QString());
        shared().currentPage = -1;
    }

    TDM& dm() { return *dm_; }

    // Connects the data module to a database as start-up does.
    void connectTo(const scratch::Database& db)
    {
        db.pointSettings(shared().settings);
        dm().ConfigureConnection();
        dm().openConnection();
    }

public:
    // Drops what has been prompted and logged so far.
    void forget()
    {
        prompts.clear();
        QFile::remove(appPath(QStringLiteral("run.log")));
    }

protected:
    QString appPath(const QString& name) const { return QDir(appDir_.path()).filePath(name); }

    // run.log's messages without their time stamps.
    QStringList runLog() const
    {
        QFile f(appPath(QStringLiteral("run.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringDecoder decode("windows-1251");
        const QString text = decode(f.readAll());
        QStringList messages;
        static const QRegularExpression stamp(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)?     "),
                                              QRegularExpression::MultilineOption);
        // A message may span lines (a failed script statement keeps its line breaks).
        QList<qsizetype> starts;
        for (auto it = stamp.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            starts << m.capturedStart() << m.capturedEnd();
        }
        for (int i = 0; i + 1 < starts.size(); i += 2) {
            const qsizetype end = i + 2 < starts.size() ? starts[i + 2] : text.size();
            QString message = text.mid(starts[i + 1], end - starts[i + 1]);
            if (message.endsWith(QLatin1String("\r\n")))
                message.chop(2);
            messages << message;
        }
        return messages;
    }

    // The value of one key as settings.ini holds it, or a null string when it is not there.
    QString iniValue(const QString& section, const QString& key) const
    {
        QFile f(appPath(QStringLiteral("settings.ini")));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        QStringDecoder decode("windows-1251");
        const QStringList lines = QString(decode(f.readAll())).split(QStringLiteral("\r\n"));
        QString current;
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1Char('[')))
                current = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            else if (current.compare(section, Qt::CaseInsensitive) == 0) {
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                    return line.mid(eq + 1).trimmed();
            }
        }
        return QString();
    }

    PromptRecorder prompts;
    FakeMainWindow window;

private:
    QTemporaryDir appDir_;
    std::unique_ptr<TDM> dm_;
};

// Tests on a shop's database: one made per test program by the system's own creation and script
// runner, dropped when the program ends; each test connects its own data module to it.
class ShopFixture : public AdminFixture {
protected:
    static void TearDownTestSuite() {}

    void SetUp() override
    {
        AdminFixture::SetUp();
        if (!shopTried()) {
            shopTried() = true;
            shop() = std::make_unique<scratch::Database>(QStringLiteral("shop"));
            scratch::MakeShopDatabase(*shop());
            shopMade() = !HasFatalFailure();
            dm().closeConnection();
            ::testing::AddGlobalTestEnvironment(new DropShop);
        }
        ASSERT_TRUE(shopMade()) << "the shop database could not be made";
        connectTo(*shop());
        forget();
    }

    static QString shopName() { return shop()->name(); }

private:
    struct DropShop : ::testing::Environment {
        void TearDown() override { shop().reset(); }
    };
    static std::unique_ptr<scratch::Database>& shop()
    {
        static std::unique_ptr<scratch::Database> db;
        return db;
    }
    static bool& shopTried()
    {
        static bool tried = false;
        return tried;
    }
    static bool& shopMade()
    {
        static bool made = false;
        return made;
    }
};

// Widgets found the way a user finds them: by the caption they show.
inline QPushButton* buttonWithText(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

inline void click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible()) << qPrintable(w->objectName()) << " is not visible";
    ASSERT_TRUE(w->isEnabled()) << qPrintable(w->objectName()) << " is disabled";
    QTest::mouseClick(w, Qt::LeftButton);
}

// A check box takes the click on its box, wherever its layout stretched it to.
inline void tick(QCheckBox* box)
{
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

inline void typeInto(QWidget* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The edit window opened by an opening command: the probe runs while it is shown modally; when
// the probe leaves it open, its own "Закрыть" closes it. Returns what OpenEditWindow returned.
template <typename Probe>
int RunEditWindow(int page, FakeMainWindow& main, Probe probe)
{
    QTimer poll;
    poll.setInterval(0);
    bool probed = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TForm2*>(w);
            if (!form || !form->isVisible() || probed)
                continue;
            probed = true;
            poll.stop();
            probe(form);
            if (form->isVisible()) {
                QPushButton* close = form->currentEditPage()->findChild<QPushButton*>(QStringLiteral("CloseButton"));
                if (close)
                    QTest::mouseClick(close, Qt::LeftButton);
                else
                    form->reject();
            }
            return;
        }
    });
    poll.start();
    return TForm2::OpenEditWindow(page, &main, &main, main.statusSetter());
}
