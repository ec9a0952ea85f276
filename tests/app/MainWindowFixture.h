#pragma once

#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "core/MuConfig.h"
#include "platform/ProgramFolder.h"
#include "services/AppContext.h"
#include "services/Instance.h"
#include "services/MuDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace AppTest {

// Waits until the window's long loads, and the open requests kept meanwhile, are over;
// false when they are not within the ceiling.
inline bool waitForLoads(TMarlune &target, int ceilingMs = 120000)
{
    QElapsedTimer waited;
    waited.start();
    while (target.DocTabs().Loading() && waited.elapsed() < ceilingMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    return !target.DocTabs().Loading();
}

// Opens an address and waits for its load: whether it left its document in a tab.
inline bool openAndWait(TMarlune &target, const QString &address)
{
    if (!target.OpenFile(address))
        return false;
    return waitForLoads(target) && target.DocTabs().FindTab(TDocAddress::parse(address)) >= 0;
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
    }

    void resetSettings()
    {
        QFile::remove(ProgramFolder::dataFile(QStringLiteral(".ini")));
        QDir(ProgramFolder::subFolder(QStringLiteral("lang"))).removeRecursively();
        // A new start of the program: only its files carry over.
        program.emplace();
    }

    static bool waitForLoads(TMarlune &target) { return AppTest::waitForLoads(target); }
    static bool openAndWait(TMarlune &target, const QString &address)
    {
        return AppTest::openAndWait(target, address);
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
};

} // namespace AppTest
