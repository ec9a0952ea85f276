/*
 * Checks that ShellFolders::path gives Qt's writable standard location, cleaned, for each listed
 * folder number, always absolute and never with a trailing slash. Startup gives a path ending in
 * /autostart, and numbers outside the table give an empty string.
 */
#include "platform/ShellFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

TEST(ShellFolders, MapsFolderNumbersToTheUsersFolders)
{
    const struct {
        int csidl;
        QStandardPaths::StandardLocation location;
    } cases[] = {
        {ShellFolders::Documents, QStandardPaths::DocumentsLocation},
        {ShellFolders::DesktopDirectory, QStandardPaths::DesktopLocation},
        {ShellFolders::Desktop, QStandardPaths::DesktopLocation},
        {ShellFolders::Pictures, QStandardPaths::PicturesLocation},
        {ShellFolders::Profile, QStandardPaths::HomeLocation},
    };
    for (const auto &c : cases) {
        const QString path = ShellFolders::path(c.csidl);
        // Compared with the cleaned Qt path, so doubled or trailing separators in Qt's answer must
        // not reach the result.
        EXPECT_EQ(path, QDir::cleanPath(QStandardPaths::writableLocation(c.location))) << c.csidl;
        EXPECT_TRUE(path.startsWith('/')) << c.csidl;
        EXPECT_FALSE(path.endsWith('/')) << c.csidl;
    }
    // Startup has no Qt standard location; only its last path component is checked.
    EXPECT_TRUE(ShellFolders::path(ShellFolders::Startup).endsWith("/autostart"));
}

TEST(ShellFolders, UnknownNumbersGiveNothing)
{
    // Negative, unlisted small and large numbers all give nothing.
    for (int csidl : {-1, 0x06, 0x08, 0x3b, 1000})
        EXPECT_TRUE(ShellFolders::path(csidl).isEmpty()) << csidl;
}

} // namespace
