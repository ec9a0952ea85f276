// A change another program made to the document's file after it was read, or while the
// save runs, is never written over by Enter to everything: the save says what changed
// and writes beside the file. A change the program made itself (its own save) is no
// such change.

#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/SaveWindowFixture.h"
#include "tests/support/TestEnv.h"
#include "view/MuTextWriter.h"
#include "view/MuViewText.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SaveTest::decoded;
using SaveTest::kKs;

class DiskChangeWindowTest : public SaveTest::SaveWindowTest {
protected:
    // What another program does to the file: appends to it.
    static void appendElsewhere(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Writes byte at offset in place and gives the file back the time it had: only the
    // bytes tell the change.
    static void rewriteKeepingTime(const QString &path, qint64 offset, char byte)
    {
        const QByteArray name = QFile::encodeName(path);
        struct stat before {};
        ASSERT_EQ(::stat(name.constData(), &before), 0);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(offset));
            ASSERT_EQ(file.write(&byte, 1), 1);
        }
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    }

    // Puts a file of bytes, with the size and time of the one at path, in its place by a
    // rename, as a program that writes a copy and renames it over does.
    static void replaceKeepingSizeAndTime(const QString &path, const QByteArray &bytes)
    {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        ASSERT_EQ(bytes.size(), before.st_size);
        const QByteArray other = QFile::encodeName(path + QStringLiteral(".other"));
        {
            QFile file(QFile::decodeName(other));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, other.constData(), times, 0), 0);
        ASSERT_EQ(std::rename(other.constData(), QFile::encodeName(path).constData()), 0);
    }

    // Puts a file of bytes in the place of the one at path by a rename, as an editor that
    // saves by rename does.
    static void renameOver(const QString &path, const QByteArray &bytes)
    {
        const QString other = path + QStringLiteral(".other");
        TestEnv::writeBytes(other, bytes);
        ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    }

    // Alt+V, the document's own file chosen, and answer to the question about it.
    void saveAsOnto(const QString &path, int answer)
    {
        fileAnswer = {true, {path}, 1};
        answers = {answer};
        QTest::keyClick(&focusedView(), Qt::Key_V, Qt::AltModifier);
        EXPECT_TRUE(AppTest::waitForSave(*window));
    }

    // Whether a box told the text (among others).
    bool told(const QString &text) const
    {
        for (const MuDialogs::MessageRequest &m : messages) {
            if (m.text.contains(text))
                return true;
        }
        return false;
    }
};

} // namespace

// Open, re-flow, another program appends a line, then Ctrl+S or "." with its save
// question: Enter to everything keeps the line in the file and writes the text beside it.
TEST_F(DiskChangeWindowTest, ALineAppendedElsewhereSurvivesEnterToEverything)
{
    const struct {
        const char *name;
        std::function<void()> save;
    } roads[] = {
        {"Ctrl+S", [this] { ctrlS(); }},
        {"the save question of \".\"",
         [this] {
             QTest::keyClick(&focusedView(), Qt::Key_Period);
             EXPECT_TRUE(AppTest::waitForSave(*window));
             EXPECT_TRUE(AppTest::waitForLoads(*window));
             EXPECT_EQ(saveQuestions(), 1);
         }},
    };
    const QString beside = dir + QStringLiteral("/doc (2).txt");
    file(QStringLiteral("next.txt"), "the next\n");
    TMarlune &w = showWindowIn(QStringLiteral("English"));
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        const QString path = file(QStringLiteral("doc.txt"), kKs);
        QFile::remove(beside);
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_TRUE(reflow());
        const QString changed = currentText();
        const QByteArray line = "a line another program appended\n";
        appendElsewhere(path, line);

        messages.clear();
        fileRequests.clear();
        {
            const MuDialogs::ScopedHooks enter = enterToAll();
            road.save();
        }
        EXPECT_EQ(TestEnv::readBytes(path), kKs + line) << "the appended line is kept";
        EXPECT_TRUE(told(Lang_GetString(QStringLiteral("SaveDiskGrew")).arg(line.size())))
            << messages.value(0).text.toStdString();
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("doc (2).txt"));
        EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(beside)), changed) << "the text went beside it";
        w.DocTabs().CloseView();
    }
}

// The program's own write over the file is no change made elsewhere: after Ctrl+S,
// Save As over the file, an append to it, or F5 after a change elsewhere, the next
// Ctrl+S writes the file in place and asks nothing.
TEST_F(DiskChangeWindowTest, TheProgramsOwnWriteIsNoChangeElsewhere)
{
    const struct {
        const char *name;
        std::function<void(const QString &path)> first;
    } roads[] = {
        {"Ctrl+S", [this](const QString &) { ctrlS(); }},
        {"Save As over the file, Yes", [this](const QString &path) { saveAsOnto(path, IDYES); }},
        {"Save As appended to the file, No", [this](const QString &path) { saveAsOnto(path, IDNO); }},
        {"F5 after a change elsewhere",
         [this](const QString &path) {
             view().SetModified(false);
             appendElsewhere(path, "appended\n");
             QTest::keyClick(&focusedView(), Qt::Key_F5);
             EXPECT_TRUE(AppTest::waitForLoads(*window));
         }},
    };
    TMarlune &w = showWindowIn(QStringLiteral("English"));
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        const QString path = file(QStringLiteral("doc.txt"), kKs);
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_TRUE(reflow());
        road.first(path);
        ASSERT_FALSE(view().GetModified());
        ASSERT_NE(TestEnv::readBytes(path), kKs) << "the first write (or the change) is in the file";

        view().SetModified(true);
        messages.clear();
        fileRequests.clear();
        ctrlS();
        EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
        EXPECT_TRUE(fileRequests.isEmpty());
        EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(path)), currentText()) << "written in place";
        w.DocTabs().CloseView();
    }
}

// Written over elsewhere with the same size and time, the file still differs from what
// was read: in its first or last bytes, in its change time (a change in the middle with
// the time put back, as cp -p and touch -r leave it), or it is another file put in its
// place. Ctrl+S says so; the time alone tells too.
TEST_F(DiskChangeWindowTest, ASameSizeChangeIsCaught)
{
    QByteArray text;
    for (int i = 1; i <= 1000; ++i)
        text += "line " + QByteArray::number(i) + (i % 5 == 0 ? " of the text.\n\n" : " of the text.\n");
    ASSERT_GT(text.size(), 16 << 10);
    const struct {
        const char *name;
        std::function<void(const QString &path)> change;
    } changes[] = {
        {"the first block", [](const QString &path) { rewriteKeepingTime(path, 0, 'L'); }},
        {"the last block", [&](const QString &path) { rewriteKeepingTime(path, text.size() - 4, 'X'); }},
        {"the middle, the time put back",
         [&](const QString &path) { rewriteKeepingTime(path, text.size() / 2, '#'); }},
        {"another file of the same size and time renamed into its place",
         [&](const QString &path) {
             QByteArray other = text;
             other[other.size() / 2] = '#';
             replaceKeepingSizeAndTime(path, other);
         }},
        {"the time only",
         [](const QString &path) {
             const timespec times[2] = {{0, UTIME_NOW}, {1000000000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         }},
    };
    TMarlune &w = showWindowIn(QStringLiteral("English"));
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("long.txt"), text);
        QFile::remove(dir + QStringLiteral("/long (2).txt"));
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_TRUE(reflow());
        c.change(path);
        const QByteArray onDisk = TestEnv::readBytes(path);

        messages.clear();
        fileRequests.clear();
        {
            const MuDialogs::ScopedHooks enter = enterToAll();
            ctrlS();
        }
        EXPECT_TRUE(told(Lang_GetString(QStringLiteral("SaveDiskChanged"))));
        EXPECT_EQ(TestEnv::readBytes(path), onDisk);
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("long (2).txt"));
        w.DocTabs().CloseView();
    }
}

// A change made elsewhere while the Save As chooser is open is caught when the file
// itself is chosen: Enter keeps the file, and the chooser then proposes the name beside
// it that the question spoke of, where Enter writes the text.
TEST_F(DiskChangeWindowTest, AChangeWhileTheChooserIsOpenIsCaught)
{
    const QString path = file(QStringLiteral("doc.txt"), kKs);
    TMarlune &w = showWindowIn(QStringLiteral("English"));
    ASSERT_TRUE(openAndWait(w, path));
    ASSERT_TRUE(reflow());
    const QString text = currentText();
    const QByteArray line = "appended while the chooser was open\n";
    const MuDialogs::ScopedHooks enter(
        [this](const MuDialogs::MessageRequest &request) {
            messages.append(request);
            return SaveTest::enter(request);
        },
        [&](const MuDialogs::FileRequest &request) {
            if (fileRequests.isEmpty())
                appendElsewhere(path, line);
            fileRequests.append(request);
            return SaveTest::enter(request);
        });
    QTest::keyClick(&focusedView(), Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(AppTest::waitForSave(*window));
    ASSERT_EQ(fileRequests.size(), 2);
    EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("doc.txt")) << "the file was as read when it opened";
    EXPECT_EQ(fileRequests[1].fileName, QStringLiteral("doc (2).txt")) << "the name the question spoke of";
    EXPECT_TRUE(told(Lang_GetString(QStringLiteral("SaveDiskGrew")).arg(line.size())));
    EXPECT_EQ(TestEnv::readBytes(path), kKs + line);
    EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(dir + QStringLiteral("/doc (2).txt"))), text);
    EXPECT_FALSE(view().GetModified());
}

// Another program changes the file while the save runs, after the check before it began:
// the last look before the new text takes the file's place (renamed over it, or copied
// into a file with another hard link) finds it, keeps the file as the other program left
// it, writes the text to a free name beside it and says both.
TEST_F(DiskChangeWindowTest, AChangeWhileTheSaveRunsIsKept)
{
    TMarlune &w = showWindowIn(QStringLiteral("English"));
    const QByteArray line = "a line appended while the save ran\n";
    const struct {
        const char *name;
        bool hardLinked;
        std::function<void(const QString &path)> change;
        QString told;
    } cases[] = {
        {"renamed over the file, a line appended", false,
         [&](const QString &path) { appendElsewhere(path, line); },
         Lang_GetString(QStringLiteral("SaveRanGrew")).arg(line.size()).arg(QStringLiteral("doc (2).txt"))},
        {"copied into the hard-linked file, a line appended", true,
         [&](const QString &path) { appendElsewhere(path, line); },
         Lang_GetString(QStringLiteral("SaveRanGrew")).arg(line.size()).arg(QStringLiteral("doc (2).txt"))},
        {"renamed over the file, the middle changed and the time put back", false,
         [](const QString &path) { rewriteKeepingTime(path, kKs.size() / 2, '#'); },
         Lang_GetString(QStringLiteral("SaveRanChanged")).arg(QStringLiteral("doc (2).txt"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("doc.txt"), kKs);
        const QString beside = dir + QStringLiteral("/doc (2).txt");
        const QString link = dir + QStringLiteral("/link.txt");
        QFile::remove(beside);
        QFile::remove(link);
        if (c.hardLinked) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        }
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_TRUE(reflow());
        const QString changed = currentText();

        messages.clear();
        fileRequests.clear();
        QByteArray changedElsewhere;
        {
            const TSaveLastLookHold hold([&] {
                c.change(path);
                changedElsewhere = TestEnv::readBytes(path);
            });
            const MuDialogs::ScopedHooks enter = enterToAll();
            ctrlS();
        }
        ASSERT_FALSE(changedElsewhere.isEmpty()) << "the save looked at the file last";
        EXPECT_EQ(TestEnv::readBytes(path), changedElsewhere) << "the other program's change is kept";
        if (c.hardLinked) {
            EXPECT_EQ(TestEnv::readBytes(link), changedElsewhere);
        }
        EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(beside)), changed) << "the text went beside it";
        EXPECT_TRUE(fileRequests.isEmpty());
        EXPECT_TRUE(told(c.told)) << messages.value(0).text.toStdString();
        EXPECT_FALSE(view().GetModified()) << "saved, as under the name it went to";
        QList<QByteArray> left = {"doc (2).txt", "doc.txt"};
        if (c.hardLinked)
            left.append("link.txt");
        EXPECT_EQ(SaveTest::namesIn(QFile::encodeName(dir)), left) << "no copy or temporary is left";
        w.DocTabs().CloseView();
    }
}

// A link to another file put at the document's name, or in place of the link it was read
// through, is told as that before Ctrl+S writes, not as the file grown or shrunk by the
// other file's size: Enter keeps the link and the other file and writes the text beside
// them. A file an editor that saves by rename put where the link read through leads is
// still told by its size.
TEST_F(DiskChangeWindowTest, ALinkToAnotherFilePutAtTheNameIsToldAsSuch)
{
    const QByteArray otherText = "another program's own file, longer than the document\n";
    const QByteArray line = "a line the editor added\n";
    const auto linkAt = [](const QString &name, const char *to) {
        ASSERT_EQ(::unlink(QFile::encodeName(name).constData()), 0);
        ASSERT_EQ(::symlink(to, QFile::encodeName(name).constData()), 0);
    };
    const struct {
        const char *name;
        const char *language;
        // The name the document is opened by: doc.txt itself, or link.txt, a link to it.
        const char *opened;
        std::function<void(const QString &opened, const QString &file)> change;
        const char *told;
        // The figure told; -1 none.
        qsizetype bytes;
    } cases[] = {
        {"the file replaced by a link to another file", "English", "doc.txt",
         [&](const QString &opened, const QString &) { linkAt(opened, "other.txt"); }, "SaveDiskLinked", -1},
        {"the same, in Korean", "Korean", "doc.txt",
         [&](const QString &opened, const QString &) { linkAt(opened, "other.txt"); }, "SaveDiskLinked", -1},
        {"the link read through replaced by a link to another file", "English", "link.txt",
         [&](const QString &opened, const QString &) { linkAt(opened, "other.txt"); }, "SaveDiskLinked", -1},
        {"the file the link leads to saved by rename, a line longer", "English", "link.txt",
         [&](const QString &, const QString &file) { renameOver(file, kKs + line); },
         "SaveDiskGrew", line.size()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TMarlune &w = showWindowIn(QString::fromLatin1(c.language));
        const QString path = file(QStringLiteral("doc.txt"), kKs);
        const QString other = file(QStringLiteral("other.txt"), otherText);
        const QString opened = dir + QLatin1Char('/') + QLatin1String(c.opened);
        if (opened != path) {
            ASSERT_EQ(::symlink("doc.txt", QFile::encodeName(opened).constData()), 0);
        }
        ASSERT_TRUE(openAndWait(w, opened));
        ASSERT_TRUE(reflow());
        const QString changed = currentText();
        c.change(opened, path);
        const QByteArray onDisk = TestEnv::readBytes(opened);

        messages.clear();
        fileRequests.clear();
        {
            const MuDialogs::ScopedHooks enter = enterToAll();
            ctrlS();
        }
        ASSERT_EQ(messages.size(), 1);
        QString told = Lang_GetString(QString::fromLatin1(c.told));
        if (c.bytes >= 0)
            told = told.arg(c.bytes);
        EXPECT_EQ(messages[0].text.toStdString(), told.toStdString());
        if (QLatin1String(c.language) == QLatin1String("Korean")) {
            EXPECT_EQ(messages[0].text.toStdString(),
                      QString::fromUtf16(u"파일을 읽은 뒤에 다른 곳에서 파일 이름에 다른 파일로 이어지는 링크가 "
                                         u"놓였습니다. 이 파일에 덮어쓰면 그 다른 파일에 쓰게 되므로 파일 옆에 새 "
                                         u"이름으로 저장합니다.")
                          .toStdString());
        }
        const QString beside =
            QString::fromLatin1(c.opened).replace(QStringLiteral(".txt"), QStringLiteral(" (2).txt"));
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_EQ(fileRequests[0].fileName, beside);
        EXPECT_EQ(TestEnv::readBytes(opened), onDisk) << "what the name leads to is kept";
        EXPECT_EQ(TestEnv::readBytes(other), otherText);
        EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(dir + QLatin1Char('/') + beside)), changed)
            << "the text went beside it";
        w.DocTabs().CloseView();
        for (const QString &name : {path, other, opened, dir + QLatin1Char('/') + beside})
            ::unlink(QFile::encodeName(name).constData());
    }
}
