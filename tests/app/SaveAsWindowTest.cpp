// Save As through the real window: the name chosen is the file written, byte for byte;
// the type chosen is checked before anything is written; an existing file is asked
// about once, and an append keeps that file in its own encoding.

#include "app/DocSave.h"
#include "app/DocTabs.h"
#include "core/FileNameBytes.h"
#include "tests/app/SaveWindowFixture.h"
#include "tests/support/ByteNamedFiles.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_TRUE(messages[0].text.endsWith(Lang_GetMsg(mlMsgSaveOverwrite)));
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
// cannot hold. Ctrl+S says why it asks and proposes a new name beside the file, its
// bytes kept; Save As in KS keeps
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

    // Ctrl+S: the lost byte is named, a new name beside it proposed; cancelled, nothing
    // written.
    messages.clear();
    fileRequests.clear();
    fileAnswer = {};
    QTest::keyClick(&focusedView(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(AppTest::waitForSave(w));
    const QString lost = Lang_GetString(QStringLiteral("SaveLostBytesUtf8")).arg(1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith(lost.left(lost.indexOf(u'%'))) &&
                messages[0].text.endsWith(lost.mid(lost.lastIndexOf(u'%') + 2)))
        << messages[0].text.toStdString();
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(FileNameBytes::encode(fileRequests[0].directory + fileRequests[0].fileName),
              folder + "/walk\xFF (2).txt");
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

// Alt+V of an unchanged document that writing over its file would change all the same:
// its display replaced its quotes, or it is UTF-16 without a byte-order mark, which the
// write adds. The name proposed is a new one beside the file, and the file itself chosen
// asks first, saying what would change, with Enter keeping the file; "예" writes it.
TEST_F(SaveAsWindowTest, SaveAsOntoTheOwnFileSaysWhatWouldChange)
{
    const QByteArray quotes = QStringLiteral("\u201C데비안\u201D 안내\n").toUtf8();
    const QString plain = QStringLiteral("Plain words in UTF-16LE,\nwith no mark before them.\n");
    const QByteArray utf16(reinterpret_cast<const char *>(plain.utf16()), plain.size() * 2);
    const struct {
        const char *name;
        bool replaceQuotes;
        QByteArray bytes;
        QString said;
        std::function<QByteArray(const QString &)> written; // by "예", from the text shown
    } cases[] = {
        {"quotes the display replaced", true, quotes, Lang_GetString(QStringLiteral("SaveDisplayChanged")),
         [](const QString &text) { return text.toUtf8(); }},
        {"UTF-16LE without a mark", false, utf16,
         Lang_GetString(QStringLiteral("SaveOwnMarkAdded")).arg(QStringLiteral("FF FE")),
         [&](const QString &) { return "\xFF\xFE" + utf16; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings.Set(&TMuOption::ReplaceQuot, c.replaceQuotes);
        const QString path = file(QStringLiteral("own.txt"), c.bytes);
        window.reset();
        TMarlune &w = showWindow();
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_FALSE(view().GetModified());

        for (const int answer : {0, IDYES}) {
            SCOPED_TRACE(answer);
            messages.clear();
            fileRequests.clear();
            {
                MuDialogs::ScopedHooks own(
                    [&](const MuDialogs::MessageRequest &request) {
                        messages.append(request);
                        return answer ? answer : SaveTest::enter(request);
                    },
                    [&](const MuDialogs::FileRequest &request) {
                        fileRequests.append(request);
                        return MuDialogs::FileAnswer{true, {path}, request.filterIndex};
                    });
                QTest::keyClick(&focusedView(), Qt::Key_V, Qt::AltModifier);
                ASSERT_TRUE(AppTest::waitForSave(w));
            }
            ASSERT_FALSE(fileRequests.isEmpty());
            EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("own (2).txt"));
            ASSERT_EQ(messages.size(), 1) << "one question";
            EXPECT_TRUE(messages[0].text.contains(c.said)) << messages[0].text.toStdString();
            if (!answer) {
                EXPECT_EQ(fileRequests.size(), 2) << "the chooser stays open";
                EXPECT_EQ(TestEnv::readBytes(path), c.bytes) << "Enter keeps the file";
            } else {
                EXPECT_EQ(TestEnv::readBytes(path), c.written(currentText()));
            }
        }
    }
}

// A name that is not a file is refused at once, saying what it is, and the chooser
// stays open: a pipe (never opened, whatever the answers), a device, a folder.
TEST_F(SaveAsWindowTest, ANameThatIsNotAFileIsRefusedWithTheChooserOpen)
{
    const QString pipe = dir + QStringLiteral("/pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir + QStringLiteral("/sub.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A reader stuck opening the pipe is set free, so that a fault fails the test rather
    // than hanging it; the pipe is never written.
    std::atomic_int pipeOpened{0};
    std::jthread unblocker([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++pipeOpened;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const struct {
        const char *name;
        QString path;
        const char *kind;
    } cases[] = {
        {"pipe", pipe, "SaveKindPipe"},
        {"device", QStringLiteral("/dev/null"), "SaveKindDevice"},
        {"folder", folder, "SaveKindFolder"},
    };
    TMarlune &w = showWindow();
    ASSERT_TRUE(openAndWait(w, file(QStringLiteral("source.txt"), kKs)));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString after = dir + QStringLiteral("/after.txt");
        QFile::remove(after);
        messages.clear();
        fileRequests.clear();
        {
            MuDialogs::ScopedHooks chooser(
                [&](const MuDialogs::MessageRequest &request) {
                    messages.append(request);
                    // "아니요" appends, which reads the file.
                    return (request.flags & MB_TYPEMASK) == MB_YESNOCANCEL ? IDNO : SaveTest::enter(request);
                },
                [&](const MuDialogs::FileRequest &request) {
                    fileRequests.append(request);
                    return MuDialogs::FileAnswer{true, {fileRequests.size() == 1 ? c.path : after}, KS};
                });
            QTest::keyClick(&focusedView(), Qt::Key_V, Qt::AltModifier);
            ASSERT_TRUE(AppTest::waitForSave(w));
        }
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].text.contains(Lang_GetString(QString::fromLatin1(c.kind))))
            << messages[0].text.toStdString();
        EXPECT_EQ(fileRequests.size(), 2) << "the chooser stays open";
        EXPECT_EQ(TestEnv::readBytes(after), kKs) << "and the window goes on";
    }
    unblocker.request_stop();
    unblocker.join();
    EXPECT_EQ(pipeOpened, 0) << "nothing opened the pipe";
    struct stat st {};
    EXPECT_TRUE(::stat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A name picked as the chooser shows it, U+FFFD for bytes that are not UTF-8, is the
// one entry that shows that way, after the one question; several entries showing alike
// are refused with the chooser open. No new file named with U+FFFD appears.
TEST_F(SaveAsWindowTest, ANamePickedAsTheChooserShowsItIsThatFile)
{
    const QByteArray old = "old\n";
    const struct {
        const char *name;
        QList<QByteArray> entries; // made in a folder of their own
        QString picked;
        QByteArray written; // the entry written; none when refused
    } cases[] = {
        {"one entry", {"other\xFE.txt"}, QStringLiteral("other\uFFFD.txt"), "other\xFE.txt"},
        {"in a folder not UTF-8", {"d\xFE/in.txt"}, QStringLiteral("d\uFFFD/in.txt"), "d\xFE/in.txt"},
        {"two entries", {"twin\xFE.txt", "twin\xFF.txt"}, QStringLiteral("twin\uFFFD.txt"), {}},
    };
    TMarlune &w = showWindow();
    ASSERT_TRUE(openAndWait(w, file(QStringLiteral("source.txt"), kKs)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        const QByteArray folder = QFile::encodeName(dir) + "/case" + QByteArray::number(i);
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
        for (const QByteArray &entry : c.entries) {
            if (entry.contains('/')) {
                ASSERT_EQ(::mkdir((folder + "/" + entry.left(entry.indexOf('/'))).constData(), 0700), 0);
            }
            writeAt(folder + "/" + entry, old);
        }
        messages.clear();
        fileRequests.clear();
        answers = {IDYES};
        fileAnswer = {true, {QFile::decodeName(folder) + QLatin1Char('/') + c.picked}, KS};
        saveAs();
        ASSERT_EQ(messages.size(), 1);
        for (const QByteArray &entry : c.entries)
            EXPECT_EQ(readAt(folder + "/" + entry), entry == c.written ? kKs : old) << entry.toHex().constData();
        if (c.written.isEmpty()) {
            EXPECT_TRUE(messages[0].text.contains(c.picked)) << messages[0].text.toStdString();
            EXPECT_EQ(fileRequests.size(), 2) << "the chooser stays open";
        } else {
            EXPECT_TRUE(messages[0].text.endsWith(Lang_GetMsg(mlMsgSaveOverwrite)));
        }
        const QByteArray twin = FileNameBytes::encode(fileAnswer.files.first());
        EXPECT_FALSE(TestFiles::existsAt(twin)) << "no file named with U+FFFD";
    }
}

// Over another existing file the question names the file it would change, its size and
// date, and Enter changes nothing: the chooser stays open and the file keeps its bytes.
// "예" then writes over it.
TEST_F(SaveAsWindowTest, TheOverwriteQuestionNamesTheFileAndEnterChangesNothing)
{
    TMarlune &w = showWindow();
    ASSERT_TRUE(openAndWait(w, file(QStringLiteral("source.txt"), kKs)));
    const QByteArray old(1234, 'o');
    const QString target = file(QStringLiteral("other.txt"), old);
    const QString date = QFileInfo(target).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    messages.clear();
    fileRequests.clear();
    fileAnswer = {true, {target}, KS};
    {
        const MuDialogs::ScopedHooks enter(
            [this](const MuDialogs::MessageRequest &request) {
                messages.append(request);
                return SaveTest::enter(request);
            },
            nullptr);
        saveAs();
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("other.txt"))) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("1,234"))) << "its size";
    EXPECT_TRUE(messages[0].text.contains(date)) << "its date";
    EXPECT_EQ(SaveTest::enter(messages[0]), IDCANCEL);
    EXPECT_EQ(fileRequests.size(), 2) << "the chooser stays open";
    EXPECT_EQ(TestEnv::readBytes(target), old) << "Enter changes nothing";

    messages.clear();
    answers = {IDYES};
    saveAs();
    EXPECT_EQ(TestEnv::readBytes(target), kKs);
}

// A document whose name has no text extension, beside another file of the name Save As
// makes from it (movie.srt beside movie.txt): Enter to everything, on Save As and on each
// road of the save question, writes the text to a free name beside them; movie.txt
// keeps its bytes and the document's own file its own.
TEST_F(SaveAsWindowTest, EnterToEverythingNeverWritesOverAnotherFileOfTheNameMade)
{
    const QByteArray other = "1\n00:00:01,000 --> 00:00:02,000\nAnother film\n";
    const struct {
        const char *name;
        bool changed; // the save question comes for a changed document
        std::function<void(TMarlune &, TMuViewText &)> go;
    } roads[] = {
        {"Alt+V", false, [](TMarlune &, TMuViewText &doc) { QTest::keyClick(&doc, Qt::Key_V, Qt::AltModifier); }},
        {".", true, [](TMarlune &, TMuViewText &doc) { QTest::keyClick(&doc, Qt::Key_Period); }},
        {",", true, [](TMarlune &, TMuViewText &doc) { QTest::keyClick(&doc, Qt::Key_Comma); }},
        {"F5", true, [](TMarlune &, TMuViewText &doc) { QTest::keyClick(&doc, Qt::Key_F5); }},
        {"Alt+C", true, [](TMarlune &, TMuViewText &doc) { QTest::keyClick(&doc, Qt::Key_C, Qt::AltModifier); }},
        {"Alt+X", true, [](TMarlune &, TMuViewText &doc) { QTest::keyClick(&doc, Qt::Key_X, Qt::AltModifier); }},
        {"the window's close", true, [](TMarlune &w, TMuViewText &) { w.close(); }},
    };
    for (int i = 0; i < int(std::size(roads)); ++i) {
        const auto &road = roads[i];
        SCOPED_TRACE(road.name);
        const QString folder = dir + QStringLiteral("/road%1").arg(i);
        ASSERT_TRUE(QDir().mkpath(folder));
        TestEnv::writeBytes(folder + QStringLiteral("/a.txt"), "the first\n");
        const QString movie = folder + QStringLiteral("/movie.srt");
        TestEnv::writeBytes(movie, kKs);
        const QString named = folder + QStringLiteral("/movie.txt");
        TestEnv::writeBytes(named, other);
        const QString beside = folder + QStringLiteral("/movie (2).txt");

        window.reset();
        TMarlune &w = showWindow();
        ASSERT_TRUE(openAndWait(w, movie));
        if (road.changed) {
            ASSERT_TRUE(reflow());
        }
        const QString text = currentText();
        messages.clear();
        fileRequests.clear();
        {
            const MuDialogs::ScopedHooks enter = enterToAll();
            road.go(w, focusedView());
            EXPECT_TRUE(AppTest::waitFor([&] { return QFile::exists(beside); }, 20000));
            ASSERT_TRUE(AppTest::waitForSave(w));
            ASSERT_TRUE(waitForLoads(w));
        }
        ASSERT_FALSE(fileRequests.isEmpty());
        EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("movie (2).txt"));
        EXPECT_EQ(TestEnv::readBytes(named), other) << "the other file keeps its bytes";
        EXPECT_EQ(TestEnv::readBytes(movie), kKs);
        EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(beside)), text) << "the text went beside them";
    }
}

// Save As onto another disk than the document's: a new name there, and an existing file
// there with a second hard link written over in place. The text lands whole, the other
// link sees it, and nothing of the save is left beside it.
TEST_F(SaveAsWindowTest, ANameOnAnotherDiskIsWrittenWhole)
{
    QByteArray made = "/dev/shm/marlune-test-XXXXXX";
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const QString other = QFile::decodeName(made);
    const auto removeOther = qScopeGuard([&] { QDir(other).removeRecursively(); });
    struct stat here {};
    struct stat there {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &here), 0);
    ASSERT_EQ(::stat(made.constData(), &there), 0);
    if (here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the test folder's disk here";

    TMarlune &w = showWindow();
    ASSERT_TRUE(openAndWait(w, file(QStringLiteral("source.txt"), kKs)));
    const QString fresh = other + QStringLiteral("/fresh.txt");
    fileAnswer = {true, {fresh}, KS};
    saveAs();
    EXPECT_EQ(TestEnv::readBytes(fresh), kKs);

    const QString linked = other + QStringLiteral("/linked.txt");
    TestEnv::writeBytes(linked, "an older text\n");
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(), (made + "/link.txt").constData()), 0);
    messages.clear();
    answers = {IDYES};
    fileAnswer = {true, {linked}, KS};
    saveAs();
    EXPECT_EQ(messages.size(), 1) << "asked once about the existing file";
    EXPECT_EQ(TestEnv::readBytes(linked), kKs);
    EXPECT_EQ(TestEnv::readBytes(other + QStringLiteral("/link.txt")), kKs) << "the file itself was written";
    EXPECT_EQ(namesIn(made), (QList<QByteArray>{"fresh.txt", "link.txt", "linked.txt"}));
}
