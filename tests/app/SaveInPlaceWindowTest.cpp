// Ctrl+S after a change, through the real window: the text goes back into the very file
// it was read from, in the encoding it was read in; and a changed document is never
// dropped by the commands that put another document in its place.

#include "app/CommandLine.h"
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "app/ViewModeCommands.h"
#include "core/FileNameBytes.h"
#include "forms/Form_Text_Arrange.h"
#include "hancode/MuHanCode.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/SaveFailure.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/SaveWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/ByteNamedFiles.h"
#include "tests/support/TestEnv.h"
#include "view/MuTextWriter.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::writeAt;
using TestFiles::readAt;

using SaveTest::decoded;
using SaveTest::kEucJp;
using SaveTest::kJohab;
using SaveTest::kKs;
using SaveTest::kSjis;
using SaveTest::kUtf16;
using SaveTest::kUtf8;
using SaveTest::namesIn;

class SaveInPlaceWindowTest : public SaveTest::SaveWindowTest {
protected:
    // A 16 MB CP949 file, open in the shown window and marked changed, so that Ctrl+S
    // writes it back whole and for long enough to act during the save.
    QByteArray large;
    QString largePath;

    TMarlune &showLargeChanged()
    {
        while (large.size() < (16 << 20))
            large += kKs;
        largePath = file(QStringLiteral("large.txt"), large);
        TMarlune &w = showWindow();
        EXPECT_TRUE(openAndWait(w, largePath));
        focusedView().SetModified(true);
        return w;
    }
};

} // namespace

// Re-flow and Ctrl+S write the new text back in the encoding the file was read in,
// with a byte-order mark only where it had one; the encoding shown stays that one.
TEST_F(SaveInPlaceWindowTest, ReflowThenCtrlSKeepsTheFilesEncoding)
{
    const struct {
        const char *name;
        QByteArray bytes;
        TMuEncodeType encode;
        // The encoding is chosen, not detected.
        bool chosen;
        QByteArray mark;
    } cases[] = {
        {"CP949", kKs, ttKs, false, {}},
        {"UTF-8", kUtf8, ttUtf8, false, {}},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + kUtf8, ttUtf8, false, "\xEF\xBB\xBF"},
        {"Johab", kJohab, ttKssm, true, {}},
        {"Shift-JIS", kSjis, ttJis, true, {}},
        {"EUC-JP", kEucJp, ttEucJp, true, {}},
        {"UTF-16LE", kUtf16, ttUnicode, false, "\xFF\xFE"},
    };
    TMarlune &w = showWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name) + QStringLiteral(".txt"), c.bytes);
        ASSERT_TRUE(openAndWait(w, path));
        if (c.chosen)
            view().SetEncodeType(c.encode);
        ASSERT_EQ(view().GetEncodeType(), c.encode);
        const QString original = currentText();
        ASSERT_EQ(decoded(c.encode, c.bytes.mid(c.mark.size())), original);

        ASSERT_TRUE(reflow());
        EXPECT_EQ(view().GetEncodeType(), c.encode) << "the shown encoding stays the file's";
        messages.clear();
        ctrlS();
        EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
        EXPECT_TRUE(fileRequests.isEmpty()) << "no name is asked";
        const QByteArray written = TestEnv::readBytes(path);
        EXPECT_TRUE(written.startsWith(c.mark));
        if (c.mark.isEmpty()) {
            EXPECT_FALSE(written.startsWith("\xFF\xFE") || written.startsWith("\xEF\xBB\xBF"));
        }
        EXPECT_EQ(decoded(c.encode, written.mid(c.mark.size())), currentText());
        EXPECT_NE(currentText(), original);
        EXPECT_FALSE(view().GetModified());
        w.DocTabs().CloseView();
    }
}

// A text holding a character the file's encoding has no code for is not written over
// the file with that character lost: a name is asked, as Save As asks it.
TEST_F(SaveInPlaceWindowTest, ACharacterTheEncodingCannotHoldAsksForAName)
{
    const struct {
        const char *name;
        QByteArray bytes;
        TMuEncodeType encode;
        QString added;
    } cases[] = {
        {"Thai in CP949", kKs, ttKs, QStringLiteral("\u0E01")},
        {"Hangul in Shift-JIS", kSjis, ttJis, QStringLiteral("\uD55C")},
        {"a face in CP949", kKs, ttKs, QStringLiteral("\U0001F600")},
    };
    TMarlune &w = showWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("odd.txt"), c.bytes);
        ASSERT_TRUE(openAndWait(w, path));
        view().SetEncodeType(c.encode);
        ASSERT_TRUE(reflow());
        // The character comes in as an edit would bring it.
        view().SetText(currentText() + c.added);
        view().SetModified(true);
        ASSERT_EQ(view().GetEncodeType(), c.encode);
        fileRequests.clear();
        messages.clear();
        fileAnswer = {};
        ctrlS();
        ASSERT_EQ(messages.size(), 1) << "it says why it asks";
        EXPECT_TRUE(messages[0].text.contains(c.added)) << messages[0].text.toStdString();
        ASSERT_EQ(fileRequests.size(), 1) << "Save As asks where";
        EXPECT_EQ(fileRequests[0].caption, Lang_GetMsg(mlMsgSaveAs));
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes) << "the file is left as it was";
        EXPECT_TRUE(view().GetModified());
        view().SetModified(false);
        w.DocTabs().CloseView();
    }
}

// Names that are not UTF-8 or hold characters addresses treat specially: the file
// opened is the file written, no other file appears, and a read-only one is refused.
TEST_F(SaveInPlaceWindowTest, CtrlSWritesTheFileOpenedWhateverItsName)
{
    const QByteArray names[] = {"doc\xFF.txt", "a\\b.txt", "q?.txt", "t\tb.txt"};
    const QByteArray folder = QFile::encodeName(dir);
    for (const QByteArray &name : names)
        writeAt(folder + "/" + name, kKs);
    const QList<QByteArray> before = namesIn(folder);
    QList<QByteArray> arguments(std::begin(names), std::end(names));
    make(CommandLine_Documents(arguments, folder));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));
    ASSERT_TRUE(started());
    ASSERT_EQ(window->DocTabs().TabCount(), int(std::size(names)));

    for (int i = 0; i < int(std::size(names)); ++i) {
        const QByteArray &name = names[i];
        SCOPED_TRACE(name.toHex().constData());
        const QByteArray path = folder + "/" + name;
        window->DocTabs().SelectTabOf(TDocAddress::parseHanded(FileNameBytes::decode(path)));
        ASSERT_EQ(FileNameBytes::encode(view().Address().file()), path);

        ASSERT_TRUE(reflow());
        messages.clear();
        ctrlS();
        EXPECT_TRUE(messages.isEmpty()) << FileNameBytes::shown(messages.value(0).text).toStdString();
        EXPECT_EQ(decoded(ttKs, readAt(path)), currentText()) << "the file opened has the new text";
        EXPECT_EQ(namesIn(folder), before) << "and no other file was made";

        // Read-only now: the next save says it failed and leaves the file alone.
        view().SetText(currentText() + QStringLiteral("more\n"));
        view().SetModified(true);
        const QByteArray kept = readAt(path);
        ASSERT_EQ(::chmod(path.constData(), 0444), 0);
        messages.clear();
        ctrlS();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text, SaveFailure_Message(FileNameBytes::shown(view().Address().fileName()),
                                                        SafeFile::TWriteFailure::ReadOnlyFile));
        EXPECT_EQ(readAt(path), kept);
        EXPECT_EQ(namesIn(folder), before);
        ::chmod(path.constData(), 0600);
        view().SetModified(false);
    }
}

// "." and "," and paging past the end put another document in the tab: with a changed
// document the save question comes first; "취소" keeps the document, its text and its
// place, "아니오" lets it go.
TEST_F(SaveInPlaceWindowTest, ReplacingAChangedDocumentAsksFirst)
{
    QByteArray lines;
    for (int i = 1; i <= 200; ++i)
        lines += "line " + QByteArray::number(i) + ".\n";
    file(QStringLiteral("a.txt"), "the first\n");
    const QString middle = file(QStringLiteral("b.txt"), lines);
    file(QStringLiteral("c.txt"), "the last\n");

    const struct {
        const char *name;
        // Where the reader is when leaving, and how the reader leaves.
        std::function<void(TMuViewText &)> place;
        std::function<void(TMuViewText &)> leave;
        QString neighbour;
    } roads[] = {
        {"next", [](TMuViewText &doc) { doc.SetRow(10); },
         [](TMuViewText &doc) { QTest::keyClick(&doc, Qt::Key_Period); }, QStringLiteral("the last")},
        {"previous", [](TMuViewText &doc) { doc.SetRow(10); },
         [](TMuViewText &doc) { QTest::keyClick(&doc, Qt::Key_Comma); }, QStringLiteral("the first")},
        {"paging past the end",
         [](TMuViewText &doc) {
             while (doc.Text_PageDown()) {
             }
         },
         [](TMuViewText &doc) { QTest::keyClick(&doc, Qt::Key_PageDown); }, QStringLiteral("the last")},
    };
    TMarlune &w = showWindow();
    // Paging past the end opens the next document without asking whether to.
    settings.Set(&TMuOption::FileOpenNext, 2);
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(openAndWait(w, middle));
        ASSERT_TRUE(reflow());
        const QString changed = currentText();
        road.place(focusedView());
        const int row = view().Row();
        ASSERT_GT(row, 0) << view().GetLineCount() << " rows: " << currentText().left(80).toStdString();

        messages.clear();
        answers = {IDCANCEL};
        road.leave(focusedView());
        ASSERT_TRUE(waitForLoads(w));
        EXPECT_EQ(saveQuestions(), 1);
        EXPECT_EQ(currentText(), changed) << "Cancel keeps the document";
        EXPECT_TRUE(view().GetModified());
        EXPECT_TRUE(view().GetFileName().startsWith(middle));
        EXPECT_EQ(view().Row(), row) << "and its place";

        messages.clear();
        answers = {IDNO};
        road.leave(focusedView());
        ASSERT_TRUE(waitForLoads(w));
        EXPECT_EQ(saveQuestions(), 1);
        EXPECT_TRUE(currentText().startsWith(road.neighbour)) << currentText().left(20).toStdString();
        EXPECT_EQ(TestEnv::readBytes(middle), lines) << "No writes nothing";
        w.DocTabs().CloseView();
    }
}

// Ending the program with a changed document asks first: "취소" keeps the program and
// the document, "아니오" ends it.
TEST_F(SaveInPlaceWindowTest, EndingTheProgramAsksForAChangedDocument)
{
    const QString path = file(QStringLiteral("doc.txt"), kKs);
    TMarlune &w = showWindow();
    ASSERT_TRUE(openAndWait(w, path));
    ASSERT_TRUE(reflow());
    const QString changed = currentText();

    answers = {IDCANCEL};
    w.actExitExecute();
    EXPECT_EQ(saveQuestions(), 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(endCodes.isEmpty());
    EXPECT_EQ(currentText(), changed);

    messages.clear();
    answers = {IDNO};
    w.actExitExecute();
    EXPECT_EQ(saveQuestions(), 1);
    EXPECT_EQ(endCodes, QList<int>{0});
    EXPECT_EQ(TestEnv::readBytes(path), kKs);
}

// A large save runs beside the window: its timers keep firing and the status bar shows
// the save. Alt+X meanwhile waits for the save to end, and the file ends whole.
TEST_F(SaveInPlaceWindowTest, TheWindowGoesOnDuringALargeSaveAndExitWaitsForIt)
{
    TMarlune &w = showLargeChanged();
    const QString &path = largePath;
    TMuViewText &doc = focusedView();
    const TDocSave &saver = w.DocTabs().Saver();

    int ticks = 0;
    bool progressShown = false;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!saver.Running())
            return;
        progressShown = progressShown || w.StatusBar->lblStatus_Progress->isVisible();
        if (++ticks == 2)
            QTest::keyClick(&doc, Qt::Key_X, Qt::AltModifier);
    });
    tick.start();
    ctrlS();
    tick.stop();
    EXPECT_GE(ticks, 2) << "the window's timers fired while the save ran";
    EXPECT_TRUE(progressShown);
    // Alt+X runs as a posted call after the save's end, not within it.
    EXPECT_TRUE(AppTest::waitFor([&] { return !endCodes.isEmpty(); }, 120000));
    EXPECT_TRUE(AppTest::flushPosted());
    EXPECT_EQ(endCodes, QList<int>{0}) << "Alt+X ended the program once the save was over";
    EXPECT_EQ(saveQuestions(), 0);
    EXPECT_EQ(TestEnv::readBytes(path), large);
}

// Ending the program asked for again and again during a large save (Alt+X, closing the
// window), with a command of the saved document waiting and another tab in front by
// then, ends it once, after the save; the file ends whole.
TEST_F(SaveInPlaceWindowTest, ExitAskedDuringASaveEndsOnceAfterItWhateverCameBetween)
{
    TMarlune &w = showLargeChanged();
    TMuViewText &doc = focusedView();
    ASSERT_TRUE(openAndWait(w, file(QStringLiteral("other.txt"), kKs)));
    w.actTabPrev->trigger();
    ASSERT_EQ(w.DocTabs().CurrentDocument(), &doc);
    const TDocSave &saver = w.DocTabs().Saver();

    QTest::keyClick(&doc, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(saver.Running());
    QTest::keyClick(&doc, Qt::Key_W, Qt::AltModifier);
    w.actTabNext->trigger();
    ASSERT_NE(w.DocTabs().CurrentDocument(), &doc);
    TMuViewText &other = *w.DocTabs().CurrentDocument();
    QTest::keyClick(&other, Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(&other, Qt::Key_X, Qt::AltModifier);
    w.close();
    EXPECT_TRUE(saver.Running());
    EXPECT_TRUE(endCodes.isEmpty()) << "the end waits for the save";

    ASSERT_TRUE(AppTest::waitForSave(w));
    EXPECT_TRUE(AppTest::waitFor([&] { return !endCodes.isEmpty(); }, 30000));
    AppTest::flushPosted();
    EXPECT_EQ(endCodes, QList<int>{0});
    EXPECT_EQ(saveQuestions(), 0);
    EXPECT_EQ(TestEnv::readBytes(largePath), large);
}

// During a large save the keys that only move the view act at once, while a command
// that changes how the text reads (Alt+W) and a second Ctrl+S wait for the save's end
// and then run; the file ends whole.
TEST_F(SaveInPlaceWindowTest, DuringASaveMovesActAtOnceAndChangesWaitForItsEnd)
{
    TMarlune &w = showLargeChanged();
    const QString &path = largePath;
    TMuViewText &doc = focusedView();
    const TDocSave &saver = w.DocTabs().Saver();
    const bool wrapBefore = doc.GetWordWrap();
    const int rowBefore = doc.Row();

    QTest::keyClick(&doc, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(saver.Running()) << "the save goes on beside the window";
    QTest::keyClick(&doc, Qt::Key_PageDown);
    const int rowDuring = doc.Row();
    QTest::keyClick(&doc, Qt::Key_W, Qt::AltModifier);
    const bool wrapDuring = doc.GetWordWrap();
    QTest::keyClick(&doc, Qt::Key_S, Qt::ControlModifier);
    // The save's end reaches the window through its event loop, which the keys did not run.
    EXPECT_TRUE(saver.Running());
    EXPECT_NE(rowDuring, rowBefore) << "the move acted before the save ended";
    EXPECT_EQ(wrapDuring, wrapBefore) << "the wrap waited for the save";

    EXPECT_TRUE(AppTest::waitForSave(w));
    EXPECT_TRUE(AppTest::waitFor([&] { return doc.GetWordWrap() != wrapBefore; }, 30000))
        << "the wrap ran once the save ended";
    EXPECT_TRUE(AppTest::waitForSave(w));
    EXPECT_EQ(TestEnv::readBytes(path), large);
    EXPECT_FALSE(doc.GetModified());
}

// The document being saved keeps its text and its tab until the save ends: reading it
// again (F5) and settings that read its text anew follow that end, and so does closing
// its tab (Alt+C); the file ends whole each time.
TEST_F(SaveInPlaceWindowTest, ReloadSettingsAndClosingDuringASaveFollowItsEnd)
{
    TMarlune &w = showLargeChanged();
    const QString &path = largePath;
    TMuViewText &doc = focusedView();
    const TDocSave &saver = w.DocTabs().Saver();
    const bool indentBefore = doc.GetIndent();

    QTest::keyClick(&doc, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(saver.Running());
    QTest::keyClick(&doc, Qt::Key_F5);
    settings.Set(&TMuOption::IndentUse, !indentBefore);
    w.ApplyOptions();
    EXPECT_TRUE(saver.Running());
    EXPECT_FALSE(w.DocTabs().Loading()) << "the reload waits for the save";
    EXPECT_EQ(doc.GetIndent(), indentBefore) << "the settings wait for the save";
    ASSERT_TRUE(AppTest::waitForSave(w));
    ASSERT_TRUE(AppTest::waitFor([&] { return doc.GetIndent() != indentBefore; }, 30000));
    ASSERT_TRUE(AppTest::waitForLoads(w));
    EXPECT_EQ(TestEnv::readBytes(path), large);
    EXPECT_EQ(saveQuestions(), 0) << "the reload found the changes kept";

    // Indented text differs from the file, which Ctrl+S would not write over.
    settings.Set(&TMuOption::IndentUse, indentBefore);
    w.ApplyOptions();
    // A large text is read again with them off the window's thread first.
    ASSERT_TRUE(AppTest::waitForLoads(w));
    TMuViewText &again = focusedView();
    ASSERT_EQ(again.GetIndent(), indentBefore);
    again.SetModified(true);
    QTest::keyClick(&again, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(saver.Running());
    QTest::keyClick(&again, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(w.DocTabs().TabCount(), 1) << "the tab stays while its text is written";
    ASSERT_TRUE(AppTest::waitForSave(w));
    EXPECT_TRUE(AppTest::waitFor([&] { return w.DocTabs().TabCount() == 0; }, 30000));
    EXPECT_EQ(TestEnv::readBytes(path), large);
    EXPECT_EQ(saveQuestions(), 0);
}

// Deleting the document being saved waits for the save's end: the file the save would
// put back is gone after both.
TEST_F(SaveInPlaceWindowTest, DeletingTheDocumentBeingSavedFollowsItsEnd)
{
    TMarlune &w = showLargeChanged();
    TMuViewText &doc = focusedView();
    const TDocSave &saver = w.DocTabs().Saver();
    settings.Set(&TMuOption::FileDelete, 1);

    QTest::keyClick(&doc, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(saver.Running());
    answers = {IDYES};
    w.actFileDel->trigger();
    EXPECT_TRUE(messages.isEmpty()) << "asked once the save has ended";
    EXPECT_TRUE(QFileInfo::exists(largePath));
    ASSERT_TRUE(AppTest::waitForSave(w));
    EXPECT_TRUE(AppTest::waitFor([&] { return w.DocTabs().TabCount() == 0; }, 30000));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(largePath));
}

// "예" to the question at the end writes the document under the name chosen while the
// window goes on, and the program ends once it is written.
TEST_F(SaveInPlaceWindowTest, YesAtTheEndWritesTheDocumentThenEnds)
{
    const QString path = file(QStringLiteral("doc.txt"), kKs);
    TMarlune &w = showWindow();
    ASSERT_TRUE(openAndWait(w, path));
    ASSERT_TRUE(reflow());
    const QString changed = currentText();
    const QString saved = dir + QStringLiteral("/saved.txt");

    answers = {IDYES};
    fileAnswer = {true, {saved}, 3};
    w.actExitExecute();
    EXPECT_EQ(saveQuestions(), 1);
    EXPECT_TRUE(AppTest::waitFor([&] { return !endCodes.isEmpty(); }, 30000));
    EXPECT_EQ(endCodes, QList<int>{0});
    EXPECT_EQ(saveQuestions(), 1) << "nothing is asked twice";
    EXPECT_EQ(QString::fromUtf8(TestEnv::readBytes(saved)).remove(QChar(0xFEFF)), changed);
    EXPECT_EQ(TestEnv::readBytes(path), kKs);
}

// Bytes the reading could not read would be written back as spaces: Ctrl+S after a
// change says how many there are and asks for a name, and the file keeps every byte.
TEST_F(SaveInPlaceWindowTest, UnreadableBytesAreNeverWrittenOverTheFile)
{
    QByteArray utf8WithCp949Tail = kUtf8;
    for (int i = 0; i < 3; ++i)
        utf8WithCp949Tail += kKs;
    const struct {
        const char *name;
        QByteArray bytes;
        TMuEncodeType encode;
    } cases[] = {
        {"CP949 user-defined", QByteArray::fromHex("b0a1c9a1b3aa0ab4d9b6f32e0a0ab8b6b9d90a"), ttKs},
        {"CP949 lone lead", QByteArray::fromHex("b0a1b37cb3aa0ab4d9b6f32e0a0ab8b6b9d90a"), ttKs},
        {"Johab", QByteArray::fromHex("88619061ffff0a94619c612e0a0aa061a4610a"), ttKssm},
        {"Shift-JIS unassigned", QByteArray::fromHex("93fa8540967b0a8cea82c582b70a0a82a982c80a"), ttJis},
        {"EUC-JP three bytes", QByteArray::fromHex("c6fc8fb0a1cbdc0ab8eca4c7a4b90a0aa4aba4ca0a"), ttEucJp},
        {"UTF-8 stray", QStringLiteral("가나\n다라.\n\n마바\n").toUtf8().insert(3, '\xFF'), ttUtf8},
        {"UTF-8 with a CP949 tail", utf8WithCp949Tail, ttUtf8},
    };
    TMarlune &w = showWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("lossy.txt"), c.bytes);
        ASSERT_TRUE(w.Open(TOpenRequest::of(path, c.encode)));
        ASSERT_TRUE(waitForLoads(w));
        const qint64 lost = view().model().ReadLoss().bytes;
        ASSERT_GT(lost, 0);
        ASSERT_TRUE(reflow());

        messages.clear();
        fileRequests.clear();
        fileAnswer = {};
        ctrlS();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].text.contains(QString::number(lost))) << messages[0].text.toStdString();
        EXPECT_EQ(fileRequests.size(), 1) << "a name is asked";
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes) << "the file keeps every byte";
        EXPECT_TRUE(view().GetModified());
        view().SetModified(false);
        w.DocTabs().CloseView();
    }
}

static QByteArray utf16Bytes(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Enter to everything after Ctrl+S on a document whose reading lost bytes, or that was
// read without the byte-order mark the write would add: the message says what writing
// over the file would change, the name proposed is a new one beside the file, and the
// file keeps every byte.
TEST_F(SaveInPlaceWindowTest, EnterToEverythingAfterALossyCtrlSKeepsTheFile)
{
    const struct {
        const char *name;
        QByteArray bytes;
        TMuEncodeType encode;
        const char *said; // what writing over the file would change
        bool lossy;
    } cases[] = {
        {"CP949 user-defined", QByteArray::fromHex("b0a1c9a1b3aa0ab4d9b6f32e0a0ab8b6b9d90a"), ttKs, "SaveLostBytes",
         true},
        {"UTF-8 stray", QStringLiteral("가나\n다라.\n\n마바\n").toUtf8().insert(3, '\xFF'), ttUtf8,
         "SaveLostBytesUtf8", true},
        // Read without a byte-order mark: the write would add one.
        {"UTF-16LE without a mark", utf16Bytes(QStringLiteral("Plain words,\nin UTF-16LE.\n\nNo mark.\n")),
         ttUnicode, "SaveOwnMarkAdded", false},
    };
    TMarlune &w = showWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("lossy.txt"), c.bytes);
        const QString beside = dir + QStringLiteral("/lossy (2).txt");
        QFile::remove(beside);
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_EQ(view().model().ReadLoss().bytes > 0, c.lossy);
        ASSERT_EQ(view().GetEncodeType(), c.encode);
        ASSERT_TRUE(reflow());
        const QString changed = currentText();

        messages.clear();
        fileRequests.clear();
        {
            const MuDialogs::ScopedHooks enter = enterToAll();
            ctrlS();
        }
        ASSERT_EQ(messages.size(), 1) << "why a name is asked; nothing more";
        const QString said = Lang_GetString(QString::fromLatin1(c.said));
        EXPECT_TRUE(messages[0].text.endsWith(said.mid(said.lastIndexOf(u'%') + 2)))
            << messages[0].text.toStdString();
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("lossy (2).txt"));
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes) << "the file keeps every byte";
        EXPECT_EQ(decoded(c.encode, TestEnv::readBytes(beside)).remove(QChar(0xFEFF)), changed)
            << "the text went beside it";
        EXPECT_FALSE(view().GetModified());
        w.DocTabs().CloseView();
    }
}

// Another encoding asked for after a re-flow, by F2 or the encoding panel, is refused
// with a notice that says why and what to do: the text and the encoding shown stay the
// file's. Ctrl+S then writes the re-flowed text in the encoding the file was read in,
// CRLF kept, bytes that the program's own CP949 reading reads as that text and writes
// back the same. Small texts and those re-flowed and read on another thread alike.
TEST_F(SaveInPlaceWindowTest, AnEncodingAskedAfterAReflowIsRefusedAndCtrlSKeepsTheFilesOwn)
{
    // "日本 語\r\n文字.\r\n\r\n漢字\r\n" in CP949.
    const QByteArray cp949 = QByteArray::fromHex("c0cfbabb20beee0d0abdaec0da2e0d0a0d0ac7d1c0da0d0a");
    const auto keys = [](int presses) {
        return [presses](TMarlune &, TMuViewText &doc) {
            for (int i = 0; i < presses; ++i)
                QTest::keyClick(&doc, Qt::Key_F2);
        };
    };
    const auto button = [](TMuEncodeType type) {
        return [type](TMarlune &w, TMuViewText &) { w.ViewMode().EncodeButton(type)->click(); };
    };
    const struct {
        const char *what;
        std::function<void(TMarlune &, TMuViewText &)> ask;
    } asks[] = {
        {"F2", keys(1)},
        {"F2 three times", keys(3)},
        {"the panel's KSSM", button(ttKssm)},
        {"the panel's UTF-8", button(ttUtf8)},
        {"the panel's automatic choice", button(ttAuto)},
    };
    TMarlune &w = showWindow();
    for (const bool onThread : {false, true}) {
        for (const auto &ask : asks) {
            SCOPED_TRACE(std::string(ask.what) + (onThread ? ", on another thread" : ""));
            const QString path = file(QStringLiteral("f2.txt"), cp949);
            ASSERT_TRUE(w.Open(TOpenRequest::of(path, ttKs)));
            ASSERT_TRUE(waitForLoads(w));
            if (onThread)
                view().SetTextJobUnits(1);
            const QString original = currentText();
            ASSERT_TRUE(reflow() || onThread);
            ASSERT_TRUE(AppTest::waitFor([&] { return !view().TextJobRunning(); }));
            ASSERT_TRUE(view().GetModified());
            const QString text = currentText();
            ASSERT_NE(text, original);

            w.HideMessagePanel();
            ask.ask(w, focusedView());
            ASSERT_TRUE(AppTest::flushPosted());
            EXPECT_FALSE(view().TextJobRunning()) << "nothing to read again";
            EXPECT_EQ(view().GetEncodeType(), ttKs) << "the encoding shown stays the file's";
            EXPECT_EQ(currentText(), text);
            EXPECT_TRUE(w.pnlMsg->isVisible());
            EXPECT_EQ(w.StatusBar->lblMsg->text(),
                      TViewModeCommands::EncodingRefusedText(TEncodingRefusal::TextChanged));

            messages.clear();
            ctrlS();
            EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
            EXPECT_TRUE(fileRequests.isEmpty());
            const QByteArray written = TestEnv::readBytes(path);
            const QString read = decoded(ttKs, written);
            EXPECT_EQ(QString(read).remove(QLatin1Char('\r')), QString(text).remove(QLatin1Char('\r')));
            QByteArray again;
            EXPECT_TRUE(MuTextWriter_Encode(read.toStdU16String(), TTextWriteFormat{ttKs, false, false},
                                            [&](const char *data, size_t size) {
                                                again.append(data, qsizetype(size));
                                                return true;
                                            })
                            .fits);
            EXPECT_EQ(again, written) << "bytes CP949 reads back as they are";
            EXPECT_EQ(written.count("\r\n"), written.count('\n')) << "CRLF kept";
            EXPECT_FALSE(view().GetModified());
            w.DocTabs().CloseView();
        }
    }
}

// F2 refused after a re-flow tells how to keep the change and read it in another
// encoding, in both languages, true also when Ctrl+S put the text under a new name
// beside the file (the reading lost bytes): the words name the way to open that file,
// and there F2 reads the text again.
TEST_F(SaveInPlaceWindowTest, TheRefusalAfterAReflowLeadsToTheTextSavedUnderANewName)
{
    const QByteArray lossy = QByteArray::fromHex("b0a1c9a1b3aa0ab4d9b6f32e0a0ab8b6b9d90a");
    for (const char *language : {"English", "Korean"}) {
        SCOPED_TRACE(language);
        TMarlune &w = showWindowIn(QString::fromLatin1(language));
        const QString path = file(QStringLiteral("lost.txt"), lossy);
        const QString beside = dir + QStringLiteral("/lost (2).txt");
        QFile::remove(beside);
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_TRUE(reflow());
        const auto hooks = enterToAll();
        ctrlS();
        ASSERT_TRUE(QFileInfo::exists(beside));
        EXPECT_EQ(TestEnv::readBytes(path), lossy);

        w.HideMessagePanel();
        QTest::keyClick(&focusedView(), Qt::Key_F2);
        ASSERT_TRUE(AppTest::flushPosted());
        EXPECT_EQ(view().GetEncodeType(), ttKs);
        const QString notice = w.StatusBar->lblMsg->text();
        EXPECT_EQ(notice, TViewModeCommands::EncodingRefusedText(TEncodingRefusal::TextChanged));
        for (const QAction *way : {w.actFileReload, w.actFileOpen})
            EXPECT_TRUE(notice.contains(way->shortcut().toString())) << way->objectName().toStdString();

        ASSERT_TRUE(openAndWait(w, beside));
        const QString saved = currentText();
        QTest::keyClick(&focusedView(), Qt::Key_F2);
        ASSERT_TRUE(AppTest::waitFor([&] { return !view().TextJobRunning(); }));
        EXPECT_NE(view().GetEncodeType(), ttKs) << "the file the text went to reads in another encoding";
        EXPECT_NE(currentText(), saved);
        w.DocTabs().CloseAll();
    }
}

// The save question's "예" says what Ctrl+S says: where Ctrl+S would not write over the
// file, its reason comes first, then a free name beside the file is proposed; the file
// keeps its bytes, and "." moves on once the text is written.
TEST_F(SaveInPlaceWindowTest, YesToTheSaveQuestionSaysWhatCtrlSSays)
{
    const QByteArray lossy = QByteArray::fromHex("b0a1c9a1b3aa0ab4d9b6f32e0a0ab8b6b9d90a");
    const struct {
        const char *name;
        QByteArray bytes;
        // The reader's change; true when the text changed.
        std::function<bool(TMuViewText &)> change;
        // The type the reader takes in the chooser (0: the one proposed), and so written.
        int type;
        TMuEncodeType written;
    } cases[] = {
        {"unreadable bytes, re-flowed", lossy, [this](TMuViewText &) { return reflow(); }, 0, ttKs},
        {"a character KS cannot hold", kKs,
         [](TMuViewText &doc) {
             doc.SetText(doc.GetText() + QStringLiteral("ไทย\n"));
             doc.SetModified(true);
             return true;
         },
         3, ttUtf8},
    };
    file(QStringLiteral("z.txt"), "the last\n");
    TMarlune &w = showWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("lost.txt"), c.bytes);
        const QString beside = dir + QStringLiteral("/lost (2).txt");
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_TRUE(c.change(view()));
        const QString changed = currentText();

        // What Ctrl+S says, the chooser cancelled.
        messages.clear();
        fileAnswer = {};
        ctrlS();
        ASSERT_EQ(messages.size(), 1);
        const QString said = messages[0].text;

        messages.clear();
        fileRequests.clear();
        {
            const MuDialogs::ScopedHooks enter(
                [this](const MuDialogs::MessageRequest &request) {
                    messages.append(request);
                    return SaveTest::enter(request);
                },
                [&](const MuDialogs::FileRequest &request) {
                    fileRequests.append(request);
                    MuDialogs::FileAnswer answer = SaveTest::enter(request);
                    if (c.type)
                        answer.filterIndex = c.type;
                    return answer;
                });
            QTest::keyClick(&focusedView(), Qt::Key_Period);
            ASSERT_TRUE(AppTest::waitForSave(w));
            ASSERT_TRUE(waitForLoads(w));
        }
        ASSERT_EQ(messages.size(), 2) << "the save question, then why a name is asked";
        EXPECT_EQ(messages[0].text, Lang_GetMsg(mlMsgSave));
        EXPECT_EQ(messages[1].text, said);
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("lost (2).txt"));
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes) << "the file keeps every byte";
        EXPECT_EQ(decoded(c.written, TestEnv::readBytes(beside)).remove(QChar(0xFEFF)), changed);
        EXPECT_EQ(currentText(), QStringLiteral("the last\n")) << "and then the next file";
        w.DocTabs().CloseView();
        QFile::remove(beside);
    }
}

// The place of the first byte the reading could not read is counted from 1, as a reader
// counts: the byte after a hundred others is the 101st, in every encoding and at a
// torn end.
TEST_F(SaveInPlaceWindowTest, AnUnreadableBytesPlaceIsCountedFromOne)
{
    const QByteArray hundred = QByteArray("abcdefghi\n").repeated(10);
    const struct {
        const char *name;
        QByteArray bytes;
        TMuEncodeType encode;
        const char *key;
    } cases[] = {
        {"CP949 user-defined", hundred + "\xC9\xA1\n", ttKs, "SaveLostBytes"},
        {"Johab", hundred + "\xFF\xFF\n", ttKssm, "SaveLostBytes"},
        {"UTF-8 stray", hundred + "\xFF" + QStringLiteral("가\n").toUtf8(), ttUtf8, "SaveLostBytesUtf8"},
        {"UTF-8 torn at the end", hundred + "\xEA\xB0", ttUtf8, "SaveLostBytesUtf8"},
    };
    TMarlune &w = showWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("placed.txt"), c.bytes);
        ASSERT_TRUE(w.Open(TOpenRequest::of(path, c.encode)));
        ASSERT_TRUE(waitForLoads(w));
        const auto &loss = view().model().ReadLoss();
        ASSERT_EQ(loss.firstOffset, 100);
        focusedView().SetModified(true);

        messages.clear();
        fileAnswer = {};
        ctrlS();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text, Lang_GetString(QString::fromLatin1(c.key)).arg(loss.bytes).arg(101));
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes);
        view().SetModified(false);
        w.DocTabs().CloseView();
    }
}
