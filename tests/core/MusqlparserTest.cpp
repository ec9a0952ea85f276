/*
 * Checks TMuSqlParser, which splits a writable UTF-16 table text in place into rows and cells and
 * turns each data row into a TMuHash record keyed by the header row's names. Each test copies its
 * text into a Table and builds a parser over it with a row separator, a cell separator and a
 * column limit. It then pulls records with parse until that returns null and flattens them with
 * pairsOf so that whole results compare at once. Further tests cover trimming, the limit, unusable
 * input, first/next stepping, parseOne, a given header, column lists, the UTF-8 round trip and
 * PacketDispatcher.
 */
#include "core/Musqlparser.h"

#include "core/MuHash.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A private, writable copy of a table text: the parser splits it in place.
struct Table {
    // Copies text.size() + 1 units so that the NUL utf16() puts after the text stays as the end
    // mark. The parser writes into this buffer, so each test keeps its Table alive for as long as
    // its parser.
    explicit Table(const QString &text) : units(text.utf16(), text.utf16() + text.size() + 1) {}
    char16_t *data() { return units.data(); }
    std::vector<char16_t> units;
};

// A record as "name=value" texts in name order, to compare in one go.
QStringList pairsOf(const TMuHash &record)
{
    QStringList out;
    // names and values are parallel arrays of record.count entries.
    for (int i = 0; i < record.count; ++i)
        out << QString::fromUtf16(record.names[i]) + "=" + QString::fromUtf16(record.values[i]);
    return out;
}

// Every record a parser gives, in order.
std::vector<QStringList> allRecords(TMuSqlParser &parser)
{
    std::vector<QStringList> out;
    // parse returns null once no row is left; false selects the form without the UTF-8 round trip
    // tested further down.
    while (auto record = parser.parse(false))
        out.push_back(pairsOf(*record));
    return out;
}

struct TableCase {
    const char *name;
    QString text;
    std::vector<QStringList> records;
};

TEST(MuSqlParser, RowsBecomeRecordsKeyedByTheHeader)
{
    // Rules these cases fix: a short row gets empty values, and a final separator adds no row
    // while an empty inner row gives one of empty values. Cells lose surrounding blanks, tabs and
    // CRs, and cells past the header are dropped. A column with an empty name is skipped, and a
    // repeated name keeps the later cell.
    const TableCase cases[] = {
        {"missing cell", "Name,Size\na.txt,10\nb.txt", {{"Name=a.txt", "Size=10"}, {"Name=b.txt", "Size="}}},
        {"trailing separator", "Name,Size\na,1\n", {{"Name=a", "Size=1"}}},
        {"empty inner row",
         "Name,Size\na,1\n\nb,2",
         {{"Name=a", "Size=1"}, {"Name=", "Size="}, {"Name=b", "Size=2"}}},
        {"header only", "Name,Size", {}},
        {"header and separator", "Name,Size\n", {}},
        {"empty text", "", {}},
        {"cells trimmed", "A,B\n \t x \r, y\n", {{"A=x", "B=y"}}},
        {"extra cells dropped", "A\n1,2,3", {{"A=1"}}},
        {"empty name dropped", "A,,C\n1,2,3", {{"A=1", "C=3"}}},
        {"repeated name keeps last", "A,A\n1,2", {{"A=2"}}},
        {"empty cells", "A,B,C\n,,", {{"A=", "B=", "C="}}},
    };
    for (const auto &c : cases) {
        Table table(c.text);
        // The arguments are the writable text, the row separator, the cell separator and a column
        // limit; 0 here keeps every header column.
        TMuSqlParser parser(table.data(), '\n', ',', 0);
        EXPECT_EQ(allRecords(parser), c.records) << c.name;
    }
}

TEST(MuSqlParser, NoTrimKeepsTheSpaces)
{
    Table table("A,B\n x , y");
    TMuSqlParser parser(table.data(), '\n', ',', 0);
    // noTrim is a public field, set after construction and before the first parse.
    parser.noTrim = true;
    EXPECT_EQ(allRecords(parser), (std::vector<QStringList>{{"A= x ", "B= y"}}));
}

TEST(MuSqlParser, ColumnLimit)
{
    Table table("A,B,C\n1,2,3");
    // A limit of 2 keeps the first two columns of both header and row.
    TMuSqlParser parser(table.data(), '\n', ',', 2);
    EXPECT_EQ(allRecords(parser), (std::vector<QStringList>{{"A=1", "B=2"}}));
}

TEST(MuSqlParser, OtherSeparators)
{
    Table table(QStringLiteral("이름\t크기\u0001가\t1\u0001나\t2"));
    // The row separator is an int, here unit 1, with tab-separated Hangul cells.
    TMuSqlParser parser(table.data(), 1, '\t', 0);
    EXPECT_EQ(allRecords(parser), (std::vector<QStringList>{{"이름=가", "크기=1"}, {"이름=나", "크기=2"}}));
}

TEST(MuSqlParser, UnusableInputGivesNoRecords)
{
    // With a null text every entry point fails.
    TMuSqlParser none(nullptr, '\n', ',', 0);
    EXPECT_FALSE(none.first());
    EXPECT_FALSE(none.next());
    EXPECT_EQ(none.parse(), nullptr);
    EXPECT_FALSE(none.setHeader("A"));

    Table table("A\n1");
    // A row separator of 0, or one past the 16-bit range such as 0x10000 + '\n', gives no records
    // rather than matching '\n'.
    TMuSqlParser noSeparator(table.data(), 0, ',', 0);
    EXPECT_EQ(noSeparator.parse(), nullptr);
    TMuSqlParser wideSeparator(table.data(), 0x10000 + '\n', ',', 0);
    EXPECT_EQ(wideSeparator.parse(), nullptr);
}

TEST(MuSqlParser, FirstAndNextWalkTheRows)
{
    Table table("H\n1\n2");
    TMuSqlParser parser(table.data(), '\n', ',', 0);
    EXPECT_FALSE(parser.next()); // before first
    // first lands on the first data row, "1". One next then reaches "2", and later calls keep
    // failing; a next before first fails too.
    EXPECT_TRUE(parser.first());
    EXPECT_TRUE(parser.next());
    EXPECT_FALSE(parser.next());
    EXPECT_FALSE(parser.next());
}

TEST(MuSqlParser, ParseOneReadsOnlyTheFirstDataRow)
{
    Table table("A\n1\n2");
    TMuSqlParser parser(table.data(), '\n', ',', 0);
    // parseOne yields the first data row, and a second call gives null instead of the next row.
    auto record = parser.parseOne();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(pairsOf(*record), QStringList{"A=1"});
    EXPECT_EQ(parser.parseOne(), nullptr);
}

TEST(MuSqlParser, GivenHeaderReplacesTheFirstRow)
{
    Table table("ignored,too\n1,2\n3,4");
    TMuSqlParser parser(table.data(), '\n', ',', 0);
    // setHeader takes the names from its argument, so the text's first row is neither used as the
    // header nor returned as data. On an empty text it fails.
    EXPECT_TRUE(parser.setHeader("X,Y"));
    EXPECT_EQ(allRecords(parser), (std::vector<QStringList>{{"X=1", "Y=2"}, {"X=3", "Y=4"}}));

    Table empty("");
    TMuSqlParser none(empty.data(), '\n', ',', 0);
    EXPECT_FALSE(none.setHeader("X"));
}

TEST(MuSqlParser, LongHeaderIsReadWhole)
{
    // Far beyond the 8,191 units an old fixed header buffer held.
    QStringList names;
    for (int i = 0; i < 3000; ++i)
        names << QString("column%1").arg(i);
    Table table(names.join(',') + "\n" + QString("x,").repeated(2999) + "last");
    // The limit of 5000 sits above the 3000 columns, so none is cut.
    TMuSqlParser parser(table.data(), '\n', ',', 5000);
    auto record = parser.parse();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->count, 3000);
    EXPECT_EQ(QString::fromUtf16(record->get(u"column2999", false)), "last");
}

TEST(MuSqlParser, ColumnListFromTheText)
{
    Table table(QStringLiteral("Name\u0002Size\u0002\u0001rest"));
    TMuSqlParser parser(table.data(), '\n', ',', 0);
    // getColumns stays null until getColList has read the names. The names come from the text up
    // to unit 1, split at unit 2, whatever separators the constructor got, and the trailing unit 2
    // adds no empty name.
    EXPECT_EQ(parser.getColumns(), nullptr);
    EXPECT_EQ(parser.getColList(), 1);
    ASSERT_NE(parser.getColumns(), nullptr);
    EXPECT_EQ(*parser.getColumns(), (QStringList{"Name", "Size"}));
}

TEST(MuSqlParser, Utf8RoundTripKeepsWellFormedText)
{
    Table table(QStringLiteral("이름\n한글 😀"));
    TMuSqlParser parser(table.data(), '\n', ',', 0);
    // parse(true) must give back the Hangul and the emoji's surrogate pair unchanged.
    auto record = parser.parse(true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(pairsOf(*record), QStringList{QStringLiteral("이름=한글 😀")});
}

TEST(MuSqlParser, RowRecordDirectly)
{
    // The arguments here are the row cells with their separator, then the names with theirs, then
    // the limit. Null for both gives an empty record rather than null.
    auto record = PacketDispatcher(u"1;2", ';', u"a|b", '|', 0, false, false);
    EXPECT_EQ(pairsOf(*record), (QStringList{"a=1", "b=2"}));
    auto empty = PacketDispatcher(nullptr, ';', nullptr, '|', 0, false, false);
    EXPECT_EQ(empty->count, 0);
    // A huge limit does not make a huge dictionary up front.
    auto wide = PacketDispatcher(u"1", ',', u"a", ',', 0x7FFFFFFF, false, false);
    EXPECT_EQ(pairsOf(*wide), QStringList{"a=1"});
}

} // namespace
