/*
 * Checks SpecialFolders::path for each listed folder number: it must give Qt's writable standard
 * location in cleaned form, absolute and without a trailing slash. Desktop and DesktopDirectory
 * share one location, Startup ends in /autostart, and any number outside the table gives an empty
 * string.
 */
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

TEST(SpecialFolders, MapsFolderNumbersToTheUsersFolders)
{
    const struct {
        int csidl;
        QStandardPaths::StandardLocation location;
    } cases[] = {
        {SpecialFolders::Documents, QStandardPaths::DocumentsLocation},
        {SpecialFolders::DesktopDirectory, QStandardPaths::DesktopLocation},
        {SpecialFolders::Desktop, QStandardPaths::DesktopLocation},
        {SpecialFolders::Pictures, QStandardPaths::PicturesLocation},
        {SpecialFolders::Profile, QStandardPaths::HomeLocation},
    };
    for (const auto &c : cases) {
        const QString path = SpecialFolders::path(c.csidl);
        // cleanPath folds away doubled and trailing separators, so path() must not return them
        // either.
        EXPECT_EQ(path, QDir::cleanPath(QStandardPaths::writableLocation(c.location))) << c.csidl;
        EXPECT_TRUE(path.startsWith('/')) << c.csidl;
        EXPECT_FALSE(path.endsWith('/')) << c.csidl;
    }
    // No Qt location exists for Startup, so only the ending is checked.
    EXPECT_TRUE(SpecialFolders::path(SpecialFolders::Startup).endsWith("/autostart"));
}

TEST(SpecialFolders, UnknownNumbersGiveNothing)
{
    // Numbers around and beyond the listed ones, including negative ones, give an empty path.
    for (int csidl : {-1, 0x06, 0x08, 0x3b, 1000})
        EXPECT_TRUE(SpecialFolders::path(csidl).isEmpty()) << csidl;
}

} // namespace
