/*
 * Exercises TMuFileBase through case tables: the kind lookups and yes/no questions that go by the
 * default extension lists, the list builders that join those lists, a single-name open/close
 * cycle, and the static list helpers. Every test except EmptyListSettersClearTheirCompanions reads
 * the process-wide lists as they start out. That test therefore holds a ListGuard, which writes
 * the lists back when the test ends so later tests still see the defaults. Each table row streams
 * its name into the failure message, so a failing row names itself.
 */
#include "core/Mufilebase.h"
#include "core/Muutil.h"

#include "tests/support/TestEnv.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

using namespace MuFileTypes;

// One row of the kind table: the name, what getFileType must answer, and what getFileTypeEx must
// answer. The two differ in this table only for "c.html", where the extended lookup reports HTML
// instead of text.
struct KindCase {
    const char *name;
    MuFileType type;
    MuFileType typeEx;
};

TEST(MuFileBase, KindsGoByTheExtensionAsWritten)
{
    // "dir.d/noext" and "a/b.c/photo.jpeg" show that a dot in a folder name is not taken as the
    // extension; only the last part of the path counts.
    const KindCase cases[] = {
        {"a.txt", TYPE_TEXT, TYPE_TEXT},
        {"b.HTM", TYPE_NONE, TYPE_NONE}, // upper case matches no list
        {"c.html", TYPE_TEXT, TYPE_HTML},
        {"d.pdf", TYPE_IMAGE, TYPE_IMAGE}, // the Image list holds ".pdf"
        {"e.tar.gz", TYPE_ZIP, TYPE_ZIP},  // extension ".gz"
        {"f.cbz", TYPE_ZIP, TYPE_ZIP},
        {"g.iss", TYPE_ISS, TYPE_ISS},
        {"h.epub", TYPE_EBOOK, TYPE_EBOOK},
        {"dir.d/noext", TYPE_NONE, TYPE_NONE},
        {"", TYPE_NONE, TYPE_NONE},
        {"x.unknown", TYPE_NONE, TYPE_NONE},
        {"a/b.c/photo.jpeg", TYPE_IMAGE, TYPE_IMAGE},
    };
    // Rows stay independent: a failing EXPECT reports and moves on to the next row.
    for (const KindCase &c : cases) {
        EXPECT_EQ(MuFileBase.getFileType(c.name), c.type) << c.name;
        EXPECT_EQ(TMuFileBase::getFileTypeEx(c.name), c.typeEx) << c.name;
    }
}

// Each flag is the expected answer of one question, asked first without and then with archives
// allowed, in the column order of the table below.
struct QuestionCase {
    const char *name;
    bool text, textZip, image, imageZip, support, supportZip;
};

TEST(MuFileBase, TextImageAndSupportQuestions)
{
    // Read from the rows: ".zip" counts as text or image only with archives allowed, ".mp3" is
    // text but not support, and "x.JPG" answers like "x.unknown" because the lists match case.
    const QuestionCase cases[] = {
        // name          text   textZ  image  imageZ support supportZ
        {"x.epub", true, true, false, false, true, true},
        {"x.jpg", false, false, true, true, true, true},
        {"x.zip", false, true, false, true, false, true},
        {"x.mp3", true, true, false, false, false, false},
        {"x.pdf", false, false, true, true, false, false},
        {"x.unknown", true, true, false, false, true, true},
        {"x.JPG", true, true, false, false, true, true},
    };
    for (const QuestionCase &c : cases) {
        EXPECT_EQ(MuFileBase.isTextFile(c.name, false), c.text) << c.name;
        EXPECT_EQ(MuFileBase.isTextFile(c.name, true), c.textZip) << c.name;
        EXPECT_EQ(MuFileBase.isImageFile(c.name, false), c.image) << c.name;
        EXPECT_EQ(MuFileBase.isImageFile(c.name, true), c.imageZip) << c.name;
        EXPECT_EQ(MuFileBase.isSupportFile(c.name, false), c.support) << c.name;
        EXPECT_EQ(MuFileBase.isSupportFile(c.name, true), c.supportZip) << c.name;
    }
}

TEST(MuFileBase, ListBuildersJoinTheListsInOrder)
{
    // These copies of the default lists let each builder result below be written as a join of
    // them, so a change to a default list must be made here too.
    const QString image = ".jpg;.jpeg;.png;.bmp;.gif;.tiff;.tif;.pic;.pdf;.webp;.wbp";
    const QString text = ".txt;.doc;.smi;.ass;.s2k;.srt;.csv;.ini;.url;.nfo;.cmd;.bat";
    const QString html = ".htm;.html;.xhtm;.xhtml";
    const QString zip = ".zip;.7z;.rar;.bz2;.lha;.lzh;.arj;.cbz;.cbr;.gz;.tgz;.tar.gz;.tar;.jar";
    // Example: getExtAll is Image;Text;Html;.epub;.pdf;Zip, so ".pdf" appears twice, once inside
    // the Image list and once on its own.
    EXPECT_EQ(TMuFileBase::getExtAll(), image + ";" + text + ";" + html + ";.epub;.pdf;" + zip);
    // getExtText puts ".iss" after ".epub" and, with true, appends the Zip list; getExtTextOnly
    // below leaves ".epub" out, and getExtHtml(true) is Html followed by Zip.
    EXPECT_EQ(TMuFileBase::getExtText(false), text + ";" + html + ";.epub;.iss");
    EXPECT_EQ(TMuFileBase::getExtText(true), text + ";" + html + ";.epub;.iss;" + zip);
    EXPECT_EQ(TMuFileBase::getExtTextOnly(), text + ";" + html + ";.iss");
    EXPECT_EQ(TMuFileBase::getExtHtml(true), html + ";" + zip);
    EXPECT_EQ(TMuFileBase::getExtImage(false), image + ";.pdf");
    EXPECT_EQ(TMuFileBase::getExtImage(true), image + ";.pdf;" + zip);
    EXPECT_EQ(TMuFileBase::getExtImageOnly(), image);
    // ".pdf" is taken out of the middle of the Image list here, not trimmed from its end.
    EXPECT_EQ(TMuFileBase::getExtImage_NoPdf(), ".jpg;.jpeg;.png;.bmp;.gif;.tiff;.tif;.pic;.webp;.wbp");
    EXPECT_EQ(TMuFileBase::getExtMuImg(), ".muimg");
    EXPECT_EQ(TMuFileBase::getExtFont(), ".ttf;.otf");
}

// Restores the process-wide lists after a test that changes them.
struct ListGuard {
    // Copies every static list when the guard is made; the destructor writes each one back, and it
    // runs even when an ASSERT returns from the test early.
    QString image = TMuFileBase::m_sExtList_Image, text = TMuFileBase::m_sExtList_Text,
            html = TMuFileBase::m_sExtList_Html, ebook = TMuFileBase::m_sExtList_Ebook,
            pdf = TMuFileBase::m_sExtList_Pdf, zip = TMuFileBase::m_sExtList_Zip;
    ~ListGuard()
    {
        TMuFileBase::m_sExtList_Image = image;
        TMuFileBase::m_sExtList_Text = text;
        TMuFileBase::m_sExtList_Html = html;
        TMuFileBase::m_sExtList_Ebook = ebook;
        TMuFileBase::m_sExtList_Pdf = pdf;
        TMuFileBase::m_sExtList_Zip = zip;
    }
};

// The guard undoes both setters when the test ends, whatever their outcome.
TEST(MuFileBase, EmptyListSettersClearTheirCompanions)
{
    ListGuard guard;
    // "0" given to the Image setter empties the Pdf list as well, so a ".pdf" name loses its kind
    // too.
    TMuFileBase::setExtList_Image("0");
    EXPECT_TRUE(TMuFileBase::getExtPdf().isEmpty());
    EXPECT_EQ(MuFileBase.getFileType("x.pdf"), TYPE_NONE); // an empty Pdf list is not tested
    // Emptying the Text list also empties the Html and Ebook lists, so ".epub" stops matching.
    TMuFileBase::setExtList_Text("");
    EXPECT_TRUE(TMuFileBase::getExtHtml(false).isEmpty());
    EXPECT_TRUE(TMuFileBase::getExtEbook().isEmpty());
    EXPECT_EQ(MuFileBase.getFileType("x.epub"), TYPE_NONE);
}

TEST(MuFileBase, OpenKeepsTheNameAndCloseForgetsIt)
{
    TMuFileBase base;
    // The name "0" is refused and leaves the object unopened.
    EXPECT_FALSE(base.open("0", "sub"));
    EXPECT_FALSE(base.isOpened());
    ASSERT_TRUE(base.open("a.zip", "sub"));
    EXPECT_TRUE(base.isOpened());
    // After opening "a.zip" the zip list and the table-of-contents list each hold just that name,
    // and getFile_Name returns it for index 7; the list form with an empty list returns "0".
    EXPECT_EQ(base.getZipList(), QStringList{"a.zip"});
    EXPECT_EQ(base.getTocList(), QStringList{"a.zip"});
    EXPECT_EQ(base.getFile_Name(7), "a.zip");
    EXPECT_EQ(base.getFile_Name(QStringList{}, 0), "0");

    // Re-opening with the stored names must survive close() clearing them.
    ASSERT_TRUE(base.open());
    // A negative index reads the single stored name, and an index past it gives empty text; the
    // page count of this open is 1.
    EXPECT_EQ(base.getFileNameSub(-3), "a.zip");
    EXPECT_EQ(base.getFileNameSub(1), "");
    EXPECT_EQ(base.getPageMax(), 1);

    // setPage(1) is ignored because 0 is the last valid page. With nothing nested, the last file
    // is the base itself, there is no sub file, and closeLast reports false.
    base.setPage(0);
    base.setPage(1); // beyond the page count
    EXPECT_EQ(base.getPage(), 0);
    EXPECT_EQ(base.getMuFileLast(), &base);
    EXPECT_EQ(base.getMuFileLastSub(), nullptr);
    EXPECT_FALSE(base.closeLast());

    // close drops the open state and the name lists, so getFileNameSub(0) is empty afterward.
    base.close();
    EXPECT_FALSE(base.isOpened());
    EXPECT_TRUE(base.getZipList().isEmpty());
    EXPECT_EQ(base.getFileNameSub(0), "");
}

TEST(MuFileBase, IndexOfReadsNumbersAndNames)
{
    TMuFileBase base;
    const QStringList list{"alpha", "Beta", "gamma"};
    // "#2" and "17" are read as numbers and returned even past the list's end. Names match without
    // regard to case. An empty text, an unknown name or a number too large for the int all give 0.
    EXPECT_EQ(base.indexOf(list, "#2"), 2);
    EXPECT_EQ(base.indexOf(list, "17"), 17);
    EXPECT_EQ(base.indexOf(list, ""), 0);
    EXPECT_EQ(base.indexOf(list, "beta"), 1);
    EXPECT_EQ(base.indexOf(list, "GAMMA"), 2);
    EXPECT_EQ(base.indexOf(list, "delta"), 0);
    EXPECT_EQ(base.indexOf(list, "99999999999"), 0); // too large for a number
}

TEST(MuFileBase, ArrayListSkipsTemporaryFilesAndDuplicates)
{
    // Only the first call adds a path. The others are refused: a duplicate that differs only in
    // case, a path under MuUtils::getTempPath(), a call with no owner, and the name "0".
    QObject owner;
    QStringList list;
    TMuFileBase::addArrayList(&owner, list, "/books/A.zip");
    TMuFileBase::addArrayList(&owner, list, "/books/a.ZIP"); // same ignoring case
    TMuFileBase::addArrayList(&owner, list, MuUtils::getTempPath() + "x.txt");
    TMuFileBase::addArrayList(nullptr, list, "/books/b.txt"); // no owner
    TMuFileBase::addArrayList(&owner, list, "0");
    EXPECT_EQ(list, QStringList{"/books/A.zip"});
    // toString joins with tabs and skips empty entries.
    EXPECT_EQ(TMuFileBase::toString(QStringList{"a", "", "b"}), "a\tb");
}

TEST(MuFileBase, ChangeListLastReplacesTheTailAfterTheLastArchive)
{
    QObject owner;
    struct Case {
        QStringList list;
        QString name;
        QStringList expected;
    };
    // In the first two rows everything after "a.zip" is replaced by the new name. In rows without
    // any archive entry, and in the empty list, the result is the new name alone.
    const Case cases[] = {
        {{"a.zip", "b.txt", "c.txt"}, "d.txt", {"a.zip", "d.txt"}},
        {{"a.zip", "b.zip", "c.txt"}, "d.zip", {"a.zip", "d.zip"}},
        {{"a.txt", "", "b.txt"}, "c.txt", {"c.txt"}},
        {{"a.txt", "b.txt"}, "c.zip", {"c.zip"}},
        {{}, "c.txt", {"c.txt"}},
    };
    for (const Case &c : cases) {
        // Each row works on its own copy, since changeListLast edits the list in place.
        QStringList list = c.list;
        TMuFileBase::changeListLast(&owner, list, c.name);
        EXPECT_EQ(list, c.expected) << c.list.join(',').toStdString() << " + " << c.name.toStdString();
    }
}

} // namespace

namespace {

TEST(MuFileBase, StoredFileIsReadWhole)
{
    // The file starts with a UTF-8 byte-order mark. It may come back as U+FEFF, so the check at
    // 208 removes that character before comparing.
    const QString path = TestEnv::freshDir() + "/note.txt";
    TestEnv::writeBytes(path, "\xEF\xBB\xBFhello");
    TMuFileBase base;
    // Before any open, getFile returns null.
    EXPECT_EQ(base.getFile(nullptr, 0), nullptr); // nothing opened
    ASSERT_TRUE(base.open(path, ""));
    // The name and index given to getText do not change the result for a single plain file; the
    // whole text comes back.
    const std::unique_ptr<char16_t[]> text = base.getText(nullptr, "any", 3);
    ASSERT_TRUE(text);
    EXPECT_EQ(QString::fromUtf16(text.get()).remove(QChar(0xFEFF)), "hello");
    // getImage with a list returns a non-null result here. The list form of getFile with an empty
    // list and getImage with no arguments both return null.
    EXPECT_TRUE(base.getImage(nullptr, QStringList{"x"}, 0));
    EXPECT_EQ(base.getFile(nullptr, QStringList{}, 0), nullptr);
    EXPECT_EQ(base.getImage(), nullptr);
}

} // namespace
