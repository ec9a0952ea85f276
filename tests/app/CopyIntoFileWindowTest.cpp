// A file with a second hard link takes the saved text into itself. Another program that
// changes the file while the text is copied in, or that leaves at its name something the
// save did not write, is never written over unnoticed: the save says what happened, keeps
// both whole texts, and the next Ctrl+S asks.

#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/SaveWindowFixture.h"
#include "tests/support/TestEnv.h"
#include "view/MuTextWriter.h"
#include "view/MuViewText.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SaveTest::decoded;
using SaveTest::kKs;

QByteArray sys(const QString &path)
{
    return QFile::encodeName(path);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A pipe no program reads stands at path; the file that was there keeps its other link.
void pipeAt(const QString &path)
{
    ASSERT_EQ(::unlink(sys(path).constData()), 0);
    ASSERT_EQ(::mkfifo(sys(path).constData(), 0600), 0);
}

// Frees a save that would wait on the pipe at path (a writer waits for a reader), so that
// a test that fails still ends.
void releasePipe(const QString &path)
{
    struct stat st {};
    if (::lstat(sys(path).constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    const int fd = ::open(sys(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    ::unlink(sys(path).constData());
}

class CopyIntoFileWindowTest : public SaveTest::SaveWindowTest {
protected:
    // doc.txt in KS with a second hard link, link.txt, opened and re-flowed.
    // Opens doc.txt, with a second hard link link.txt when linked, and re-flows it.
    QString openHardLinked(TMarlune &w, const QByteArray &bytes = kKs, bool linked = true)
    {
        const QString path = file(QStringLiteral("doc.txt"), bytes);
        const QString link = dir + QStringLiteral("/link.txt");
        QFile::remove(link);
        if (linked) {
            EXPECT_EQ(::link(sys(path).constData(), sys(link).constData()), 0);
        }
        EXPECT_TRUE(openAndWait(w, path));
        EXPECT_TRUE(reflow());
        return path;
    }

    bool told(const QString &text) const
    {
        for (const MuDialogs::MessageRequest &m : messages) {
            if (m.text.contains(text))
                return true;
        }
        return false;
    }

    QString allTold() const
    {
        QString all;
        for (const MuDialogs::MessageRequest &m : messages)
            all += m.text + QLatin1Char('\n');
        return all;
    }

    // The hidden copies a copy into doc.txt keeps beside it: old and new.
    QStringList copiesBeside(const char *mark) const
    {
        return QDir(dir).entryList({QStringLiteral(".doc.txt.marlune-") + QLatin1String(mark) + QLatin1Char('*')},
                                   QDir::Files | QDir::Hidden);
    }

    // Ctrl+S of the open document, doc.txt at path, while another program does change at the
    // first block the copy writes into it, Enter answering every question; whether change
    // ran. The save keeps its two copies beside the file: copiesBeside("old") and ("new").
    bool ctrlSChangedWhileCopying(const QString &path, const std::function<void(const QString &)> &change)
    {
        messages.clear();
        fileRequests.clear();
        bool changed = false;
        const TSaveCopyStepHold hold([&](SafeFile::TCopyStep at) {
            if (at == SafeFile::TCopyStep::Copying && !std::exchange(changed, true))
                change(path);
        });
        const MuDialogs::ScopedHooks enter = enterToAll();
        ctrlS();
        return changed;
    }

    void removeCopies()
    {
        for (const char *mark : {"old", "new"}) {
            for (const QString &name : copiesBeside(mark))
                QFile::remove(dir + QLatin1Char('/') + name);
        }
    }
};

} // namespace

// Ctrl+S of a hard-linked file; while the text goes into it, another program empties it,
// appends to it, renames or links another file over its name, or changes bytes already
// copied. The save stops and says so with the names of the two whole texts kept beside
// the file, the document stays changed, and the next Ctrl+S asks before it writes, saying
// what the name holds now: a file with part of the stopped save in it (never the part
// written told as a change made elsewhere), another file, or a link to one. Enter puts
// the text beside the file and writes over nothing.
TEST_F(CopyIntoFileWindowTest, AChangeWhileTheTextIsCopiedInStopsTheSaveAndTheNextCtrlSAsks)
{
    const QByteArray otherText = "another program's own file\n";
    const QByteArray line = "a line another program appended\n";
    const struct {
        const char *name;
        std::function<void(const QString &path)> change;
        const char *told;
        const char *nextTold;
    } changes[] = {
        {"emptied", [](const QString &path) { ASSERT_EQ(::truncate(sys(path).constData(), 0), 0); },
         "SaveCopyChanged", "SaveDiskStopped"},
        {"a line appended",
         [&](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             ASSERT_EQ(file.write(line), line.size());
         },
         "SaveCopyChanged", "SaveDiskStopped"},
        {"another file renamed over it",
         [&](const QString &path) {
             writeFile(path + QStringLiteral(".new"), otherText);
             ASSERT_EQ(std::rename(sys(path + QStringLiteral(".new")).constData(), sys(path).constData()), 0);
         },
         "SaveCopyLeft", "SaveDiskUnknown"},
        {"a link to another file put at its name",
         [&](const QString &path) {
             ASSERT_EQ(::unlink(sys(path).constData()), 0);
             ASSERT_EQ(::symlink("other.txt", sys(path).constData()), 0);
         },
         "SaveCopyLeft", "SaveDiskLinked"},
        {"a byte already copied changed",
         [](const QString &path) {
             const int fd = ::open(sys(path).constData(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "#", 1, 1), 1);
             ::close(fd);
         },
         "SaveCopyChanged", "SaveDiskStopped"},
    };
    TMarlune &w = showWindowIn(QStringLiteral("English"));
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        const QString other = file(QStringLiteral("other.txt"), otherText);
        QFile::remove(dir + QStringLiteral("/doc (2).txt"));
        removeCopies();
        const QString path = openHardLinked(w);
        const QString text = currentText();
        ASSERT_TRUE(ctrlSChangedWhileCopying(path, c.change)) << "the text was being copied into the file";
        EXPECT_TRUE(view().GetModified()) << "not saved";
        const QStringList oldCopies = copiesBeside("old");
        const QStringList newCopies = copiesBeside("new");
        ASSERT_EQ(oldCopies.size(), 1);
        ASSERT_EQ(newCopies.size(), 1);
        EXPECT_EQ(TestEnv::readBytes(dir + QLatin1Char('/') + oldCopies[0]), kKs) << "the whole old text";
        EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(dir + QLatin1Char('/') + newCopies[0])), text)
            << "the whole new text";
        EXPECT_EQ(messages.size(), 1) << allTold().toStdString();
        EXPECT_TRUE(told(Lang_GetString(QString::fromLatin1(c.told))
                             .arg(QStringLiteral("doc.txt"), dir + QLatin1Char('/') + oldCopies[0],
                                  dir + QLatin1Char('/') + newCopies[0])))
            << allTold().toStdString();
        EXPECT_EQ(TestEnv::readBytes(other), otherText) << "a file the reader never opened";

        // The next Ctrl+S: asked, and Enter writes beside the file, over nothing.
        const QByteArray before = TestEnv::readBytes(path);
        messages.clear();
        fileRequests.clear();
        {
            const MuDialogs::ScopedHooks enter = enterToAll();
            ctrlS();
        }
        ASSERT_EQ(messages.size(), 1) << allTold().toStdString();
        EXPECT_EQ(messages[0].text.toStdString(), Lang_GetString(QString::fromLatin1(c.nextTold)).toStdString());
        ASSERT_EQ(fileRequests.size(), 1) << allTold().toStdString();
        EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("doc (2).txt"));
        EXPECT_EQ(TestEnv::readBytes(path), before);
        EXPECT_EQ(TestEnv::readBytes(other), otherText);
        EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(dir + QStringLiteral("/doc (2).txt"))), text);
        w.DocTabs().CloseView();
        QFile::remove(path);
    }
}

// Ctrl+S of a hard-linked file; while the text goes into it, another program removes its
// name, or renames or links another file over it. The message says so: the name no longer
// names the file that may hold parts of both texts, which lives on by its other link, and
// the two whole texts are kept beside the name. The next Ctrl+S writes the text under the
// free name as a new file, or asks and puts it beside what stands there; the file copied
// into keeps what it holds.
TEST_F(CopyIntoFileWindowTest, ANameThatLeavesTheFileWhileTheTextIsCopiedInIsToldSo)
{
    const QByteArray otherText = "another program's own file\n";
    const struct {
        const char *name;
        std::function<void(const QString &path)> change;
        const char *nextTold; // nullptr: nothing is asked
        QString nextWrittenTo;
    } changes[] = {
        {"removed", [](const QString &path) { ASSERT_EQ(::unlink(sys(path).constData()), 0); }, nullptr,
         QStringLiteral("doc.txt")},
        {"another file renamed over it",
         [&](const QString &path) {
             writeFile(path + QStringLiteral(".new"), otherText);
             ASSERT_EQ(std::rename(sys(path + QStringLiteral(".new")).constData(), sys(path).constData()), 0);
         },
         "SaveDiskUnknown", QStringLiteral("doc (2).txt")},
        {"a link to another file put at its name",
         [](const QString &path) {
             ASSERT_EQ(::unlink(sys(path).constData()), 0);
             ASSERT_EQ(::symlink("other.txt", sys(path).constData()), 0);
         },
         "SaveDiskLinked", QStringLiteral("doc (2).txt")},
    };
    const QString link = dir + QStringLiteral("/link.txt");
    const QString other = dir + QStringLiteral("/other.txt");
    for (const char *language : {"English", "Korean"}) {
        TMarlune &w = showWindowIn(QString::fromLatin1(language));
        for (const auto &c : changes) {
            SCOPED_TRACE(std::string(language) + ", " + c.name);
            file(QStringLiteral("other.txt"), otherText);
            removeCopies();
            const QString path = openHardLinked(w);
            const QString text = currentText();
            ASSERT_TRUE(ctrlSChangedWhileCopying(path, c.change)) << "the text was being copied into the file";
            EXPECT_TRUE(view().GetModified()) << "not saved";
            const QStringList oldCopies = copiesBeside("old");
            const QStringList newCopies = copiesBeside("new");
            ASSERT_EQ(oldCopies.size(), 1);
            ASSERT_EQ(newCopies.size(), 1);
            ASSERT_EQ(messages.size(), 1) << allTold().toStdString();
            EXPECT_EQ(messages[0].text.toStdString(),
                      Lang_GetString(QStringLiteral("SaveCopyLeft"))
                          .arg(QStringLiteral("doc.txt"), dir + QLatin1Char('/') + oldCopies[0],
                               dir + QLatin1Char('/') + newCopies[0])
                          .toStdString());
            struct stat st {};
            ASSERT_EQ(::stat(sys(link).constData(), &st), 0);
            EXPECT_EQ(st.st_nlink, 1U) << "the file copied into lives on by its other link only";

            const QByteArray linked = TestEnv::readBytes(link);
            messages.clear();
            fileRequests.clear();
            {
                const MuDialogs::ScopedHooks enter = enterToAll();
                ctrlS();
            }
            if (c.nextTold) {
                ASSERT_EQ(messages.size(), 1) << allTold().toStdString();
                EXPECT_EQ(messages[0].text.toStdString(),
                          Lang_GetString(QString::fromLatin1(c.nextTold)).toStdString());
                ASSERT_EQ(fileRequests.size(), 1);
                EXPECT_EQ(fileRequests[0].fileName, c.nextWrittenTo);
            } else {
                EXPECT_TRUE(messages.isEmpty()) << allTold().toStdString();
                EXPECT_TRUE(fileRequests.isEmpty());
            }
            EXPECT_FALSE(view().GetModified());
            EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(dir + QLatin1Char('/') + c.nextWrittenTo)), text);
            EXPECT_EQ(TestEnv::readBytes(link), linked) << "the file copied into keeps what it holds";
            EXPECT_EQ(TestEnv::readBytes(other), otherText);
            w.DocTabs().CloseView();
            ::unlink(sys(path).constData());
            QFile::remove(dir + QStringLiteral("/doc (2).txt"));
        }
    }
}

// A save whose file under the name is not the one it wrote (another program renamed a
// file over it just as the copy ended, also one of the very size written and the same
// first and last bytes) cannot tell what the file holds: the next Ctrl+S asks, and Enter
// keeps the other program's file.
TEST_F(CopyIntoFileWindowTest, ASaveThatCannotTellWhatItWroteAsksNextTime)
{
    const struct {
        const char *what;
        QByteArray text; // the document
        // What the other program's file holds, given what the save wrote.
        std::function<QByteArray(const QByteArray &)> theirs;
    } cases[] = {
        {"a file of another size", kKs,
         [](const QByteArray &) { return QByteArray("put here by another program\n"); }},
        {"a file of the size written, one byte different in the middle", kKs.repeated(2000),
         [](const QByteArray &written) {
             QByteArray bytes = written;
             bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'x' ? 'y' : 'x';
             return bytes;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMarlune &w = showWindowIn(QStringLiteral("English"));
        const QString path = openHardLinked(w, c.text);
        QByteArray otherText;
        {
            const TSaveCopyStepHold hold([&](SafeFile::TCopyStep at) {
                if (at != SafeFile::TCopyStep::Copied)
                    return;
                otherText = c.theirs(TestEnv::readBytes(path));
                writeFile(path + QStringLiteral(".new"), otherText);
                ASSERT_EQ(std::rename(sys(path + QStringLiteral(".new")).constData(), sys(path).constData()), 0);
            });
            ctrlS();
        }
        ASSERT_FALSE(otherText.isEmpty());
        ASSERT_EQ(TestEnv::readBytes(path), otherText);

        view().SetModified(true);
        messages.clear();
        fileRequests.clear();
        {
            const MuDialogs::ScopedHooks enter = enterToAll();
            ctrlS();
        }
        EXPECT_TRUE(told(Lang_GetString(QStringLiteral("SaveDiskUnknown")))) << allTold().toStdString();
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("doc (2).txt"));
        EXPECT_EQ(TestEnv::readBytes(path), otherText) << "the other program's file is kept";
        window.reset();
        QFile::remove(dir + QStringLiteral("/doc (2).txt"));
    }
}

// Another program that writes a byte in the middle of the file in place just after the
// save's own last write, its size and time left as they come, is never taken for the save:
// as the file of one link lands by a rename, the save keeps no facts of it and the next
// Ctrl+S asks, Enter keeping the other program's byte; just after the copy into a
// hard-linked file was read back, the save stops and says so, both whole texts kept.
TEST_F(CopyIntoFileWindowTest, AWriteJustAfterTheSavesOwnIsNeverTakenForIt)
{
    const struct {
        const char *what;
        bool linked;
        SafeFile::TCopyStep at;
        const char *nextTold;
    } cases[] = {
        {"a file of one link, as it lands", false, SafeFile::TCopyStep::Landed, "SaveDiskUnknown"},
        {"a hard-linked file, once read back", true, SafeFile::TCopyStep::Copied, "SaveDiskStopped"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        removeCopies();
        QFile::remove(dir + QStringLiteral("/doc (2).txt"));
        TMarlune &w = showWindowIn(QStringLiteral("English"));
        const QString path = openHardLinked(w, kKs.repeated(2000), c.linked);
        messages.clear();
        QByteArray changed;
        {
            const TSaveCopyStepHold hold([&](SafeFile::TCopyStep at) {
                if (at != c.at || !changed.isEmpty())
                    return;
                const int fd = ::open(sys(path).constData(), O_WRONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                const off_t middle = ::lseek(fd, 0, SEEK_END) / 2;
                ASSERT_EQ(::pwrite(fd, "#", 1, middle), 1);
                ::close(fd);
                changed = TestEnv::readBytes(path);
            });
            ctrlS();
        }
        ASSERT_FALSE(changed.isEmpty()) << "the save reached the step";
        EXPECT_EQ(copiesBeside("old").size(), c.linked ? 1 : 0) << allTold().toStdString();
        EXPECT_EQ(copiesBeside("new").size(), c.linked ? 1 : 0);
        EXPECT_EQ(told(Lang_GetString(QStringLiteral("SaveCopyChanged")).left(20)), c.linked)
            << allTold().toStdString();

        view().SetModified(true);
        messages.clear();
        fileRequests.clear();
        {
            const MuDialogs::ScopedHooks enter = enterToAll();
            ctrlS();
        }
        ASSERT_EQ(messages.size(), 1) << allTold().toStdString();
        EXPECT_EQ(messages[0].text.toStdString(), Lang_GetString(QString::fromLatin1(c.nextTold)).toStdString());
        ASSERT_EQ(fileRequests.size(), 1);
        EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("doc (2).txt"));
        EXPECT_TRUE(TestEnv::readBytes(path) == changed) << "the other program's byte is kept";
        window.reset();
    }
}

// A pipe put at the file's name just before the text would go into it ends the save at
// once with its reason: nothing waits on the pipe, and Esc and the window go on.
TEST_F(CopyIntoFileWindowTest, APipeAtTheNameEndsTheSaveAtOnce)
{
    for (const char *language : {"English", "Korean"}) {
        SCOPED_TRACE(language);
        TMarlune &w = showWindowIn(QString::fromLatin1(language));
        const QString path = openHardLinked(w);
        messages.clear();
        {
            const TSaveCopyStepHold hold([&](SafeFile::TCopyStep at) {
                if (at == SafeFile::TCopyStep::BeforeBackup)
                    pipeAt(path);
            });
            const MuDialogs::ScopedHooks enter = enterToAll();
            QTest::keyClick(&focusedView(), Qt::Key_S, Qt::ControlModifier);
            const bool ended = AppTest::waitForSave(*window);
            releasePipe(path);
            ASSERT_TRUE(ended) << "the save waited on the pipe";
        }
        EXPECT_TRUE(told(Lang_GetString(QStringLiteral("SaveNameNotAFile")).arg(QStringLiteral("doc.txt"))))
            << allTold().toStdString();
        EXPECT_TRUE(view().GetModified());
        EXPECT_EQ(TestEnv::readBytes(dir + QStringLiteral("/link.txt")), kKs) << "the file is as it was";
        QFile::remove(path);
        view().SetModified(false);
        w.DocTabs().CloseView();
    }
}

// At the last look before the text goes into a hard-linked file, or replaces a file of one
// link, the file is gone from its name, or a pipe, a link that leads to no file or a link
// to another file stands there: that is a change too. The text goes under the name as a new file, or beside what stands
// there, and the message says which; the other link and the other file keep the text they
// had.
TEST_F(CopyIntoFileWindowTest, ANameThatNoLongerNamesTheFileAtTheLastLookIsAChange)
{
    const QByteArray otherText = "another program's own file, longer than the document's\n";
    const QString loop = dir + QStringLiteral("/loop.txt");
    const auto linkAt = [](const QString &path, const char *to) {
        ASSERT_EQ(::unlink(sys(path).constData()), 0);
        ASSERT_EQ(::symlink(to, sys(path).constData()), 0);
    };
    const struct {
        const char *name;
        std::function<void(const QString &path)> change;
        QString writtenTo;
        const char *told;
        bool linked; // else the text replaces the file rather than going into it
    } cases[] = {
        {"removed", [](const QString &path) { ASSERT_EQ(::unlink(sys(path).constData()), 0); },
         QStringLiteral("doc.txt"), "SaveRanGone", true},
        {"a pipe at its name", [](const QString &path) { pipeAt(path); }, QStringLiteral("doc (2).txt"),
         "SaveRanNotAFile", true},
        {"a link to itself at its name", [&](const QString &path) { linkAt(path, "doc.txt"); },
         QStringLiteral("doc (2).txt"), "SaveRanNotAFile", true},
        {"two links that lead to each other",
         [&](const QString &path) {
             linkAt(path, "loop.txt");
             ASSERT_EQ(::symlink("doc.txt", sys(loop).constData()), 0);
         },
         QStringLiteral("doc (2).txt"), "SaveRanNotAFile", true},
        {"a link to nothing at its name", [&](const QString &path) { linkAt(path, "nothing.txt"); },
         QStringLiteral("doc (2).txt"), "SaveRanNotAFile", true},
        {"a link to another file at its name", [&](const QString &path) { linkAt(path, "other.txt"); },
         QStringLiteral("doc (2).txt"), "SaveRanLinked", true},
        // The text would replace a file of one link: what stands at its name stays too.
        {"a pipe at the name of a file of one link", [](const QString &path) { pipeAt(path); },
         QStringLiteral("doc (2).txt"), "SaveRanNotAFile", false},
        {"a link to itself at the name of a file of one link",
         [&](const QString &path) { linkAt(path, "doc.txt"); }, QStringLiteral("doc (2).txt"), "SaveRanNotAFile",
         false},
    };
    TMarlune &w = showWindowIn(QStringLiteral("English"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString other = file(QStringLiteral("other.txt"), otherText);
        QFile::remove(dir + QStringLiteral("/doc (2).txt"));
        const QString path = openHardLinked(w, kKs, c.linked);
        const QString text = currentText();
        messages.clear();
        {
            const TSaveLastLookHold hold([&] { c.change(path); });
            const MuDialogs::ScopedHooks enter = enterToAll();
            ctrlS();
        }
        EXPECT_TRUE(told(Lang_GetString(QString::fromLatin1(c.told)).arg(c.writtenTo))) << allTold().toStdString();
        EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(dir + QLatin1Char('/') + c.writtenTo)), text);
        if (c.linked) {
            EXPECT_EQ(TestEnv::readBytes(dir + QStringLiteral("/link.txt")), kKs) << "nothing went into the other link";
        } else {
            struct stat st {};
            EXPECT_TRUE(::lstat(sys(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) << "what stood there stays";
        }
        EXPECT_TRUE(copiesBeside("old").isEmpty());
        EXPECT_TRUE(copiesBeside("new").isEmpty());
        EXPECT_EQ(TestEnv::readBytes(other), otherText);
        w.DocTabs().CloseView();
        releasePipe(path);
        ::unlink(sys(path).constData());
        ::unlink(sys(loop).constData());
    }
}

// A document opened through a link in another folder, whose file changed while it was
// saved: the message gives the whole path the text went to, beside the file the link leads
// to, and the next Save As starts there.
TEST_F(CopyIntoFileWindowTest, TheTextOfALinkedDocumentIsToldWhereItWent)
{
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("a")));
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("b")));
    const QString target = file(QStringLiteral("b/doc.txt"), kKs);
    const QString link = dir + QStringLiteral("/a/link.txt");
    ASSERT_EQ(::symlink(sys(target).constData(), sys(link).constData()), 0);
    const QByteArray line = "appended while the save ran\n";
    TMarlune &w = showWindowIn(QStringLiteral("English"));
    ASSERT_TRUE(openAndWait(w, link));
    ASSERT_TRUE(reflow());
    const QString text = currentText();
    {
        const TSaveLastLookHold hold([&] {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::Append));
            ASSERT_EQ(file.write(line), line.size());
        });
        const MuDialogs::ScopedHooks enter = enterToAll();
        ctrlS();
    }
    const QString wentTo = dir + QStringLiteral("/b/doc (2).txt");
    EXPECT_EQ(decoded(ttKs, TestEnv::readBytes(wentTo)), text);
    EXPECT_TRUE(told(Lang_GetString(QStringLiteral("SaveRanGrew")).arg(line.size()).arg(wentTo)))
        << allTold().toStdString();

    view().SetModified(true);
    fileRequests.clear();
    {
        const MuDialogs::ScopedHooks enter = enterToAll();
        ctrlS();
    }
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(fileRequests[0].directory, dir + QStringLiteral("/b/"));
    EXPECT_EQ(fileRequests[0].fileName, QStringLiteral("doc (3).txt"));
}
