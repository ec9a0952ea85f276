// A real file is named by its own bytes along the reader's whole path: the open, a
// reload, the neighbours in its folder, the automatic favourite, the tab, the title, the
// delete question and the delete itself. "\" is a character of a name on this system,
// and a stored line whose name holds a NUL opens no file.
#include "app/DocTabs.h"
#include "core/FileNameBytes.h"
#include "services/FileList.h"
#include "services/MuOption.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/ByteNamedFiles.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QTabBar>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::writeAt;
using TestFiles::existsAt;

struct NameCase {
    const char *what;
    QByteArray name;
    const char *shown; // UTF-8, as the tab and the messages show it
};

// Each name sorts between "a.txt" and "z.txt" of its folder.
const NameCase kNames[] = {
    {"not UTF-8",
     "m\xFF"
     "b.txt",
     "m\\xFFb.txt"},
    {"backslash", "m\\b.txt", "m\\b.txt"},
    {"question mark", "m?b.txt", "m?b.txt"},
    {"tab", "m\tb.txt", "m\\tb.txt"},
};

class RealFileNameTest : public AppTest::DocumentWindowTest {
protected:
    // A folder of its own for the case: the file between "a.txt" and "z.txt", and a
    // folder "m" whose files a name cut at "\" would take for the file's neighbours.
    QByteArray folderFor(const NameCase &c, int index)
    {
        const QByteArray folder = QFile::encodeName(dir) + "/" + QByteArray::number(index);
        EXPECT_EQ(::mkdir(folder.constData(), 0700), 0);
        EXPECT_EQ(::mkdir((folder + "/m").constData(), 0700), 0);
        writeAt(folder + "/a.txt", "before\n");
        writeAt(folder + "/" + c.name, "the named file\n");
        writeAt(folder + "/z.txt", "after\n");
        writeAt(folder + "/m/b.txt", "decoy b\n");
        writeAt(folder + "/m/c.txt", "decoy c\n");
        return folder;
    }

    // Runs a key on the view and waits for the load it starts: the text shown then.
    QString afterKey(Qt::Key key)
    {
        QTest::keyClick(&view(), key);
        EXPECT_TRUE(waitForLoads(*window));
        return currentText();
    }

    QString tabCaption() const
    {
        const QTabBar *tabs = window->TabSetFileName;
        return tabs->tabText(tabs->currentIndex());
    }
};

TEST_F(RealFileNameTest, ARealFileIsNamedByItsOwnBytesAlongTheReadersPath)
{
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(AppTest::waitFor([&] { return !w.smStart->Enabled(); }));
    ASSERT_TRUE(settings.Get(&TMuOption::FolderAddAuto));
    int index = 0;
    for (const NameCase &c : kNames) {
        SCOPED_TRACE(c.what);
        const QByteArray folder = folderFor(c, index++);
        const QString path = FileNameBytes::decode(folder + "/" + c.name);
        const QString shown = QString::fromUtf8(c.shown);

        ASSERT_TRUE(w.Open(TOpenRequest::handed(path)));
        ASSERT_TRUE(waitForLoads(w));
        EXPECT_EQ(currentText(), QStringLiteral("the named file\n"));
        EXPECT_EQ(view().Address().levels(), QStringList(path));
        EXPECT_EQ(tabCaption(), shown);
        EXPECT_TRUE(w.windowTitle().startsWith(FileNameBytes::shown(path))) << w.windowTitle().toStdString();
        EXPECT_EQ(context.Lists().Folders.value(0), FileNameBytes::decode(folder + "/"));

        EXPECT_EQ(afterKey(Qt::Key_F5), QStringLiteral("the named file\n"));
        EXPECT_EQ(view().Address().levels(), QStringList(path));

        // The neighbours are the folder's, and each way back finds the file again.
        EXPECT_EQ(afterKey(Qt::Key_Period), QStringLiteral("after\n"));
        EXPECT_EQ(afterKey(Qt::Key_Comma), QStringLiteral("the named file\n"));
        EXPECT_EQ(afterKey(Qt::Key_Comma), QStringLiteral("before\n"));
        EXPECT_EQ(afterKey(Qt::Key_Period), QStringLiteral("the named file\n"));
        EXPECT_EQ(tabCaption(), shown);

        // The delete question names the file; "no" keeps it, "yes" takes it and only it.
        messages.clear();
        answers = {IDNO};
        w.actFileDel->trigger();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).caption, shown);
        EXPECT_TRUE(existsAt(folder + "/" + c.name));
        answers = {IDYES};
        w.actFileDel->trigger();
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages.at(1).caption, shown);
        EXPECT_FALSE(existsAt(folder + "/" + c.name));
        for (const char *other : {"/a.txt", "/z.txt", "/m/b.txt", "/m/c.txt"})
            EXPECT_TRUE(existsAt(folder + other)) << other;
        messages.clear();
    }
}

// Whether the text is valid UTF-16: every surrogate in a pair.
bool isValidUtf16(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return false;
    }
    return true;
}

// The favourite of a folder whose name is not UTF-8 leaves the settings file valid text,
// and the next start has the very folder again.
TEST_F(RealFileNameTest, AFavouriteFolderThatIsNotUtf8KeepsTheSettingsFileValid)
{
    const QByteArray folder = QFile::encodeName(dir) + "/caf\xE9";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    writeAt(folder + "/a.txt", "in the folder\n");
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(AppTest::waitFor([&] { return !w.smStart->Enabled(); }));
    ASSERT_TRUE(w.Open(TOpenRequest::handed(FileNameBytes::decode(folder + "/a.txt"))));
    ASSERT_TRUE(waitForLoads(w));
    ASSERT_EQ(context.Lists().Folders.value(0), FileNameBytes::decode(folder + "/"));
    ASSERT_TRUE(w.close());
    window.reset();

    QFile stored(settingsFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                            (bytes.size() - 2) / 2);
    EXPECT_TRUE(isValidUtf16(text));
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));

    program.emplace();
    make();
    ASSERT_TRUE(started());
    EXPECT_EQ(context.Lists().Folders.value(0), FileNameBytes::decode(folder + "/"));
}

// A saved tab whose name holds "%00" before a byte escape: cut at the NUL the name would
// be another file's. It opens nothing and says the file cannot be opened.
TEST_F(RealFileNameTest, AStoredLineWithANulOpensNoFileAndSaysSo)
{
    writeAt(QFile::encodeName(dir) + "/real.txt", "the other file\n");
    const QString escapedFolder = QString(dir).replace(u'%', QStringLiteral("%25"));
    const QString lines[] = {
        QChar(0x0001) + QStringLiteral("%") + escapedFolder + QStringLiteral("/real.txt%00%FF.txt\t"),
        QChar(0x0001) + QStringLiteral("%") + escapedFolder + QStringLiteral("/real.txt%00.txt\t"),
    };
    for (const QString &line : lines) {
        SCOPED_TRACE(FileNameBytes::shown(line).toStdString());
        writeSettings({}, {{QStringLiteral("@FileTab"), line}});
        window.reset();
        program.emplace();
        messages.clear();
        TMarlune &w = make();
        w.show();
        ASSERT_TRUE(started());
        EXPECT_EQ(w.DocTabs().TabCount() > 0 ? currentText() : QString(), QString());
        for (int i = 0; i < w.DocTabs().TabCount(); ++i)
            EXPECT_NE(w.DocTabs().TabView(i)->GetText(), QStringLiteral("the other file\n"));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.at(0).text == Lang_GetString(QStringLiteral("LoadUnreadable")) ||
                    messages.at(0).text == Lang_GetMsg(mlMsgErrorOpen))
            << messages.at(0).text.toStdString();
    }
}

} // namespace
