// Save As through the real window: the name chosen is the file written, byte for byte;
// the type chosen is checked before anything is written; an existing file is asked
// about once, and an append keeps that file in its own encoding.

#include "app/DocSave.h"
#include "app/DocTabs.h"
#include "core/FileNameBytes.h"
#include "tests/app/SaveWindowFixture.h"
#include "tests/support/ByteNamedFiles.h"
#include "tests/support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using SaveTest::decoded;
using SaveTest::kKs;
using SaveTest::namesIn;
using TestFiles::readAt;
using TestFiles::writeAt;

// The Save As types by their place in the chooser.
enum Type { KS = 1, KSSM, UTF8, UTF16LE, ShiftJis, EucJp, UTF16BE };

class SaveAsWindowTest : public SaveTest::SaveWindowTest {
protected:
    void saveAs()
    {
        window->actFileSaveAs->trigger();
        EXPECT_TRUE(AppTest::waitForSave(*window));
    }

    // The boxes whose text holds part.
    int boxesSaying(const QString &part) const
    {
        return int(std::count_if(messages.begin(), messages.end(),
                                 [&](const MuDialogs::MessageRequest &m) { return m.text.contains(part); }));
    }
};

} // namespace

// The name proposed is the document's own file even when its name is not UTF-8, holds
// "\" or a TAB: accepting it writes that very file and makes no other, whether the
// chooser hands back the name as proposed or as it shows a name that is not UTF-8.
TEST_F(SaveAsWindowTest, TheProposedNameIsTheVeryFile)
{
    const struct {
        const char *name;
        QByteArray bytes;
        bool shownByChooser; // answered with U+FFFD for each byte that is not UTF-8
    } cases[] = {
        {"not UTF-8", "doc\xFF.txt", false},
        {"not UTF-8, as the chooser shows it", "doc\xFE.txt", true},
        {"backslash", "a\\b.txt", false},
        {"tab", "t\tb.txt", false},
    };
    TMarlune &w = showWindow();
    const QByteArray folder = QFile::encodeName(dir);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = folder + "/" + c.bytes;
        writeAt(path, kKs);
        const QList<QByteArray> before = namesIn(folder);
        ASSERT_TRUE(w.Open(TOpenRequest::handed(FileNameBytes::decode(path))));
        ASSERT_TRUE(waitForLoads(w));
        ASSERT_EQ(FileNameBytes::encode(view().Address().file()), path);
        ASSERT_TRUE(reflow());

        fileRequests.clear();
        messages.clear();
        answers = {IDYES}; // overwrite
        fileAnswer = {};
        QString proposed;
        {
            MuDialogs::ScopedHooks chooser(nullptr, [&](const MuDialogs::FileRequest &request) {
                fileRequests.append(request);
                proposed = request.directory + request.fileName;
                QString answer = proposed;
                if (c.shownByChooser)
                    answer.replace(QChar(0xDCFE), QChar(QChar::ReplacementCharacter));
                return MuDialogs::FileAnswer{true, {answer}, KS};
            });
            saveAs();
        }
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_EQ(FileNameBytes::encode(proposed), path);
        EXPECT_EQ(messages.size(), 1) << "one question: overwrite or append";
        EXPECT_EQ(decoded(ttKs, readAt(path)), currentText()) << "the very file has the new text";
        EXPECT_EQ(namesIn(folder), before) << "and no other file was made";
        EXPECT_FALSE(view().GetModified());
        w.DocTabs().CloseView();
    }
}

// Each type refuses a text holding a character it cannot hold: the chooser stays
// open with a message naming the character, and nothing is written. Another type
// chosen then writes the text.
TEST_F(SaveAsWindowTest, ATypeThatCannotHoldTheTextKeepsTheChooserOpen)
{
    const struct {
        const char *name;
        Type type;
        QString text;
        QString unfit; // the first character the type cannot hold
    } cases[] = {
        {"Thai in KS", KS, QStringLiteral("abc สวัสดี"), QStringLiteral("ส")},
        {"a face in KSSM", KSSM, QStringLiteral("가 \U0001F600 나"), QStringLiteral("\U0001F600")},
        {"half-width kana in KS", KS, QStringLiteral("ｱｲｳ"), QStringLiteral("ｱ")},
        {"an IBM extension in KS", KS, QStringLiteral("宮﨑"), QStringLiteral("﨑")},
        {"Hangul in Shift-JIS", ShiftJis, QStringLiteral("日本 한국"), QStringLiteral("한")},
        {"Thai in EUC-JP", EucJp, QStringLiteral("日本 ไทย"), QStringLiteral("ไ")},
    };
    TMarlune &w = showWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("text.txt"), c.text.toUtf8());
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_EQ(currentText(), c.text);
        const QString target = dir + QStringLiteral("/typed.txt");
        QFile::remove(target);

        messages.clear();
        fileRequests.clear();
        fileAnswer = {true, {target}, c.type};
        saveAs();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].text.contains(c.unfit)) << messages[0].text.toStdString();
        EXPECT_TRUE(messages[0].text.contains(DocSave_EncodingName(DocSave_EncodingOfType(c.type))));
        EXPECT_EQ(fileRequests.size(), 2) << "the chooser stays open until the reader gives up";
        EXPECT_FALSE(QFile::exists(target)) << "nothing is written";

        // UTF-8 holds it.
        messages.clear();
        MuDialogs::ScopedHooks retry([&](const MuDialogs::MessageRequest &request) {
            messages.append(request);
            fileAnswer.filterIndex = UTF8;
            return IDOK;
        });
        fileAnswer = {true, {target}, c.type};
        saveAs();
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(TestEnv::readBytes(target), "\xEF\xBB\xBF" + c.text.toUtf8());
        w.DocTabs().CloseView();
    }
}

// The chooser proposes the document's own encoding when the program writes it, and
// UTF-8 otherwise; each type writes its encoding with the mark it carries.
TEST_F(SaveAsWindowTest, TheTypeProposedIsTheDocumentsOwn)
{
    const QString text = QStringLiteral("日本 ok");
    const struct {
        const char *name;
        QByteArray bytes;
        TMuEncodeType encode;
        Type proposed;
        QByteArray written; // text in the proposed type
    } cases[] = {
        {"Shift-JIS", "\x93\xFA\x96\x7B ok", ttJis, ShiftJis, "\x93\xFA\x96\x7B ok"},
        {"EUC-JP", "\xC6\xFC\xCB\xDC ok", ttEucJp, EucJp, "\xC6\xFC\xCB\xDC ok"},
        {"UTF-16BE", QByteArray("\xFE\xFF\x65\xE5\x67\x2C\0 \0o\0k", 12), ttUnicode_Big, UTF16BE,
         QByteArray("\xFE\xFF\x65\xE5\x67\x2C\0 \0o\0k", 12)},
        {"mixed, which the program does not write", text.toUtf8(), ttMix, UTF8, "\xEF\xBB\xBF" + text.toUtf8()},
    };
    TMarlune &w = showWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("own.txt"), c.bytes);
        ASSERT_TRUE(w.Open(TOpenRequest::of(path, c.encode)));
        ASSERT_TRUE(waitForLoads(w));
        ASSERT_EQ(currentText(), text);
        const QString target = dir + QStringLiteral("/proposed.txt");
        QFile::remove(target);
        fileRequests.clear();
        MuDialogs::ScopedHooks chooser(nullptr, [&](const MuDialogs::FileRequest &request) {
            fileRequests.append(request);
            return MuDialogs::FileAnswer{true, {target}, request.filterIndex};
        });
        saveAs();
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_EQ(fileRequests[0].filterIndex, c.proposed);
        EXPECT_EQ(TestEnv::readBytes(target), c.written);
        w.DocTabs().CloseView();
    }
}

// Save As over an existing file asks once, the program's own question: "예" replaces
// it, "아니요" appends in the file's own encoding whatever type was chosen, and an
// append the file's encoding cannot hold is refused with its reason.
TEST_F(SaveAsWindowTest, AnExistingFileIsAskedAboutOnceAndAppendedInItsOwnEncoding)
{
    TMarlune &w = showWindow();
    const QString source = file(QStringLiteral("source.txt"), kKs);
    ASSERT_TRUE(openAndWait(w, source));
    const QString text = currentText();
    const QByteArray utf8File = QStringLiteral("첫 줄 — UTF-8\n").toUtf8();
    const QString target = file(QStringLiteral("target.txt"), utf8File);

    // Appended as UTF-8, without a mark, though KS was chosen.
    messages.clear();
    answers = {IDNO};
    fileAnswer = {true, {target}, KS};
    saveAs();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, Lang_GetMsg(mlMsgSaveOverwrite));
    EXPECT_EQ(TestEnv::readBytes(target), utf8File + text.toUtf8());

    // Replaced in the type chosen.
    messages.clear();
    answers = {IDYES};
    saveAs();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(TestEnv::readBytes(target), kKs);

    // A CP949 file cannot take Thai: the append is refused and says why.
    view().SetText(text + QStringLiteral("ไทย\n"));
    view().SetModified(true);
    messages.clear();
    answers = {IDNO};
    fileAnswer = {true, {target}, UTF8};
    saveAs();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("ไ"))) << messages[1].text.toStdString();
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("KS")));
    EXPECT_EQ(TestEnv::readBytes(target), kKs) << "nothing appended";
    EXPECT_TRUE(view().GetModified());
    view().SetModified(false);
}

// An append onto an existing empty file is a new file of the type chosen: it begins
// with that type's mark, so that it reads back as the text (UTF-16BE without its mark
// would read as other characters).
TEST_F(SaveAsWindowTest, AnAppendOntoAnEmptyFileBeginsWithTheTypesMark)
{
    TMarlune &w = showWindow();
    ASSERT_TRUE(openAndWait(w, file(QStringLiteral("source.txt"), kKs)));
    const QString text = currentText();
    const auto units = [&](bool big) {
        QByteArray out;
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(big ? hi : lo);
            out.append(big ? lo : hi);
        }
        return out;
    };
    const struct {
        Type type;
        QByteArray bytes;
    } cases[] = {
        {UTF16BE, "\xFE\xFF" + units(true)},
        {UTF16LE, "\xFF\xFE" + units(false)},
        {UTF8, "\xEF\xBB\xBF" + text.toUtf8()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        const QString target = file(QStringLiteral("empty%1.txt").arg(int(c.type)), {});
        messages.clear();
        answers = {IDNO}; // append
        fileAnswer = {true, {target}, c.type};
        saveAs();
        ASSERT_EQ(messages.size(), 1) << "the overwrite question alone";
        EXPECT_EQ(TestEnv::readBytes(target), c.bytes);
        ASSERT_TRUE(openAndWait(w, target));
        EXPECT_EQ(currentText(), text) << "reopened, it reads as the text";
        w.DocTabs().CloseView();
    }
}

// One awkward document walks every road that writes or removes a reader's file, in
// turn: a name that is not UTF-8, a byte the reading could not read, Thai that KS
// cannot hold. Ctrl+S says why it asks and proposes the very file; Save As in KS keeps
// the chooser open and UTF-8 then writes; an append goes on in that file's encoding;
// the question's yes before a reload writes first; Del takes the file last. The file
// itself keeps its bytes until it goes.
TEST_F(SaveAsWindowTest, AnAwkwardDocumentWalksEveryWritingRoad)
{
    TMarlune &w = showWindow();
    const QByteArray folder = QFile::encodeName(dir);
    const QByteArray path = folder + "/walk\xFF.txt";
    const QByteArray bytes = QStringLiteral("가나 สวัสดี\n다라.\n\n마바 사아 자차 카타 파하\n").toUtf8() + "\xFF\n";
    writeAt(path, bytes);
    ASSERT_TRUE(w.Open(TOpenRequest::handed(FileNameBytes::decode(path))));
    ASSERT_TRUE(waitForLoads(w));
    ASSERT_EQ(view().GetEncodeType(), ttUtf8);
    ASSERT_TRUE(reflow());

    // Ctrl+S: the lost byte is named, the very file proposed; cancelled, nothing written.
    messages.clear();
    fileRequests.clear();
    fileAnswer = {};
    QTest::keyClick(&focusedView(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(AppTest::waitForSave(w));
    const QString lost = Lang_GetString(QStringLiteral("SaveLostBytes")).arg(1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith(lost.left(lost.indexOf(u'%')))) << messages[0].text.toStdString();
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(FileNameBytes::encode(fileRequests[0].directory + fileRequests[0].fileName), path);
    EXPECT_EQ(readAt(path), bytes);

    // Save As in KS: the chooser stays open naming the Thai; UTF-8 then writes.
    const QString out = dir + QStringLiteral("/out.txt");
    messages.clear();
    {
        MuDialogs::ScopedHooks retry([&](const MuDialogs::MessageRequest &request) {
            messages.append(request);
            fileAnswer.filterIndex = UTF8;
            return IDOK;
        });
        fileAnswer = {true, {out}, KS};
        saveAs();
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("ส"))) << messages[0].text.toStdString();
    const QByteArray written = TestEnv::readBytes(out);
    EXPECT_EQ(written, "\xEF\xBB\xBF" + currentText().toUtf8());

    // Over it again, "아니요": appended in its UTF-8, without a second mark.
    messages.clear();
    answers = {IDNO};
    fileAnswer = {true, {out}, UTF8};
    view().SetModified(true);
    saveAs();
    EXPECT_EQ(messages.size(), 1) << "one question";
    EXPECT_EQ(TestEnv::readBytes(out), written + currentText().toUtf8());

    // The question's yes before a reload: written first, then the file read again.
    const QString asked = dir + QStringLiteral("/asked.txt");
    const QString changed = currentText();
    view().SetModified(true);
    messages.clear();
    answers = {IDYES};
    fileAnswer = {true, {asked}, UTF8};
    QTest::keyClick(&focusedView(), Qt::Key_F5);
    ASSERT_TRUE(AppTest::waitForSave(w));
    ASSERT_TRUE(AppTest::waitFor([&] { return !view().GetModified() && currentText() != changed; }, 30000));
    ASSERT_TRUE(waitForLoads(w));
    EXPECT_EQ(saveQuestions(), 1);
    EXPECT_EQ(TestEnv::readBytes(asked), "\xEF\xBB\xBF" + changed.toUtf8());
    EXPECT_EQ(readAt(path), bytes) << "the file itself kept every byte";

    // Del: the file goes.
    settings.Set(&TMuOption::FileDelete, 1);
    answers = {IDYES};
    w.actFileDel->trigger();
    EXPECT_FALSE(QFile::exists(QFile::decodeName(path)));
    EXPECT_FALSE(w.HasView());
}
