/*
 * Tests the TfraFile file panel and the free helpers it uses: size and date texts, text fitting,
 * icon cache keys, the open-filter extension set and ListFolder. The fixture gives the panel the
 * context's lists and the open filter, then builds a fresh folder holding folders a and b, x.txt
 * (10 bytes), y.TXT (20 bytes), z.exe and a hidden .h.txt. Listing tests therefore expect z.exe
 * and .h.txt to be left out. Folder mode is opened with OpenFolder, while the favourites and
 * recent-files modes (1 and 2) are filled by pushing paths into m_slEntries and calling FillList.
 * Rows are then checked through RowCount, GetItemPath and the model of lvFile.
 */
#include "forms/Frame_FilePanel.h"

#include "core/DocAddress.h"
#include "core/FileNameBytes.h"
#include "core/MuConfig.h"
#include "services/AppContext.h"
#include "services/FileList.h"
#include "services/MuDialogs.h"
#include "services/MuOption.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates or truncates the file to exactly size bytes without writing data, so multi-gigabyte
// sizes cost nothing; a failed open ends only this helper, through ASSERT_GE.
void makeFile(const QString &path, int64_t size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path.toStdString();
    EXPECT_EQ(::ftruncate(fd, off_t(size)), 0); // sparse: no disk space used
    ::close(fd);
}

class FilePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lists it marks and changes, and the open filter the listing reads.
        panel.SetSources(&context.Lists(), TAppPaths::OpenFilter());
        root = TestEnv::freshDir(QStringLiteral("panel"));
        QDir(root).mkpath(QStringLiteral("a"));
        QDir(root).mkpath(QStringLiteral("b"));
        TestEnv::writeBytes(root + QStringLiteral("/x.txt"), QByteArray(10, 'x'));
        TestEnv::writeBytes(root + QStringLiteral("/y.TXT"), QByteArray(20, 'y'));
        TestEnv::writeBytes(root + QStringLiteral("/z.exe"), QByteArray(5, 'z'));
        TestEnv::writeBytes(root + QStringLiteral("/.h.txt"), QByteArray(5, 'h'));
        panel.resize(700, 400);
    }

    // Column 0's display text for each row, where folders appear bracketed, the parent as "[..]"
    // and files without their extension.
    QStringList captions() const
    {
        QStringList shown;
        for (int row = 0; row < panel.RowCount(); ++row)
            shown.append(panel.lvFile->model()->index(row, 0).data().toString());
        return shown;
    }

    QString root;
    // Declared before panel, so the context whose lists the panel points to is destroyed after the
    // panel.
    TAppContext context;
    TfraFile panel;
};

TEST_F(FilePanel, SortsFoldersFirstWithTheParentOnTopBothWays)
{
    ASSERT_TRUE(panel.OpenFolder(root, 0));
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("[..]"), QStringLiteral("[a]"), QStringLiteral("[b]"),
                                       QStringLiteral("x"), QStringLiteral("y")}));
    // The path box shows the opened folder with a trailing slash added.
    EXPECT_EQ(panel.edCurPath->text(), root + u'/');

    // Clicking the name header reverses the order, yet the parent row stays on top and folders
    // still come before files.
    panel.headFileSectionClick(0);
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("[..]"), QStringLiteral("[b]"), QStringLiteral("[a]"),
                                       QStringLiteral("y"), QStringLiteral("x")}));
    EXPECT_TRUE(panel.m_bUserSorted);

    // Another column keeps the direction: by size descending, y (20) before x (10).
    panel.headFileSectionClick(2);
    EXPECT_TRUE(panel.m_bSortDesc);
    EXPECT_EQ(captions().mid(3), (QStringList{QStringLiteral("y"), QStringLiteral("x")}));
    EXPECT_EQ(panel.headFile->sortIndicatorSection(), 2);
    EXPECT_EQ(panel.headFile->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(FilePanel, SizesAreShownAndSortedWhole)
{
    // Names start a, b, c, d in a different order from the sizes, so a size-sorted listing (column
    // 2) proves the sort ignores names.
    const QString folder = TestEnv::freshDir(QStringLiteral("sizes"));
    makeFile(folder + QStringLiteral("/b1023.txt"), 1023);
    makeFile(folder + QStringLiteral("/c1024.txt"), 1024);
    makeFile(folder + QStringLiteral("/d1m.txt"), 1048576);
    makeFile(folder + QStringLiteral("/a4g.txt"), int64_t(4) << 30); // sparse: no disk space used
    panel.m_nSortColumn = 2;
    ASSERT_TRUE(panel.OpenFolder(folder, 0));
    QStringList sizes;
    // Row 0 is the parent row, so the files occupy rows 1 to 4, smallest first; row 4 is the 4 GiB
    // file, whose exact size exceeds 32 bits.
    for (int row = 1; row < panel.RowCount(); ++row)
        sizes.append(panel.GetItemSizeText(row));
    EXPECT_EQ(sizes, (QStringList{QStringLiteral("1023 B"), QStringLiteral("1.00 KB"),
                                  QStringLiteral("1.00 MB"), QStringLiteral("4.00 GB")}));
    EXPECT_EQ(panel.GetItemSize(4), int64_t(4) << 30);
    // The parent row shows the folder label instead of a size.
    EXPECT_EQ(panel.GetItemSizeText(0), panel.m_sDirLabel);
}

TEST_F(FilePanel, DatesAreLocalStampsShownAsYearMonthDay)
{
    const QString file = root + QStringLiteral("/x.txt");
    // The stamp is set in local time, so both texts below read back the same wall-clock digits
    // whatever the time zone.
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    QFile handle(file);
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(when, QFileDevice::FileModificationTime));
    handle.close();
    ASSERT_TRUE(panel.OpenFolder(root, 0));
    const int row = panel.FindItemByFile(file);
    ASSERT_GE(row, 0);
    // GetItemDate gives the full stamp as digits ("20210304050607"); the shown text keeps only a
    // two-digit year, month and day.
    EXPECT_EQ(panel.GetItemDate(row), QStringLiteral("20210304050607"));
    EXPECT_EQ(panel.GetItemDateText(row), QStringLiteral("21-03-04"));
}

TEST(FilePanelTexts, SizeTexts)
{
    // Below 1024 the count is shown as whole bytes; 1048575 shows as "1024.00 KB" because it stays
    // under 1 MB; GB is the largest unit, so 5 TiB reads "5120.00 GB".
    EXPECT_EQ(SizeText(0), QStringLiteral("0 B"));
    EXPECT_EQ(SizeText(1023), QStringLiteral("1023 B"));
    EXPECT_EQ(SizeText(1024), QStringLiteral("1.00 KB"));
    EXPECT_EQ(SizeText(1048575), QStringLiteral("1024.00 KB"));
    EXPECT_EQ(SizeText(1073741824), QStringLiteral("1.00 GB"));
    EXPECT_EQ(SizeText(int64_t(5) << 40), QStringLiteral("5120.00 GB"));
    // SizeKey must order sizes beyond 32 bits, such as 2 GiB and 5 GiB, and a small size against 4
    // GiB.
    EXPECT_LT(SizeKey(int64_t(2) << 30), SizeKey(int64_t(5) << 30)); // past 32 bits
    EXPECT_LT(SizeKey(999), SizeKey(int64_t(4) << 30));
}

TEST(FilePanelTexts, FitTextWithAnInjectedWidth)
{
    // Every character counts as 10 pixels, so a width of 50 holds exactly 5 characters.
    const TTextWidth tenEach = [](const QString &text) { return int(text.size()) * 10; };
    struct Case {
        const char *text;
        int width;
        bool pathMode;
        const char *fitted;
    } const cases[] = {
        {"short", 50, false, "short"},
        {"abcdefgh", 50, false, "abc.."},
        {"abcdefgh", 5, false, "a.."},
        {"/home/user/docs/file.txt", 170, true, "/../docs/file.txt"},
        {"/home/user/docs/file.txt", 120, true, "/../file.txt"},
        {"/home/user/docs/file.txt", 80, true, "/../fi.."},
        {"noslash-name", 60, true, "nosl.."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FitText(QString::fromUtf8(c.text), c.width, tenEach, c.pathMode),
                  QString::fromUtf8(c.fitted))
            << c.text << " " << c.width;
    }
    EXPECT_EQ(ShortenPathText(QStringLiteral("x"), 0, tenEach), QStringLiteral("x.."));
    EXPECT_EQ(ShortenPathText(QStringLiteral("plain"), 0, tenEach), QStringLiteral("plain"));
}

TEST(FilePanelTexts, IconCacheKeys)
{
    const QString none;
    // An ordinary file is keyed by its lowercased extension, so all .txt files share one icon,
    // while .exe and .lnk files and files without an extension are keyed by their lowercased full
    // path. A folder is keyed by its lowercased name unless a non-empty third argument replaces
    // it; that argument is ignored for files.
    EXPECT_EQ(IconCacheKey(QStringLiteral("/a/Read.TXT"), true, none), QStringLiteral(".txt"));
    EXPECT_EQ(IconCacheKey(QStringLiteral("/a/Setup.EXE"), true, none), QStringLiteral("/a/setup.exe"));
    EXPECT_EQ(IconCacheKey(QStringLiteral("/a/x.lnk"), true, none), QStringLiteral("/a/x.lnk"));
    EXPECT_EQ(IconCacheKey(QStringLiteral("/a/README"), true, none), QStringLiteral("/a/readme"));
    EXPECT_EQ(IconCacheKey(QStringLiteral("/a/Docs"), false, none), QStringLiteral("docs"));
    EXPECT_EQ(IconCacheKey(QStringLiteral("/a/Docs"), false, QStringLiteral("first")),
              QStringLiteral("first"));
    EXPECT_EQ(IconCacheKey(QStringLiteral("/a/Read.TXT"), true, QStringLiteral("first")),
              QStringLiteral(".txt"));
}

TEST(FilePanelTexts, ExtensionFilterOfTheOpenFilter)
{
    // Patterns come from the fields after each description, split at ';' and lowercased down to
    // the dot, so "*.*" contributes ".".
    const QSet<QString> filter = ExtensionFilterOf(QStringLiteral("Text|*.TXT;*.c|All|*.*"));
    EXPECT_EQ(filter, (QSet<QString>{QStringLiteral(".txt"), QStringLiteral(".c"), QStringLiteral(".")}));
}

TEST_F(FilePanel, HiddenAndUnmatchedFilesAreLeftOut)
{
    TEntryList list;
    ASSERT_TRUE(ListFolder(list, root, false, true, ExtensionFilterOf(TAppPaths::OpenFilter())));
    QStringList names;
    for (const TEntryLine &line : list)
        names.append(QFileInfo(line.line).fileName());
    // Sorted only so that the comparison ignores the listing's order; ".." is listed, while z.exe
    // and the hidden .h.txt are not.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral(".."), QStringLiteral("a"), QStringLiteral("b"),
                                  QStringLiteral("x.txt"), QStringLiteral("y.TXT")}));
    ASSERT_TRUE(
        ListFolder(list, QStringLiteral("/"), false, true, ExtensionFilterOf(TAppPaths::OpenFilter())));
    for (const TEntryLine &line : list)
        EXPECT_NE(line.line, QStringLiteral("/..")); // the root has no parent row
}

TEST_F(FilePanel, GoingUpSelectsTheFolderLeft)
{
    // Thirty sibling folders give the parent listing many rows, so returning must select f25
    // itself and not merely the top row.
    for (int k = 0; k < 30; ++k)
        QDir(root).mkpath(QStringLiteral("f%1").arg(k, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(panel.OpenFolder(root + QStringLiteral("/f25"), 0));
    // Opening a folder selects the parent row first, so a double-click goes up.
    EXPECT_EQ(panel.CurrentRow(), 0); // the parent row
    panel.lvFileDblClick();           // a tap on ".."
    EXPECT_EQ(panel.m_sCurPath, root);
    EXPECT_EQ(panel.GetItemPath(panel.CurrentRow()), root + QStringLiteral("/f25"));
    // Going up leaves exactly one row selected, the folder just left.
    EXPECT_EQ(panel.SelectedRows(), QList<int>{panel.CurrentRow()});

    // Backspace goes up as well.
    panel.OpenFolder(root + QStringLiteral("/a"), 0);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.lvFile, &backspace);
    EXPECT_EQ(panel.m_sCurPath, root);
    EXPECT_EQ(panel.GetItemPath(panel.CurrentRow()), root + QStringLiteral("/a"));
}

TEST_F(FilePanel, TheVisitedHistoryKeepsTheNewest31)
{
    for (int k = 0; k < 32; ++k)
        panel.AddVisitedFolder(QStringLiteral("/v/%1").arg(k));
    // Thirty-two visits keep 31 entries: the oldest, /v/0, is dropped and each entry gains a
    // trailing slash.
    ASSERT_EQ(panel.m_slVisited.size(), 31);
    EXPECT_EQ(panel.m_slVisited.first(), QStringLiteral("/v/1/"));
    EXPECT_EQ(panel.m_slVisited.last(), QStringLiteral("/v/31/"));
    // "/V/5" differs from "/v/5" only in case, yet it is added as a new entry, pushing out /v/1
    // while the size stays 31.
    panel.AddVisitedFolder(QStringLiteral("/V/5"));
    EXPECT_EQ(panel.m_slVisited.size(), 31);
    EXPECT_EQ(panel.m_slVisited.last(), QStringLiteral("/V/5/"));
    // The last visited folder is returned without the trailing slash it is stored with.
    EXPECT_EQ(panel.GetLastVisitedFolder(), QStringLiteral("/V/5"));
    panel.RebuildHistoryMenu();
    EXPECT_EQ(panel.pmHisPath->actions().size(), 31);
}

TEST_F(FilePanel, AFolderThatCannotBeListedKeepsTheRowsShown)
{
    ASSERT_TRUE(panel.OpenFolder(root, 0));
    const QStringList before = captions();
    QString message;
    // The hook captures the error text and answers IDOK, so no message box blocks the test.
    MuDialogs::ScopedHooks hooks([&message](const MuDialogs::MessageRequest &request) {
        message = request.text;
        return IDOK;
    });
    const QString missing = root + QStringLiteral("/missing");
    // A failed open reports the path and leaves the previous rows, path and item paths in place.
    EXPECT_FALSE(panel.OpenFolder(missing, 0));
    EXPECT_TRUE(message.contains(missing));
    EXPECT_EQ(captions(), before);
    EXPECT_EQ(panel.m_sCurPath, root);
    EXPECT_EQ(panel.GetItemPath(3), root + QStringLiteral("/x.txt"));

    if (::geteuid() != 0) { // the superuser reads any folder
        const QString locked = root + QStringLiteral("/a");
        ::chmod(QFile::encodeName(locked).constData(), 0);
        message.clear();
        EXPECT_FALSE(panel.OpenFolder(locked, 0));
        EXPECT_TRUE(message.contains(locked));
        ::chmod(QFile::encodeName(locked).constData(), 0700);
    }
}

TEST_F(FilePanel, DriveFoldersRememberTheLastFolderOfEachVolume)
{
    const QString usb = root + QStringLiteral("/a/");
    // Injecting the volume roots makes the folder a under the test folder act as a volume root.
    panel.VolumeRoots = [usb] { return QStringList{QStringLiteral("/"), usb}; };
    // A volume never visited yields its root without the trailing slash.
    EXPECT_EQ(panel.GetDriveFolder(usb), root + QStringLiteral("/a"));
    QDir(root).mkpath(QStringLiteral("a/inner"));
    ASSERT_TRUE(panel.OpenFolder(root + QStringLiteral("/a/inner"), 0));
    ASSERT_TRUE(panel.OpenFolder(root, 0));
    // Leaving a volume records the last folder opened on it; folders outside the injected volume
    // fall under "/".
    EXPECT_EQ(panel.GetDriveFolder(usb), root + QStringLiteral("/a/inner"));
    EXPECT_EQ(panel.GetDriveFolder(QStringLiteral("/")), root);
}

TEST_F(FilePanel, PreviewShowsTheFirstBytesOfATextFile)
{
    QByteArray text;
    // One thousand numbered lines come to 8890 bytes, more than the preview may show.
    for (int k = 0; k < 1000; ++k)
        text += "line " + QByteArray::number(k) + '\n';
    TestEnv::writeBytes(root + QStringLiteral("/x.txt"), text);
    ASSERT_TRUE(panel.OpenFolder(root, 0));
    const int row = panel.FindItemByFile(root + QStringLiteral("/x.txt"));
    panel.SelectRows({row});
    // A double-click on a single selected file previews it instead of opening it.
    panel.lvFileDblClick();
    EXPECT_EQ(panel.m_sPreviewPath, root + QStringLiteral("/x.txt"));
    const QString shown = panel.MuView->GetText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("line 0")));
    // The shown text is capped at PreviewBytes yet holds more than 4000 characters, so most of the
    // allowed size is used.
    EXPECT_LE(shown.size(), TfraFile::PreviewBytes);
    EXPECT_GT(shown.size(), 4000);

    // Two selected rows: nothing happens.
    panel.SelectRows({row, row + 1});
    // Clearing first makes the empty preview path prove that the double-click with two rows did
    // nothing.
    panel.ClearPreview();
    panel.lvFileDblClick();
    EXPECT_TRUE(panel.m_sPreviewPath.isEmpty());
}

// Files whose names differ only in case are two files: each is found, previewed and
// marked as recent by its own name.
TEST_F(FilePanel, FilesWhoseNamesDifferOnlyInCaseAreEachThemselves)
{
    const QString upper = root + QStringLiteral("/T.txt");
    const QString lower = root + QStringLiteral("/t.txt");
    TestEnv::writeBytes(upper, "capital T\n");
    TestEnv::writeBytes(lower, "small t\n");
    // Only the lowercase file is in the recent-files list, so only its row may be marked.
    context.Lists().Files.append(lower);
    ASSERT_TRUE(panel.OpenFolder(root, 0));
    const int upperRow = panel.FindItemByFile(upper);
    const int lowerRow = panel.FindItemByFile(lower);
    ASSERT_GE(upperRow, 0);
    ASSERT_GE(lowerRow, 0);
    EXPECT_NE(upperRow, lowerRow);
    // Lookup is exact, so "T.TXT" matches neither file.
    EXPECT_EQ(panel.FindItemByFile(root + QStringLiteral("/T.TXT")), -1);

    // Returning to the upper file at the end shows that switching back re-reads it instead of
    // keeping the last text.
    for (const auto &[row, text] : {std::pair{upperRow, "capital T"}, std::pair{lowerRow, "small t"},
                                    std::pair{upperRow, "capital T"}}) {
        panel.SelectRows({row});
        panel.lvFileDblClick();
        EXPECT_EQ(panel.m_sPreviewPath, panel.GetItemPath(row));
        EXPECT_EQ(panel.MuView->GetText().trimmed(), QString::fromUtf8(text));
    }

    panel.UpdateMarks();
    EXPECT_TRUE(panel.GetItemMark(panel.FindItemByFile(lower)));
    EXPECT_FALSE(panel.GetItemMark(panel.FindItemByFile(upper)));
}

TEST_F(FilePanel, APipeInTheHistoryIsNotOpenedForThePreview)
{
    const QString pipe = root + QStringLiteral("/pipe.txt");
    // Opening a FIFO for reading blocks until a writer appears, so the preview must not open it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    context.Lists().Files.append(pipe);
    panel.m_slEntries.push_back({pipe, nullptr});
    // FillList with mode 2 lists the entries as recent files.
    panel.FillList(2, false);
    ASSERT_EQ(panel.RowCount(), 1);
    EXPECT_TRUE(panel.IsItemHidden(0)); // a pipe counts as a system file
    panel.SelectRows({0});
    panel.lvFileDblClick(); // returns: the pipe is never opened
    // The preview records the pipe's path but shows no text.
    EXPECT_EQ(panel.m_sPreviewPath, pipe);
    EXPECT_TRUE(panel.MuView->GetText().isEmpty());
}

TEST_F(FilePanel, FavouriteActionsFollowTheSelection)
{
    ASSERT_TRUE(panel.OpenFolder(root, 0));
    const QString a = root + QStringLiteral("/a");
    // Selecting a folder row offers "add to favourites" and records that folder as the selection.
    panel.SelectRows({panel.FindItemByFile(a)});
    EXPECT_TRUE(panel.popFolderAdd->isVisible());
    EXPECT_EQ(panel.m_sSelFolder, a);
    panel.popFolderAddClick();
    ASSERT_EQ(context.Lists().Folders.size(), 1);
    // The favourite is stored with a trailing slash, and the listed row becomes marked.
    EXPECT_EQ(context.Lists().Folders.first(), a + u'/');
    EXPECT_TRUE(panel.GetItemMark(panel.FindItemByFile(a)));
    EXPECT_TRUE(panel.popFolderDel->isVisible());

    // The parent row offers the action, which then does nothing.
    panel.SelectRows({0});
    EXPECT_TRUE(panel.popFolderAdd->isVisible());
    panel.popFolderAddClick();
    EXPECT_EQ(context.Lists().Folders.size(), 1);

    panel.SelectRows({panel.FindItemByFile(a)});
    panel.popFolderDelClick();
    EXPECT_TRUE(context.Lists().Folders.isEmpty());
}

TEST_F(FilePanel, HistoryModeShowsRecentFilesAndRemovesThem)
{
    const QString x = root + QStringLiteral("/x.txt");
    const QString hidden = root + QStringLiteral("/.h.txt");
    context.Lists().Files.append(x);
    context.Lists().Files.append(hidden);
    for (const QString &line : context.Lists().Files)
        panel.m_slEntries.push_back({line, nullptr});
    // FillList in mode 2 lists both recent files, including the hidden one, which is flagged
    // hidden rather than left out.
    panel.FillList(2, false);
    ASSERT_EQ(panel.RowCount(), 2);
    EXPECT_EQ(panel.GetItemPath(0), x);
    EXPECT_TRUE(panel.IsItemHidden(1)); // listed in history mode, drawn blended
    // The path box is read-only while recent files are listed.
    EXPECT_TRUE(panel.edCurPath->isReadOnly());
    panel.SelectRows({0});
    EXPECT_TRUE(panel.popHistoryDel->isVisible());
    panel.popHistoryDelClick();
    // Removing row 0 takes it from the list and moves the hidden file up to row 0.
    EXPECT_EQ(panel.RowCount(), 1);
    EXPECT_EQ(panel.GetItemPath(0), hidden);
}

// A file or folder named by bytes that are not UTF-8, or by a tab, is listed in every
// mode with its name as a person reads it, its record from the disk, and the path that reaches it,
// so that choosing it opens the very file.
TEST_F(FilePanel, NamesThatAreNotTextAreShownReadablyAndChosenAsThemselves)
{
    const QByteArray base = QFile::encodeName(root);
    // The literal is split so that "\xFF" ends the hex escape; written as one string, the escape
    // would go on to take the "b" as well.
    const QByteArray zip = base + "/m\xFF"
                                  "b.zip";
    const QByteArray book = base + "/m\tb.epub";
    // A folder whose name ends in a single byte that is not valid UTF-8.
    const QByteArray folder = base + "/caf\xE9";
    for (const QByteArray &file : {zip, book}) {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "1234567", 7), 7);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const struct {
        const char *what;
        int mode;
        QByteArray bytes;
        QString caption;
    } cases[] = {
        {"folder listing, not UTF-8", 0, zip, QStringLiteral("m\\xFFb")},
        {"folder listing, tab", 0, book, QStringLiteral("m\\tb")},
        {"folder listing, folder", 0, folder, QStringLiteral("caf\\xE9")},
        {"favourites", 1, folder,
         FileNameBytes::decode(folder).replace(QChar(0xDCE9), QStringLiteral("\\xE9"))},
        {"recent files", 2, zip, FileNameBytes::decode(zip).replace(QChar(0xDCFF), QStringLiteral("\\xFF"))},
    };
    // The favourite folder is stored with a trailing slash, as favourites are; the zip is added to
    // recent files.
    context.Lists().Folders = QStringList{FileNameBytes::decode(folder + "/")};
    FileList_Add(context.Lists(), TDocAddress::fromLevels({FileNameBytes::decode(zip)}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = FileNameBytes::decode(c.bytes);
        if (c.mode == 0) {
            ASSERT_TRUE(panel.OpenFolder(root, 0));
        } else {
            panel.m_slEntries.clear();
            for (const QString &line :
                 c.mode == 1 ? FilePanel_Folders(&context.Lists()) : FilePanel_History(&context.Lists()))
                panel.m_slEntries.push_back({line, nullptr});
            panel.FillList(c.mode, false);
        }
        int row = -1;
        for (int r = 0; r < panel.RowCount(); ++r) {
            // A folder's stored path carries a trailing slash, so both forms are accepted.
            if (panel.GetItemPath(r) == path || panel.GetItemPath(r) == path + u'/')
                row = r;
        }
        ASSERT_GE(row, 0) << "listed";
        // The caption the list draws from; a setting may leave a file's extension out.
        const QString caption = panel.lvFile->model()->index(row, 0).data(Qt::UserRole).toString();
        EXPECT_TRUE(caption.startsWith(c.caption)) << caption.toStdString();
        // Its record comes from the disk: its kind, and a file's date.
        EXPECT_EQ(panel.IsItemFile(row), c.bytes != folder);
        if (c.bytes != folder) {
            // Column 3 holds the file's date, which is empty unless the file's record was read
            // from the disk.
            EXPECT_FALSE(panel.lvFile->model()->index(row, 3).data().toString().isEmpty());
        }
    }
}

TEST_F(FilePanel, PreviewVisibilityReportsAChange)
{
    // Shown first, because visibility only changes on a visible widget; the preview starts
    // visible.
    panel.show();
    // SetPreviewVisible returns true only when the visibility actually changes: showing an already
    // shown preview returns false, and so does hiding it twice.
    EXPECT_FALSE(panel.SetPreviewVisible(true));
    EXPECT_TRUE(panel.SetPreviewVisible(false));
    EXPECT_TRUE(panel.pnlPreview->isHidden());
    EXPECT_FALSE(panel.SetPreviewVisible(false));
}

} // namespace
