/*
 * Tests how volumes are filtered, labelled and matched to paths, and how the TfraDrive button row
 * follows a changing volume set. The panel's volume source is a fixture lambda returning the
 * member list, so a test edits that list and then calls UpdateDrives or the timer slot
 * tmDriveCheckTimer to make the panel re-read it. Buttons are listed in the panel's own order
 * rather than the input order, carry the volume root as tooltip, and are hidden past the last
 * volume. The periodic check stays on whether the set is empty, grows or shrinks.
 */
#include "forms/Frame_DrivePanel.h"

#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// One mount as IsUserVolume sees it: mount point, source device, file system type and the expected
// verdict.
struct VolumeCase {
    const char *root;
    const char *device;
    const char *fsType;
    bool user;
};

TEST(VolumeFilter, AdmitsTheVolumesAUserOpensFilesFrom)
{
    // Local disks, removable media, network shares and sshfs mounts are admitted; loop-device
    // images (squashfs or ext4), proc, tmpfs and the portal FUSE mount are not.
    const VolumeCase cases[] = {
        {"/", "overlay", "overlay", true},
        {"/home", "/dev/sda2", "ext4", true},
        {"/media/usb", "/dev/sdb1", "vfat", true},
        {"/mnt/share", "//server/share", "cifs", true},
        {"/mnt/nfs", "server:/export", "nfs4", true},
        {"/home/u/remote", "u@host:", "fuse.sshfs", true},
        {"/snap/core/1", "/dev/loop3", "squashfs", false},
        {"/mnt/img", "/dev/loop0", "ext4", false},
        {"/proc", "proc", "proc", false},
        {"/run", "tmpfs", "tmpfs", false},
        {"/run/user/1000/doc", "portal", "fuse.portal", false},
    };
    for (const VolumeCase &c : cases)
        EXPECT_EQ(
            IsUserVolume(QString::fromUtf8(c.root), QString::fromUtf8(c.device), QString::fromUtf8(c.fsType)),
            c.user)
            << c.root;
}

TEST(VolumeFilter, LabelsAndRootsOfPaths)
{
    // The root is labelled "/" whatever name is given; an empty name falls back to the last path
    // part; a long name is cut to its first 8 characters.
    EXPECT_EQ(VolumeLabel(QStringLiteral("/"), QStringLiteral("ignored")), QStringLiteral("/"));
    EXPECT_EQ(VolumeLabel(QStringLiteral("/media/u/STICK/"), QString()), QStringLiteral("STICK"));
    EXPECT_EQ(VolumeLabel(QStringLiteral("/media/u/x/"), QStringLiteral("A very long name")),
              QStringLiteral("A very l"));

    const QStringList roots = {QStringLiteral("/"), QStringLiteral("/media/usb/"),
                               QStringLiteral("/media/usb2/")};
    // A path maps to the root it lies under with a whole-component match: a path equal to a root
    // without its trailing slash still matches, "/media/usbx" does not match "/media/usb/", and
    // matching is case sensitive, so unmatched paths fall back to "/".
    EXPECT_EQ(VolumeRootOf(QStringLiteral("/media/usb/a/b"), roots), QStringLiteral("/media/usb/"));
    EXPECT_EQ(VolumeRootOf(QStringLiteral("/media/usb2"), roots), QStringLiteral("/media/usb2/"));
    EXPECT_EQ(VolumeRootOf(QStringLiteral("/media/usbx/a"), roots), QStringLiteral("/"));
    EXPECT_EQ(VolumeRootOf(QStringLiteral("/MEDIA/usb/a"), roots), QStringLiteral("/"));
}

class DrivePanel : public ::testing::Test {
protected:
    // Declared before panel so the list exists when the panel's source lambda is built, and
    // outlives the panel.
    QList<TVolume> volumes;
    TfraDrive panel{nullptr, [this] { return volumes; }};

    // Labels of the visible buttons in index order, skipping hidden ones, so the count equals the
    // number of volumes shown.
    QStringList shownLabels() const
    {
        QStringList labels;
        for (int k = 0; k < TfraDrive::ButtonCount; ++k) {
            if (!panel.button(k)->isHidden())
                labels.append(panel.button(k)->text());
        }
        return labels;
    }
};

TEST_F(DrivePanel, ButtonsFollowTheVolumesAsTheyComeAndGo)
{
    volumes = {{QStringLiteral("/media/usb/"), QStringLiteral("usb")},
               {QStringLiteral("/"), QStringLiteral("/")}};
    panel.UpdateDrives();
    // Input listed /media/usb/ first, yet "/" comes out on the first button, so the panel reorders
    // volumes.
    EXPECT_EQ(shownLabels(), (QStringList{QStringLiteral("/"), QStringLiteral("usb")}));
    EXPECT_EQ(panel.button(1)->toolTip(), QStringLiteral("/media/usb/"));
    EXPECT_EQ(TfraDrive::DriveRoot(panel.button(1)), QStringLiteral("/media/usb/"));
    EXPECT_TRUE(panel.IsChecking());

    volumes.append({QStringLiteral("/mnt/nfs/"), QStringLiteral("nfs")});
    // A timer tick re-reads the source; the added volume takes the next button.
    panel.tmDriveCheckTimer();
    EXPECT_EQ(shownLabels().size(), 3);
    EXPECT_EQ(panel.button(2)->text(), QStringLiteral("nfs"));

    volumes.removeLast();
    panel.tmDriveCheckTimer();
    EXPECT_EQ(shownLabels().size(), 2);
    EXPECT_TRUE(panel.IsChecking());
}

// With no volume at first, every button is hidden, but the check keeps running so a later volume
// still appears.
TEST_F(DrivePanel, NoVolumeAtFirstHidesEveryButtonAndKeepsChecking)
{
    panel.UpdateDrives();
    EXPECT_TRUE(shownLabels().isEmpty());
    EXPECT_TRUE(panel.IsChecking());

    volumes = {{QStringLiteral("/media/cd/"), QStringLiteral("cd")}};
    panel.tmDriveCheckTimer();
    EXPECT_EQ(shownLabels(), QStringList{QStringLiteral("cd")});
}

TEST_F(DrivePanel, AnUnchangedSetLeavesTheButtonsAlone)
{
    volumes = {{QStringLiteral("/"), QStringLiteral("/")}};
    panel.UpdateDrives();
    // The hand-set text survives the tick only if an unchanged volume set skips rebuilding the
    // buttons.
    panel.button(0)->setText(QStringLiteral("touched"));
    panel.tmDriveCheckTimer();
    EXPECT_EQ(panel.button(0)->text(), QStringLiteral("touched"));
}

TEST_F(DrivePanel, OnlyTheFirstFourteenVolumesGetButtons)
{
    // Roots are zero-padded ("v00" to "v15") so their text order matches their numbers and the
    // first fourteen are v00 to v13.
    for (int k = 0; k < 16; ++k)
        volumes.append(
            {QStringLiteral("/mnt/v%1/").arg(k, 2, 10, QLatin1Char('0')), QStringLiteral("v%1").arg(k)});
    panel.UpdateDrives();
    const QStringList labels = shownLabels();
    ASSERT_EQ(labels.size(), TfraDrive::ButtonCount);
    EXPECT_EQ(labels.last(), QStringLiteral("v13"));
}

TEST_F(DrivePanel, ClicksReachTheOwnerWithTheButton)
{
    volumes = {{QStringLiteral("/"), QStringLiteral("/")}};
    panel.UpdateDrives();
    QString clicked;
    // The owner's callback receives the clicked button, and DriveRoot recovers the root that the
    // button stands for.
    panel.OnDriveClick = [&clicked](QToolButton *sender) { clicked = TfraDrive::DriveRoot(sender); };
    panel.button(0)->click();
    EXPECT_EQ(clicked, QStringLiteral("/"));
}

} // namespace
