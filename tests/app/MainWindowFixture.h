#pragma once

#include "app/CommandTable.h"
#include "app/DocSave.h"
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "core/MuConfig.h"
#include "core/MuThreadTimer.h"
#include "platform/ProgramFolder.h"
#include "services/AppContext.h"
#include "services/Instance.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuWindowState.h"
#include "tests/containers/EpubFixtures.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace AppTest {

// Waits until the window's long loads, and the open requests kept meanwhile, are over;
// false when they are not within the ceiling.
// Whether a tab's text is re-flowed or read again on another thread now.
inline bool textJobsRunning(TMarlune &target)
{
    for (int i = 0; i < target.DocTabs().TabCount(); ++i) {
        if (const TMuViewText *view = target.DocTabs().TabView(i); view && view->TextJobRunning())
            return true;
    }
    return false;
}

// Waits until the window's loads and its tabs' text jobs are over; false when they
// are not within the ceiling.
inline bool waitForLoads(TMarlune &target, int ceilingMs = 120000)
{
    QElapsedTimer waited;
    waited.start();
    while ((target.DocTabs().Loading() || textJobsRunning(target)) && waited.elapsed() < ceilingMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    return !target.DocTabs().Loading() && !textJobsRunning(target);
}

// Waits until the window's saves are over, with what follows their ends (a Save As
// asked after a text that did not fit, and its own save); false when they are not
// within the ceiling.
inline bool waitForSave(TMarlune &target, int ceilingMs = 120000)
{
    QElapsedTimer waited;
    waited.start();
    do {
        while (target.DocTabs().Saver().Running() && waited.elapsed() < ceilingMs)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
    } while (target.DocTabs().Saver().Running() && waited.elapsed() < ceilingMs);
    return !target.DocTabs().Saver().Running();
}

// The saves that ended and the documents loaded since it was made, for a test that waits
// for the very save or load it then checks: a moment when nothing runs comes also while
// that work is still queued behind a re-flow, or posted and not yet started.
class WorkEnds : public QObject {
public:
    explicit WorkEnds(TMarlune &target)
    {
        connect(&target.DocTabs().Saver(), &TDocSave::Ended, this,
                [this](TMuViewText *view, const TSaveResult &) { saved.push_back(view); });
        connect(&target.DocTabs(), &TDocTabs::DocumentLoaded, this,
                [this](TMuViewText *view) { loaded.append(view->Address().file()); });
    }

    // How many saves of view ended; how many loads put the file into a view.
    int saves(const TMuViewText *view) const { return int(std::count(saved.begin(), saved.end(), view)); }
    int loads(const QString &file) const { return int(loaded.count(file)); }

private:
    // The view each save read (null when it went meanwhile); the file of each load.
    std::vector<const TMuViewText *> saved;
    QStringList loaded;
};

// Opens an address and waits for its load: whether it left its document in a tab.
inline bool openAndWait(TMarlune &target, const QString &address)
{
    if (!target.Open(TOpenRequest::of(address)))
        return false;
    return waitForLoads(target) && target.DocTabs().FindTab(TDocAddress::parse(address)) >= 0;
}

// The notice the reader sees: the message panel's text when the window shows the panel
// at its centre (not covered by a document's view or another panel), else empty.
inline QString noticeOnScreen(TMarlune &target)
{
    QWidget *panel = target.pnlMsg;
    if (!panel->isVisible() || target.isMinimized())
        return {};
    const QWidget *shown = target.childAt(panel->mapTo(&target, panel->rect().center()));
    if (shown != panel && !panel->isAncestorOf(shown))
        return {};
    return target.StatusBar->lblMsg->text();
}

// Runs step on the first modal dialog of type T that comes up within the ceiling (arm it
// before the command that shows the dialog); the dialog is rejected after the step when
// it is still open. Found by its C++ type: not every dialog class has its own meta-object.
template <class T> void whenModal(std::function<void(T *)> step, int ceilingMs = 20000)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, ceilingMs, step = std::move(step)] {
        auto *dialog = dynamic_cast<T *>(QApplication::activeModalWidget());
        if (!dialog && waited->elapsed() < ceilingMs)
            return;
        poll->stop();
        poll->deleteLater();
        if (!dialog)
            return;
        step(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

// "line 1 가나다" to "line <count> 가나다", one a line: a text whose rows say where they are.
inline QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "line " + QByteArray::number(i) + " 가나다\n";
    return text;
}

// A text file of numberedLines(count) at path.
inline void writeNumberedText(const QString &path, int count)
{
    TestEnv::writeBytes(path, numberedLines(count));
}

// A book of two chapters: OEBPS/c1.xhtml with the first body, and OEBPS/c2.xhtml with
// the paragraphs "paragraph 1" to "paragraph <paragraphs>", one a line.
inline void writeTwoChapterBook(const QString &path, const QByteArray &firstBody, int paragraphs)
{
    QByteArray second;
    for (int i = 1; i <= paragraphs; ++i)
        second += "<p>paragraph " + QByteArray::number(i) + "</p>\n";
    EpubFixtures::writeBook(
        path, "OEBPS/content.opf",
        EpubFixtures::package("<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                              "<item id=\"c2\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/>\n",
                              "", "<itemref idref=\"c1\"/>\n<itemref idref=\"c2\"/>\n"),
        {{QStringLiteral("OEBPS/c1.xhtml"), EpubFixtures::page(firstBody)},
         {QStringLiteral("OEBPS/c2.xhtml"), EpubFixtures::page(second)}});
}

// Tests of the real main window: each starts and ends without settings, language files,
// lists or program instance left over from another test.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override
    {
        window.reset();
        Instance_Free();
        resetSettings();
        // The language table is the process's: the next test starts with the built-in
        // Korean words, whichever language this one left ("korean" loads no file).
        Lang_Load(QStringLiteral("Korean"), nullptr, false);
    }

    // No settings file, language files, store or lists: a first start.
    void resetSettings()
    {
        QFile::remove(settingsFile());
        QDir(ProgramFolder::subFolder(QStringLiteral("lang"))).removeRecursively();
        // A new start of the program: only its files carry over.
        program.emplace();
    }

    static QString settingsFile() { return ProgramFolder::dataFile(QStringLiteral(".ini")); }

    // A settings file with these entries (section, key, value) and memos, for the next
    // start of the program.
    static void writeSettings(const QList<std::array<QString, 3>> &entries,
                              const QList<std::pair<QString, QString>> &memos = {})
    {
        TMuConfig config;
        for (const auto &e : entries)
            config.set(e[0], e[1], e[2]);
        for (const auto &m : memos)
            config.setMemo(m.first, m.second);
        ASSERT_EQ(config.SaveToFile(settingsFile()), 1);
    }

    // The window of the test's program with these command-line documents, not yet shown;
    // the codes it ends the process with go to endCodes.
    TMarlune &make(const QStringList &files = {})
    {
        window = std::make_unique<TMarlune>(context, files);
        QObject::connect(window.get(), &TMarlune::EndProcess, [this](int code) { endCodes.append(code); });
        return *window;
    }

    // Lets the start timer tick: whether the start, and the loads of the documents it
    // opened on the thread pool, ended within the ceiling.
    bool started()
    {
        return AppTest::waitFor([&] { return !window->smStart->Enabled() && !window->DocTabs().Loading(); });
    }

    // The window of the test's program, shown, active and through its start.
    TMarlune &showWindow()
    {
        TMarlune &w = make();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
        EXPECT_TRUE(AppTest::waitFor([&w] { return !w.smStart->Enabled(); }));
        return w;
    }

    // A new start of the program in that language (its settings file says so, and
    // nothing more), its window shown as showWindow shows it.
    TMarlune &showWindowIn(const QString &language)
    {
        window.reset();
        writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), language}});
        program.emplace();
        return showWindow();
    }

    static bool waitForLoads(TMarlune &target) { return AppTest::waitForLoads(target); }
    static bool openAndWait(TMarlune &target, const QString &address)
    {
        return AppTest::openAndWait(target, address);
    }

    // Only which command ran counts: every command of the window's table adds its name
    // to ran in place of what it does (full screen and the like stay put, and the modes
    // follow a toggle's check mark).
    static void recordCommandRuns(TMarlune &target, QStringList &ran)
    {
        for (const QString &name : target.Commands().Names()) {
            QAction *action = target.Commands().Find(name);
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::disconnect(action, &QAction::toggled, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, &target, [&ran, name] { ran << name; });
        }
    }

    // A document that cannot be opened says so in a message box: every box a test does
    // not answer itself is answered OK here and recorded, never left waiting for a person.
    QList<MuDialogs::MessageRequest> messageBoxes;
    MuDialogs::ScopedHooks messageHook{[this](const MuDialogs::MessageRequest &request) {
        messageBoxes.append(request);
        return IDOK;
    }};
    // What the program runs with, as the program entry makes it.
    std::optional<TAppContext> program{std::in_place};
    TAppContext &context = *program;
    TMuSettings &settings = context.Settings();
    std::unique_ptr<TMarlune> window;
    // The codes the window of make() ended the process with, in turn.
    QList<int> endCodes;
};

// Tests of the main window with documents of their own private folder: every message
// box gets the next of answers, then defaultAnswer; every file chooser gets fileAnswer.
class DocumentWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        dir = TestEnv::freshDir(QStringLiteral("docs"));
    }

    // The window of make(), at a size every screen has.
    TMarlune &make(const QStringList &files = {})
    {
        TMarlune &w = MainWindowTest::make(files);
        w.resize(600, 400);
        return w;
    }
    TMuViewText &view() { return *window->State().CurView(); }
    QString currentText() { return view().GetText(); }

    // A file of the test's folder with these bytes: its path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir + QLatin1Char('/') + name;
        TestEnv::writeBytes(path, bytes);
        return path;
    }

    int defaultAnswer = IDOK;
    QList<int> answers;
    QList<MuDialogs::MessageRequest> messages;
    MuDialogs::FileAnswer fileAnswer;
    QList<MuDialogs::FileRequest> fileRequests;
    MuDialogs::ScopedHooks hooks{[this](const MuDialogs::MessageRequest &request) {
                                     messages.append(request);
                                     return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
                                 },
                                 [this](const MuDialogs::FileRequest &request) {
                                     fileRequests.append(request);
                                     return fileAnswer;
                                 }};
    QString dir;
};

} // namespace AppTest
