// A document that is not the whole of its file says so in the real window: a log that
// another program writes opens as it stood when the read began, and a text that ends at
// a NUL byte names the setting that shows the rest.
#include "app/CommandTable.h"
#include "app/DocTabs.h"
#include "app/LoadNotices.h"
#include "app/StatusBar.h"
#include "app/ViewModeCommands.h"
#include "forms/Form_Option.h"
#include "hancode/MuHanCode.h"
#include "services/Instance.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace {

QByteArray cp949(const QString &text)
{
    int n = 0;
    auto bytes = HanEncode_UnicodeToKs(n, reinterpret_cast<const char16_t *>(text.utf16()), int(text.size()));
    return QByteArray(bytes.get(), n);
}

class LoadNoticesWindowTest : public AppTest::DocumentWindowTest {
protected:
    // The message panel's text while the window shows it, else empty.
    QString notice() const { return AppTest::noticeOnScreen(*window); }

    // The caption of a control of the settings dialog, as the real dialog shows it.
    QString settingsCaption(const char *name)
    {
        // Kept apart from this frame: the poll may outlive it when no dialog comes.
        auto caption = std::make_shared<std::optional<QString>>();
        AppTest::whenModal<TfrmOption>([caption, name](TfrmOption *dialog) {
            if (auto *box = dialog->findChild<QCheckBox *>(QLatin1String(name)))
                *caption = box->text();
            else if (auto *button = dialog->findChild<QToolButton *>(QLatin1String(name)))
                *caption = button->text();
            else
                *caption = QString();
        });
        window->Commands().Find(QStringLiteral("actOption"))->trigger();
        EXPECT_TRUE(AppTest::waitFor([&] { return caption->has_value(); }));
        return caption->value_or(QString());
    }
};

TEST_F(LoadNoticesWindowTest, ATextEndingAtANulNamesTheSettingThatShowsTheRest)
{
    const QByteArray nul(1, '\0');
    // A short note in CP949 with the zero padding a crash leaves after it.
    const QString note = QStringLiteral("회의 메모: 다음 주 화요일까지 보고서 초안을 정리해서 팀장님께 메일로 보내 주세요!!\r\n");
    QByteArray padded = cp949(note);
    ASSERT_EQ(padded.size(), 84);
    padded += QByteArray(200, '\0');
    const QString lines = QString::fromUtf8(AppTest::numberedLines(50));
    struct Case {
        const char *what;
        const char *language;
        QByteArray bytes;
        bool ignoreNul;
        bool told;
        QString text;
    } cases[] = {
        {"Korean, text after the NUL", "Korean", AppTest::numberedLines(50) + nul + AppTest::numberedLines(50),
         false, true, lines},
        {"English, text after the NUL", "English", AppTest::numberedLines(50) + nul + AppTest::numberedLines(50),
         false, true, lines},
        {"zeros pad the end", "English", AppTest::numberedLines(50) + QByteArray(4096, '\0'), false, true, lines},
        {"a CP949 note padded with zeros", "English", padded, false, true, note},
        {"a NUL ends the file", "English", AppTest::numberedLines(50) + nul, false, false, lines},
        {"NUL characters ignored", "English", AppTest::numberedLines(50) + nul + AppTest::numberedLines(50), true,
         false, {}},
        {"no NUL", "English", AppTest::numberedLines(100), false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), QLatin1String(c.language)},
                       {QStringLiteral("Option"), QStringLiteral("Ignore.NULL"), c.ignoreNul ? "1" : "0"}});
        program.emplace();
        TMarlune &w = make();
        w.show();
        ASSERT_TRUE(AppTest::waitFor([&w] { return !w.smStart->Enabled(); }));
        ASSERT_TRUE(openAndWait(w, file(QStringLiteral("cut.txt"), c.bytes)));
        EXPECT_TRUE(messages.isEmpty());
        if (!c.text.isEmpty()) {
            EXPECT_EQ(currentText(), c.text);
        }
        if (!c.told) {
            EXPECT_EQ(notice(), QString());
            continue;
        }
        const QString told = notice();
        EXPECT_EQ(told, LoadNotice_EndsAtNul());
        // The words the settings dialog shows, in the window's language.
        w.HideMessagePanel();
        const QString setting = settingsCaption("chkIgnoreNULL");
        const QString page = settingsCaption("btnMenu_Option");
        ASSERT_FALSE(setting.isEmpty());
        EXPECT_TRUE(told.contains(QLatin1Char('"') + setting + QLatin1Char('"'))) << told.toStdString();
        EXPECT_TRUE(told.contains(page)) << told.toStdString();
        EXPECT_EQ(setting, QLatin1String(c.language) == QLatin1String("English")
                               ? QStringLiteral("Ignore NUL characters")
                               : QStringLiteral("NULL문자 무시"));
    }
}

// A log another program appends a line to every 20 ms opens every time, with at least
// the bytes it had when it was asked for, and says that it grew; F5 reads it on.
TEST_F(LoadNoticesWindowTest, ALogBeingWrittenOpensAsItStoodAndF5ReadsOn)
{
    // Over one block of reading (4 MB), and large enough to load on another thread.
    QByteArray start;
    while (start.size() < (6 << 20))
        start += "2024-05-01 12:00:00 a line the logging program wrote, number " +
                 QByteArray::number(start.size()) + "\n";
    const QString path = file(QStringLiteral("log.txt"), start);

    std::atomic<int> appended{0};
    // Stopped and joined however the test ends.
    std::jthread writer([&](std::stop_token stop) {
        QFile log(path);
        if (!log.open(QIODevice::Append))
            return;
        for (int i = 0; i < 3000 && !stop.stop_requested(); ++i) {
            log.write("2024-05-01 12:00:01 appended line " + QByteArray::number(i) + "\n");
            log.flush();
            ++appended;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Between the blocks of each read, the writer is let append once more: every read
    // sees the file grow.
    const auto growsDuringTheRead = [&](int64_t) {
        const int seen = appended;
        for (int i = 0; i < 30000 && appended == seen && !writer.get_stop_token().stop_requested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    TMarlune &w = make();
    w.show();
    QObject::connect(&w.DocTabs(), &TDocTabs::ViewCreated,
                     [&](TMuViewText *created) { created->model().SetBlockHook(growsDuringTheRead); });

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const qint64 sizeAtStart = QFileInfo(path).size();
        const int before = appended;
        if (round == 0)
            ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
        else
            QTest::keyClick(&view(), Qt::Key_F5);
        ASSERT_TRUE(waitForLoads(w));
        EXPECT_TRUE(messages.isEmpty()) << (messages.isEmpty() ? "" : messages.first().text.toStdString());
        ASSERT_EQ(w.DocTabs().TabCount(), 1);
        EXPECT_GT(appended, before);
        EXPECT_GE(view().GetFileSize(), sizeAtStart);
        EXPECT_LT(view().GetFileSize(), QFileInfo(path).size());
        EXPECT_TRUE(currentText().startsWith(QString::fromLatin1(start)));
        EXPECT_EQ(notice(), LoadNotice_Grew(QStringLiteral("log.txt")));
        messages.clear();
    }
    view().model().SetBlockHook({});
}

// A document that finishes loading in a tab behind another keeps its notice until its
// tab comes to the front, and shows it once then.
TEST_F(LoadNoticesWindowTest, ANoticeOfADocumentLoadedBehindShowsWhenItsTabComesForward)
{
    QByteArray log;
    while (log.size() < (5 << 20))
        log += "2024-05-01 12:00:00 a line the logging program wrote, number " +
               QByteArray::number(log.size()) + "\n";
    struct Case {
        const char *what;
        QString name;
        QByteArray bytes;
        bool grows;
    } cases[] = {
        {"a text that ends at a NUL", QStringLiteral("nul.txt"),
         AppTest::numberedLines(50) + QByteArray(1, '\0') + AppTest::numberedLines(50), false},
        {"a log that grows while it is read", QStringLiteral("growing.txt"), log, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        TMarlune &w = make();
        w.show();
        ASSERT_TRUE(AppTest::waitFor([&w] { return !w.smStart->Enabled(); }));
        ASSERT_TRUE(openAndWait(w, file(QStringLiteral("front.txt"), AppTest::numberedLines(10))));
        const QString path = file(c.name, c.bytes);
        // Between the blocks of the read, a line is appended.
        const auto grow = [path](int64_t) {
            QFile appended(path);
            if (appended.open(QIODevice::Append))
                appended.write("2024-05-01 12:00:01 appended\n");
        };
        const QMetaObject::Connection hook =
            QObject::connect(&w.DocTabs(), &TDocTabs::ViewCreated, [&](TMuViewText *created) {
                if (c.grows)
                    created->model().SetBlockHook(grow);
            });
        TOpenRequest request = TOpenRequest::of(path);
        request.onThread = true;
        ASSERT_TRUE(w.Open(request));
        QObject::disconnect(hook);
        TMuViewText *behind = w.State().CurView();
        ASSERT_TRUE(behind && behind->IsLoading());
        ASSERT_TRUE(w.Commands().Run("actTabPrev"));
        ASSERT_NE(w.State().CurView(), behind);
        ASSERT_TRUE(waitForLoads(w));
        ASSERT_TRUE(AppTest::flushPosted());
        behind->model().SetBlockHook({});
        ASSERT_EQ(w.DocTabs().TabCount(), 2);
        const QString expected = c.grows ? LoadNotice_Grew(c.name) : LoadNotice_EndsAtNul();
        EXPECT_NE(notice(), expected) << "told over the document in front";

        ASSERT_TRUE(w.Commands().Run("actTabNext"));
        ASSERT_EQ(w.State().CurView(), behind);
        EXPECT_EQ(notice(), expected);
        // Once: the tab coming forward again says nothing more.
        w.HideMessagePanel();
        ASSERT_TRUE(w.Commands().Run("actTabPrev"));
        ASSERT_TRUE(w.Commands().Run("actTabNext"));
        EXPECT_EQ(notice(), QString());
        EXPECT_TRUE(messages.isEmpty());
    }
}

// A notice stays with its document until the reader has had it in front for its time:
// one covered by another tab before then (the next file of the command line, Ctrl+Tab)
// comes again when its tab comes forward, by Ctrl+Tab, a click on its tab or a second
// start handing its file over; once read it does not come again, and F5 says it anew.
TEST_F(LoadNoticesWindowTest, ANoticeCoveredBeforeItWasReadComesWithItsTab)
{
    Instance_Create(AppTest::uniqueBaseName("notices"));
    Instance_OpenFile();
    const QString cut = file(QStringLiteral("nul.txt"),
                             AppTest::numberedLines(50) + QByteArray(1, '\0') + AppTest::numberedLines(50));
    const QString other = file(QStringLiteral("a.txt"), AppTest::numberedLines(10));
    TMarlune &w = make({cut, other});
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
    ASSERT_TRUE(started());
    ASSERT_EQ(w.DocTabs().TabCount(), 2);
    TMuViewText *cutView = w.DocTabs().TabView(0);
    TMuViewText *otherView = w.DocTabs().TabView(1);
    ASSERT_EQ(w.State().CurView(), otherView) << "the last file of the command line is in front";
    const QString told = LoadNotice_EndsAtNul();
    EXPECT_NE(notice(), told) << "told over another document";

    const auto ctrlTab = [&] { QTest::keyClick(&view(), Qt::Key_Tab, Qt::ControlModifier); };
    const auto clickTab = [&](int index) {
        QTabBar *bar = w.TabSetFileName;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    };
    const auto handOver = [&](const QString &path) {
        ASSERT_TRUE(Instance_SaveFile(path));
        bool handled = false;
        w.AppMessage(UM_OPENFILE, 1, 0, handled);
        ASSERT_TRUE(waitForLoads(w));
    };
    const struct {
        const char *how;
        std::function<void()> forward;
    } ways[] = {
        {"Ctrl+Tab", ctrlTab},
        {"a click on its tab", [&] { clickTab(0); }},
        {"a second start hands its file over", [&] { handOver(cut); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        ASSERT_EQ(w.State().CurView(), otherView);
        way.forward();
        ASSERT_EQ(w.State().CurView(), cutView);
        EXPECT_EQ(notice(), told);
        // Covered before its time: not read.
        ctrlTab();
        ASSERT_EQ(w.State().CurView(), otherView);
        EXPECT_EQ(notice(), QString()) << "left over the other document";
    }
    // Its whole time in front: read, and not told again.
    ctrlTab();
    EXPECT_EQ(notice(), told);
    EXPECT_TRUE(AppTest::waitFor([&] { return notice().isEmpty(); }, 60000));
    ctrlTab();
    ctrlTab();
    ASSERT_EQ(w.State().CurView(), cutView);
    EXPECT_EQ(notice(), QString());
    // F5 reads the file again, which says so again.
    QTest::keyClick(&view(), Qt::Key_F5);
    ASSERT_TRUE(waitForLoads(w));
    EXPECT_EQ(notice(), told);
    EXPECT_TRUE(messages.isEmpty());
}

// A document that loads in a tab left for another while it loads (a file handed over by
// a second start, a log that grows meanwhile) tells its notice when its tab comes
// forward, not over the other document.
TEST_F(LoadNoticesWindowTest, ANoticeOfAHandedOverDocumentLoadedBehindComesWithItsTab)
{
    Instance_Create(AppTest::uniqueBaseName("behind"));
    Instance_OpenFile();
    QByteArray log;
    while (log.size() < (6 << 20))
        log += "2024-05-01 12:00:00 a line the logging program wrote, number " +
               QByteArray::number(log.size()) + "\n";
    const QString path = file(QStringLiteral("growing.txt"), log);
    TMarlune &w = make();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
    ASSERT_TRUE(started());
    ASSERT_TRUE(openAndWait(w, file(QStringLiteral("front.txt"), AppTest::numberedLines(10))));
    // Between the blocks of the read, a line is appended.
    const QMetaObject::Connection hook = QObject::connect(&w.DocTabs(), &TDocTabs::ViewCreated, [&](TMuViewText *created) {
        created->model().SetBlockHook([path](int64_t) {
            QFile appended(path);
            if (appended.open(QIODevice::Append))
                appended.write("2024-05-01 12:00:01 appended\n");
        });
    });
    ASSERT_TRUE(Instance_SaveFile(path));
    bool handled = false;
    w.AppMessage(UM_OPENFILE, 1, 0, handled);
    QObject::disconnect(hook);
    TMuViewText *behind = w.State().CurView();
    ASSERT_TRUE(behind && behind->Address().fileName() == QStringLiteral("growing.txt"));
    QTest::keyClick(&view(), Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_NE(w.State().CurView(), behind);
    ASSERT_TRUE(waitForLoads(w));
    ASSERT_TRUE(AppTest::flushPosted());
    behind->model().SetBlockHook({});
    EXPECT_NE(notice(), LoadNotice_Grew(QStringLiteral("growing.txt"))) << "told over the document in front";
    QTest::keyClick(&view(), Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(w.State().CurView(), behind);
    EXPECT_EQ(notice(), LoadNotice_Grew(QStringLiteral("growing.txt")));
    EXPECT_TRUE(messages.isEmpty());
}

// In full screen a load notice is on top of the text for as long as in the window, whether
// full screen came before the load or while the notice shows, and then goes.
TEST_F(LoadNoticesWindowTest, ANoticeInFullScreenStaysItsWholeTime)
{
    const QString cut = file(QStringLiteral("nul.txt"),
                             AppTest::numberedLines(50) + QByteArray(1, '\0') + AppTest::numberedLines(50));
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "full screen before the load" : "full screen while the notice shows");
        window.reset();
        TMarlune &w = showWindow();
        if (before)
            w.Modes().SetFullScreen(true);
        ASSERT_TRUE(openAndWait(w, cut));
        QElapsedTimer shown;
        shown.start();
        if (!before)
            QTest::keyClick(&view(), Qt::Key_F);
        ASSERT_TRUE(w.isFullScreen());
        EXPECT_EQ(notice(), LoadNotice_EndsAtNul());
        ASSERT_TRUE(AppTest::waitFor([&] { return notice().isEmpty(); }, 60000));
        // Its time is 8 s; a coarse timer may end it a little early, never at 2 s.
        EXPECT_GE(shown.elapsed(), 7000) << "gone before its time";
    }
}

// A file that only grew since it was read changes its encoding, decoding the bytes it
// was read with; one whose bytes read changed refuses, saying so.
TEST_F(LoadNoticesWindowTest, AFileThatOnlyGrewAfterItsLoadChangesEncoding)
{
    // Korean in CP949: another encoding reads other characters.
    QByteArray start;
    for (int i = 0; i < 200; ++i)
        start += "line " + QByteArray::number(i) + " \xB0\xA1\xB3\xAA\xB4\xD9 \xC7\xD1\xB1\xDB\r\n";
    QByteArray changedStart = start;
    changedStart[0] = 'L';
    struct Case {
        const char *what;
        QByteArray after;
        bool changes;
    } cases[] = {
        {"appended to", start + "appended line\r\n", true},
        {"written over with the same bytes", start, true},
        {"written over at the same size", changedStart, false},
        {"written over and grown", changedStart + "appended line\r\n", false},
    };
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(AppTest::waitFor([&w] { return !w.smStart->Enabled(); }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(QStringLiteral("log-%1.txt").arg(&c - cases), start);
        ASSERT_TRUE(openAndWait(w, path));
        TMuViewText &shown = view();
        const TMuEncodeType before = shown.GetEncodeType();
        const QString textBefore = shown.GetText();
        // A later time as well as other bytes: the file is seen as changed.
        QFile::remove(path);
        TestEnv::writeBytes(path, c.after);
        QFile touched(path);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        touched.close();
        w.HideMessagePanel();

        QTest::keyClick(&shown, Qt::Key_F2);
        ASSERT_TRUE(AppTest::flushPosted());
        if (!c.changes) {
            EXPECT_EQ(shown.GetEncodeType(), before);
            EXPECT_EQ(shown.GetText(), textBefore);
            EXPECT_EQ(notice(), TViewModeCommands::EncodingRefusedText());
            continue;
        }
        const TMuEncodeType next = ViewMode_NextEncoding(before);
        EXPECT_EQ(shown.GetEncodeType(), next);
        EXPECT_NE(notice(), TViewModeCommands::EncodingRefusedText());
        // What the bytes read give in that encoding, opened apart.
        const QString copy = file(QStringLiteral("copy-%1.txt").arg(&c - cases), start);
        ASSERT_TRUE(w.Open(TOpenRequest::of(copy, next)));
        ASSERT_TRUE(waitForLoads(w));
        ASSERT_EQ(view().Address().file(), copy);
        EXPECT_EQ(view().GetEncodeType(), next);
        EXPECT_EQ(shown.GetText(), view().GetText());
        EXPECT_NE(shown.GetText(), textBefore);
    }
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
