// Ctrl+S after a change, through the real window: the text goes back into the very file
// it was read from, in the encoding it was read in; and a changed document is never
// dropped by the commands that put another document in its place.

#include "app/CommandLine.h"
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "core/FileNameBytes.h"
#include "forms/Form_Text_Arrange.h"
#include "hancode/MuHanCode.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/ByteNamedFiles.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::writeAt;
using TestFiles::readAt;

// The names in a folder, as bytes, sorted.
QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What a file's bytes read as in an encoding, as the program's own decoders read them.
QString decoded(TMuEncodeType encode, const QByteArray &bytes)
{
    using Decoder = std::unique_ptr<char16_t[]> (*)(int &, const char *, int);
    Decoder decoder = nullptr;
    switch (encode) {
    case ttUtf8:
        return QString::fromUtf8(bytes);
    case ttUnicode:
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    case ttKs:
        decoder = HanEncode_KsToUnicode;
        break;
    case ttKssm:
        decoder = HanEncode_KssmToUnicode;
        break;
    case ttJis:
        decoder = HanEncode_JisToUnicode;
        break;
    case ttEucJp:
        decoder = HanEncode_EucJpToUnicode;
        break;
    default:
        return QStringLiteral("(no decoder)");
    }
    int count = 0;
    const std::unique_ptr<char16_t[]> units = decoder(count, bytes.constData(), int(bytes.size()));
    return QString::fromUtf16(units.get(), count);
}

// "가나\n다라.\n\n마바\n" and "日本\n語です\n\nかな\n" in the encodings they come in.
const QByteArray kKs = QByteArray::fromHex("b0a1b3aa0ab4d9b6f32e0a0ab8b6b9d90a");
const QByteArray kJohab = QByteArray::fromHex("886190610a94619c612e0a0aa061a4610a");
const QByteArray kUtf8 = QStringLiteral("가나\n다라.\n\n마바\n").toUtf8();
const QByteArray kUtf16 = QByteArray::fromHex("fffe00ac98b00a00e4b27cb72e000a000a00c8b914bc0a00");
const QByteArray kSjis = QByteArray::fromHex("93fa967b0a8cea82c582b70a0a82a982c80a");
const QByteArray kEucJp = QByteArray::fromHex("c6fccbdc0ab8eca4c7a4b90a0aa4aba4ca0a");

class SaveInPlaceWindowTest : public AppTest::DocumentWindowTest {
protected:
    // The document of the current tab, with the keyboard focus.
    TMuViewText &focusedView()
    {
        TMuViewText &doc = view();
        // A dialog that just closed may have left the window inactive.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        doc.setFocus();
        EXPECT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &doc; }));
        return doc;
    }

    // Alt+L, "문단별 문서 정리": the paragraphs re-flowed; whether the text changed.
    bool reflow()
    {
        const QString before = currentText();
        TMuViewText &doc = focusedView();
        TestEnv::whileModal<TfrmTextArrange>([](TfrmTextArrange *dialog) { dialog->btnTextArrange->click(); });
        QTest::keyClick(&doc, Qt::Key_L, Qt::AltModifier);
        return view().GetModified() && currentText() != before;
    }

    void ctrlS() { QTest::keyClick(&focusedView(), Qt::Key_S, Qt::ControlModifier); }

    // The save question asked, of all the boxes shown.
    int saveQuestions() const
    {
        return int(std::count_if(messages.begin(), messages.end(), [](const MuDialogs::MessageRequest &m) {
            return m.text == Lang_GetMsg(mlMsgSave);
        }));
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
        fileAnswer = {};
        ctrlS();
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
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
        EXPECT_EQ(messages[0].text, Lang_GetMsg(mlMsgErrorSave));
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
