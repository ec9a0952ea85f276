// An archive or a book is reached by its own file name's bytes, whatever they are, along
// the reader's whole path through the real window: the open, "." and "," through its
// members and on to its neighbours in the folder, a bookmark, the recent list, and the
// reopen of the saved tabs at the next start.
#include "app/DocTabs.h"
#include "core/FileNameBytes.h"
#include "core/Mufileinfo.h"
#include "forms/Form_BookMark.h"
#include "services/BookMark.h"
#include "services/FileList.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/containers/EpubFixtures.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/ByteNamedFiles.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QTabBar>
#include <QTreeView>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>

namespace {

using TestFiles::writeAt;

// A container of the table: written at a plain name, then renamed to the name of the
// case, with two members whose texts say which they are.
struct Kind {
    const char *what;
    const char *ext;
    // The members' levels below the file, first and second, as the address holds them.
    QStringList first;
    QStringList second;
};

// A name of the table: the stem's bytes, between "a.txt" and "z.txt" of its folder.
struct Name {
    const char *what;
    QByteArray stem;
};

const Name kNames[] = {
    {"not UTF-8", "m\xFF"
                  "b"},
    {"CP949", "m\xC7\xD1\xB1\xDB"},
    {"backslash", "m\\b"},
    {"question mark", "m?b"},
    {"tab", "m\tb"},
};

const QByteArray kFirst = "first member\n";
const QByteArray kSecond = "second member\n";

class ArchiveFileNamesTest : public AppTest::DocumentWindowTest {
protected:
    void TearDown() override
    {
        if (window)
            BookMark_Clear(context.BookMarkStore());
        AppTest::DocumentWindowTest::TearDown();
    }

    static std::vector<Kind> kinds()
    {
        const QString a = QStringLiteral("a.txt");
        const QString b = QStringLiteral("b.txt");
        std::vector<Kind> list{
            {"zip", ".zip", {a}, {b}},
            {"cbz", ".cbz", {a}, {b}},
            {"EPUB", ".epub", {QStringLiteral("OEBPS/c1.xhtml")}, {QStringLiteral("OEBPS/c2.xhtml")}},
            {"zip in a zip", ".zip", {QStringLiteral("inner.zip"), a}, {QStringLiteral("inner.zip"), b}},
        };
        if (ArchiveFixtures::have7zCommand())
            list.push_back({"7z", ".7z", {a}, {b}});
        return list;
    }

    // Writes the container of the kind at path.
    static bool writeContainer(const Kind &kind, const QString &path)
    {
        using namespace ArchiveFixtures;
        const QString what = QString::fromUtf8(kind.what);
        const std::vector<ZipEntry> members{utf8(QStringLiteral("a.txt"), kFirst),
                                            utf8(QStringLiteral("b.txt"), kSecond)};
        if (what == u"EPUB") {
            EpubFixtures::writeBook(
                path, "OEBPS/content.opf",
                EpubFixtures::package(
                    "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                    "<item id=\"c2\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/>\n",
                    "", "<itemref idref=\"c1\"/>\n<itemref idref=\"c2\"/>\n"),
                {{QStringLiteral("OEBPS/c1.xhtml"), EpubFixtures::page("<p>first member</p>")},
                 {QStringLiteral("OEBPS/c2.xhtml"), EpubFixtures::page("<p>second member</p>")}});
            return true;
        }
        if (what == u"7z")
            return write7z(path, {{QStringLiteral("a.txt"), kFirst}, {QStringLiteral("b.txt"), kSecond}});
        if (what == u"zip in a zip") {
            writeZip(path, {utf8(QStringLiteral("inner.zip"), zipBytes(members))});
            return true;
        }
        writeZip(path, members);
        return true;
    }

    // A folder of its own for the case: "a.txt", the container, "z.txt".
    QString placeContainer(const Kind &kind, const Name &name, int index)
    {
        const QByteArray folder = QFile::encodeName(dir) + "/" + QByteArray::number(index);
        EXPECT_EQ(::mkdir(folder.constData(), 0700), 0);
        writeAt(folder + "/a.txt", "before\n");
        writeAt(folder + "/z.txt", "after\n");
        const QString plain = QFile::decodeName(folder) + QStringLiteral("/plain") + QLatin1String(kind.ext);
        EXPECT_TRUE(writeContainer(kind, plain));
        const QByteArray named = folder + "/" + name.stem + kind.ext;
        EXPECT_EQ(::rename(QFile::encodeName(plain).constData(), named.constData()), 0);
        return FileNameBytes::decode(named);
    }

    // Runs a key on the view and waits for the load it starts.
    void key(Qt::Key k)
    {
        QTest::keyClick(&view(), k);
        ASSERT_TRUE(waitForLoads(*window));
    }

    QStringList levels() { return view().Address().levels(); }

    QString tabCaption() const
    {
        const QTabBar *tabs = window->TabSetFileName;
        return tabs->tabText(tabs->currentIndex());
    }

    // The first member's text as the view shows it: a chapter is converted to text.
    QString shows() { return currentText().trimmed(); }
};

TEST_F(ArchiveFileNamesTest, AContainerWithAnyNameOpensPagesOnAndReopens)
{
    int index = 0;
    for (const Kind &kind : kinds()) {
        for (const Name &name : kNames) {
            SCOPED_TRACE(std::string(kind.what) + ", " + name.what);
            const QString path = placeContainer(kind, name, index++);
            const QStringList first = QStringList(path) + kind.first;
            const QStringList second = QStringList(path) + kind.second;
            const QString folder = path.left(path.lastIndexOf(u'/') + 1);

            TMarlune &w = make();
            w.show();
            ASSERT_TRUE(started());
            BookMark_Clear(context.BookMarkStore());
            ASSERT_TRUE(w.Open(TOpenRequest::handed(path)));
            ASSERT_TRUE(waitForLoads(w));
            EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
            messages.clear();
            EXPECT_EQ(levels(), first);
            EXPECT_EQ(shows(), QStringLiteral("first member"));
            EXPECT_TRUE(tabCaption().startsWith(FileNameBytes::ShownName(path.mid(folder.size())).text()))
                << tabCaption().toStdString();

            // Through the members, out to the folder's next file, and back.
            key(Qt::Key_Period);
            EXPECT_EQ(levels(), second);
            EXPECT_EQ(shows(), QStringLiteral("second member"));
            key(Qt::Key_Period);
            EXPECT_EQ(levels(), QStringList(folder + QStringLiteral("z.txt")));
            key(Qt::Key_Comma);
            EXPECT_EQ(levels().value(0), path);
            key(Qt::Key_Comma);
            key(Qt::Key_Comma);
            EXPECT_EQ(levels(), QStringList(folder + QStringLiteral("a.txt")));
            key(Qt::Key_Period);
            EXPECT_EQ(levels(), first);
            key(Qt::Key_Period);
            ASSERT_EQ(levels(), second);

            // The bookmark and the recent list keep the very name.
            ASSERT_TRUE(w.Commands().Run("actBookMarkAdd"));
            const QStringList marks = BookMark_Load(context.BookMarkStore());
            ASSERT_EQ(marks.size(), 1);
            TMuFileInfo mark;
            mark.split(marks.first());
            EXPECT_EQ(mark.getFiles(), second);

            ASSERT_TRUE(w.close());
            TMuFileInfo recent;
            recent.split(context.Lists().Files.value(0));
            EXPECT_EQ(recent.getFiles(), second);
            EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();

            // The next start reopens the tab at the member.
            window.reset();
            program.emplace();
            make();
            ASSERT_TRUE(started());
            ASSERT_EQ(window->DocTabs().TabCount(), 1);
            EXPECT_EQ(levels(), second);
            EXPECT_EQ(shows(), QStringLiteral("second member"));
            EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
            messages.clear();
            BookMark_Clear(context.BookMarkStore());
            window.reset();
            resetSettings();
        }
    }
}

// Two members whose names differ only in case are two documents: "." and "," visit
// each in either order of the archive, a bookmark to each goes to it, and the next start
// reopens each, every time with its own text.
TEST_F(ArchiveFileNamesTest, MembersWhoseNamesDifferOnlyInCaseAreEachThemselves)
{
    using namespace ArchiveFixtures;
    const QString upper = QStringLiteral("UPPER.TXT");
    const QString lower = QStringLiteral("upper.txt");
    const QString a = QStringLiteral("a.txt");
    auto textOf = [&](const QString &member) {
        return member == a ? QStringLiteral("a") : member == upper ? QStringLiteral("UPPER") : QStringLiteral("lower");
    };
    const struct {
        const char *what;
        QStringList order;
    } cases[] = {
        {"capitals first", {a, upper, lower}},
        {"capitals last", {a, lower, upper}},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = dir + QStringLiteral("/m%1.zip").arg(index++);
        std::vector<ZipEntry> entries;
        for (const QString &member : c.order)
            entries.push_back(utf8(member, (textOf(member) + u'\n').toUtf8()));
        writeZip(zip, entries);
        const auto at = [&](const QString &member) { return QStringList{zip, member}; };

        TMarlune &w = make();
        w.show();
        ASSERT_TRUE(started());
        BookMark_Clear(context.BookMarkStore());
        ASSERT_TRUE(w.Open(TOpenRequest::handed(zip)));
        ASSERT_TRUE(waitForLoads(w));
        EXPECT_EQ(levels(), at(a));

        // "." to the end of the archive and "," back, each member with its own text.
        for (int i = 1; i < c.order.size(); ++i) {
            key(Qt::Key_Period);
            EXPECT_EQ(levels(), at(c.order[i]));
            EXPECT_EQ(shows(), textOf(c.order[i]));
        }
        for (int i = c.order.size() - 2; i >= 0; --i) {
            key(Qt::Key_Comma);
            EXPECT_EQ(levels(), at(c.order[i]));
            EXPECT_EQ(shows(), textOf(c.order[i]));
        }

        // A bookmark on each twin, each at the top of its text.
        for (const QString &member : {upper, lower}) {
            ASSERT_TRUE(openAndWait(w, at(member).join(u'\t')));
            EXPECT_EQ(shows(), textOf(member));
            ASSERT_TRUE(w.Commands().Run("actBookMarkAdd"));
        }
        const QStringList marks = BookMark_Load(context.BookMarkStore());
        ASSERT_EQ(marks.size(), 2);
        ASSERT_TRUE(openAndWait(w, at(a).join(u'\t')));
        for (int i = 0; i < marks.size(); ++i) {
            TMuFileInfo mark;
            mark.split(marks[i]);
            const QStringList wanted = mark.getFiles();
            ASSERT_EQ(wanted.size(), 2);
            view().setFocus();
            QTest::keyClick(&view(), Qt::Key_Z);
            TfrmBookMark *bookMarks = nullptr;
            ASSERT_TRUE(AppTest::waitFor([&] {
                bookMarks = window->findChild<TfrmBookMark *>();
                return bookMarks && bookMarks->isVisible();
            }));
            bookMarks->SelectRow(i);
            bookMarks->lvBookMark->setFocus();
            QTest::keyClick(bookMarks->lvBookMark, Qt::Key_Return);
            ASSERT_TRUE(waitForLoads(w));
            EXPECT_EQ(levels(), wanted);
            EXPECT_EQ(shows(), textOf(wanted.value(1)));
            if (window->findChild<TfrmBookMark *>())
                window->findChild<TfrmBookMark *>()->close();
            ASSERT_TRUE(AppTest::waitFor([&] { return !window->findChild<TfrmBookMark *>(); }));
        }

        // The next start reopens the member it was left at, whichever twin.
        for (const QString &member : {upper, lower}) {
            ASSERT_TRUE(openAndWait(*window, at(member).join(u'\t')));
            ASSERT_TRUE(window->close());
            TMuFileInfo recent;
            recent.split(context.Lists().Files.value(0));
            EXPECT_EQ(recent.getFiles(), at(member));
            window.reset();
            program.emplace();
            make();
            ASSERT_TRUE(started());
            ASSERT_EQ(window->DocTabs().TabCount(), 1);
            EXPECT_EQ(levels(), at(member));
            EXPECT_EQ(shows(), textOf(member));
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
        messages.clear();
        BookMark_Clear(context.BookMarkStore());
        window.reset();
        resetSettings();
    }
}

// A member whose name is longer than an old path buffer opens itself by its whole
// name, not the archive's first member, and "," and "." walk to it and back.
TEST_F(ArchiveFileNamesTest, AMemberWithALongNameOpensItself)
{
    using namespace ArchiveFixtures;
    const struct {
        const char *what;
        QString name;
    } cases[] = {
        {"300 letters", QString(296, u'x') + QStringLiteral(".txt")},
        {"300 Hangul syllables", QString(296, QChar(0xD55C)) + QStringLiteral(".txt")},
    };
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(started());
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = dir + QStringLiteral("/long%1.zip").arg(index++);
        writeZip(zip, {utf8(QStringLiteral("a.txt"), "first member\n"), utf8(c.name, "long member\n")});
        const QStringList member{zip, c.name};
        ASSERT_TRUE(openAndWait(w, member.join(u'\t')));
        EXPECT_EQ(levels(), member);
        EXPECT_EQ(shows(), QStringLiteral("long member"));
        key(Qt::Key_Comma);
        EXPECT_EQ(levels(), (QStringList{zip, QStringLiteral("a.txt")}));
        EXPECT_EQ(shows(), QStringLiteral("first member"));
        key(Qt::Key_Period);
        EXPECT_EQ(levels(), member);
        EXPECT_EQ(shows(), QStringLiteral("long member"));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
}

} // namespace
