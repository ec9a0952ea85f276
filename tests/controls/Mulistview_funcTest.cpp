/*
 * Tests the list view's free helpers: the plain-integer check StrToNum, the sort comparison, the
 * naming of numbered part files, and CSV, tab-separated and HTML export from a QStandardItemModel.
 * The exports write the captions, then one line per row, and split the rows over numbered files
 * when given a nonzero rows-per-file count, repeating the captions in each part. CSV and tab files
 * are compared as UTF-8 bytes, and HTML as text through the ANSI code page.
 */
#include "controls/Mulistview_func.h"

#include "platform/AnsiCodePage.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A report list: captions, then rows of shown texts (column 0 is the row's caption).
std::unique_ptr<QStandardItemModel> makeList(const QStringList &captions, const QList<QStringList> &rows)
{
    // The model is sized rows by captions, so a row given fewer texts leaves its last cells
    // without items.
    auto model = std::make_unique<QStandardItemModel>(int(rows.size()), int(captions.size()));
    model->setHorizontalHeaderLabels(captions);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            model->setItem(r, c, new QStandardItem(rows[r][c]));
    return model;
}

std::unique_ptr<QStandardItemModel> threeRows()
{
    // The cells mix commas, grouped and leading-zero digits, CRLF, Hangul, HTML special characters
    // and a tab.
    return makeList({"Name", "Qty", "Code"},
                    {{"a,b", "1,234", "0123"}, {"x\r\ny", "0.5", "0"}, {"한글 <b>&\"", "", "7\tz"}});
}

} // namespace

TEST(MulistviewFunc, StrToNumAcceptsOnlyPlainIntegers)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{"1,234", "1234"},
                 {"  42 ", "42"},
                 {"-17", "-17"},
                 {"0", "0"},
                 {"012", ""},
                 {"+5", ""},
                 {"-0", ""},
                 {"1.5", ""},
                 {"abc", ""},
                 {"", ""},
                 {"9223372036854775807", "9223372036854775807"},
                 {"9223372036854775808", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(MuListView_StrToNum(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MulistviewFunc, SortOrderPutsNumbersByValueThenTextsNaturally)
{
    QStringList cells = {"b", "10", "2024-10-1", "-17", "A", "2", "2024-3-9", "1,000", ""};
    // Numbers come first by value ("1,000" as 1000), then the empty text, then other texts with
    // digit runs compared as numbers, so 2024-3-9 comes before 2024-10-1 and "A" before "b".
    std::stable_sort(cells.begin(), cells.end(),
                     [](const QString &a, const QString &b) { return MuListView_CompareText(a, b) < 0; });
    EXPECT_EQ(cells, QStringList({"-17", "2", "10", "1,000", "", "2024-3-9", "2024-10-1", "A", "b"}));
}

TEST(MulistviewFunc, PartFileNames)
{
    // A three-digit zero-padded number goes before the last extension of the file name.
    EXPECT_EQ(MuListView_PartFileName("/out/list.csv", 2), "/out/list002.csv");
    // A dot in the folder name is not an extension: the number is appended, followed by a trailing
    // dot.
    EXPECT_EQ(MuListView_PartFileName("/out/a.b/list", 12), "/out/a.b/list012.");
    // Numbers past 999 take four digits.
    EXPECT_EQ(MuListView_PartFileName("list.tar.txt", 1000), "list.tar1000.txt");
}

TEST(MulistviewFunc, DelimitedExportsOfThreeRowsAreExact)
{
    const auto list = threeRows();
    const QString dir = TestEnv::freshDir();
    ASSERT_TRUE(MuListView_SaveToCsv(*list, dir + "/l.csv", 0));
    ASSERT_TRUE(MuListView_SaveToXls(*list, dir + "/l.xls", 0));
    // Cells are not quoted. "1,234" loses its comma, "0123" and "0" gain a leading backtick, and
    // "a,b", "0.5" and CRLF inside a cell are written as they stand. Every line ends with a
    // separator and CRLF.
    EXPECT_EQ(TestEnv::readBytes(dir + "/l.csv"), QString("Name,Qty,Code,\r\n"
                                                          "a,b,1234,`0123,\r\n"
                                                          "x\r\ny,0.5,`0,\r\n"
                                                          "한글 <b>&\",,7\tz,\r\n")
                                                      .toUtf8());
    EXPECT_EQ(TestEnv::readBytes(dir + "/l.xls"), QString("Name\tQty\tCode\t\r\n"
                                                          "a,b\t1234\t`0123\t\r\n"
                                                          "x\r\ny\t0.5\t`0\t\r\n"
                                                          "한글 <b>&\"\t\t7\tz\t\r\n")
                                                      .toUtf8());
}

TEST(MulistviewFunc, HtmlExportOfThreeRowsIsExactAndEscaped)
{
    const auto list = threeRows();
    const QString dir = TestEnv::freshDir();
    ASSERT_TRUE(MuListView_SaveToHtml(*list, dir + "/목록.v1.html", QString(), 0));
    // The title is the file name without its last extension; cells are shown unconverted, with <,
    // >, & and " escaped.
    const QString expected =
        "<HTML>\r\n"
        "<META HTTP-EQUIV='Content-Type' CONTENT=\"text/html; charset=euc-kr\">\r\n"
        "<STYLE> td,table,body { font-face=굴림체; font-size:11pt; } </STYLE>\r\n"
        "<BODY>\r\n"
        "<FONT STYLE='font-size:14pt;'><B>목록.v1</B></FONT>\r\n"
        "<TABLE BORDER=1 CELLSPACING=1 CELLPADDING=1>\r\n"
        "<TR><TD BGCOLOR=silver>Name</TD><TD BGCOLOR=silver>Qty</TD><TD BGCOLOR=silver>Code</TD></TR>\r\n"
        "<TR><TD>a,b</TD><TD>1,234</TD><TD>0123</TD></TR>\r\n"
        "<TR><TD>x\r\ny</TD><TD>0.5</TD><TD>0</TD></TR>\r\n"
        "<TR><TD>한글 &lt;b&gt;&amp;&quot;</TD><TD></TD><TD>7\tz</TD></TR>\r\n"
        "</TABLE>\r\n</BODY>\r\n</HTML>\r\n";
    EXPECT_EQ(TestEnv::readBytes(dir + "/목록.v1.html"), AnsiCodePage::toAnsi(expected));
}

TEST(MulistviewFunc, SplitExportsMakeNumberedPartsEachWithHeader)
{
    const auto list = makeList({"N", "V"}, {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}});
    // A negative count splits the rows the same as its positive value: 5 rows at 2 per file make
    // parts of 2, 2 and 1, each with its captions line.
    for (int perFile : {2, -2}) {
        const QString dir = TestEnv::freshDir();
        ASSERT_TRUE(MuListView_SaveToCsv(*list, dir + "/list.csv", perFile));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files),
                  QStringList({"list001.csv", "list002.csv", "list003.csv"}));
        EXPECT_EQ(TestEnv::readBytes(dir + "/list002.csv"), QByteArray("N,V,\r\n3,c,\r\n4,d,\r\n"));
        EXPECT_EQ(TestEnv::readBytes(dir + "/list003.csv"), QByteArray("N,V,\r\n5,e,\r\n"));
    }
    const QString dir = TestEnv::freshDir();
    // At 3 rows per file the second HTML part holds rows 4 and 5 and is closed like a whole page.
    ASSERT_TRUE(MuListView_SaveToHtml(*list, dir + "/t.html", "T", 3));
    const QByteArray second = TestEnv::readBytes(dir + "/t002.html");
    EXPECT_TRUE(second.startsWith("<HTML>\r\n"));
    EXPECT_TRUE(second.endsWith("<TR><TD>5</TD><TD>e</TD></TR>\r\n</TABLE>\r\n</BODY>\r\n</HTML>\r\n"));
}

TEST(MulistviewFunc, EmptyListWritesHeaderOnlyOrNoParts)
{
    const auto list = makeList({"N", "V"}, {});
    const QString dir = TestEnv::freshDir();
    ASSERT_TRUE(MuListView_SaveToXls(*list, dir + "/e.txt", 0));
    // With no rows the tab-separated file holds only the captions line.
    EXPECT_EQ(TestEnv::readBytes(dir + "/e.txt"), QByteArray("N\tV\t\r\n"));
    ASSERT_TRUE(MuListView_SaveToHtml(*list, dir + "/e.html", "E", 0));
    EXPECT_TRUE(TestEnv::readBytes(dir + "/e.html").endsWith("</TR>\r\n</TABLE>\r\n</BODY>\r\n</HTML>\r\n"));
    // A split export of no rows writes no part at all and still reports success.
    ASSERT_TRUE(MuListView_SaveToCsv(*list, dir + "/p.csv", 5));
    EXPECT_FALSE(QFileInfo::exists(dir + "/p001.csv"));
}

TEST(MulistviewFunc, FailedWritesAreReportedAndKeepWhatWasThere)
{
    const auto list = makeList({"N"}, {{"1"}, {"2"}, {"3"}});
    const QString dir = TestEnv::freshDir();
    EXPECT_FALSE(MuListView_SaveToCsv(*list, dir + "/missing/l.csv", 0));
    EXPECT_FALSE(MuListView_SaveToHtml(*list, dir + "/missing/l.html", "", 0));

    // A folder in the way of the second part stops the export after the first.
    ASSERT_TRUE(QDir(dir).mkpath("s002.csv"));
    EXPECT_FALSE(MuListView_SaveToCsv(*list, dir + "/s.csv", 2));
    // The first part stays complete on disk after the later failure.
    EXPECT_EQ(TestEnv::readBytes(dir + "/s001.csv"), QByteArray("N,\r\n1,\r\n2,\r\n"));
    EXPECT_TRUE(QFileInfo(dir + "/s002.csv").isDir());
}
