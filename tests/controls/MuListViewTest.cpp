/*
 * Tests TMuListView, a tree-widget list that turns tab-separated column declarations into specs
 * and shown columns, shows TMuHash records or delimited text as rows, and reorders columns from
 * "caption,width" header lines. Each test declares its columns before calling Loaded, then adds
 * rows with AddItem, AppendData or SetData. A header file named in HeaderFile is read at Loaded
 * and, with HeaderSave set, written when the view is destroyed. The later tests cover sorting, sum
 * rows whose totals skip non-numeric cells, the image role, and CSV, XLS and HTML export of the
 * texts the cells show.
 */
#include "controls/MuListView.h"

#include "core/MuHash.h"
#include "platform/AnsiCodePage.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QHeaderView>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Columns as a host declares them, through the table reader.
const QString kDecls = "caption\twidth\ttag\talign\tmin\tmax\n"
                       "Name/name\t120\t0\t0\n"
                       "Qty/qty\t60\t1\t1\n"
                       "Date/when\t90\t0\t2\t90\t90\n";

// Rows of a delimited table: LF between rows, TAB between cells.
const QString kRows = "name\tqty\twhen\n"
                      "pear\t1,200\t2024-10-01\n"
                      "apple\t30\t2024-3-9\n"
                      "fig\tn/a\t2023-12-31\n";

// Builds a record by setting each name/value pair in order; the caller owns the returned hash.
std::unique_ptr<TMuHash> record(std::initializer_list<std::pair<QString, QString>> pairs)
{
    auto rec = std::make_unique<TMuHash>(16);
    for (const auto &[name, value] : pairs)
        rec->set(name, value);
    return rec;
}

// Collects the text of one column for every top-level row in order, so sum and blank rows appear
// too, as empty or total texts.
QStringList shownColumn(const TMuListView &view, int col)
{
    QStringList texts;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        texts << view.topLevelItem(i)->text(col);
    return texts;
}

// Reads the captions of the columns now shown, in display order, through GetHeaderCur.
QStringList headerCaptions(const TMuListView &view)
{
    QStringList captions;
    view.GetHeaderCur(&captions);
    return captions;
}

// Every test on this fixture starts with the three kDecls columns already loaded and no rows.
struct ListView : ::testing::Test {
    std::unique_ptr<TMuListView> view = std::make_unique<TMuListView>();
    void SetUp() override
    {
        view->SetColumnsText(kDecls);
        view->Loaded();
    }
};

} // namespace

TEST_F(ListView, DeclaredColumnsBecomeSpecsAndShownColumns)
{
    // The three declaration rows give three item columns, each caption split at the slash into the
    // header text and the record key.
    EXPECT_EQ(view->GetItemColCount(), 3);
    EXPECT_EQ(view->DataCol(), 8);
    EXPECT_EQ(headerCaptions(*view), QStringList({"Name", "Qty", "Date"}));
    EXPECT_EQ(view->headerItem()->text(1), "Qty");
    EXPECT_EQ(view->GetColName(2), "when");
    EXPECT_EQ(view->GetColName(QString("Qty")), "qty");
    // An index past the last shown column gives an empty key instead of failing.
    EXPECT_EQ(view->GetColName(3), "");
    EXPECT_EQ(view->GetItemCol("qty"), -1);
    EXPECT_EQ(view->header()->sectionSize(0), 120);
    // Date declares both min and max as 90, and that column's section comes out with a Fixed
    // resize mode.
    EXPECT_EQ(view->header()->sectionResizeMode(2), QHeaderView::Fixed);
    // Qty's align value 1 shows as right-aligned header text; the mask drops the vertical
    // alignment bits before comparing.
    EXPECT_EQ(view->headerItem()->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(ListViewColumns, SameCaptionShowsLaterKeyAndPlainColumnsAreLeftOut)
{
    TMuListView view;
    view.AddColumn("A/first", 10);
    view.AddColumn("Plain", 10);
    // The caption is cut at the first slash only, so "A/second/x" gives caption "A" and key
    // "second/x".
    view.AddColumn("A/second/x", 20, 3);
    view.Loaded();
    // "Plain" has no slash, so it is kept as a spec but not shown: three specs, two columns.
    EXPECT_EQ(view.GetItemColCount(), 2);
    EXPECT_EQ(view.columnCount(), 2);
    // Both shown columns carry caption "A", and a lookup of either one gives the later
    // declaration's key.
    EXPECT_EQ(view.GetColName(0), "second/x");
    EXPECT_EQ(view.GetColName(1), "second/x");
    // The spec keeps the whole declared text, slash and key included.
    EXPECT_EQ(view.Columns()[2].caption, "A/second/x");
}

TEST_F(ListView, RowsShowRecordsThroughTheCellEvent)
{
    QStringList calls;
    // The handler is called once per shown column with its key and tag, and may rewrite the cell
    // text in place.
    view->OnColumnData = [&](TMuListView *sender, QTreeWidgetItem *, const TMuHash &, int tag,
                             const QString &key, QString &data) {
        EXPECT_EQ(sender, view.get());
        calls << QString("%1:%2").arg(key).arg(tag);
        if (tag == 1)
            data = "#" + data;
    };
    auto rec = record({{"name", "pear"}, {"qty", "3"}, {"when", "today"}, {"extra", "x"}});
    QTreeWidgetItem *item = view->AddItem(*rec);
    // Calls follow column order, and the "extra" field, which no column shows, raises no call.
    EXPECT_EQ(calls, QStringList({"name:0", "qty:1", "when:0"}));
    EXPECT_EQ(item->text(0), "pear");
    EXPECT_EQ(item->text(1), "#3");
    const auto back = view->GetDataHash(item);
    ASSERT_TRUE(back);
    EXPECT_EQ(QStringView(back->get(u"extra")), u"x");
    // The full record, fields that no column shows included, is stored with the row and comes back
    // with all 4 fields.
    EXPECT_EQ(back->count, 4);
}

TEST_F(ListView, RecordTextsKeepTheirFormsLimits)
{
    // Each case covers one limit: an "mu_" prefixed key, a value cut at a char 3, and a key
    // holding "=".
    auto rec = record({{"mu_a", "kept"}, {"cut", QString("left") + QChar(3) + "right"}, {"a=b", "v"}});
    rec->set(u"empty", u"");
    QTreeWidgetItem *item = view->AddItem(*rec);
    const auto back = view->GetDataHash(item);
    ASSERT_TRUE(back);
    EXPECT_EQ(QStringView(back->get(u"mu_a")), u"kept");
    // Everything from the char 3 onward is dropped from the stored value.
    EXPECT_EQ(QStringView(back->get(u"cut")), u"left");
    // The pair "a=b" / "v" comes back split at the first "=": key "a", value "b=v".
    EXPECT_EQ(QStringView(back->get(u"a")), u"b=v");
    // A field with an empty value is not kept in the stored record.
    EXPECT_EQ(back->getIndex(u"empty"), -1);
    EXPECT_EQ(view->GetDataHash(nullptr), nullptr);
}

TEST_F(ListView, FindItemMatchesOneOrTwoKeys)
{
    view->AddItem(*record({{"qty", "1"}}));
    view->AddItem(*record({{"name", "b"}, {"qty", "1"}}));
    view->AddItem(*record({{"name", "b"}, {"qty", "2"}}));
    // Row 0 has no "name" field, so the first match is row 1.
    EXPECT_EQ(view->Find("name", "b"), 1);
    // With two pairs both must match, so row 2 (qty 2) is chosen over row 1.
    EXPECT_EQ(view->Find("name", "b", "qty", "2"), 2);
    // An empty value matches a row where the key is absent, which makes row 0 the first match.
    EXPECT_EQ(view->Find("name", ""), 0);
    // Matching is case-sensitive.
    EXPECT_EQ(view->Find("name", "B"), -1);
    // An empty second key makes the second value count for nothing, leaving the one-pair match at
    // row 1.
    EXPECT_EQ(view->FindItem("name", "b", "", "ignored"), view->topLevelItem(1));
}

TEST_F(ListView, HeaderLinesChooseAndOrderColumns)
{
    view->AppendData(kRows, '\n', '\t');
    // The cases run on the same view in turn; each call replaces the whole header, even when it
    // returns false.
    const struct {
        QStringList lines;
        bool result;
        QStringList captions;
        QList<int> widths;
    } cases[] = {
        {{" Date,70 ", "Name"}, true, {"Date", "Name"}, {70, 120}},
        {{"Qty ,5", "Name,40", ""}, false, {"Name"}, {40}},
        {{"Qty,10", "Qty,20"}, true, {"Qty", "Qty"}, {10, 20}},
        {{"Nope"}, false, {}, {}},
    };
    for (const auto &c : cases) {
        QStringList lines = c.lines;
        // The whole line is trimmed, but not the caption before the comma: "Qty ,5" shows no Qty
        // column, the call gives false, and Name alone gets width 40. Name without a width keeps
        // its declared 120, and a repeated caption shows twice with each width.
        EXPECT_EQ(view->setHeader(&lines), c.result) << c.lines.join('|').toStdString();
        EXPECT_EQ(headerCaptions(*view), c.captions);
        for (int k = 0; k < c.widths.size(); ++k)
            EXPECT_EQ(view->header()->sectionSize(k), c.widths[k]);
    }
    QStringList lines = {"Qty", "Name"};
    ASSERT_TRUE(view->setHeader(&lines));
    // Cells follow the new order: column 0 now shows the qty texts and column 1 the names.
    EXPECT_EQ(shownColumn(*view, 0), QStringList({"1,200", "30", "n/a"}));
    EXPECT_EQ(shownColumn(*view, 1), QStringList({"pear", "apple", "fig"}));
    QStringList rest;
    // GetHeaderRest lists the declared captions that are not shown.
    view->GetHeaderRest(&rest);
    EXPECT_EQ(rest, QStringList({"Date"}));
    QStringList blank = {" ", ""};
    // Lines that are blank after trimming, or no list at all, return false and leave the Qty, Name
    // header as it was.
    EXPECT_FALSE(view->setHeader(&blank));
    EXPECT_FALSE(view->setHeader(nullptr));
    EXPECT_EQ(headerCaptions(*view), QStringList({"Qty", "Name"}));
}

TEST(ListViewHeaderFile, SavedOnDestructionAndLoadedAgain)
{
    const QString file = TestEnv::freshDir() + "/list.hdr";
    {
        TMuListView view;
        view.SetColumnsText(kDecls);
        view.HeaderFile = file;
        view.HeaderSave = true;
        view.Loaded();
        QStringList lines = {"Date", "Name,77"};
        ASSERT_TRUE(view.setHeader(&lines));
        // The width written is the section's size at destruction, 33, not the 77 read from the
        // line.
        view.header()->resizeSection(0, 33);
    }
    // The file is written when the view goes out of scope: one "caption,width" line per shown
    // column, each ending in CRLF.
    EXPECT_EQ(TestEnv::readBytes(file), QByteArray("Date,33\r\nName,77\r\n"));

    TMuListView again;
    again.SetColumnsText(kDecls);
    again.HeaderFile = file;
    again.HeaderSave = true;
    again.Loaded();
    EXPECT_EQ(headerCaptions(again), QStringList({"Date", "Name"}));
    EXPECT_EQ(again.header()->sectionSize(0), 33);
    // Cleared before destruction so that this view does not write the file again.
    again.HeaderSave = false;
}

TEST(ListViewHeaderFile, BrokenFileShowsEverySpecAndHangulCaptionsRoundTrip)
{
    const QString dir = TestEnv::freshDir();
    // The file names "Gone", which no spec has.
    TestEnv::writeBytes(dir + "/bad.hdr", "Name,10\r\nGone,5\r\n");
    TMuListView view;
    view.AddColumn("이름/name", 50);
    view.AddColumn("Name/n2", 60);
    view.HeaderFile = dir + "/bad.hdr";
    view.HeaderSave = true;
    view.Loaded();
    // A file with an unknown caption is not used at all: every spec shows in declared order, with
    // its declared width.
    EXPECT_EQ(headerCaptions(view), QStringList({"이름", "Name"}));
    EXPECT_EQ(view.header()->sectionSize(1), 60);

    view.HeaderFile = dir + "/han.hdr";
    ASSERT_TRUE(view.SaveHeader());
    // The Hangul caption is written through the ANSI code page, not as UTF-8.
    EXPECT_EQ(TestEnv::readBytes(dir + "/han.hdr"), AnsiCodePage::toAnsi(QString("이름,50\r\nName,60\r\n")));
    view.HeaderFile = dir + "/missing/x.hdr";
    // SaveHeader returns false when the folder does not exist.
    EXPECT_FALSE(view.SaveHeader());
    view.HeaderSave = false;
}

TEST_F(ListView, SortsNumbersTextsAndDatesKeepingSumRowsInPlace)
{
    view->SumType = lvsBottom;
    view->ShowSumBlankLine = true;
    // Four data rows plus, with lvsBottom and a blank line, a blank row and a sum row: six rows.
    view->AppendData(kRows + "kiwi\t-5\t2024-03-10\n", '\n', '\t');
    ASSERT_EQ(view->topLevelItemCount(), 6);
    view->SortColumn(1, Qt::AscendingOrder);
    // Numbers sort by value with "1,200" read as 1200, and the text "n/a" comes after them. The
    // blank and sum rows stay last, and the sum 1225 is 1200 + 30 - 5, with n/a left out.
    EXPECT_EQ(shownColumn(*view, 1), QStringList({"-5", "30", "1,200", "n/a", "", "1225"}));
    view->SortColumn(2, Qt::AscendingOrder);
    // Dates sort by their numeric parts, so 2024-3-9 comes before 2024-03-10 and 2024-10-01.
    EXPECT_EQ(shownColumn(*view, 0), QStringList({"fig", "apple", "kiwi", "pear", "", ""}));
    view->SortColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(shownColumn(*view, 0), QStringList({"pear", "kiwi", "fig", "apple", "", ""}));

    view->SetSortOnHeaderClick(true);
    // With sorting on header click, the first click on column 0 sorts ascending and the second
    // descending.
    emit view->header()->sectionClicked(0);
    EXPECT_EQ(shownColumn(*view, 0).first(), "apple");
    emit view->header()->sectionClicked(0);
    EXPECT_EQ(shownColumn(*view, 0).first(), "pear");
}

TEST_F(ListView, SumRowsTotalTaggedColumns)
{
    // The cases run on the same view in turn; SetData replaces all rows each time and returns the
    // count of data rows.
    const struct {
        TMuListViewSumType type;
        bool blank;
        bool name;
        QStringList firstColumn;
        QStringList qty;
    } cases[] = {
        {lvsNone, true, true, {"pear", "apple", "fig"}, {"1,200", "30", "n/a"}},
        {lvsBottom, false, false, {"pear", "apple", "fig", ""}, {"1,200", "30", "n/a", "1230"}},
        {lvsTop, true, true, {"* 합계", "", "pear", "apple", "fig"}, {"1230", "", "1,200", "30", "n/a"}},
    };
    for (const auto &c : cases) {
        view->SumType = c.type;
        view->ShowSumBlankLine = c.blank;
        view->ShowSumName = c.name;
        EXPECT_EQ(view->SetData(kRows, '\n', '\t'), 3);
        EXPECT_EQ(shownColumn(*view, 0), c.firstColumn);
        EXPECT_EQ(shownColumn(*view, 1), c.qty);
        // The current item is the first row in every case, even when that row is the top sum row.
        EXPECT_EQ(view->currentItem(), view->topLevelItem(0));
    }
    // The sum row carries its marker; a later sum does not count an earlier one.
    const auto sum = view->GetDataHash(view->topLevelItem(0));
    ASSERT_TRUE(sum);
    EXPECT_EQ(QStringView(sum->get(u"@sum@")), u"1");
    // Appending no rows still adds a sum row and a blank row above, giving 7 rows; the new total
    // stays 1230 because the old sum row's texts are not added in.
    EXPECT_EQ(view->AppendData("", '\n', '\t'), 0);
    EXPECT_EQ(shownColumn(*view, 1).first(), "1230");
    EXPECT_EQ(view->topLevelItemCount(), 7);
}

TEST_F(ListView, SumFieldLimitsTheSummedKeys)
{
    // Cost is a fourth spec with tag 1; InitHeader(true) shows it as column 3.
    view->AddColumn("Cost/cost", 50, 1);
    view->InitHeader(true);
    view->SumType = lvsBottom;
    // Spaces and the trailing comma are dropped, so only "cost" is summed.
    view->SumField = " cost ,";
    view->AppendData("name\tqty\tcost\na\t1\t10\nb\t2\t012\nc\t3\t5", '\n', '\t');
    // Row 3 is the sum row. Qty has tag 1 but is not listed in SumField, so its total is 0.
    EXPECT_EQ(view->topLevelItem(3)->text(1), "0");
    // "012" is not a plain integer, so the cost total is 10 + 5 = 15; the final row counts even
    // without a closing LF.
    EXPECT_EQ(view->topLevelItem(3)->text(3), "15");
}

TEST_F(ListView, ImageFieldSetsImageIndex)
{
    view->ImageField = "img";
    view->SmallImages = {QIcon(), QIcon()};
    QTreeWidgetItem *with = view->AddItem(*record({{"img", "1"}}));
    QTreeWidgetItem *without = view->AddItem(*record({{"name", "x"}}));
    EXPECT_EQ(with->data(0, TMuListView::kImageRole).toInt(), 1);
    // A record without the image field gets image index 0 on column 0.
    EXPECT_EQ(without->data(0, TMuListView::kImageRole).toInt(), 0);
}

TEST_F(ListView, ExportsWhatTheCellsShow)
{
    view->OnColumnData = [](TMuListView *, QTreeWidgetItem *, const TMuHash &, int tag, const QString &,
                            QString &data) {
        if (tag == 1)
            data = "q" + data;
    };
    view->AppendData(kRows, '\n', '\t');
    const QString dir = TestEnv::freshDir();
    ASSERT_TRUE(view->SaveToCsv(dir + "/v.csv", 0));
    // The CSV carries the captions and then, for each row, the texts after OnColumnData; every
    // line ends in a comma and CRLF.
    EXPECT_EQ(TestEnv::readBytes(dir + "/v.csv"), QByteArray("Name,Qty,Date,\r\n"
                                                             "pear,q1200,2024-10-01,\r\n"
                                                             "apple,q30,2024-3-9,\r\n"
                                                             "fig,qn/a,2023-12-31,\r\n"));
    EXPECT_TRUE(view->SaveToXls(dir + "/v.xls", 2));
    // With 2 rows per file the three rows split into numbered parts, the second named v002.xls.
    EXPECT_TRUE(QFileInfo::exists(dir + "/v002.xls"));
    // HTML export into a folder that does not exist returns false.
    EXPECT_FALSE(view->SaveToHtml(dir + "/no/v.html", "", 0));
    EXPECT_EQ(view->SendXls(dir + "/x", 0), 0);
}
