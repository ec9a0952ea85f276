#pragma once

#include "app/Form_Main.h"
#include "core/MuConfig.h"
#include "platform/ProgramFolder.h"
#include "services/Instance.h"
#include "services/MuDialogs.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace AppTest {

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

    static void resetSettings()
    {
        QFile::remove(ProgramFolder::dataFile(QStringLiteral(".ini")));
        QDir(ProgramFolder::subFolder(QStringLiteral("lang"))).removeRecursively();
        g_Config.reset();
        g_slFileList.reset();
        g_slFolderList.reset();
        g_Option = TMuOption();
    }

    // A document that cannot be opened says so in a message box: every box a test does
    // not answer itself is answered OK here and recorded, never left waiting for a person.
    QList<MuDialogs::MessageRequest> messageBoxes;
    MuDialogs::ScopedHooks messageHook{[this](const MuDialogs::MessageRequest &request) {
        messageBoxes.append(request);
        return IDOK;
    }};
    // The program's settings, as the program entry makes them.
    TMuSettings settings{g_Option};
    std::unique_ptr<TMarlune> window;
};

} // namespace AppTest
