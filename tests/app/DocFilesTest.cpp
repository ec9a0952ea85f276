/*
 * Exercises the main window's document-file commands. These cover walking to neighbouring files of
 * a folder or archive, saving in place or under a new name in each encoding, reloading, deleting
 * to a trash, handing the document to an external editor, and opening chosen files. Each test
 * builds files in the fixture's private folder with file(), creates the window with make(), opens
 * a document and then triggers actions, keys or handler calls. It then checks the recorded
 * messages, fileRequests and endCodes, the status notice, and the bytes left on disk. The queued
 * answers, fileAnswer and Settings values are shared state that must be set before the action that
 * consumes them.
 */
#include "app/DocFiles.h"
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "core/Mufileinfo.h"
#include "platform/KeyCodes.h"
#include "services/Instance.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "services/SaveFailure.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The main window with documents of a private folder; every message box and file
// chooser is answered by the test.
class DocFilesTest : public AppTest::DocumentWindowTest {
protected:
    // The fixture's default message answer is IDNO here, so a question the test has not queued an
    // answer for in answers declines.
    DocFilesTest() { defaultAnswer = IDNO; }

    TDocFiles &files() { return window->DocFiles(); }

    // The address levels of the current document.
    QStringList levels()
    {
        TMuFileInfo info;
        // getSplit breaks the view's combined name into its levels. An archive member gives the
        // archive path and then the member name, as the zip tests expect, and a plain file gives
        // just its path.
        getSplit(&info, view().GetFileName());
        return info.getFiles();
    }
    // Empty while the message panel is hidden, so loops can press keys until a first-file or
    // last-file notice appears.
    QString notice() { return window->pnlMsg->isHidden() ? QString() : window->StatusBar->lblMsg->text(); }
};

QByteArray numberedLines(const QByteArray &name, int count)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += name + " line " + QByteArray::number(i) + "\r\n";
    return out;
}

// ---- Neighbouring files ---------------------------------------------------------------------

TEST_F(DocFilesTest, NeighboursOfAFolderComeInNaturalOrderWithoutWrapping)
{
    // "B9.txt" and "b09.txt" share "b9.txt"'s key: each is still a file of its own.
    for (const char *name : {"10.txt", "2.txt", "1.txt", "b10.txt", "b9.txt", "B9.txt", "b09.txt"})
        file(QString::fromLatin1(name), name);
    QDir(dir).mkdir(QStringLiteral("3.txt")); // a folder is no document
    file(QStringLiteral(".hidden.txt"), "hidden");

    const QString f1 = dir + QStringLiteral("/1.txt");
    // The two expected forward orders. The natural order compares digit runs as numbers, so 2
    // comes before 10; the plain order compares character by character, so 10 comes before 2.
    // Neither list holds the hidden file or the 3.txt folder, so both are skipped.
    const struct {
        bool natural;
        QStringList order;
    } cases[] = {
        {true, {"1.txt", "2.txt", "10.txt", "B9.txt", "b09.txt", "b9.txt", "b10.txt"}},
        {false, {"1.txt", "10.txt", "2.txt", "b09.txt", "b10.txt", "B9.txt", "b9.txt"}},
    };
    for (const auto &c : cases) {
        QStringList forward{QStringLiteral("1.txt")};
        // Steps forward from 1.txt until an empty result marks the end; without wrapping the walk
        // stops after the last name instead of starting over.
        for (QString at = f1; !(at = DocFiles_FolderNeighbour(at, true, c.natural)).isEmpty();)
            forward << QFileInfo(at).fileName();
        EXPECT_EQ(forward, c.order) << "natural " << c.natural;

        QStringList backward;
        // The backward walk starts at the last name and prepends each step, so a correct walk
        // rebuilds the same list in forward order.
        QString at = dir + QLatin1Char('/') + c.order.last();
        backward << c.order.last();
        while (!(at = DocFiles_FolderNeighbour(at, false, c.natural)).isEmpty())
            backward.prepend(QFileInfo(at).fileName());
        EXPECT_EQ(backward, c.order);
    }
    // A name absent from its folder, a name differing only in case, and an empty path all give an
    // empty result.
    EXPECT_EQ(DocFiles_FolderNeighbour(dir + QStringLiteral("/gone.txt"), true, true), QString())
        << "a file that is not in its folder has no neighbour";
    EXPECT_EQ(DocFiles_FolderNeighbour(dir + QStringLiteral("/B10.txt"), true, true), QString())
        << "nor one named in other case";
    EXPECT_EQ(DocFiles_FolderNeighbour(QString(), true, true), QString());
}

TEST_F(DocFilesTest, NextAndPreviousCommandsWalkTheFolderAndSayWhenTheyStop)
{
    const QString f1 = file(QStringLiteral("1.txt"), "one");
    file(QStringLiteral("10.txt"), "ten");
    file(QStringLiteral("2.txt"), "two");
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(f1)));

    // Going back from the first file fails and leaves its text. The notice shown is the first-file
    // one, and the message timer's interval is expected to be 1000.
    EXPECT_FALSE(w.OpenNeighbour(false));
    EXPECT_EQ(notice(), QStringLiteral("첫 파일입니다."));
    EXPECT_EQ(w.StatusBar->tmMsg->interval(), 1000);
    EXPECT_EQ(view().GetText(), QStringLiteral("one"));

    QStringList seen;
    // OpenNeighbour returns false at the last file, ending the loop; natural order visits 2.txt
    // and then 10.txt.
    while (w.OpenNeighbour(true))
        seen << view().GetText();
    EXPECT_EQ(seen, QStringList({QStringLiteral("two"), QStringLiteral("ten")}));
    EXPECT_EQ(notice(), QStringLiteral("마지막 파일입니다."));
    EXPECT_EQ(w.TabSetFileName->count(), 1) << "neighbours load into the current tab";

    // The menu actions walk like OpenNeighbour: back from 10.txt to 2.txt, then forward again.
    w.actFileOpenPrev->trigger();
    EXPECT_EQ(view().GetText(), QStringLiteral("two"));
    w.actFileOpenNext->trigger();
    EXPECT_EQ(view().GetText(), QStringLiteral("ten"));
    // The walk reports its ends through the panel notice only, never through a message box.
    EXPECT_TRUE(messages.isEmpty());

    // Without a document there is nothing to walk.
    w.actFileCloseAllExecute();
    // After every document is closed both walkers report nothing, OpenSiblingFile with an empty
    // name.
    EXPECT_FALSE(w.OpenNeighbour(true));
    EXPECT_EQ(w.OpenSiblingFile(true), QString());
}

TEST_F(DocFilesTest, PagingPastEitherEndOpensTheNeighbourAsFileOpenNextSays)
{
    // A hundred lines each make the document longer than a page, which the assertion below
    // requires so that paging can actually reach an end.
    const QString f1 = file(QStringLiteral("1.txt"), numberedLines("one", 100));
    const QString f2 = file(QStringLiteral("2.txt"), numberedLines("two", 100));
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(w.Open(TOpenRequest::of(f1)));
    ASSERT_GT(view().GetLineCount(), view().GetPageRows());

    // Presses Page Down until the text no longer starts with "one", capped at 200 presses in case
    // it never changes.
    const auto pageDownToTheEnd = [&] {
        for (int i = 0; i < 200 && view().GetText().startsWith(QStringLiteral("one")); ++i) {
            int key = KeyCodes::VkNext;
            view().KeyDown(key, Qt::NoModifier);
        }
    };

    // 0: nothing happens past the end.
    context.Settings().Set(&TMuOption::FileOpenNext, 0);
    // With option 0 the 200 presses stay within the first file and nothing is asked.
    pageDownToTheEnd();
    EXPECT_TRUE(view().GetText().startsWith(QStringLiteral("one")));
    EXPECT_TRUE(messages.isEmpty());

    // 1: asks with message 10; No keeps the document.
    context.Settings().Set(&TMuOption::FileOpenNext, 1);
    // One queued No for the single question expected.
    answers = {IDNO};
    int key = KeyCodes::VkNext;
    view().KeyDown(key, Qt::NoModifier);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("파일 열기"));
    EXPECT_EQ(messages[0].text, QStringLiteral("다음 문서를 열겠습니까?"));
    EXPECT_EQ(messages[0].flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(view().GetText().startsWith(QStringLiteral("one")));

    // Yes opens the next file at its top.
    answers = {IDYES};
    // The queued Yes opens 2.txt at row 0.
    view().KeyDown(key, Qt::NoModifier);
    EXPECT_TRUE(view().GetText().startsWith(QStringLiteral("two")));
    EXPECT_EQ(view().Row(), 0);
    // After the question is answered the handler no longer counts a message box as up.
    EXPECT_FALSE(w.DocFiles().MsgBoxUp());

    // Past the end of the last file: message 8 in the panel, no question.
    messages.clear();
    // The text no longer starts with "one", so this returns at once. The loop then pages until the
    // top row reaches the last page (Row() >= lines - page rows), and one more press goes past the
    // end of 2.txt, the last file.
    pageDownToTheEnd();
    for (int i = 0; i < 200 && view().Row() < view().GetLineCount() - view().GetPageRows(); ++i) {
        key = KeyCodes::VkNext;
        view().KeyDown(key, Qt::NoModifier);
    }
    key = KeyCodes::VkNext;
    view().KeyDown(key, Qt::NoModifier);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(notice(), QStringLiteral("마지막 파일입니다."));
    // The last file stays open after the notice.
    EXPECT_EQ(levels().value(0), f2);

    // 2: before the start of a file the previous one opens at its end, unasked.
    context.Settings().Set(&TMuOption::FileOpenNext, 2);
    // From row 0 Page Up goes before the start; option 2 opens 1.txt unasked.
    view().SetRow(0);
    key = KeyCodes::VkPrior;
    view().KeyDown(key, Qt::NoModifier);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(levels().value(0), f1);
    EXPECT_GT(view().Row(), 0);
    // The last line lies within the page that starts at the new top row.
    EXPECT_GE(view().Row() + view().GetPageRows(), view().GetLineCount() - 1) << "at its end";

    // Before the first file: message 7.
    view().SetRow(0);
    key = KeyCodes::VkPrior;
    view().KeyDown(key, Qt::NoModifier);
    EXPECT_EQ(notice(), QStringLiteral("첫 파일입니다."));
    EXPECT_EQ(levels().value(0), f1);
}

TEST_F(DocFilesTest, ArrowKeysReadANumberedFolderInNaturalOrder)
{
    // Forty lines each, named so their first word identifies the file.
    for (const char *name : {"1", "2", "10"})
        file(QString::fromLatin1(name) + QStringLiteral(".txt"), numberedLines(name, 40));
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(w.Open(TOpenRequest::of(dir + QStringLiteral("/1.txt"))));
    context.Settings().Set(&TMuOption::FileOpenNext, 2);

    // Each document as it is reached, by its first line.
    const auto walk = [&](Qt::Key key) {
        QStringList seen;
        QString last = view().GetText().left(view().GetText().indexOf(QLatin1Char(' ')));
        seen << last;
        for (int i = 0; i < 1000 && notice().isEmpty(); ++i) {
            QTest::keyClick(&view(), key);
            const QString now = view().GetText().left(view().GetText().indexOf(QLatin1Char(' ')));
            if (now != last)
                seen << (last = now);
        }
        return seen;
    };
    EXPECT_EQ(walk(Qt::Key_Down), QStringList({"1", "2", "10"}));
    EXPECT_EQ(notice(), QStringLiteral("마지막 파일입니다."));
    // Hiding the panel clears notice(), so the upward walk does not stop before its first key.
    window->HideMessagePanel();
    EXPECT_EQ(walk(Qt::Key_Up), QStringList({"10", "2", "1"}));
    EXPECT_EQ(notice(), QStringLiteral("첫 파일입니다."));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DocFilesTest, TheEndHandlerIgnoresCallsWhileItsQuestionIsUp)
{
    const QString f1 = file(QStringLiteral("1.txt"), "one");
    file(QStringLiteral("2.txt"), "two");
    file(QStringLiteral("3.txt"), "three");
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(f1)));
    context.Settings().Set(&TMuOption::FileOpenNext, 1);
    int nested = 0;
    // The hook answers the question and, while it is up, calls the end handler again as if the
    // view paged once more.
    MuDialogs::ScopedHooks reentering([&](const MuDialogs::MessageRequest &) {
        // The view may page again while the question is shown.
        ++nested;
        w.MuViewDefFileLast(w.State().CurView());
        return IDYES;
    });
    w.MuViewDefFileLast(w.State().CurView());
    // The inner call returned without asking, so one Yes moves one file (to 2.txt) rather than
    // two.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(view().GetText(), QStringLiteral("two")) << "one step, not two";
}

// Moving on to the next file and back finds the place left, as a reused tab does.
TEST_F(DocFilesTest, NextFileAndBackReturnsToThePlaceLeft)
{
    const QString a = file(QStringLiteral("a.txt"), AppTest::numberedLines(300));
    file(QStringLiteral("b.txt"), AppTest::numberedLines(300));
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(AppTest::openAndWait(w, a));
    // The text from the start of the top row up to its newline.
    const auto topLine = [this] {
        const QString text = view().GetText().mid(view().GetPos(view().Row()));
        return text.left(text.indexOf(u'\n'));
    };
    view().SetRow(40);
    const QString left = topLine();
    // Row 40 must not show the first line, or returning to the start would pass the check by
    // chance.
    ASSERT_NE(left, QStringLiteral("line 1 가나다"));

    // Forward to b.txt and back to a.txt; the return must restore the top line left.
    ASSERT_TRUE(w.OpenNeighbour(true));
    ASSERT_TRUE(AppTest::waitForLoads(w));
    ASSERT_TRUE(view().GetFileName().startsWith(dir + QStringLiteral("/b.txt")));
    ASSERT_TRUE(w.OpenNeighbour(false));
    ASSERT_TRUE(AppTest::waitForLoads(w));
    ASSERT_TRUE(view().GetFileName().startsWith(a));
    EXPECT_EQ(topLine(), left);

    // A next file that cannot be opened says why; the document left comes back there.
    view().SetRow(60);
    const QString later = topLine();
    // The neighbour after a.txt becomes a b.zip that is not an archive, so opening it fails.
    QFile::remove(dir + QStringLiteral("/b.txt"));
    file(QStringLiteral("b.zip"), "PK\x03\x04 not an archive");
    messages.clear();
    ASSERT_TRUE(w.OpenNeighbour(true));
    // Waits until the failure message is shown, the old text is back and no load is pending.
    ASSERT_TRUE(AppTest::waitFor(
        [&] { return !messages.isEmpty() && view().GetTextSize() > 0 && !w.DocTabs().Loading(); }));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(view().GetFileName().startsWith(a));
    EXPECT_EQ(topLine(), later);
    // The tab title returns to the document left.
    EXPECT_EQ(w.TabSetFileName->tabText(0), QStringLiteral("a.txt"));
}

TEST_F(DocFilesTest, InsideAZipNextGoesThroughTheMembersThenToTheFolder)
{
    // A three-member zip named between a.txt and c.txt, so the folder order is a.txt, b.zip,
    // c.txt.
    const QString zip = dir + QStringLiteral("/b.zip");
    ArchiveFixtures::writeZip(zip, {ArchiveFixtures::utf8(QStringLiteral("m1.txt"), "member one"),
                                    ArchiveFixtures::utf8(QStringLiteral("m2.txt"), "member two"),
                                    ArchiveFixtures::utf8(QStringLiteral("m3.txt"), "member three")});
    const QString a = file(QStringLiteral("a.txt"), "before");
    const QString c = file(QStringLiteral("c.txt"), "after");
    TMarlune &w = make();
    // Opening the archive shows its first member.
    ASSERT_TRUE(AppTest::openAndWait(w, zip));
    EXPECT_EQ(levels(), QStringList({zip, QStringLiteral("m1.txt")}));

    ASSERT_TRUE(w.OpenNeighbour(true));
    ASSERT_TRUE(AppTest::waitForLoads(w));
    EXPECT_EQ(view().GetText(), QStringLiteral("member two"));
    EXPECT_EQ(levels(), QStringList({zip, QStringLiteral("m2.txt")}));
    ASSERT_TRUE(w.OpenNeighbour(true));
    ASSERT_TRUE(AppTest::waitForLoads(w));
    EXPECT_EQ(view().GetText(), QStringLiteral("member three"));
    ASSERT_TRUE(w.OpenNeighbour(true));
    ASSERT_TRUE(AppTest::waitForLoads(w));
    // After m3.txt the walk leaves the archive for the file after b.zip in its folder.
    EXPECT_EQ(levels(), QStringList({c})) << "after the last member, the archive's folder";

    // Back from c.txt reaches the archive again; only its first level is checked.
    ASSERT_TRUE(w.OpenNeighbour(false));
    ASSERT_TRUE(AppTest::waitForLoads(w));
    EXPECT_EQ(levels().value(0), zip);
    // The member is opened by a tab-separated address, and going back from the first member leaves
    // the archive for a.txt.
    ASSERT_TRUE(AppTest::openAndWait(w, zip + QStringLiteral("\tm1.txt")));
    EXPECT_EQ(view().GetText(), QStringLiteral("member one"));
    ASSERT_TRUE(w.OpenNeighbour(false));
    ASSERT_TRUE(AppTest::waitForLoads(w));
    EXPECT_EQ(levels(), QStringList({a})) << "before the first member, the archive's folder";
}

// ---- Saving -------------------------------------------------------------------------------

// "한글 ok" and a second line in each encoding Save can write.
const QString kKoreanText = QStringLiteral("한글 ok\r\nline");
// Each row gives a trace name, the encoding passed to Open, the exact bytes of kKoreanText in that
// encoding, and the Save As filter index. The UTF-16 rows give their size (24) explicitly because
// the literal holds NULs that would otherwise end it.
const struct {
    const char *name;
    TMuEncodeType encode;
    QByteArray bytes;
    int filterIndex; // the Save As choice that writes these bytes; 0: none does
} kEncodings[] = {
    {"KS", ttKs, QByteArray("\xC7\xD1\xB1\xDB ok\r\nline"), 1},
    {"KSSM", ttKssm, QByteArray("\xD0\x65\x8B\x69 ok\r\nline"), 2},
    {"UTF-8", ttUtf8, QByteArray("\xEF\xBB\xBF\xED\x95\x9C\xEA\xB8\x80 ok\r\nline"), 3},
    {"UTF-16LE", ttUnicode, QByteArray("\xFF\xFE\x5C\xD5\x00\xAE \0o\0k\0\r\0\n\0l\0i\0n\0e\0", 24), 4},
    {"UTF-16BE", ttUnicode_Big, QByteArray("\xFE\xFF\xD5\x5C\xAE\x00\0 \0o\0k\0\r\0\n\0l\0i\0n\0e", 24), 0},
};

TEST_F(DocFilesTest, SaveWritesAPlainTextInPlaceInItsOwnEncoding)
{
    TMarlune &w = make();
    for (const auto &e : kEncodings) {
        SCOPED_TRACE(e.name);
        const QString path = file(QStringLiteral("doc-%1.txt").arg(QLatin1String(e.name)), e.bytes);
        // Opening with the row's encoding must decode to the shared text and keep that encoding
        // type.
        ASSERT_TRUE(w.Open(TOpenRequest::of(path, e.encode)));
        ASSERT_EQ(view().GetText(), kKoreanText);
        ASSERT_EQ(view().GetEncodeType(), e.encode);
        EXPECT_TRUE(DocSave_CanSaveInPlace(&view()));
        // The file goes meanwhile (nothing there to keep): Save writes the view's text anew.
        ASSERT_TRUE(QFile::remove(path));
        view().SetModified(true);
        w.actFileSave->trigger();
        EXPECT_TRUE(AppTest::waitForSave(w));
        // The bytes written match the row exactly, so Save encodes in the document's own encoding.
        EXPECT_EQ(TestEnv::readBytes(path), e.bytes);
        EXPECT_FALSE(view().GetModified());
    }
    EXPECT_TRUE(messages.isEmpty());
    // No file chooser was asked for: Save never fell back to Save As.
    EXPECT_TRUE(fileRequests.isEmpty());
}

// Ctrl+S writes back only changes: an unchanged document stays as read, and a text the
// display settings changed (quotes, full-width letters, trimmed or indented lines) is
// not written over the file it came from; Save As writes the text as shown.
TEST_F(DocFilesTest, SaveInPlaceLeavesTheFileAsReadWhenUnchangedOrChangedByTheDisplay)
{
    // CP949: “quoted” ｆｕｌｌ, then an indented line with trailing blanks.
    const QByteArray quotes("\xA1\xB0quoted\xA1\xB1 ok\r\nplain");
    const QByteArray wide("\xA3\xE6\xA3\xF5\xA3\xEC\xA3\xEC\r\nplain");
    const QByteArray padded("  padded  \r\nplain");
    // Each case gives the file's bytes, a setting applied before ApplyOptions, and the first line
    // shown. The quote and full-width cases rely on the default display settings, which the final
    // part switches off.
    const struct {
        const char *name;
        QByteArray bytes;
        std::function<void()> setting;
        QString shown; // the first line the view shows
    } cases[] = {
        {"quotes", quotes, [] {}, QStringLiteral("\"quoted\" ok")},
        {"full width", wide, [] {}, QStringLiteral("full")},
        {"trimmed", padded, [this] { context.Settings().Set(&TMuOption::TrimLine, true); },
         QStringLiteral("padded")},
        {"indented", padded,
         [this] {
             context.Settings().Set(&TMuOption::IndentUse, true);
             context.Settings().Set(&TMuOption::IndentSize, 4);
         },
         QStringLiteral("    padded  ")},
    };
    // Cuts at the first CR or LF; a text without either is returned whole, since left() of a
    // negative count keeps everything.
    const auto firstLine = [](const QString &text) {
        return text.left(text.indexOf(QRegularExpression(QStringLiteral("[\r\n]"))));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case picks up that case's settings; the same file name is rewritten
        // with the case's bytes.
        window.reset();
        TMarlune &w = make();
        c.setting();
        w.ApplyOptions();
        const QString path = file(QStringLiteral("shown.txt"), c.bytes);
        ASSERT_TRUE(w.Open(TOpenRequest::of(path, ttKs)));
        ASSERT_EQ(firstLine(view().GetText()), c.shown);

        // An unmodified document is neither written nor asked about.
        fileRequests.clear();
        w.actFileSave->trigger();
        EXPECT_TRUE(AppTest::waitForSave(w));
        EXPECT_TRUE(fileRequests.isEmpty()) << "an unchanged document is not written";
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes);

        // Modified but shown differently from the file, so Save asks for a name; the empty
        // fileAnswer cancels, leaving the file and the modified flag as they were.
        view().SetModified(true);
        fileAnswer = {};
        w.actFileSave->trigger();
        EXPECT_TRUE(AppTest::waitForSave(w));
        EXPECT_EQ(fileRequests.size(), 1) << "a name is asked for";
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes);
        EXPECT_TRUE(view().GetModified());

        // Save As writes the text as shown.
        const QString target = dir + QStringLiteral("/as-shown.txt");
        // Filter 3 writes UTF-8 (see kEncodings), so the file is read back as UTF-8 after dropping
        // a leading U+FEFF.
        fileAnswer = {true, {target}, 3};
        w.actFileSaveAs->trigger();
        EXPECT_TRUE(AppTest::waitForSave(w));
        QString written = QString::fromUtf8(TestEnv::readBytes(target));
        if (written.startsWith(QChar(0xFEFF)))
            written.remove(0, 1);
        EXPECT_EQ(firstLine(written), c.shown);
        QFile::remove(target);
    }

    // With the display settings off the same changed text is written in place.
    window.reset();
    TMarlune &w = make();
    // With both replacements off, the text shown matches the file's bytes, so the display no
    // longer blocks an in-place save.
    context.Settings().Set(&TMuOption::ReplaceQuot, false);
    context.Settings().Set(&TMuOption::ReplaceWideChar, false);
    w.ApplyOptions();
    const QString path = file(QStringLiteral("kept.txt"), quotes);
    ASSERT_TRUE(w.Open(TOpenRequest::of(path, ttKs)));
    // Gone meanwhile: only the save brings the bytes back.
    ASSERT_TRUE(QFile::remove(path));
    view().SetModified(true);
    fileRequests.clear();
    messages.clear();
    w.actFileSave->trigger();
    EXPECT_TRUE(AppTest::waitForSave(w));
    EXPECT_TRUE(fileRequests.isEmpty());
    // The in-place save reproduces the original bytes exactly.
    EXPECT_EQ(TestEnv::readBytes(path), quotes);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DocFilesTest, SaveAsWritesEachEncodingOfTheTable)
{
    // The document is the KS row, and each Save As below re-encodes its text.
    const QString path = file(QStringLiteral("source.txt"), kEncodings[0].bytes);
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    // Every row with a non-zero filter index must produce exactly its bytes under as-N.txt.
    for (const auto &e : kEncodings) {
        if (e.filterIndex == 0)
            continue;
        SCOPED_TRACE(e.name);
        const QString target = dir + QStringLiteral("/as-%1.txt").arg(e.filterIndex);
        fileAnswer = {true, {target}, e.filterIndex};
        w.actFileSaveAs->trigger();
        EXPECT_TRUE(AppTest::waitForSave(w));
        EXPECT_EQ(TestEnv::readBytes(target), e.bytes);
    }
    EXPECT_EQ(TestEnv::readBytes(path), kEncodings[0].bytes) << "the document itself stays";

    // A UTF-16BE document proposes its own type, which writes UTF-16BE with its mark.
    const QString big = file(QStringLiteral("big.txt"), kEncodings[4].bytes);
    ASSERT_TRUE(w.Open(TOpenRequest::of(big, ttUnicode_Big)));
    fileRequests.clear();
    // The chooser is expected to propose filter 7 for this document; the answer keeps that index.
    fileAnswer = {true, {dir + QStringLiteral("/from-big.txt")}, 7};
    w.actFileSaveAs->trigger();
    EXPECT_TRUE(AppTest::waitForSave(w));
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(fileRequests[0].filterIndex, 7);
    EXPECT_EQ(TestEnv::readBytes(dir + QStringLiteral("/from-big.txt")), kEncodings[4].bytes);

    // A cancelled dialog writes nothing.
    fileAnswer = {};
    w.actFileSaveAs->trigger();
    EXPECT_TRUE(AppTest::waitForSave(w));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/big.txt.txt")));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DocFilesTest, SaveWithABlockSelectedWritesOnlyTheBlockUnderANewName)
{
    const QString path = file(QStringLiteral("doc.txt"), "first second third");
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    // Offsets 6 to 11 cover "second" in "first second third" ("first " is 6 characters long).
    view().SetSelStart(6);
    view().SetSelEnd(11);
    ASSERT_TRUE(view().BlockCheck());
    const QString target = dir + QStringLiteral("/block.txt");
    fileAnswer = {true, {target}, 3};
    // Save with a block selected asks for a name under the block caption; filter 3 writes the
    // block in UTF-8 with its leading mark.
    w.actFileSave->trigger();
    EXPECT_TRUE(AppTest::waitForSave(w));
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(fileRequests[0].caption, QStringLiteral("블럭내용 저장"));
    EXPECT_EQ(TestEnv::readBytes(target), QByteArray("\xEF\xBB\xBF"
                                                     "second"));
    // The document's own file is untouched.
    EXPECT_EQ(TestEnv::readBytes(path), QByteArray("first second third"));
}

// A NUL ends the text shown ("Ignore.NULL" off): Ctrl+S on such a changed text asks for
// a name rather than writing it over the file, which would lose all that followed the NUL
// (zero padding too).
TEST_F(DocFilesTest, SaveInPlaceKeepsWhatFollowsANulOfTheFile)
{
    // asks tells whether Save must ask for a name. Sizes are given because of the NULs. For the
    // last two cases, "first line\r\n" (12) plus "last\r\n" (6) is 18 bytes, so one trailing NUL
    // makes 19 and two make 20.
    const struct {
        const char *name;
        QByteArray bytes;
        bool asks;
    } cases[] = {
        // 제1장, then a line with a NUL and more after it, in CP949.
        {"cp949",
         QByteArray("\xC1\xA6"
                    "1\xC0\xE5 first line\r\nsecond\0after the nul\r\n",
                    40),
         true},
        {"utf-16",
         QByteArray("\xFF\xFE"
                    "a\0b\0\0\0c\0d\0",
                    12),
         true},
        {"zero padding at the end", QByteArray("first line\r\nlast\r\n\0\0", 20), true},
        {"one NUL at the end", QByteArray("first line\r\nlast\r\n\0", 19), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        TMarlune &w = make();
        const QString path = file(QStringLiteral("nul.txt"), c.bytes);
        ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
        // Every case may be saved in place by type, so asking depends only on what follows a NUL.
        ASSERT_TRUE(DocSave_CanSaveInPlace(&view()));
        view().SetModified(true);
        fileRequests.clear();
        fileAnswer = {};
        w.actFileSave->trigger();
        EXPECT_TRUE(AppTest::waitForSave(w));
        // A NUL before more text, or more than one NUL at the end, makes Save ask; a single
        // trailing NUL is written in place.
        EXPECT_EQ(fileRequests.size(), c.asks ? 1 : 0);
        if (c.asks)
            EXPECT_EQ(TestEnv::readBytes(path), c.bytes);
        else
            EXPECT_FALSE(view().GetModified()) << "written in place";
    }
}

TEST_F(DocFilesTest, SaveInPlaceIsRefusedForMembersPagesAndImages)
{
    const QString zip = dir + QStringLiteral("/pack.zip");
    ArchiveFixtures::writeZip(zip, {ArchiveFixtures::utf8(QStringLiteral("inside.txt"), "member text")});
    const QByteArray zipBytes = TestEnv::readBytes(zip);
    const QByteArray page = "<html><body><p>Hello <b>page</b></p></body></html>";
    const QString html = file(QStringLiteral("page.html"), page);
    const QString upper = file(QStringLiteral("PAGE2.HTM"), page);
    const QByteArray ruby = "｜漢字《かんじ》 text";
    const QString rubyFile = file(QStringLiteral("ruby.txt"), ruby);
    TMarlune &w = make();

    // The document opened, the file on disk that must stay, its bytes, the name proposed, and the
    // language key of the reason shown first. The member name is proposed for the zip, the page's
    // base name with .txt for HTML, and "ruby (2).txt" because ruby.txt itself exists.
    const struct {
        QString open;
        QString disk;
        QByteArray bytes;
        QString proposed;
        const char *reason;
    } cases[] = {
        {zip, zip, zipBytes, QStringLiteral("inside.txt"), "SaveNotAFile"},
        {html, html, page, QStringLiteral("page.txt"), "SaveConverted"},
        {upper, upper, page, QStringLiteral("PAGE2.txt"), "SaveConverted"},
        // Never the very file, which its text shown would replace.
        {rubyFile, rubyFile, ruby, QStringLiteral("ruby (2).txt"), "SaveConverted"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.disk.toStdString());
        ASSERT_TRUE(AppTest::openAndWait(w, c.open));
        EXPECT_FALSE(DocSave_CanSaveInPlace(&view()));
        fileRequests.clear();
        messages.clear();
        fileAnswer = {};
        view().SetModified(true);
        w.actFileSave->trigger();
        EXPECT_TRUE(AppTest::waitForSave(w));
        ASSERT_EQ(messages.size(), 1) << "it says why first";
        EXPECT_EQ(messages[0].text, Lang_GetString(QString::fromLatin1(c.reason)));
        ASSERT_EQ(fileRequests.size(), 1) << "a name is asked for";
        EXPECT_EQ(fileRequests[0].kind, MuDialogs::FileDialogKind::SaveFile);
        EXPECT_EQ(fileRequests[0].fileName, c.proposed);
        EXPECT_EQ(TestEnv::readBytes(c.disk), c.bytes) << "nothing is written over it";
        EXPECT_TRUE(view().GetModified());
        // Cleared so the next case opens over an unmodified document.
        view().SetModified(false);
    }
    // Given a name, the text goes there.
    ASSERT_TRUE(AppTest::openAndWait(w, zip));
    const QString target = dir + QStringLiteral("/inside.txt");
    // Filter 3 writes the member text in UTF-8 with its leading mark, and the archive keeps its
    // bytes.
    fileAnswer = {true, {target}, 3};
    messages.clear();
    w.actFileSave->trigger();
    EXPECT_TRUE(AppTest::waitForSave(w));
    EXPECT_EQ(TestEnv::readBytes(target), QByteArray("\xEF\xBB\xBF"
                                                     "member text"));
    EXPECT_EQ(TestEnv::readBytes(zip), zipBytes);
    ASSERT_EQ(messages.size(), 1) << "the reason, and no failure";
    EXPECT_EQ(messages[0].text, Lang_GetString(QStringLiteral("SaveNotAFile")));
}

TEST_F(DocFilesTest, InPlaceEncodingOnlyForWhatSaveCanWrite)
{
    const struct {
        TMuEncodeType in;
        TMuEncodeType out;
    } cases[] = {{ttKs, ttKs},
                 {ttKssm, ttKssm},
                 {ttUtf8, ttUtf8},
                 {ttUnicode, ttUnicode},
                 {ttUnicode_Big, ttUnicode_Big},
                 {ttAscii, ttKs},
                 {ttJis, ttJis},
                 {ttEucJp, ttEucJp},
                 {ttMix, ttAuto},
                 {ttAuto, ttAuto},
                 {ttKeep, ttAuto}};
    // Types Save can write map to themselves; ttAscii maps to ttKs; ttMix, ttKeep and ttAuto all
    // give ttAuto. The int is printed on failure.
    for (const auto &c : cases)
        EXPECT_EQ(DocSave_InPlaceEncoding(c.in), c.out) << int(c.in);

    // A document read line by line in mixed encodings asks for a name rather than being
    // rewritten in one code.
    const QString path = file(QStringLiteral("jp.txt"), QByteArray("\x82\xA0\x82\xA2\x82\xA4 sjis"));
    TMarlune &w = make();
    // Read as ttMix, Save asks for a name, and the cancelled chooser leaves the bytes as they
    // were.
    ASSERT_TRUE(w.Open(TOpenRequest::of(path, ttMix)));
    fileAnswer = {};
    w.actFileSave->trigger();
    EXPECT_TRUE(AppTest::waitForSave(w));
    EXPECT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(TestEnv::readBytes(path), QByteArray("\x82\xA0\x82\xA2\x82\xA4 sjis"));
}

// A failed save says why, naming the file, and keeps the document's changes.
TEST_F(DocFilesTest, AFailedSaveSaysWhyAndNamesTheFile)
{
    const QString path = file(QStringLiteral("doc.txt"), "text");
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    view().SetModified(true);
    // The file became a folder: nothing can be written there.
    ASSERT_TRUE(QFile::remove(path));
    // A folder now holds the file's name, so writing it must fail.
    ASSERT_TRUE(QDir().mkdir(path));
    w.actFileSave->trigger();
    EXPECT_TRUE(AppTest::waitForSave(w));
    ASSERT_EQ(messages.size(), 1);
    // The message quotes the file's name, uses it as the caption, carries the error icon, and the
    // changes stay.
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("\"doc.txt\""))) << messages[0].text.toStdString();
    EXPECT_EQ(messages[0].caption, QStringLiteral("doc.txt"));
    EXPECT_EQ(messages[0].flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(view().GetModified());

    // Save As into a folder that does not exist says that it is gone.
    messages.clear();
    // The folder named here does not exist; the message equals the Gone text for the base name
    // x.txt.
    fileAnswer = {true, {dir + QStringLiteral("/no/such/x.txt")}, 1};
    w.actFileSaveAs->trigger();
    EXPECT_TRUE(AppTest::waitForSave(w));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, SaveFailure_Message(QStringLiteral("x.txt"), SafeFile::TWriteFailure::Gone));
}

TEST_F(DocFilesTest, WrappedRowsAreSavedWithTheBreaksTheViewShows)
{
    QByteArray longLine;
    // Sixty "wordN " pieces make one line long enough to wrap into several rows.
    for (int i = 0; i < 60; ++i)
        longLine += "word" + QByteArray::number(i) + " ";
    const QString path = file(QStringLiteral("wrap.txt"), longLine + "\r\nshort\r\n\r\nlast");
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    // The file holds four lines, so more than four rows means the long line wrapped.
    ASSERT_GT(view().GetLineCount(), 4) << "the long line wraps";

    QStringList rows;
    // The expected text: each row's data without its trailing CR or LF, joined with LF.
    for (int row = 0; row < view().GetLineCount(); ++row) {
        int length = 0;
        const char16_t *data = view().Line_GetData(row, length);
        QString text = QString::fromUtf16(data, length);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        rows << text;
    }
    const QString wrapped = DocFiles_WrappedText(&view());
    EXPECT_EQ(wrapped, rows.join(QLatin1Char('\n')));
    EXPECT_FALSE(wrapped.contains(QLatin1Char('\r')));
    EXPECT_TRUE(wrapped.endsWith(QStringLiteral("short\n\nlast")));

    const QString target = dir + QStringLiteral("/wrapped.txt");
    fileAnswer = {true, {target}, 1};
    // The word-wrap save with filter 1 writes the wrapped text; all of it is ASCII, so its Latin-1
    // bytes are the file.
    w.actFileSaveWordWrap->trigger();
    EXPECT_TRUE(AppTest::waitForSave(w));
    EXPECT_EQ(TestEnv::readBytes(target), wrapped.toLatin1());
}

// ---- Reload -------------------------------------------------------------------------------

TEST_F(DocFilesTest, ReloadReadsTheFileAgainAtTheSamePlace)
{
    const QString path = file(QStringLiteral("long.txt"), numberedLines("old", 300));
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(w.Open(TOpenRequest::of(path)));
    view().SetRow(120);
    ASSERT_EQ(view().Row(), 120);
    // Each "old line N\r\n" is as long as "new line N\r\n", so row 120 should start at this same
    // position after the rewrite.
    const int position = view().GetPos(120);

    // Another program rewrote it in UTF-8 meanwhile.
    TestEnv::writeBytes(path, QByteArray("\xEF\xBB\xBF") + numberedLines("new", 300));
    w.actFileReload->trigger();
    // The text starts with the new lines; the leading mark is not part of the text.
    EXPECT_TRUE(view().GetText().startsWith(QStringLiteral("new line 1\r\n")));
    EXPECT_EQ(view().GetEncodeType(), ttUtf8) << "the encoding is detected anew";
    EXPECT_EQ(view().GetPos(view().Row()), position);
    EXPECT_EQ(w.TabSetFileName->count(), 1);
}

// ---- Delete -------------------------------------------------------------------------------

// The files in the desktop's trash of this test process, by name.
QStringList trashedNames()
{
    // Walks the whole test root, hidden entries included, collecting names under "/Trash/files/".
    // A disk's ".Trash-<uid>/files/" folder does not match this, which the other-disk test relies
    // on.
    QStringList names;
    QDirIterator it(TestEnv::root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/Trash/files/")))
            names << QFileInfo(path).fileName();
    }
    return names;
}

TEST_F(DocFilesTest, DeleteAsksAndMovesTheFileToTheTrashThenOpensTheNext)
{
    const QString a = file(QStringLiteral("del-a.txt"), "a");
    const QString b = file(QStringLiteral("del-b.txt"), "b");
    TMarlune &w = make();
    // With this option on, the next file of the folder opens after a delete.
    context.Settings().Set(&TMuOption::FileOpenNextFile, true);
    ASSERT_TRUE(w.Open(TOpenRequest::of(a)));

    answers = {IDNO};
    w.actFileDel->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("현재 문서를 삭제하겠습니까?"));
    EXPECT_EQ(messages[0].flags & MB_TYPEMASK, MB_YESNO);
    EXPECT_TRUE(QFileInfo::exists(a));

    // Yes moves the file to the trash, keeps one tab, opens del-b.txt and drops del-a.txt from the
    // recent files.
    answers = {IDYES};
    w.actFileDel->trigger();
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(trashedNames().contains(QStringLiteral("del-a.txt")));
    EXPECT_EQ(w.TabSetFileName->count(), 1);
    EXPECT_EQ(levels(), QStringList({b})) << "the next file of the folder opens";
    for (const QString &entry : context.Lists().Files)
        EXPECT_FALSE(entry.startsWith(a)) << "gone from the recent files";

    // For good, and without a next file to open.
    context.Settings().Set(&TMuOption::FileDelete, 1);
    answers = {IDYES};
    w.actFileDel->trigger();
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_FALSE(trashedNames().contains(QStringLiteral("del-b.txt")));
    EXPECT_FALSE(w.HasView());
}

TEST_F(DocFilesTest, DeletingAMemberNamesTheContainerThatGoes)
{
    const QString zip = dir + QStringLiteral("/whole.zip");
    ArchiveFixtures::writeZip(zip, {ArchiveFixtures::utf8(QStringLiteral("one.txt"), "one"),
                                    ArchiveFixtures::utf8(QStringLiteral("two.txt"), "two")});
    const QString after = file(QStringLiteral("zz.txt"), "after the archive");
    TMarlune &w = make();
    context.Settings().Set(&TMuOption::FileOpenNextFile, true);
    ASSERT_TRUE(AppTest::openAndWait(w, zip));

    answers = {IDNO};
    w.actFileDel->trigger();
    ASSERT_EQ(messages.size(), 1);
    // The question names the archive path, since the whole container goes.
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("현재 문서를 삭제하겠습니까?")));
    EXPECT_TRUE(messages[0].text.contains(zip)) << messages[0].text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(zip));

    answers = {IDYES};
    w.actFileDel->trigger();
    ASSERT_TRUE(AppTest::waitForLoads(w));
    EXPECT_FALSE(QFileInfo::exists(zip));
    EXPECT_TRUE(trashedNames().contains(QStringLiteral("whole.zip")));
    EXPECT_EQ(levels(), QStringList({after})) << "the archive's neighbour, not its next member";

    // A document whose file is gone already is left alone.
    messages.clear();
    ASSERT_TRUE(QFile::remove(after));
    w.actFileDel->trigger();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(w.HasView());
}

// Del + "예" always returns: a name of 250 bytes in UTF-8 (too long for the trash's
// index under its own name) goes to the trash.
TEST_F(DocFilesTest, DeleteReturnsForLongNames)
{
    // 82 copies of U+AC00, 3 bytes each in UTF-8, make 246 bytes; with ".txt" that is 250.
    const QString longName = QString(82, QChar(0xAC00)) + QStringLiteral(".txt");
    const QString longFile = file(longName, "a long name");
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(longFile)));
    answers = {IDYES};
    w.actFileDel->trigger();
    EXPECT_FALSE(QFileInfo::exists(longFile));
    const QStringList trashed = trashedNames();
    // The trashed name may differ from the original, so only its first 40 characters are checked.
    EXPECT_TRUE(std::any_of(trashed.begin(), trashed.end(), [](const QString &name) {
        return name.startsWith(QString(40, QChar(0xAC00)));
    })) << trashed.join(u' ').toStdString();
    // Only the question was shown; no failure followed.
    EXPECT_EQ(messages.size(), 1) << "only the question";
}

// Del of a file on a second disk (a tmpfs of the test's own) moves it into the trash at
// that disk's top, with its info file; a disk without a trash the user may use keeps
// the file open and on the disk, and the reader is told so and why.
TEST_F(DocFilesTest, DeleteOnAnotherDiskUsesThatDisksTrash)
{
    // Tests that cannot mount the scratch disk are skipped rather than failed.
    ScratchMount disk(TestEnv::freshDir(QStringLiteral("disk")));
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system here";
    const QString top = disk.folder();
    // The per-user trash at the disk's top is named after the effective user id.
    const QString trash = top + QStringLiteral("/.Trash-") + QString::number(::geteuid());
    const QString far = top + QStringLiteral("/far.txt");
    const QString next = top + QStringLiteral("/kept.txt");
    TestEnv::writeBytes(far, "far away");
    TestEnv::writeBytes(next, "kept");
    TMarlune &w = make();
    ASSERT_TRUE(w.Open(TOpenRequest::of(far)));

    answers = {IDYES};
    w.actFileDel->trigger();
    EXPECT_EQ(messages.size(), 1) << "only the question";
    EXPECT_FALSE(QFileInfo::exists(far));
    EXPECT_EQ(TestEnv::readBytes(trash + QStringLiteral("/files/far.txt")), "far away");
    // The info file starts with its header, the path relative to the disk's top and a deletion
    // date.
    EXPECT_TRUE(TestEnv::readBytes(trash + QStringLiteral("/info/far.txt.trashinfo"))
                    .startsWith("[Trash Info]\nPath=far.txt\nDeletionDate="));
    EXPECT_FALSE(trashedNames().contains(QStringLiteral("far.txt"))) << "nothing crossed to the home trash";

    // Its own trash taken by a link, and no shared one.
    ASSERT_TRUE(QDir(trash).removeRecursively());
    // The trash's place is taken by a link to a folder that does not exist, so the delete must
    // refuse it.
    ASSERT_TRUE(QFile::link(top + QStringLiteral("/elsewhere"), trash));
    ASSERT_TRUE(w.Open(TOpenRequest::of(next)));
    messages.clear();
    answers = {IDYES};
    w.actFileDel->trigger();
    // The question and then the failure, which names kept.txt in its caption.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].caption, QStringLiteral("kept.txt"));
    EXPECT_EQ(
        messages[1].text,
        QStringLiteral("\"kept.txt\" 파일을 휴지통으로 옮기지 못했습니다. 파일이 있는 디스크에 사용할 수 "
                       "있는 휴지통이 없습니다. 파일은 그대로 두었습니다."));
    EXPECT_EQ(TestEnv::readBytes(next), "kept");
    // The link was not followed to create its target.
    EXPECT_FALSE(QFileInfo::exists(top + QStringLiteral("/elsewhere")));
    EXPECT_TRUE(w.HasView());
}

// ---- External editor ----------------------------------------------------------------------

TEST_F(DocFilesTest, EditorCommandHandsOverTheFileAsOneArgument)
{
    // The program is passed through unchanged with at most one argument. A particular editor,
    // matched without regard to case or slash style, gets "path?position?". An empty disk path, or
    // an editor path ending in a slash, gives no arguments.
    const struct {
        QString editor;
        QString disk;
        int position;
        QStringList arguments;
    } cases[] = {
        {QStringLiteral("/usr/bin/ed"), QStringLiteral("/d/a b.txt"), 5, {QStringLiteral("/d/a b.txt")}},
        {QStringLiteral("/opt/Kestrow.EXE"),
         QStringLiteral("/d/a.txt"),
         42,
         {QStringLiteral("/d/a.txt?42?")}},
        {QStringLiteral("c:\\program files\\Kestrow\\Kestrow.exe"),
         QStringLiteral("/d/a.txt"),
         0,
         {QStringLiteral("/d/a.txt?0?")}},
        {QStringLiteral("/usr/bin/ed"), QString(), 5, {}},
        {QStringLiteral("/usr/bin/"), QStringLiteral("/d/a.txt"), 5, {}},
    };
    for (const auto &c : cases) {
        const TEditorCommand command = DocFiles_EditorCommand(c.editor, c.disk, c.position);
        EXPECT_EQ(command.program, c.editor);
        EXPECT_EQ(command.arguments, c.arguments) << c.editor.toStdString();
    }
}

TEST_F(DocFilesTest, TheEditorStartsWithAnArgumentListNeverThroughAShell)
{
    // The fake editor writes each argument it gets on a line of its own.
    const QString log = dir + QStringLiteral("/args.log");
    const QString editor = dir + QStringLiteral("/fake-editor");
    // The script writes each argument on its own line to a temporary file and then moves it into
    // place, so the log appears only once it is complete.
    TestEnv::writeBytes(editor, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                    log.toUtf8() + ".tmp\"\nmv \"" + log.toUtf8() + ".tmp\" \"" +
                                    log.toUtf8() + "\"\n");
    QFile(editor).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A name that a shell would split and expand.
    const QString doc = file(QStringLiteral("a b;$(touch pwned)'q.txt"), "text");
    TMarlune &w = make();
    context.Settings().Set(&TMuOption::Editor, editor);
    ASSERT_TRUE(w.Open(TOpenRequest::of(doc)));
    w.actFileEdit->trigger();
    ASSERT_TRUE(AppTest::waitFor([&] { return QFileInfo::exists(log); }));
    // The whole name arrived as exactly one argument.
    EXPECT_EQ(TestEnv::readBytes(log), doc.toUtf8() + "\n");
    // No command in the name ran.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/pwned")));
    // The program has not ended, since Editor.Execute is off.
    EXPECT_TRUE(endCodes.isEmpty());

    // "Editor.Execute" ends the program after starting the editor.
    QFile::remove(log);
    // With Editor.Execute at 1, starting the editor ends the program with code 0.
    context.Settings().Set(&TMuOption::EditorExecute, 1);
    w.actFileEdit->trigger();
    EXPECT_EQ(endCodes, QList<int>({0}));
    EXPECT_TRUE(AppTest::waitFor([&] { return QFileInfo::exists(log); }));
}

// Without an editor set the desktop opens the document; an editor that cannot start
// says so and does not end the program.
TEST_F(DocFilesTest, TheDesktopOpensTheDocumentWithoutAnEditorAndAFailedStartSaysSo)
{
    QList<QUrl> opened;
    bool opens = true;
    const QString doc = file(QStringLiteral("doc.txt"), "text");
    TMarlune &w = make();
    // Stands in for the desktop: records each URL and returns opens as success.
    w.DocFiles().SetFileOpener([&](const QUrl &url) {
        opened.append(url);
        return opens;
    });
    EXPECT_TRUE(context.Option().Editor.isEmpty()) << "the default is the desktop's application";
    context.Settings().Set(&TMuOption::EditorExecute, 1);
    ASSERT_TRUE(w.Open(TOpenRequest::of(doc)));
    w.actFileEdit->trigger();
    // With no editor set, the document goes to the opener as a local file URL, and the program
    // ends with code 0.
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(doc)}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(endCodes, QList<int>({0}));

    // The desktop has no application for it.
    endCodes.clear();
    // A failing opener shows the cannot-start message and the program stays.
    opens = false;
    w.actFileEdit->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("편집기를 실행할 수 없습니다."));
    EXPECT_TRUE(endCodes.isEmpty());

    // An editor that is not there.
    messages.clear();
    opened.clear();
    // A missing editor shows the message followed by the editor's path on a new line, with the
    // warning icon.
    context.Settings().Set(&TMuOption::Editor, dir + QStringLiteral("/no-such-editor"));
    w.actFileEdit->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("편집기를 실행할 수 없습니다.\n") + context.Option().Editor);
    EXPECT_EQ(messages[0].flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_TRUE(endCodes.isEmpty()) << "the program stays when the editor did not start";
}

TEST_F(DocFilesTest, AContainerIsNotHandedToTheEditor)
{
    const QString log = dir + QStringLiteral("/args.log");
    const QString editor = dir + QStringLiteral("/fake-editor");
    // This script records only how many arguments it got.
    TestEnv::writeBytes(editor, "#!/bin/sh\necho \"$#\" > \"" + log.toUtf8() + ".tmp\"\nmv \"" +
                                    log.toUtf8() + ".tmp\" \"" + log.toUtf8() + "\"\n");
    QFile(editor).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString zip = dir + QStringLiteral("/c.zip");
    ArchiveFixtures::writeZip(zip, {ArchiveFixtures::utf8(QStringLiteral("m.txt"), "member")});
    TMarlune &w = make();
    context.Settings().Set(&TMuOption::Editor, editor);
    ASSERT_TRUE(AppTest::openAndWait(w, zip));
    w.actFileEdit->trigger();
    ASSERT_TRUE(AppTest::waitFor([&] { return QFileInfo::exists(log); }));
    // Zero arguments: the archive was not passed to the editor.
    EXPECT_EQ(TestEnv::readBytes(log), QByteArray("0\n")) << "started without a document";
}

// ---- Open ---------------------------------------------------------------------------------

TEST_F(DocFilesTest, OpenStartsInTheRecentFolderAndOpensEveryFileChosen)
{
    const QString a = file(QStringLiteral("a.txt"), "a");
    const QString b = file(QStringLiteral("b.txt"), "b");
    TMarlune &w = make();
    context.Settings().Set(&TMuOption::DialogOpenTablet, false); // the standard chooser
    // Opening and then closing a.txt makes its folder the recent one the chooser starts in.
    ASSERT_TRUE(w.Open(TOpenRequest::of(a)));
    w.actFileCloseAllExecute();

    fileAnswer = {true, {a, b}, 1};
    w.actFileOpen->trigger();
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(fileRequests[0].kind, MuDialogs::FileDialogKind::OpenFiles);
    // The recent folder, given with a trailing slash.
    EXPECT_EQ(fileRequests[0].directory, dir + QLatin1Char('/'));
    // Each chosen file gets a tab, and the last one chosen is current.
    EXPECT_EQ(w.TabSetFileName->count(), 2);
    EXPECT_EQ(view().GetText(), QStringLiteral("b"));

    // A cancelled dialog opens nothing.
    fileAnswer = {};
    // A cancelled chooser leaves the two tabs as they were.
    w.actFileOpen->trigger();
    EXPECT_EQ(w.TabSetFileName->count(), 2);
}

} // namespace
