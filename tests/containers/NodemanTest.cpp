/*
 * Exercises the node tree that resolves a tab-separated address through archives, nested archives
 * and e-books down to one member, extracts that member into a temporary file and reports it to the
 * view. The Tree fixture gives each test an empty folder and one TNodeMan. The helpers build the
 * address string, read back the level list the tree settled on, and return the text of the file
 * the view would open. A call to set() or setLevels() must come first; getTempFile(),
 * getFileInfo() and the neighbour walk describe the address that call resolved. The tests cover
 * member look-up and its fallbacks, the walk between neighbours, reuse and bounds of extraction,
 * temporary-file naming, and the child index.
 */
#include "containers/Nodeman.h"
#include "containers/MuZip_7z.h"
#include "containers/Node.h"
#include "core/FileNameBytes.h"
#include "core/Mufilebase.h"
#include "core/Mufileinfo.h"
#include "core/Muutil.h"
#include "platform/TempFolder.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/containers/EpubFixtures.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace ArchiveFixtures;

// Joins levels with a tab, the separator set() reads between levels, e.g. {"/d/a.zip", "b.txt"}
// gives "/d/a.zip\tb.txt".
QString chain(const QStringList &parts)
{
    return parts.join(u'\t');
}

QStringList resolved(TNodeMan &tree)
{
    TMuFileInfo info;
    if (!tree.getFileInfo(nullptr, &info))
        return {QStringLiteral("<none>")};
    return info.getFiles();
}

// Moves the file's modification time a minute ahead, as a later edit would.
void touchLater(const QString &path)
{
    // QFile::setFileTime needs an open file. Adding a minute keeps the new time apart from the
    // recorded one even when the rewrite lands within the same second.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QFileInfo(path).lastModified().addSecs(60), QFileDevice::FileModificationTime));
}

// The temporary file the tree gives member of archive (one level deep).
QString memberTemp(const QString &archive, const QString &member)
{
    // Predicts the path the tree will use for the member: the member identity, '~', then archive
    // and member joined by '/', handed to getTempFile. Tests plant a file there before the tree
    // extracts.
    return MuUtils::getTempFile(nullptr, TNode::memberIdentity({archive, member}) + u'~' + archive + u'/' + member);
}

// Counts parent links up to the root: the root and a null node both give 0.
int depth(TNode *node)
{
    int n = 0;
    for (; node && node->getParent(); node = node->getParent())
        ++n;
    return n;
}

class Tree : public ::testing::Test {
protected:
    // Every test starts in its own empty folder, so file names can repeat across tests without
    // sharing files on disk.
    void SetUp() override { folder = TestEnv::freshDir(QStringLiteral("tree")); }

    QString file(const QString &name) const { return folder + u'/' + name; }

    // Resolves the address and returns the text of the file the view would read.
    QByteArray read(const QStringList &parts)
    {
        // EXPECT rather than ASSERT, so the test still compares text after a failed set and
        // reports both failures. For a plain disk file the temporary file is the file itself, so
        // the same helper reads it.
        EXPECT_TRUE(tree.set(nullptr, chain(parts), -1));
        return TestEnv::readBytes(tree.getTempFile(nullptr));
    }

    QString folder;
    // One tree per test. Tests that need a tree with no earlier state create a local TNodeMan.
    TNodeMan tree;
};

TEST_F(Tree, AnAddressOfSeveralLevelsResolvesToTheRightText)
{
    // The outer zip holds a plain member, a nested zip and an EPUB, so one archive exercises three
    // kinds of level.
    const QByteArray inner = zipBytes(
        {utf8(QStringLiteral("x.txt"), "inner x"), utf8(QStringLiteral("docs/b.txt"), "inner docs b")});
    const QByteArray book = EpubFixtures::epub2Bytes();
    const QString outer = file(QStringLiteral("Outer.zip"));
    writeZip(outer, {utf8(QStringLiteral("a.txt"), "outer a"), utf8(QStringLiteral("inner.zip"), inner),
                     utf8(QStringLiteral("book.epub"), book)});

    EXPECT_EQ(read({outer, QStringLiteral("a.txt")}), "outer a");
    EXPECT_EQ(read({outer, QStringLiteral("inner.zip"), QStringLiteral("docs/b.txt")}), "inner docs b");
    // The resolved list keeps the member path with '/', as stored in the archive.
    EXPECT_EQ(resolved(tree),
              (QStringList{outer, QStringLiteral("inner.zip"), QStringLiteral("docs/b.txt")}));
    // getFileName shows the same path with '\' in place of '/', while the archive level is kept as
    // given.
    EXPECT_EQ(tree.getFileName(nullptr),
              chain({outer, QStringLiteral("inner.zip"), QStringLiteral("docs\\b.txt")}));

    // An EPUB level is addressed by the chapter's path inside the book.
    ASSERT_TRUE(tree.set(
        nullptr, chain({outer, QStringLiteral("book.epub"), QStringLiteral("OEBPS/text/c2.xhtml")}), -1));
    const QString chapter = tree.getTempFile(nullptr);
    EXPECT_TRUE(chapter.startsWith(MuUtils::getTempPath()));
    // The chapter's temporary name ends with ".xhtml.txt.txt", and the test holds that exact
    // ending.
    EXPECT_TRUE(chapter.endsWith(QStringLiteral(".xhtml.txt.txt"))) << chapter.toStdString();
    EXPECT_EQ(EpubFixtures::chapterFileText(chapter), QStringLiteral("chapter two"));
    // The title is compared with the exact string the tree returns.
    EXPECT_EQ(tree.getEpubTitle(nullptr), QStringLiteral("_$_0Two"));

    // the book node lists the chapters beside the current one
    TNode *bookNode = tree.getNode_FileList(nullptr);
    // getNode_FileList returns the container whose members form the current list, here the book
    // rather than the outer zip.
    ASSERT_NE(bookNode, nullptr);
    EXPECT_EQ(bookNode->getName(), QStringLiteral("book.epub"));
    // The book has three chapters. Position 1 counts from zero and is c2, the chapter just opened.
    EXPECT_EQ(tree.count(), 3);
    EXPECT_EQ(tree.getPos(), 1);
    // With false the chapter itself reads as text; with true the type of the book holding it is
    // reported.
    EXPECT_EQ(tree.getType(false), MuFileTypes::TYPE_TEXT);
    EXPECT_EQ(tree.getType(true), MuFileTypes::TYPE_EBOOK);
}

TEST_F(Tree, AContainerAddressDescendsToTheFirstMemberLevelAfterLevel)
{
    // Three archive levels, each with a container as its first member, so the descent has to
    // repeat.
    const QByteArray innermost = zipBytes({utf8(QStringLiteral("deep.txt"), "deep")});
    const QByteArray inner =
        zipBytes({utf8(QStringLiteral("z.zip"), innermost), utf8(QStringLiteral("y.txt"), "y")});
    const QString outer = file(QStringLiteral("a.zip"));
    writeZip(outer, {utf8(QStringLiteral("inner.zip"), inner), utf8(QStringLiteral("b.txt"), "b")});

    // Only the outer archive is named: the tree takes the first member at each level, a.zip →
    // inner.zip → z.zip → deep.txt.
    EXPECT_EQ(read({outer}), "deep");
    EXPECT_EQ(resolved(tree), (QStringList{outer, QStringLiteral("inner.zip"), QStringLiteral("z.zip"),
                                           QStringLiteral("deep.txt")}));
    // an empty part between two parts is dropped when the address is read
    EXPECT_EQ(read({outer, QString(), QStringLiteral("b.txt")}), "b");
}

TEST_F(Tree, DescentStopsAtTwentyLevels)
{
    // Twenty-four wrappings around one text file make a nest deeper than the tree will follow.
    QByteArray level = zipBytes({utf8(QStringLiteral("bottom.txt"), "bottom")});
    for (int i = 0; i < 24; ++i)
        level = zipBytes({utf8(QStringLiteral("n%1.zip").arg(i), level)});
    const QString outer = file(QStringLiteral("nest.zip"));
    TestEnv::writeBytes(outer, level);

    // set still succeeds when the nest is deeper than the cap; it stops early instead of failing.
    ASSERT_TRUE(tree.set(nullptr, outer, -1));
    // The last node sits kMaxLevels - 1 links below the root, i.e. kMaxLevels levels counting the
    // root.
    EXPECT_EQ(depth(tree.getNodeLast()), TNodeMan::kMaxLevels - 1);
    // every temporary file name stays a name of the temporary folder
    const QString temp = tree.getTempFile(nullptr);
    // Even this deep, the extracted file lands directly in the run's temporary folder, not in a
    // subfolder.
    EXPECT_EQ(QFileInfo(temp).path(), TempFolder::runFolder());
    // 255 bytes is the usual limit on one name in a file system, so the temporary name must be
    // shortened to fit.
    EXPECT_LE(QFileInfo(temp).fileName().toUtf8().size(), 255);
    EXPECT_TRUE(QFileInfo::exists(temp));
}

TEST_F(Tree, MembersAreFoundByNameSlashFormPositionAndFileName)
{
    const QString zip = file(QStringLiteral("m.zip"));
    // Two members share a file name in different folders, and one name has mixed case, so each
    // look-up rule has a case to tell apart.
    writeZip(zip,
             {utf8(QStringLiteral("a/readme.txt"), "a readme"),
              utf8(QStringLiteral("b/readme.txt"), "b readme"), utf8(QStringLiteral("Third.TXT"), "third"),
              utf8(QStringLiteral("4th.txt"), "fourth"), utf8(QStringLiteral("e.txt"), "fifth")});
    // Each case pairs the level as asked with the text expected. Positions count from zero: "3" is
    // the fourth member, 4th.txt.
    const struct {
        const char *part;
        const char *text;
    } cases[] = {
        {"a/readme.txt", "a readme"}, // the "\" form in the named folder
        {"b/readme.txt", "b readme"},
        {"elsewhere/readme.txt", "b readme"}, // by file name: the last namesake
        {"third.txt", "third"},               // case ignored
        {"3", "fourth"},                      // a position
        {"7", "a readme"},                    // beyond the end: the first member
        {"gone.txt", "a readme"},             // not there any more: the first member
    };
    // Every case goes through the same tree, so a look-up must not depend on which member was open
    // before.
    for (const auto &c : cases)
        EXPECT_EQ(read({zip, QString::fromUtf8(c.part)}), QByteArray(c.text)) << c.part;

    // After the fallback, the resolved address names the member actually opened, not the name that
    // was asked for.
    read({zip, QStringLiteral("gone.txt")});
    EXPECT_EQ(resolved(tree), (QStringList{zip, QStringLiteral("a/readme.txt")}));
}

// Members whose names the look-up's lower-casing or the temporary name's flattening
// would join: each is found by its own name, shows its own text from a file of its own,
// and the walk through the archive visits each.
TEST_F(Tree, MembersWhoseNamesFoldTogetherAreEachThemselves)
{
    // in7z marks the cases that also run as 7z archives; the zip form always runs.
    const struct {
        const char *what;
        QStringList names;
        bool in7z;
    } cases[] = {
        {"case", {QStringLiteral("UPPER.TXT"), QStringLiteral("upper.txt"), QStringLiteral("Upper.txt")}, true},
        {"full-width letters", {QStringLiteral("\uFF21\uFF22.txt"), QStringLiteral("\uFF41\uFF42.txt")}, true},
        {"Kelvin sign", {QStringLiteral("\u212A.txt"), QStringLiteral("k.txt")}, true},
        {"trailing dot", {QStringLiteral("note.txt."), QStringLiteral("note.txt")}, true},
        {"flattened marks",
         {QStringLiteral("a:b.txt"), QStringLiteral("a_b.txt"), QStringLiteral("a?b.txt"), QStringLiteral("a%b.txt")},
         true},
        {"folder or underscore", {QStringLiteral("d/x.txt"), QStringLiteral("d_x.txt")}, true},
    };
    // 7z cases need both a command to build the archive and the library to read it; without either
    // they are skipped.
    const bool sevenZip = have7zCommand() && TMuZip_7z().isLoadDll();
    int made = 0;
    for (const auto &c : cases) {
        for (const QString &ext : {QStringLiteral(".zip"), QStringLiteral(".7z")}) {
            SCOPED_TRACE(std::string(c.what) + " in " + ext.toStdString());
            if (ext == u".7z" && (!sevenZip || !c.in7z))
                continue;
            // made grows across every case and extension, so each archive gets a file of its own.
            const QString archive = file(QStringLiteral("twins%1").arg(made++) + ext);
            auto textOf = [](const QString &name) { return (QStringLiteral("text of ") + name).toUtf8(); };
            // a.txt comes first with a text no twin has, so a look-up that falls back to the first
            // member shows up as a wrong text.
            std::vector<ZipEntry> entries{utf8(QStringLiteral("a.txt"), "first")};
            std::vector<std::pair<QString, QByteArray>> files{{QStringLiteral("a.txt"), "first"}};
            for (const QString &name : c.names) {
                entries.push_back(utf8(name, textOf(name)));
                files.emplace_back(name, textOf(name));
            }
            if (ext == u".zip")
                writeZip(archive, entries);
            else
                ASSERT_TRUE(write7z(archive, files));

            // Each twin is resolved in turn in the same tree, and its temporary file name is
            // collected.
            QStringList temps;
            for (const QString &name : c.names) {
                EXPECT_EQ(read({archive, name}), textOf(name)) << name.toStdString();
                EXPECT_EQ(resolved(tree), (QStringList{archive, name})) << name.toStdString();
                temps << tree.getTempFile(nullptr);
            }
            // As many distinct temporary names as twins: no two twins share an extracted file.
            EXPECT_EQ(QSet<QString>(temps.begin(), temps.end()).size(), c.names.size());
            // Each file is read only after all twins were extracted, so a later extraction
            // overwriting an earlier file would show here.
            for (int i = 0; i < temps.size(); ++i)
                EXPECT_EQ(TestEnv::readBytes(temps[i]), textOf(c.names[i])) << c.names[i].toStdString();

            // the neighbours' walk, both ways, in a tree that has not met the archive
            // (bounded: a walk that stays on a member would go on for ever)
            const QStringList all = QStringList{QStringLiteral("a.txt")} + c.names;
            // A tree that has never seen the archive, so the walk cannot lean on names resolved
            // above.
            TNodeMan fresh;
            ASSERT_TRUE(fresh.set(nullptr, archive, -1));
            // value(1) is the member level, or an empty string when the tree resolved no member.
            QStringList forth{resolved(fresh).value(1)};
            // Each step sets the tree to the neighbour's full file name before asking for the
            // next. The size bound stops a walk that returns to a member it already left, so it
            // cannot loop for ever.
            for (TNode *n = fresh.getNextNode(); n && forth.size() <= all.size(); n = fresh.getNextNode()) {
                ASSERT_TRUE(fresh.set(nullptr, fresh.getFileName(nullptr, n), -1));
                forth << resolved(fresh).value(1);
                EXPECT_EQ(TestEnv::readBytes(fresh.getTempFile(nullptr)),
                          forth.last() == u"a.txt" ? QByteArray("first") : textOf(forth.last()));
            }
            // The backward walk starts from the last member reached and prepends each previous
            // one, so a correct walk rebuilds the forward list exactly.
            QStringList back{forth.last()};
            for (TNode *n = fresh.getPrevNode(); n && back.size() <= all.size(); n = fresh.getPrevNode()) {
                ASSERT_TRUE(fresh.set(nullptr, fresh.getFileName(nullptr, n), -1));
                back.prepend(resolved(fresh).value(1));
            }
            // Equal count and equal set together mean each member was visited exactly once.
            EXPECT_EQ(forth.size(), all.size());
            EXPECT_EQ(QSet<QString>(forth.begin(), forth.end()), QSet<QString>(all.begin(), all.end()));
            EXPECT_EQ(back, forth);
        }
    }
}

// A member is reached by its whole name however long: it opens itself, never the
// archive's first member, and two long names alike in their first few hundred units
// are two members.
TEST_F(Tree, MembersWithLongNamesOpenThemselves)
{
    // 296 'x' plus ".txt" is 300 units. The Hangul name is also 300 units, but at three UTF-8
    // bytes each it is far past 255 bytes.
    const QString letters = QString(296, u'x') + QStringLiteral(".txt");
    const QString hangul = QString(296, QChar(0xD55C)) + QStringLiteral(".txt");
    // Two names sharing their first 280 units, so a look-up or a temporary name cut at that length
    // would join them.
    const QString alike = QString(280, u'y');
    // Forty "folder/" segments give a 280-unit path before the file name.
    const QString deep = QStringLiteral("folder/").repeated(40) + QStringLiteral("deep.txt");
    // Only the deep path also runs as a 7z archive.
    const struct {
        const char *what;
        QStringList names;
        bool in7z;
    } cases[] = {
        {"300 letters", {letters}, false},
        {"300 Hangul syllables", {hangul}, false},
        {"alike in their first 280 units", {alike + QStringLiteral("1.txt"), alike + QStringLiteral("2.txt")}, false},
        {"a deep path", {deep}, true},
    };
    const bool sevenZip = have7zCommand() && TMuZip_7z().isLoadDll();
    int made = 0;
    for (const auto &c : cases) {
        for (const QString &ext : {QStringLiteral(".zip"), QStringLiteral(".7z")}) {
            SCOPED_TRACE(std::string(c.what) + " in " + ext.toStdString());
            if (ext == u".7z" && (!sevenZip || !c.in7z))
                continue;
            const QString archive = file(QStringLiteral("long%1").arg(made++) + ext);
            // The text is the name's position in the case's list, so the two alike names get
            // different texts, and none is as long as the name.
            auto textOf = [&c](const QString &name) { return QByteArray("member ") + QByteArray::number(c.names.indexOf(name)); };
            std::vector<ZipEntry> entries{utf8(QStringLiteral("a.txt"), "first")};
            std::vector<std::pair<QString, QByteArray>> files{{QStringLiteral("a.txt"), "first"}};
            for (const QString &name : c.names) {
                entries.push_back(utf8(name, textOf(name)));
                files.emplace_back(name, textOf(name));
            }
            if (ext == u".zip")
                writeZip(archive, entries);
            else
                ASSERT_TRUE(write7z(archive, files));
            // Each name must resolve to itself, not to the first member a.txt.
            for (const QString &name : c.names) {
                EXPECT_EQ(read({archive, name}), textOf(name));
                EXPECT_EQ(resolved(tree), (QStringList{archive, name}));
                // The node keeps the whole name, unshortened, even when the temporary file's name
                // has to be shortened.
                EXPECT_EQ(tree.getNodeLast()->getName().size(), name.size());
            }
        }
    }
}

TEST(ChildSearch, TheVeryNameComesFirstAndARenamedChildIsFoundByItsNewName)
{
    // A bare node with hand-made children tests TNode::indexOf without any archive.
    TNode parent;
    for (const char *name : {"UPPER.TXT", "upper.txt", "Upper.txt", "b.txt"}) {
        auto child = std::make_unique<TNode>(&parent);
        child->set(nullptr, QString::fromUtf8(name), false);
        parent.getChild()->append(std::move(child));
    }
    // The names differ only in case, plus one unrelated name, so both the exact and the case-blind
    // match show.
    const TNodeList *children = parent.getChild();
    // Expected indexes before any rename. An exact name wins; otherwise the first child whose
    // lower case matches; "" and "0" match nothing here.
    const struct {
        const char *asked;
        int found;
    } before[] = {{"UPPER.TXT", 0}, {"upper.txt", 1}, {"Upper.txt", 2}, {"uPPER.txt", 0},
                  {"B.TXT", 3},     {"c.txt", -1},    {"", -1},          {"0", -1}};
    for (const auto &c : before)
        EXPECT_EQ(TNode::indexOf(children, QString::fromUtf8(c.asked)), c.found) << c.asked;

    // One child is renamed through set and another through setName, so the search must follow a
    // rename made by either.
    children->at(0)->set(nullptr, QStringLiteral("c.txt"), false);
    children->at(3)->setName(QStringLiteral("UPPER.TXT"));
    // After the renames: "uPPER.txt" finds child 1, the first left whose lower case matches, and
    // "b.txt" no longer exists.
    const struct {
        const char *asked;
        int found;
    } after[] = {{"c.txt", 0}, {"UPPER.TXT", 3}, {"uPPER.txt", 1}, {"b.txt", -1}};
    for (const auto &c : after)
        EXPECT_EQ(TNode::indexOf(children, QString::fromUtf8(c.asked)), c.found) << c.asked;
}

// The child search walks the list for a first few names and then asks an index: both
// answer as a plain walk that lower-cases every name, for names whose lower case is
// longer, lies beyond the first plane or matches another's, asked in every case.
TEST(ChildSearch, TheWalkAndTheIndexAnswerAsThePlainWalk)
{
    // Names whose lower case grows, lies outside the first plane, is shared with another name or
    // is a lone surrogate, plus a duplicate, "0" and a backslash name.
    const QStringList names{
        QStringLiteral("UPPER.TXT"),       QStringLiteral("upper.txt"),     QStringLiteral("\u0130stanbul.txt"),
        QStringLiteral("i\u0307stanbul.txt"), QStringLiteral("\U00010400.txt"), QStringLiteral("\U00010428.txt"),
        QStringLiteral("\u212A.txt"),      QStringLiteral("k.txt"),         QStringLiteral("stra\u00DFe.txt"),
        QStringLiteral("STRASSE.txt"),     QStringLiteral("\u03A3.txt"),    QStringLiteral("\u03C2.txt"),
        QStringLiteral("\uFF21\uFF22.txt"), QStringLiteral("dup.txt"),       QStringLiteral("dup.txt"),
        QStringLiteral("0"),               QStringLiteral("dir\\B.txt"),   QChar(0xD800) + QStringLiteral(".txt"),
    };
    // The reference answer: the first exact match, else the first case-blind match. A child named
    // "0" is never returned.
    auto plainWalk = [&names](const QString &asked) {
        int loose = -1;
        for (int i = 0; i < names.size(); ++i) {
            if (names[i] == u"0")
                continue;
            if (names[i] == asked)
                return i;
            if (loose < 0 && names[i].toLower() == asked.toLower())
                loose = i;
        }
        return loose;
    };
    // Builds children by writing m_sName directly, without going through set, with one child for
    // each name in list order.
    auto listOf = [&names](TNode &parent) {
        for (const QString &name : names) {
            auto child = std::make_unique<TNode>(&parent);
            child->m_sName = name;
            parent.getChild()->append(std::move(child));
        }
        return parent.getChild();
    };
    TNode shared;
    // The shared list is asked every question, so whatever it builds on the first call must keep
    // answering right afterwards.
    const TNodeList *indexed = listOf(shared);
    QStringList asked;
    for (const QString &name : names)
        asked << name << name.toLower() << name.toUpper();
    asked << QStringLiteral("absent.txt") << QStringLiteral("DIR\\b.TXT") << QStringLiteral("\u03C3.TXT");
    // The second round asks again with the shared list already queried, while a fresh list checks
    // the first-call path each time.
    for (int round = 0; round < 2; ++round) {
        for (const QString &name : asked) {
            TNode fresh;
            EXPECT_EQ(TNode::indexOf(listOf(fresh), name), plainWalk(name)) << name.toStdString();
            EXPECT_EQ(TNode::indexOf(indexed, name), plainWalk(name)) << name.toStdString() << " round " << round;
        }
    }
    // lowersTo(name, lowered) must agree with comparing the two lower-case forms, for every name
    // against every question.
    for (const QString &name : names) {
        for (const QString &other : asked)
            EXPECT_EQ(TNodeList::lowersTo(name, other.toLower()), name.toLower() == other.toLower())
                << name.toStdString() << " / " << other.toStdString();
    }
}

// The middle member is a book, so the walk has to enter a container and come back out of it.
TEST_F(Tree, NextAndPreviousWalkAContainerAndLeaveItAtItsEnds)
{
    const QString zip = file(QStringLiteral("walk.zip"));
    writeZip(zip, {utf8(QStringLiteral("a.txt"), "a"),
                   utf8(QStringLiteral("book.epub"), EpubFixtures::epub3Bytes()),
                   utf8(QStringLiteral("c.txt"), "c")});

    // Follows a node returned by the walk by setting the tree to that node's full file name. A
    // null node yields a marker so the test continues.
    auto go = [&](TNode *node) {
        EXPECT_NE(node, nullptr);
        if (!node)
            return QByteArray("<null>");
        return read({tree.getFileName(nullptr, node)});
    };

    // At the archive's first member there is nothing before it inside the archive, and the walk
    // does not leave the archive backwards.
    read({zip, QStringLiteral("a.txt")});
    EXPECT_EQ(tree.getPrevNode(nullptr), nullptr);
    // The next member is the book itself, not one of its chapters.
    TNode *next = tree.getNextNode(nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getName(), QStringLiteral("book.epub"));
    // Going to a container opens its first chapter.
    go(next); // a container: its first chapter
    EXPECT_EQ(EpubFixtures::chapterFileText(tree.getTempFile(nullptr)), QStringLiteral("chapter one"));

    // From chapter one the walk visits the remaining chapters, then leaves the book for c.txt, and
    // ends with null at the archive's end.
    QStringList visited;
    for (TNode *n = tree.getNextNode(); n; n = tree.getNextNode()) {
        visited << n->getName();
        go(n);
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("OEBPS/text/c2.xhtml"),
                                    QStringLiteral("OEBPS/text/c3.xhtml"), QStringLiteral("c.txt")}));
    EXPECT_EQ(tree.getNodeLast()->getName(), QStringLiteral("c.txt"));

    // backwards from the book's first chapter leaves the book for the member before it
    read({zip, QStringLiteral("book.epub"), QStringLiteral("OEBPS/text/c1.xhtml")});
    // From the book's first chapter, the previous node is the member before the book, not the book
    // node.
    TNode *prev = tree.getPrevNode();
    ASSERT_NE(prev, nullptr);
    EXPECT_EQ(prev->getName(), QStringLiteral("a.txt"));

    // the root alone has no neighbours
    const QString plain = file(QStringLiteral("plain.txt"));
    // A plain disk file, with no container above it.
    TestEnv::writeBytes(plain, "plain");
    EXPECT_EQ(read({plain}), "plain");
    EXPECT_EQ(tree.getNextNode(), nullptr);
    EXPECT_EQ(tree.getPrevNode(), nullptr);
    // Alone, the root is its own list container, and its temporary file is the disk file itself.
    EXPECT_EQ(tree.getNode_FileList(nullptr), tree.getRoot());
    EXPECT_EQ(tree.getTempFile(nullptr), plain);
}

TEST_F(Tree, AnUnchangedArchiveIsListedOnceAChangedOneAgain)
{
    const QString zip = file(QStringLiteral("same.zip"));
    writeZip(zip, {utf8(QStringLiteral("a.txt"), "a1"), utf8(QStringLiteral("b.txt"), "b1")});
    read({zip, QStringLiteral("a.txt")});
    // Child 1 of the root is the node for b.txt in the first listing.
    TNode *first = tree.getRoot()->getChild()->at(1);
    // Asking "B.TXT" reaches the same node object: the unchanged archive is not listed again, and
    // the look-up ignores case.
    EXPECT_EQ(read({zip, QStringLiteral("B.TXT")}), "b1");
    EXPECT_EQ(tree.getNodeLast(), first);

    // same size, new content: the tree is rebuilt and the member extracted again
    writeZip(zip, {utf8(QStringLiteral("a.txt"), "a2"), utf8(QStringLiteral("b.txt"), "b2")});
    // The rewrite keeps the size. Only the pushed-forward time tells the tree the archive changed,
    // so it lists it again and extracts b.txt again.
    touchLater(zip);
    EXPECT_EQ(read({zip, QStringLiteral("b.txt")}), "b2");
}

TEST_F(Tree, ATemporaryFileIsReusedOnlyWhenThisRunExtractedItFromTheSameContainer)
{
    const QString zip = file(QStringLiteral("reuse.zip"));
    writeZip(zip, {utf8(QStringLiteral("a.txt"), "fresh")});
    // The path the tree will pick for a.txt, worked out before the tree runs.
    const QString temp = memberTemp(zip, QStringLiteral("a.txt"));

    // a file of that name left by someone else, just written, is not trusted
    TestEnv::writeBytes(temp, "stale");
    // The planted file is overwritten with the member's real text.
    EXPECT_EQ(read({zip, QStringLiteral("a.txt")}), "fresh");
    EXPECT_EQ(tree.getTempFile(nullptr), temp);

    // opened again from the unchanged archive: the same file, not extracted again
    struct stat before {};
    // The inode before and after a second tree resolves the same member shows whether the file was
    // replaced.
    ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &before), 0);
    // A second, separate tree resolves the same member of the unchanged archive.
    TNodeMan other;
    EXPECT_EQ(other.set(nullptr, chain({zip, QStringLiteral("a.txt")}), -1), true);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &after), 0);
    // Same inode: the second tree reused the file this run extracted.
    EXPECT_EQ(before.st_ino, after.st_ino);
    // The shared list of temporary files holds the path once, though two trees reached it.
    EXPECT_EQ(TNode::getTempFiles().count(temp), 1);

    // the archive changed under the other tree: extracted again
    writeZip(zip, {utf8(QStringLiteral("a.txt"), "newer")});
    // New content and a later time: the first tree extracts a.txt again.
    touchLater(zip);
    EXPECT_EQ(read({zip, QStringLiteral("a.txt")}), "newer");
}

TEST_F(Tree, AFailedExtractionLeavesNoFileBehind)
{
    const QString zip = file(QStringLiteral("bad.zip"));
    // A 5000-byte member whose recorded size is patched to 7, so extraction cannot succeed.
    TestEnv::writeBytes(
        zip, patchSize(zipBytes({utf8(QStringLiteral("a.txt"), QByteArray(5000, 'a'))}), "a.txt", 7));
    const QString temp = memberTemp(zip, QStringLiteral("a.txt"));
    TestEnv::writeBytes(temp, "stale");

    // set still succeeds, and the tree still names the expected temporary path.
    ASSERT_TRUE(tree.set(nullptr, chain({zip, QStringLiteral("a.txt")}), -1));
    EXPECT_EQ(tree.getTempFile(nullptr), temp);
    // The stale file planted at that path is removed, not left looking like a good extraction.
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(Tree, ThumbnailsGetTheirOwnFile)
{
    const QString zip = file(QStringLiteral("pics.zip"));
    writeZip(zip, {utf8(QStringLiteral("p/01.jpg"), "jpeg one"), utf8(QStringLiteral("read.txt"), "text")});
    // getThumbFile takes a whole address and returns a file distinct from the one the view reads.
    const QString thumb = tree.getThumbFile(nullptr, chain({zip, QStringLiteral("p/01.jpg")}));
    EXPECT_TRUE(QFileInfo(thumb).fileName().contains(QStringLiteral("mu_thumb_01.jpg")))
        << thumb.toStdString();
    EXPECT_EQ(TestEnv::readBytes(thumb), "jpeg one");
    // Asking for a thumbnail does not change the tree's current node into a thumbnail.
    EXPECT_FALSE(tree.getRoot()->getThumb());
    EXPECT_NE(tree.getTempFile(nullptr), thumb);
    // A text member gets no thumbnail.
    EXPECT_EQ(tree.getThumbFile(nullptr, chain({zip, QStringLiteral("read.txt")})), QString());
    // A disk path outside any container gets no thumbnail either.
    EXPECT_EQ(tree.getThumbFile(nullptr, file(QStringLiteral("plain.txt"))), QString());
}

TEST_F(Tree, LongNamesKeepAPrefixAndAHash)
{
    // over 255 bytes in UTF-8
    const QString longName =
        QStringLiteral("folder/").repeated(5) + QString(100, QChar(0xD55C)) + QStringLiteral(".txt");
    // 35 bytes of folders, 300 bytes of Hangul and ".txt" make 339 bytes, over the 255-byte limit.
    const QString zip = file(QStringLiteral("long.zip"));
    // The second name drops the last syllable and adds "x", so both names share a long prefix and
    // differ only near the end.
    writeZip(zip, {utf8(longName, "long one"),
                   utf8(longName.left(longName.size() - 5) + QStringLiteral("x.txt"), "long two")});
    EXPECT_EQ(read({zip, longName}), "long one");
    const QString one = tree.getTempFile(nullptr);
    EXPECT_EQ(read({zip, longName.left(longName.size() - 5) + QStringLiteral("x.txt")}), "long two");
    const QString two = tree.getTempFile(nullptr);
    // Two members with the same long prefix still get two files; the hash keeps their shortened
    // names apart.
    EXPECT_NE(one, two);
    for (const QString &t : {one, two}) {
        // Each shortened name fits in 255 bytes and keeps the member's ".txt" ending.
        EXPECT_LE(QFileInfo(t).fileName().toUtf8().size(), 255);
        EXPECT_TRUE(t.endsWith(QStringLiteral(".txt")));
    }
}

TEST_F(Tree, TemporaryNamesOfBooksPdfsAndDisguisedFolders)
{
    // A folder inside the zip is named like a book but holds a plain page.
    const QString zip = file(QStringLiteral("Names.zip"));
    writeZip(zip, {utf8(QStringLiteral("dir.epub/t.htm"), "inside")});
    // a PDF has no members: the walk stops at it
    const QString pdf = file(QStringLiteral("x.pdf"));
    // Only a PDF header is written; the ".pdf" name alone makes it a file that has no members.
    TestEnv::writeBytes(pdf, "%PDF-1.4");
    EXPECT_EQ(read({pdf, QStringLiteral("page1")}), "%PDF-1.4");
    // The "page1" level is ignored, and the tree stays at the root.
    EXPECT_EQ(tree.getNodeLast(), tree.getRoot());
    // a folder of an archive named like a book is no book
    EXPECT_EQ(read({zip, QStringLiteral("dir.epub/t.htm")}), "inside");
    // The page under "dir.epub/" is treated as a plain member: its temporary name ends with
    // "_t.htm.htm".
    EXPECT_TRUE(tree.getTempFile(nullptr).endsWith(QStringLiteral("_t.htm.htm")));

    // a disk folder named like a book adds no ".txt"
    const QString disguised = folder + QStringLiteral("/shelf.epub/a.zip");
    // writeZip creates the zip in a disk folder named shelf.epub.
    writeZip(disguised, {utf8(QStringLiteral("m.txt"), "m")});
    EXPECT_EQ(read({disguised, QStringLiteral("m.txt")}), "m");
    // The member keeps a single added ".txt" and no more, since the disk folder is not taken for a
    // book.
    EXPECT_TRUE(tree.getTempFile(nullptr).endsWith(QStringLiteral("_m.txt.txt")));
    EXPECT_FALSE(tree.getTempFile(nullptr).endsWith(QStringLiteral(".txt.txt.txt")));
}

TEST_F(Tree, HostileAndBrokenArchivesStayInsideTheTemporaryFolder)
{
    // Member names that climb out with ".." or start at "/" must not be written outside the
    // temporary folder.
    const QString zip = file(QStringLiteral("evil.zip"));
    writeZip(zip, {utf8(QStringLiteral("../../escape.txt"), "escape"),
                   utf8(QStringLiteral("/abs/root.txt"), "abs")});
    // Such members are found by their file name alone, like any other namesake.
    EXPECT_EQ(read({zip, QStringLiteral("escape.txt")}), "escape");
    EXPECT_EQ(read({zip, QStringLiteral("root.txt")}), "abs");
    // Nothing appears above the test folder.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/../escape.txt")));
    EXPECT_TRUE(tree.getTempFile(nullptr).startsWith(MuUtils::getTempPath()));

    // 3000 bytes of one repeated value: nothing a reader could take as an archive.
    const QString broken = file(QStringLiteral("broken.zip"));
    TestEnv::writeBytes(broken, QByteArray(3000, '\x07'));
    // set still succeeds; the unreadable archive is opened as a plain file.
    EXPECT_TRUE(tree.set(nullptr, chain({broken, QStringLiteral("a.txt")}), -1));
    // No level is added below the root, and the view is given the broken file itself.
    EXPECT_EQ(tree.getNodeLast(), tree.getRoot());
    EXPECT_EQ(tree.getTempFile(nullptr), broken);

    const QByteArray good = zipBytes({utf8(QStringLiteral("a.txt"), QByteArray(5000, 'a'))});
    // The first half of a valid zip, cut in the middle of its member.
    const QString truncated = file(QStringLiteral("truncated.zip"));
    TestEnv::writeBytes(truncated, good.left(good.size() / 2));
    // The truncated archive is accepted too, rather than failing the whole address.
    EXPECT_TRUE(tree.set(nullptr, chain({truncated, QStringLiteral("a.txt")}), -1));

    // An empty address is the one case here where set returns false.
    EXPECT_FALSE(tree.set(nullptr, QString(), -1));
}

TEST_F(Tree, SevenZipMembersResolveLikeZipMembers)
{
    // Skipped, not failed, where 7z support is missing.
    if (!have7zCommand() || !TMuZip_7z().isLoadDll())
        GTEST_SKIP() << "no 7z command or library";
    const QString archive = file(QStringLiteral("set.7z"));
    // A zip inside the 7z, so a 7z level can lead to another archive.
    const QByteArray inner = zipBytes({utf8(QStringLiteral("in.txt"), "zip in 7z")});
    ASSERT_TRUE(write7z(
        archive, {{QStringLiteral("docs/one.txt"), "seven one"}, {QStringLiteral("inner.zip"), inner}}));
    EXPECT_EQ(read({archive, QStringLiteral("docs/one.txt")}), "seven one");
    EXPECT_EQ(read({archive, QStringLiteral("inner.zip"), QStringLiteral("in.txt")}), "zip in 7z");
}

TEST_F(Tree, TheTreesTemporaryFilesAreDeletedAtExitTheUsersFilesKept)
{
    const QString zip = file(QStringLiteral("clear.zip"));
    writeZip(zip, {utf8(QStringLiteral("a.txt"), "a"),
                   utf8(QStringLiteral("b.epub"), EpubFixtures::epub2Bytes())});
    // A plain member and a book, so both a member file and a chapter file are registered.
    read({zip, QStringLiteral("a.txt")});
    const QString a = tree.getTempFile(nullptr);
    read({zip, QStringLiteral("b.epub")});
    const QString chapter = tree.getTempFile(nullptr);
    ASSERT_TRUE(QFileInfo::exists(a));
    ASSERT_TRUE(QFileInfo::exists(chapter));
    // A temporary file removed under the tree: clearing must pass over it.
    QFile::remove(a); // already gone: removed without error

    // The user's own archive is offered to the list of temporary files.
    TNode::addTemp(zip); // a user's file is never taken into the list
    // NodeMan is a separate instance, but the list of temporary files is shared, so it clears
    // files this test's tree extracted.
    NodeMan.clearTempFiles();
    // The list is empty, the chapter is deleted, and the user's archive is still there.
    EXPECT_TRUE(TNode::getTempFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(chapter));
    EXPECT_TRUE(QFileInfo::exists(zip));

    // a file deleted under the tree is extracted again on the next visit
    EXPECT_EQ(read({zip, QStringLiteral("a.txt")}), "a");
}

TEST_F(Tree, ListsOfTheCurrentContainer)
{
    const QByteArray inner = zipBytes({utf8(QStringLiteral("i.txt"), "i")});
    const QString zip = file(QStringLiteral("lists.zip"));
    writeZip(zip, {utf8(QStringLiteral("a.txt"), "a"), utf8(QStringLiteral("in.zip"), inner)});
    // The current container is in.zip, one level below the outer archive.
    read({zip, QStringLiteral("in.zip"), QStringLiteral("i.txt")});

    // getFileList lists the members of the current container, in.zip.
    EXPECT_EQ(*tree.getFileList(nullptr), QStringList{QStringLiteral("i.txt")});
    // getFolderList lists the members of the level above, the outer archive.
    EXPECT_EQ(*tree.getFolderList(nullptr), (QStringList{QStringLiteral("a.txt"), QStringLiteral("in.zip")}));
    // getFolderListAll gives whole addresses for the outer archive's members, plus the current
    // member below in.zip.
    EXPECT_EQ(*tree.getFolderListAll(nullptr),
              (QStringList{chain({zip, QStringLiteral("a.txt")}), chain({zip, QStringLiteral("in.zip")}),
                           chain({zip, QStringLiteral("in.zip"), QStringLiteral("i.txt")})}));
    // getNodeFileName leaves out the root: "in.zip\ti.txt".
    EXPECT_EQ(tree.getNodeFileName(tree.getNodeLast()),
              chain({QStringLiteral("in.zip"), QStringLiteral("i.txt")}));

    // goFirst moves to the first member of the current container, here its only one.
    ASSERT_TRUE(tree.goFirst(nullptr));
    EXPECT_EQ(tree.getNodeLast()->getName(), QStringLiteral("i.txt"));
    // There is no page 5 in a one-member container, so goPage returns false.
    EXPECT_FALSE(tree.goPage(nullptr, 5));

    QStringList list{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    // With a two-level address, the three-entry list keeps "x" and ends with the address's two
    // levels.
    tree.changeListLast(nullptr, &list, chain({QStringLiteral("/p.zip"), QStringLiteral("q.txt")}));
    EXPECT_EQ(list, (QStringList{QStringLiteral("x"), QStringLiteral("/p.zip"), QStringLiteral("q.txt")}));
}

} // namespace

namespace {

// The same size always gives the same bytes, and bytes this scattered barely compress, so a zip of
// them stays about as large as its contents.
QByteArray noise(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    // A linear congruential step from a fixed seed. Each byte is the top eight bits of the state,
    // which vary more than the low ones.
    quint32 state = 12345;
    for (char &c : out) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return out;
}

// Members the view could not open, or that would fill the disk or pass the
// tree's budget, are refused before a byte is written, with a message the view
// shows; a member holding more than its archive declares is cut off.
TEST_F(Tree, ExtractionIsBounded)
{
    // Two members carry patched recorded sizes; small.txt is left intact as the control.
    const QString zip = file(QStringLiteral("bounds.zip"));
    TestEnv::writeBytes(
        zip, patchSize(patchSize(zipBytes({utf8(QStringLiteral("huge.txt"), QByteArray(5000, 'h')),
                                           utf8(QStringLiteral("liar.txt"), QByteArray(200000, 'l')),
                                           utf8(QStringLiteral("small.txt"), "small")}),
                                 "huge.txt", 0xC0000000u),
                       "liar.txt", 1000));
    // Each case pairs a member with the key of the error it must raise.
    struct Case {
        const char *member;
        const char *message; // the reason's key
    };
    // huge.txt claims 0xC0000000 bytes (3 GiB) for 5000 real ones; liar.txt claims 1000 but holds
    // 200000.
    for (const Case &c : {Case{"huge.txt", "ExtractTooLarge"}, Case{"liar.txt", "ExtractDamaged"}}) {
        SCOPED_TRACE(c.member);
        ASSERT_TRUE(tree.set(nullptr, chain({zip, QString::fromLatin1(c.member)}), -1));
        EXPECT_FALSE(QFileInfo::exists(tree.getTempFile(nullptr)));
        // Both keys are checked, and the message must name the member.
        EXPECT_EQ(tree.getLastErrorInfo().key, QString::fromLatin1(c.message));
        EXPECT_TRUE(tree.getLastError().contains(QString::fromLatin1(c.member)))
            << tree.getLastError().toStdString();
    }
    // A good member afterwards clears the error and extracts normally.
    EXPECT_EQ(read({zip, QStringLiteral("small.txt")}), "small");
    EXPECT_TRUE(tree.getLastError().isEmpty());
    // Only small.txt's five bytes are counted; the refused members add nothing.
    EXPECT_EQ(tree.getExtracted(), 5);
    // A new tree's default budget is 4 GiB.
    EXPECT_EQ(TNodeMan().getExtractLimit(), int64_t{4} * 1024 * 1024 * 1024);
}

// A container is reached by its own name's bytes, whatever they are: two names that
// differ in one byte that is not UTF-8 are two files, each read and extracted as
// itself, and an unchanged one is not extracted again.
TEST_F(Tree, AContainerIsReachedByItsNamesBytes)
{
    const bool sevenZip = have7zCommand() && TMuZip_7z().isLoadDll();
    // Paths are built as raw bytes, so a name need not be valid UTF-8.
    const QByteArray base = QFile::encodeName(folder) + "/";
    const QByteArray book = EpubFixtures::epub2Bytes();
    // The stems are raw byte names; the last holds a backslash, which on disk is a plain
    // character.
    for (const QByteArray &stem : {QByteArray("m\xFF"), QByteArray("\xC7\xD1\xB1\xDB"), QByteArray("m\\b")}) {
        for (const char *ext : {".zip", ".epub", ".7z"}) {
            if (QByteArray(ext) == ".7z" && !sevenZip)
                continue;
            SCOPED_TRACE((stem + ext).toHex().toStdString());
            // One file under the name, another under the name with one byte changed.
            const QByteArray names[] = {base + stem + ext, base + stem + "\xFE" + ext};
            QStringList paths;
            for (const QByteArray &name : names) {
                // The content is written under a plain name, then renamed with the C call to the
                // raw bytes, so the disk name is exactly those bytes.
                const QString plain = file(QStringLiteral("plain") + QLatin1String(ext));
                // Each file's text is the hex of its own name, so the text read shows which of the
                // two files was reached.
                const QByteArray text = name.toHex();
                if (QByteArray(ext) == ".zip")
                    writeZip(plain, {utf8(QStringLiteral("inner.zip"),
                                          zipBytes({utf8(QStringLiteral("a.txt"), text)}))});
                else if (QByteArray(ext) == ".7z")
                    ASSERT_TRUE(write7z(plain, {{QStringLiteral("a.txt"), text}}));
                else
                    TestEnv::writeBytes(plain, book);
                ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), name.constData()), 0);
                // FileNameBytes::decode gives the string form of the raw name that the tree is
                // handed.
                paths << FileNameBytes::decode(name);
            }
            for (const QString &path : paths) {
                // Both EPUBs hold the same book, so only that a chapter opens is checked.
                if (QByteArray(ext) == ".epub") {
                    ASSERT_TRUE(tree.setLevels(nullptr, {path, QStringLiteral("OEBPS/text/c2.xhtml")}));
                    EXPECT_EQ(EpubFixtures::chapterFileText(tree.getTempFile(nullptr)),
                              QStringLiteral("chapter two"));
                    continue;
                }
                // A zip is reached through an inner zip, so the raw name must survive one more
                // level; a 7z holds a.txt directly.
                const QStringList address =
                    QByteArray(ext) == ".zip"
                        ? QStringList{path, QStringLiteral("inner.zip"), QStringLiteral("a.txt")}
                        : QStringList{path, QStringLiteral("a.txt")};
                // Levels as a document's address holds them: "\" is a character of a disk name.
                ASSERT_TRUE(tree.setLevels(nullptr, address));
                // Encoding the path back must give the original bytes, whose hex is the text
                // written into that file.
                EXPECT_EQ(TestEnv::readBytes(tree.getTempFile(nullptr)), FileNameBytes::encode(path).toHex());
                EXPECT_EQ(resolved(tree), address);
                // The temporary file is named by text, and reused while the container is unchanged.
                const QString temp = tree.getTempFile(nullptr);
                // The temporary name is valid text even when the container's name is not.
                EXPECT_TRUE(FileNameBytes::isText(temp)) << FileNameBytes::shown(temp).toStdString();
                struct stat before {};
                ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &before), 0);
                // A second tree on the unchanged container reuses the extracted file instead of
                // writing it again.
                TNodeMan other;
                ASSERT_TRUE(other.setLevels(nullptr, address));
                struct stat after {};
                ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &after), 0);
                EXPECT_EQ(before.st_ino, after.st_ino) << "extracted again";
            }
        }
    }
}

// A pipe named like an archive is no archive: it is refused at once rather than
// waited on for a writer.
TEST_F(Tree, APipeNamedLikeAnArchiveIsRefusedAtOnce)
{
    // Each archive kind named by an extension is tried as a pipe.
    for (const char *name : {"/pipe.zip", "/pipe.epub", "/pipe.7z"}) {
        SCOPED_TRACE(name);
        const QString pipe = folder + QLatin1String(name);
        // Opening a pipe to read waits for a writer, so a tree that opened it would hang the test.
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        TNodeMan fresh;
        // The result is not checked; the point is that the call returns.
        fresh.set(nullptr, chain({pipe, QStringLiteral("a.txt")}), -1);
        // The pipe is refused before any member is listed.
        EXPECT_FALSE(fresh.getRoot()->hasChild());
    }
}

// The inner archive read only to reach its member counts against the budget.
TEST_F(Tree, NestedArchivesCountEveryLevel)
{
    const QString outer = file(QStringLiteral("outer.zip"));
    // Noise keeps both the member and inner.zip near 60000 bytes, so each level fits under 100000
    // but the two together exceed it.
    const QByteArray inner = zipBytes({utf8(QStringLiteral("doc.txt"), noise(60000))});
    writeZip(outer, {utf8(QStringLiteral("inner.zip"), inner)});
    const QStringList address{outer, QStringLiteral("inner.zip"), QStringLiteral("doc.txt")};

    // The budget covers everything this tree extracts.
    tree.setExtractLimit(100000); // each level fits, both do not
    ASSERT_TRUE(tree.set(nullptr, chain(address), -1));
    EXPECT_FALSE(QFileInfo::exists(tree.getTempFile(nullptr)));
    EXPECT_EQ(tree.getLastErrorInfo().key, QStringLiteral("ExtractOverLimit"))
        << tree.getLastError().toStdString();
    // The count stays within the budget; it does not pass the limit before refusing.
    EXPECT_LE(tree.getExtracted(), 100000);

    // (another copy: the first tree's extraction of inner.zip would be reused)
    const QString copy = file(QStringLiteral("copy.zip"));
    // A copy, because the first tree's extraction of inner.zip would be reused from the original.
    ASSERT_TRUE(QFile::copy(outer, copy));
    TNodeMan roomy;
    roomy.setExtractLimit(200000);
    // With 200000, room for both levels.
    ASSERT_TRUE(roomy.set(nullptr, chain({copy, address[1], address[2]}), -1));
    EXPECT_EQ(TestEnv::readBytes(roomy.getTempFile(nullptr)), noise(60000));
    // The count is the inner zip's size plus the member's 60000 bytes, so both levels are counted.
    EXPECT_EQ(roomy.getExtracted(), inner.size() + 60000);
}

// A small 7z whose member unpacks to more than the budget is refused at once.
TEST_F(Tree, SevenZipMemberOverTheBudgetIsRefused)
{
    if (!have7zCommand() || !TMuZip_7z().isLoadDll())
        GTEST_SKIP() << "no 7z command or library";
    // Four MiB of zeros compress to almost nothing, so the archive is small while its member is
    // large.
    const QString archive = file(QStringLiteral("bomb.7z"));
    ASSERT_TRUE(write7z(archive, {{QStringLiteral("zeros.txt"), QByteArray(4 * 1024 * 1024, '\0')},
                                  {QStringLiteral("note.txt"), "note"}}));
    // The archive must really be under 64 KiB for the case to mean anything.
    ASSERT_LT(QFileInfo(archive).size(), 64 * 1024);
    // A 1 MiB budget, a quarter of the member's unpacked size.
    tree.setExtractLimit(1024 * 1024);
    // set succeeds, but nothing is written and the budget error is reported.
    ASSERT_TRUE(tree.set(nullptr, chain({archive, QStringLiteral("zeros.txt")}), -1));
    EXPECT_FALSE(QFileInfo::exists(tree.getTempFile(nullptr)));
    EXPECT_EQ(tree.getLastErrorInfo().key, QStringLiteral("ExtractOverLimit"))
        << tree.getLastError().toStdString();
    // A small member of the same archive still opens after the refusal.
    EXPECT_EQ(read({archive, QStringLiteral("note.txt")}), "note");
}

} // namespace
