/*
 * Tests TMuvListView, an owner-data list whose model rows keep each record's text, with cell texts
 * made on demand when the view asks for them. Each time a row is parsed, the fixture's OnData
 * handler counts the call and notes the row. Add, insert, update and delete check their indexes
 * and keep the rows in step with the shown texts. Sum and blank rows are ordinary model rows.
 * Header lines, the OnColumnData hook (given a row index here), CSV export and header files follow
 * the same rules as the tree-widget list.
 */
#include "controls/MuListView_v.h"

#include "core/MuHash.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

const QString kDecls = "caption\twidth\ttag\n"
                       "Name/name\t120\t0\n"
                       "Qty/qty\t60\t1\n";

// Builds a two-field record; qty is left empty when not given.
std::unique_ptr<TMuHash> record(const QString &name, const QString &qty = QString())
{
    auto rec = std::make_unique<TMuHash>(16);
    rec->set(u"name", name);
    rec->set(u"qty", qty);
    return rec;
}

// OnData is set after Loaded. parses counts every call, and parsed holds the distinct rows.
struct OwnerDataList : ::testing::Test {
    std::unique_ptr<TMuvListView> view = std::make_unique<TMuvListView>();
    std::set<int> parsed;
    int parses = 0;

    void SetUp() override
    {
        view->SetColumnsText(kDecls);
        view->Loaded();
        view->OnData = [this](TMuvListView *, int row) {
            ++parses;
            parsed.insert(row);
        };
    }

    // Reads a cell through the model's display data, which is what makes the view parse the row.
    QString cell(int row, int col) const { return view->model()->index(row, col).data().toString(); }

    QStringList names() const
    {
        QStringList texts;
        for (int i = 0; i < view->RowCount(); ++i)
            texts << cell(i, 0);
        return texts;
    }
};

} // namespace

TEST_F(OwnerDataList, AddInsertUpdateAndDeleteKeepRowsAndTextsInStep)
{
    // On an empty list Find gives -1.
    EXPECT_EQ(view->Find("name", "a"), -1);
    EXPECT_EQ(view->AddData(*record("a")), 0);
    EXPECT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->AddData(*record("b")), 1);
    EXPECT_EQ(view->InsertData(0, *record("first")), 0);
    EXPECT_EQ(names(), QStringList({"first", "a", "b"}));
    // With three rows, index 4 and -1 are both out of range and give -1 without inserting.
    EXPECT_EQ(view->InsertData(4, *record("x")), -1);
    EXPECT_EQ(view->InsertData(-1, *record("x")), -1);

    EXPECT_EQ(cell(1, 0), "a");
    EXPECT_TRUE(view->UpdateData(1, *record("changed", "7")));
    EXPECT_EQ(cell(1, 0), "changed");
    EXPECT_EQ(cell(1, 1), "7");
    // Updating a row index that does not exist returns false and changes nothing.
    EXPECT_FALSE(view->UpdateData(3, *record("x")));
    EXPECT_FALSE(view->UpdateData(-1, *record("x")));

    EXPECT_TRUE(view->OnDeletion(0));
    // After the first deletion only rows 0 and 1 remain, so index 2 returns false.
    EXPECT_FALSE(view->OnDeletion(2));
    EXPECT_EQ(names(), QStringList({"changed", "b"}));
    EXPECT_EQ(view->Find("name", "b"), 1);
    // An out-of-range row gives empty text.
    EXPECT_EQ(view->GetData(5), "");
    const auto rec = view->GetDataHash(0);
    ASSERT_TRUE(rec);
    // The stored record is the updated one, with qty 7.
    EXPECT_EQ(QStringView(rec->get(u"qty")), u"7");
}

TEST_F(OwnerDataList, ParsesOnlyTheRowsItShowsAmongAHundredThousand)
{
    QString table = "name\tqty\n";
    for (int i = 0; i < 100000; ++i)
        table += QString("row%1\t%2\n").arg(i).arg(i % 10);
    // AppendData returns the count of data rows parsed from the table, without the header line.
    ASSERT_EQ(view->AppendData(table, '\n', '\t'), 100000);
    view->resize(400, 300);
    view->show();
    QApplication::processEvents();
    view->grab();
    EXPECT_GT(parses, 0);
    // Showing and painting a 300-pixel-high view parses fewer than 60 rows, all near the top, out
    // of 100000.
    EXPECT_LT(parses, 60);
    // Each paint makes a shown row's two cells from one parse.
    EXPECT_LE(parses, 3 * int(parsed.size()));
    EXPECT_LT(*parsed.rbegin(), 60);

    parsed.clear();
    parses = 0;
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QApplication::processEvents();
    view->grab();
    EXPECT_GT(parses, 0);
    EXPECT_LT(parses, 60);
    EXPECT_LE(parses, 3 * int(parsed.size()));
    // After a scroll to the end, only rows near the bottom are parsed.
    EXPECT_GT(*parsed.begin(), 99900);
    // Asking for a far row directly still parses it on demand.
    EXPECT_EQ(cell(99999, 0), "row99999");
}

TEST_F(OwnerDataList, SumAndBlankRowsAreRealRows)
{
    view->SumType = lvsBottom;
    view->ShowSumBlankLine = true;
    view->ShowSumName = true;
    // "1,000" counts as 1000 and "x" is skipped, so the sum is 1005.
    EXPECT_EQ(view->AppendData("name\tqty\na\t1,000\nb\t5\nc\tx", '\n', '\t'), 3);
    // Three data rows plus a blank row and a sum row.
    ASSERT_EQ(view->RowCount(), 5);
    EXPECT_EQ(view->GetData(3), "");
    EXPECT_EQ(names(), QStringList({"a", "b", "c", "", "* 합계"}));
    EXPECT_EQ(cell(4, 1), "1005");
    EXPECT_EQ(view->currentIndex().row(), 0);
    // The sum row holds the "@sum@" field, so FindItem finds it at row 4.
    EXPECT_EQ(view->FindItem("@sum@", "1"), 4);

    // A second sum counts the data rows only.
    EXPECT_EQ(view->AppendData("", '\n', '\t'), 0);
    // An empty append adds another blank and sum row, and its total counts only the data rows.
    EXPECT_EQ(view->RowCount(), 7);
    EXPECT_EQ(cell(6, 1), "1005");

    view->SumType = lvsTop;
    EXPECT_EQ(view->SetData("name\tqty\na\t2\nb\t3", '\n', '\t'), 2);
    EXPECT_EQ(names(), QStringList({"* 합계", "", "a", "b"}));
    view->SortColumn(1, Qt::DescendingOrder);
    // A descending sort on qty keeps the top sum and blank rows in place and orders only a and b.
    EXPECT_EQ(names(), QStringList({"* 합계", "", "b", "a"}));
    // SetData with no rows leaves the list empty: no sum row, unlike the empty AppendData above.
    EXPECT_EQ(view->SetData("", '\n', '\t'), 0);
    EXPECT_EQ(view->RowCount(), 0);
}

TEST_F(OwnerDataList, SharesHeaderCellRulesAndExport)
{
    view->OnColumnData = [](TMuvListView *, int row, const TMuHash &, int tag, const QString &,
                            QString &data) {
        if (tag == 1)
            data = QString("%1:%2").arg(row).arg(data);
    };
    view->AppendData("name\tqty\nx\t01\ny\t2\nz\t3", '\n', '\t');
    QStringList lines = {"Qty,40", "Name"};
    ASSERT_TRUE(view->setHeader(&lines));
    EXPECT_EQ(view->model()->columnCount(), 2);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Qty");
    EXPECT_EQ(view->header()->sectionSize(0), 40);
    // After the reorder column 0 shows qty, rewritten by the hook as "row:qty".
    EXPECT_EQ(cell(0, 0), "0:01");
    EXPECT_EQ(cell(2, 1), "z");

    const QString dir = TestEnv::freshDir();
    ASSERT_TRUE(view->SaveToCsv(dir + "/o.csv", 0));
    // The CSV follows the shown order and the hook's texts.
    EXPECT_EQ(TestEnv::readBytes(dir + "/o.csv"), QByteArray("Qty,Name,\r\n0:01,x,\r\n1:2,y,\r\n2:3,z,\r\n"));
    EXPECT_FALSE(view->SaveToHtml(dir + "/none/o.html", "", 0));

    view->HeaderFile = dir + "/o.hdr";
    ASSERT_TRUE(view->SaveHeader());
    // Name had no width in the line, so its declared 120 is saved.
    EXPECT_EQ(TestEnv::readBytes(dir + "/o.hdr"), QByteArray("Qty,40\r\nName,120\r\n"));
    TMuvListView again;
    again.SetColumnsText(kDecls);
    again.HeaderFile = view->HeaderFile;
    again.HeaderSave = true;
    again.Loaded();
    EXPECT_EQ(again.model()->headerData(1, Qt::Horizontal).toString(), "Name");
    again.HeaderSave = false;
}
