/*
 * Checks that MARLUNE_HOME chooses the program folder, with its trailing slash cleaned away, and
 * that data files and subfolders are built beneath it; HomeGuard restores the variable afterwards.
 */
#include "platform/ProgramFolder.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct HomeGuard {
    QByteArray saved = qgetenv("MARLUNE_HOME");
    ~HomeGuard() { qputenv("MARLUNE_HOME", saved); }
};

TEST(ProgramFolder, HomeVariableNamesTheFolder)
{
    HomeGuard guard;
    const QString dir = TestEnv::freshDir();
    qputenv("MARLUNE_HOME", QFile::encodeName(dir + "/"));
    EXPECT_EQ(ProgramFolder::folder(), QDir::cleanPath(dir));
    EXPECT_EQ(ProgramFolder::dataFile(".ini"), dir + "/marlune.ini");
    EXPECT_EQ(ProgramFolder::subFolder("lang"), dir + "/lang/");
}

} // namespace
