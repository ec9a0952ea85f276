#include "view/MuViewSelect.h"
#include "view/MuViewText.h"

#include "core/MuutilHtml.h"
#include "tests/view/ViewTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// ---- Hit test on a bare layout (16-dot cells: 8 pixels narrow, 16 wide and high) -----------

class HitTest : public ::testing::Test {
protected:
    void layOut(const QString &text, int width = 800, int height = 600)
    {
        m_text = text;
        layout.setMetrics(std::make_shared<TMuBitmapGlyphMetrics>(16));
        layout.setClientSize(width, height);
        layout.Line_Calc(reinterpret_cast<const char16_t *>(m_text.utf16()), int(m_text.size()));
    }
    TMuTextLayout layout;
    QString m_text;
};

TEST_F(HitTest, UnitsRowsAndEdges)
{
    layOut(QStringLiteral("abc가d\nxy\n\nlast"));
    struct Case {
        QPoint point;
        int topRow;
        int col;
        int pos;
        int row;
    };
    const Case cases[] = {
        {{3 + 4, 3 + 8}, 0, 0, 0, 0},           // "a"
        {{3 + 16, 3 + 8}, 0, 0, 2, 0},          // "c" starts at 16
        {{3 + 24 + 15, 3 + 8}, 0, 0, 3, 0},     // the wide "가" spans 24..39
        {{1, 3 + 8}, 0, 0, 0, 0},               // left of the text: the row's first unit
        {{3 + 48 + 4, 3 + 8}, 0, 0, 5, 0},      // on the line end
        {{3 + 56, 3 + 8}, 0, 0, -1, 0},         // just past the line end: none
        {{3 + 57, 3 + 8}, 0, 0, 6, 0},          // further right: the next row's start
        {{3 + 4, 3 + 16 + 8}, 0, 0, 6, 1},      // "x"
        {{3 + 4, 3 + 8}, 1, 0, 6, 1},           // the same with the page scrolled one row
        {{3 + 4, 3 + 8}, 0, 1, 1, 0},           // one column scrolled: "b"
        {{3 + 4, 2}, 0, 0, -1, 0},              // above the top margin
        {{3 + 4, 3 + 4 * 16 + 8}, 0, 0, -1, 0}, // below the last row
        {{3 + 4, 3 + 2 * 16 + 8}, 0, 0, 9, 2},  // the empty row's line end
    };
    for (const Case &c : cases) {
        const TMuHitTest hit = MuSelect_HitTest(layout, c.point, c.topRow, c.col);
        EXPECT_EQ(hit.pos, c.pos) << c.point.x() << "," << c.point.y();
        if (hit.found()) {
            EXPECT_EQ(hit.row, c.row);
        }
    }
}

TEST_F(HitTest, SplitScreenRightPage)
{
    layout.options().SplitScreen = true;
    QStringList rows;
    for (int i = 0; i < 80; ++i)
        rows << QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0'));
    layOut(rows.join(u'\n'));
    ASSERT_TRUE(layout.splitInEffect());
    const int pageRows = layout.GetPageRows();
    // The right page's text starts at the centre plus the gutter (the left margin).
    const TMuHitTest right = MuSelect_HitTest(layout, {400 + 3 + 8 + 4, 3 + 8}, 0, 0);
    EXPECT_EQ(right.row, pageRows);
    EXPECT_EQ(right.pos, layout.rowStart(pageRows) + 1);
    // The row below the left page's last one is not the right page's.
    EXPECT_EQ(MuSelect_HitTest(layout, {3 + 4, 3 + pageRows * 16 + 2}, 0, 0).pos, -1);
}

TEST(ClipboardText, MarksAndHiddenBlanksGo)
{
    EXPECT_EQ(MuSelect_ClipboardText(u"a\x7F"
                                     "00001漢字b}00002\nc\u00FFd"),
              QStringLiteral("a漢字b\ncd"));
}

// ---- Selection through the widget --------------------------------------------------------

class Select : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = ViewTest::bitmapView(800, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 20000));
        QObject::connect(view.get(), &TMuViewText::BlockCopied,
                         [this](TMuViewText *, const QString &text) { copied << text; });
    }

    static QPoint cell(int row, int col) { return ViewTest::cell(row, col); }

    void send(QEvent::Type type, Qt::MouseButton button, QPoint p, Qt::KeyboardModifiers mods,
              Qt::MouseButtons held)
    {
        ViewTest::sendMouse(*view, type, button, p, mods, held);
    }
    // Presses at the first point, moves through the others and releases at the last one.
    void drag(std::initializer_list<QPoint> points, Qt::KeyboardModifiers mods = Qt::NoModifier,
              Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint *p = points.begin();
        send(QEvent::MouseButtonPress, button, *p, mods, button);
        for (++p; p != points.end(); ++p)
            send(QEvent::MouseMove, Qt::NoButton, *p, mods, button);
        send(QEvent::MouseButtonRelease, button, *(points.end() - 1), mods, Qt::NoButton);
    }

    std::unique_ptr<TMuViewText> view;
    QStringList copied;
};

const QString kGrid = QStringLiteral("abcdef\nghijkl\nmnopqr");

TEST_F(Select, ShiftDragSelectsAStream)
{
    view->SetText(kGrid);
    drag({cell(0, 2), cell(1, 3)}, Qt::ShiftModifier);
    EXPECT_TRUE(view->BlockCheck());
    EXPECT_EQ(view->GetBlockMode(), bmBlockLine);
    EXPECT_EQ(view->GetSelectText(), QStringLiteral("cdef\nghij"));
    EXPECT_EQ(view->GetSelStart(), 2);
    EXPECT_EQ(view->GetSelEnd(), 10);
    EXPECT_TRUE(view->selection().isSelected(0, 5, 0, 8));
    EXPECT_FALSE(view->selection().isSelected(1, 11, 0, 8));
    EXPECT_TRUE(copied.isEmpty()); // BlockCopyAuto is off

    // Above the press point and back below it: from the press point to the pointer.
    drag({cell(1, 2), cell(0, 1), cell(2, 1)}, Qt::ShiftModifier);
    EXPECT_EQ(view->GetSelectText(), QStringLiteral("ijkl\nmn"));

    // A plain press clears the selection.
    view->MouseLeft = mmNone;
    drag({cell(1, 1)});
    EXPECT_FALSE(view->BlockCheck());
    EXPECT_EQ(view->GetSelStart(), -1);
    EXPECT_TRUE(view->GetSelectText().isEmpty());
}

TEST_F(Select, ModifierDragsSelectWithAnyButton)
{
    view->SetText(kGrid);
    view->MouseRight = mmNone;
    drag({cell(0, 0), cell(0, 2)}, Qt::ShiftModifier, Qt::RightButton);
    EXPECT_EQ(view->GetBlockMode(), bmBlockLine);
    EXPECT_EQ(view->GetSelectText(), QStringLiteral("abc"));
    drag({cell(0, 4), cell(1, 5)}, Qt::AltModifier, Qt::MiddleButton);
    EXPECT_EQ(view->GetBlockMode(), bmBlockVert);
    EXPECT_EQ(view->GetSelectText(), QStringLiteral("ef\nkl\n"));
    // Ctrl alone selects nothing.
    view->MouseLeft = mmNone;
    drag({cell(0, 0), cell(1, 2)}, Qt::ControlModifier);
    EXPECT_FALSE(view->BlockCheck());
}

TEST_F(Select, BlockPopupOffersTheMenuAfterASelection)
{
    view->SetText(kGrid + QString(100, u'\n'));
    QMenu menu;
    menu.addAction(QStringLiteral("copy"));
    view->SetPopupMenu(&menu);
    view->BlockPopup = true;
    drag({cell(0, 1), cell(0, 3)}, Qt::ShiftModifier);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(view->GetSelectText(), QStringLiteral("bcd"));
    menu.close();
    EXPECT_EQ(view->Row(), 0);
}

TEST_F(Select, AltDragSelectsAColumnBlock)
{
    view->SetText(kGrid);
    drag({cell(0, 1), cell(2, 3)}, Qt::AltModifier);
    EXPECT_EQ(view->GetBlockMode(), bmBlockVert);
    EXPECT_EQ(view->GetSelectText(), QStringLiteral("bcd\nhij\nnop\n"));
    EXPECT_TRUE(view->selection().isSelected(1, 8, 8, 8)); // "h" inside the block
    EXPECT_FALSE(view->selection().isSelected(1, 11, 32, 8));

    // The left button set to select: a stream again, and copied at the release.
    view->MouseLeft = mmBlock;
    view->SetBlockMode(bmBlockLine);
    view->BlockCopyAuto = true;
    drag({cell(2, 4), cell(2, 5)});
    EXPECT_EQ(view->GetSelectText(), QStringLiteral("qr"));
    EXPECT_EQ(copied, QStringList{QStringLiteral("qr")});
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("qr"));
    EXPECT_TRUE(view->BlockCheck());

    view->BlockCopyFree = true; // copying ends the selection
    drag({cell(0, 0), cell(0, 1)});
    EXPECT_FALSE(view->BlockCheck());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ab"));
}

TEST_F(Select, BlockBeginArmsTheNextLeftPress)
{
    EXPECT_FALSE(view->BlockBegin()); // no document
    view->SetText(QStringLiteral("abcdef\n") + QString(200, u'\n'));
    EXPECT_TRUE(view->BlockBegin());
    drag({cell(0, 1), cell(0, 3)}); // in the page-up zone, yet it selects
    EXPECT_EQ(view->GetSelectText(), QStringLiteral("bcd"));
    EXPECT_FALSE(view->selection().Armed);
}

TEST_F(Select, ProgrammaticEnds)
{
    EXPECT_EQ(view->GetSelStart(), -1);
    view->SetText(kGrid);
    view->SetSelStart(10);
    EXPECT_FALSE(view->BlockCheck());
    EXPECT_EQ(view->GetSelStart(), 10);
    EXPECT_EQ(view->GetSelEnd(), -1);
    view->SetSelEnd(1);
    EXPECT_TRUE(view->BlockCheck());
    EXPECT_EQ(view->GetSelStart(), 1);
    EXPECT_EQ(view->GetSelEnd(), 10);
    view->SetSelEnd(int(kGrid.size()) + 1); // past the end: refused
    EXPECT_EQ(view->GetSelEnd(), 10);

    // In column mode the block covers the glyphs at both ends: "b" (row 0) to "j" (row 1).
    view->SetBlockMode(bmBlockVert);
    EXPECT_EQ(view->selection().BlockFirstRow, 0);
    EXPECT_EQ(view->selection().BlockLastRow, 1);
    EXPECT_EQ(view->selection().BlockLeft, 8);
    EXPECT_EQ(view->selection().BlockRight, 31);

    view->SetSelStart(-1);
    EXPECT_FALSE(view->BlockCheck());
    EXPECT_EQ(view->GetSelStart(), -1);
}

TEST_F(Select, SelectAllAndNone)
{
    EXPECT_FALSE(view->SelectAll());
    view->SetText(QStringLiteral("앞 漢字《かんじ》 뒤"));
    ASSERT_TRUE(view->isRubyText());
    view->SetBlockMode(bmBlockVert);
    EXPECT_TRUE(view->SelectAll());
    EXPECT_EQ(view->GetBlockMode(), bmBlockLine);
    EXPECT_EQ(view->GetSelectText(), QStringLiteral("앞 漢字 뒤"));
    EXPECT_EQ(view->GetSelStart(), 0);
    EXPECT_EQ(view->GetSelEnd(), view->GetTextSize());
    EXPECT_TRUE(view->SelectNone());
    EXPECT_FALSE(view->BlockCheck());
    EXPECT_TRUE(view->GetSelectText().isEmpty());
}

TEST_F(Select, CopyLeavesTheMarksOut)
{
    QApplication::clipboard()->setText(QStringLiteral("before"));
    view->CopyToClipboard(); // nothing selected
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(copied.isEmpty());

    view->SetText(QStringLiteral("앞 漢字《かんじ》 뒤"));
    ASSERT_TRUE(view->GetText().contains(QChar(0x7F)));
    view->SelectAll();
    view->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("앞 漢字 뒤"));
    EXPECT_EQ(copied, QStringList{QStringLiteral("앞 漢字 뒤")});
}

TEST_F(Select, ASelectionSetByItsEndsIsCopiedToo)
{
    // Find and go-to select by positions, with no mouse drag to store the text.
    view->SetText(QStringLiteral("abcdefgh"));
    view->SetSelStart(2);
    view->SetSelEnd(5);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    view->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("cdef")); // the end is inclusive
}

TEST_F(Select, ClearingAStreamKeepsTheRubyTable)
{
    view->SetText(QStringLiteral("앞 漢字《かんじ》 뒤\n둘째 줄"));
    const QString before = view->GetText();
    const int mark = int(before.indexOf(QChar(0x7F)));
    ASSERT_EQ(mark, 2);
    const QString key = before.mid(mark + 1, 5);
    ASSERT_EQ(QStringView(view->model().RubyData().get(key)), QStringLiteral("かんじ"));

    EXPECT_FALSE(view->ClearSelection()); // nothing selected
    view->SetSelStart(0);
    view->SetSelEnd(1);
    EXPECT_TRUE(view->ClearSelection());
    EXPECT_EQ(view->GetText(), before.mid(2));
    EXPECT_TRUE(view->GetModified());
    EXPECT_FALSE(view->BlockCheck());
    EXPECT_TRUE(view->isRubyText());
    EXPECT_EQ(QStringView(view->model().RubyData().get(key)), QStringLiteral("かんじ"));

    // Decoding again (a text setting) keeps the edited text and its ruby.
    view->SetCharSpace(1);
    EXPECT_EQ(view->GetText(), before.mid(2));
    EXPECT_TRUE(view->isRubyText());
    EXPECT_EQ(QStringView(view->model().RubyData().get(key)), QStringLiteral("かんじ"));

    // A range that starts inside a mark's key takes the whole mark: no digits are left.
    view->SetSelStart(3);
    view->SetSelEnd(6);
    EXPECT_TRUE(view->ClearSelection());
    EXPECT_EQ(view->GetText(), QStringLiteral("字 뒤\n둘째 줄"));
}

TEST_F(Select, ClearingKeepsTheImageTable)
{
    view->SetViewHtml(true);
    view->SetText(QStringLiteral("<p>first</p><img src=\"pic.png\"><p>second</p>"));
    ASSERT_TRUE(view->isImgText());
    const QString before = view->GetText();
    const int first = int(before.indexOf(QStringLiteral("first")));
    const int image = int(before.indexOf(u'}'));
    ASSERT_GE(first, 0);
    ASSERT_GT(image, first);
    const QString key = before.mid(image + 1, 5);
    ASSERT_NE(QStringView(view->model().ImgData().get(key)), QStringView());

    view->SetSelStart(first);
    view->SetSelEnd(first + 4);
    ASSERT_TRUE(view->ClearSelection());
    EXPECT_EQ(view->GetText(), before.left(first) + before.mid(first + 5));
    EXPECT_TRUE(view->isImgText());
    EXPECT_EQ(QStringView(view->model().ImgData().get(key)), QStringLiteral("pic.png"));
}

TEST_F(Select, ClearingAColumnBlockTouchesNothingElse)
{
    view->SetTrimLine(true);
    view->SetWordWrap(true);
    view->SetWordWrapType(wrUser);
    view->SetWordWrapMode(wtEng);
    view->SetWordWrapSize(10);
    view->SetText(QStringLiteral("aa bb cc dd\n  xy"));
    // The blank before "dd" begins the second row, which the trimmed row data leaves out.
    ASSERT_EQ(view->layout().rowStart(1), 8);
    const QString before = view->GetText();
    view->SetBlockMode(bmBlockVert);
    view->SetSelStart(0);
    view->SetSelEnd(1);
    ASSERT_EQ(view->GetSelectText(), QString()); // programmatic: built at a release only
    EXPECT_TRUE(view->ClearSelection());
    EXPECT_EQ(view->GetText(), before.mid(2));
    EXPECT_TRUE(view->GetText().startsWith(QStringLiteral(" bb cc dd\nxy")));
    EXPECT_EQ(view->Row(), 0);
    EXPECT_TRUE(view->GetModified());
}

TEST_F(Select, ClearingAColumnBlockKeepsTheTopRow)
{
    QStringList rows;
    for (int i = 0; i < 100; ++i)
        rows << QStringLiteral("row%1 text").arg(i, 2, 10, QLatin1Char('0'));
    view->SetText(rows.join(u'\n'));
    view->SetRow(40);
    // Alt+drag over the row numbers of three rows on the page.
    QWidget *port = view->viewport();
    QTest::mousePress(port, Qt::LeftButton, Qt::AltModifier, cell(0, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(cell(2, 4)), port->mapToGlobal(QPointF(cell(2, 4))),
                     Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::AltModifier, cell(2, 4));
    ASSERT_EQ(view->GetSelectText(), QStringLiteral("40\n41\n42\n"));
    EXPECT_TRUE(view->ClearSelection());
    EXPECT_EQ(view->Row(), 40);
    const QStringList after = view->GetText().split(u'\n');
    EXPECT_EQ(after[39], QStringLiteral("row39 text"));
    EXPECT_EQ(after[40], QStringLiteral("row text"));
    EXPECT_EQ(after[42], QStringLiteral("row text"));
    EXPECT_EQ(after[43], QStringLiteral("row43 text"));
}

} // namespace
