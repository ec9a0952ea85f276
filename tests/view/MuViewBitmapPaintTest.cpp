// Painting with the Hangul library's 16-dot bitmap fonts: every glyph is a cell of known
// bits at a known place, so the composite is compared pixel for pixel with cells composed
// from the font's own glyphs.

#include "view/MuHanLib.h"
#include "view/MuViewText.h"

#include "core/MuutilHtml.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QRgb kPaper = qRgb(255, 255, 255);
const QRgb kInk = qRgb(0, 0, 0);

// The library's glyph of ch in a cell of its own: ink where the font has a dot, paper elsewhere.
QImage glyphCell(TMuHanLib &lib, char16_t ch, QRgb ink, QRgb paper, int width = 16)
{
    QImage cell(width, 16, QImage::Format_ARGB32_Premultiplied);
    cell.fill(paper);
    QPainter painter(&cell);
    painter.setPen(QColor::fromRgb(ink));
    painter.setBackground(Qt::transparent);
    lib.TextOutA(&painter, 0, 0, ch, false, false);
    return cell;
}

// A cell built from the English font's bits directly.
QImage englishCell(const TMuHanLib &lib, unsigned char ch, QRgb ink, QRgb paper)
{
    QImage cell(8, 16, QImage::Format_ARGB32_Premultiplied);
    const auto bits = lib.EngFont().subspan(size_t(ch) * size_t(lib.EngGlyphSize()), 16);
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 8; ++col)
            cell.setPixel(col, row, (bits[size_t(row)] >> (7 - col)) & 1 ? ink : paper);
    return cell;
}

class BitmapPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        MuUtils::MuLib_clearRubyData();
        MuUtils::MuLib_clearImgData();
        ASSERT_TRUE(lib.Init());
        view = std::make_unique<TMuViewText>();
        view->SetBorderStyle(TMuViewText::bsNone);
        view->SetColor(0xFFFFFF);
        view->SetFontColor(0x000000);
        view->resize(400, 6 + 10 * 16 + 8);
        view->SetHanLib(&lib);
        view->SetFontType(ftBitmap);
        ASSERT_EQ(view->GetFontType(), ftBitmap);
    }

    QImage at(int x, int y, int width, int height = 16)
    {
        return view->compositeBuffer().copy(x, y, width, height);
    }
    int left() const { return view->GetMarginLeft(); }
    int top() const { return view->GetMarginTop(); }

    TMuHanLib lib;
    std::unique_ptr<TMuViewText> view;
};

TEST_F(BitmapPaint, GlyphsStandOnTheirCells)
{
    view->SetText(QStringLiteral("Ab가漢\n한글"));
    ASSERT_EQ(view->layout().rowHeight(), 16);
    EXPECT_EQ(at(left(), top(), 8), englishCell(lib, 'A', kInk, kPaper));
    EXPECT_EQ(at(left() + 8, top(), 8), glyphCell(lib, u'b', kInk, kPaper, 8));
    EXPECT_EQ(at(left() + 16, top(), 16), glyphCell(lib, u'가', kInk, kPaper));
    EXPECT_EQ(at(left() + 32, top(), 16), glyphCell(lib, u'漢', kInk, kPaper));
    EXPECT_EQ(at(left(), top() + 16, 16), glyphCell(lib, u'한', kInk, kPaper));
    EXPECT_EQ(at(left() + 16, top() + 16, 16), glyphCell(lib, u'글', kInk, kPaper));
    QImage blank(100, 16, QImage::Format_ARGB32_Premultiplied);
    blank.fill(kPaper);
    EXPECT_EQ(at(left() + 48, top(), 100), blank) << "nothing after the row";
}

TEST_F(BitmapPaint, SelectionInvertsWholeCells)
{
    view->SetText(QStringLiteral("Ab가漢"));
    view->SetSelStart(1);
    view->SetSelEnd(2);
    EXPECT_EQ(at(left(), top(), 8), englishCell(lib, 'A', kInk, kPaper));
    EXPECT_EQ(at(left() + 8, top(), 8), englishCell(lib, 'b', kPaper, kInk));
    EXPECT_EQ(at(left() + 16, top(), 16), glyphCell(lib, u'가', kPaper, kInk));
    EXPECT_EQ(at(left() + 32, top(), 16), glyphCell(lib, u'漢', kInk, kPaper));
}

TEST_F(BitmapPaint, HanjaReadingsAndBlanks)
{
    view->SetText(QStringLiteral("漢") + QChar(0xFF) + QStringLiteral("x"));
    view->SetHanjaMode(true);
    view->SetHanjaHelp(true);
    EXPECT_EQ(at(left(), top(), 16), glyphCell(lib, u'한', qRgb(0, 255, 255), kPaper));
    QImage blank(8, 16, QImage::Format_ARGB32_Premultiplied);
    blank.fill(kPaper);
    EXPECT_EQ(at(left() + 16, top(), 8), blank) << "U+00FF is a blank cell";
    EXPECT_EQ(at(left() + 24, top(), 8), englishCell(lib, 'x', kInk, kPaper));
}

TEST_F(BitmapPaint, RubyIsCentredButNeverLeftOfItsGlyphOrOverThePreviousRuby)
{
    // 漢 carries two kana, wider than itself: they start at its left edge. 字 carries one,
    // which would be centred over it but starts where the first ruby ends.
    view->SetText(QStringLiteral("漢《かん》字《じ》本《ほ》"));
    ASSERT_TRUE(view->isRuby());
    ASSERT_EQ(view->layout().rowHeight(), 32);
    const int x = left();
    const int y = top();
    EXPECT_EQ(at(x, y + 16, 16), glyphCell(lib, u'漢', kInk, kPaper));
    EXPECT_EQ(at(x + 16, y + 16, 16), glyphCell(lib, u'字', kInk, kPaper));
    EXPECT_EQ(at(x + 32, y + 16, 16), glyphCell(lib, u'本', kInk, kPaper));
    EXPECT_EQ(at(x, y, 16), glyphCell(lib, u'か', kInk, kPaper));
    EXPECT_EQ(at(x + 16, y, 16), glyphCell(lib, u'ん', kInk, kPaper));
    EXPECT_EQ(at(x + 32, y, 16), glyphCell(lib, u'じ', kInk, kPaper));
    // ほ would stand over 本 at x + 32, where じ is: it follows at x + 48.
    EXPECT_EQ(at(x + 48, y, 16), glyphCell(lib, u'ほ', kInk, kPaper));

    // A ruby as wide as its glyph stands right over it.
    view->SetText(QStringLiteral("字《じ》"));
    EXPECT_EQ(at(x, y, 16), glyphCell(lib, u'じ', kInk, kPaper));
}

TEST_F(BitmapPaint, SplitScreenPagesAndTheCentreLine)
{
    QStringList rows;
    for (int i = 0; i < 30; ++i)
        rows << QStringLiteral("가%1").arg(i % 10);
    view->SetText(rows.join(u'\n'));
    view->SetSplitLineStyle(Qt::SolidLine);
    view->SetSplitScreen(true);
    ASSERT_TRUE(view->layout().splitInEffect());
    const int r = view->GetPageRows();
    ASSERT_EQ(r, 10);
    const int half = 200;
    const int gutter = view->layout().splitGutter();
    // Row r is the first row of the right page.
    EXPECT_EQ(at(half + gutter, top(), 16), glyphCell(lib, u'가', kInk, kPaper));
    EXPECT_EQ(at(half + gutter + 16, top(), 8), englishCell(lib, '0', kInk, kPaper));
    const QImage &img = view->compositeBuffer();
    for (int y = 0; y < img.height(); ++y)
        ASSERT_EQ(img.pixel(half, y), kInk) << "the centre line at y " << y;
    EXPECT_EQ(img.pixel(half - 1, 100), kPaper);
    EXPECT_EQ(img.pixel(half + 1, 100), kPaper);
}

TEST_F(BitmapPaint, PageClippingStartsRightBelowTheLastWholeRow)
{
    QStringList rows;
    for (int i = 0; i < 20; ++i)
        rows << QStringLiteral("가나다라");
    view->SetText(rows.join(u'\n'));
    view->SelectAll(true); // whole cells in the font colour: the rows' extent is exact
    const int clipAt = top() + view->GetPageRows() * 16;
    const QImage &img = view->compositeBuffer();
    EXPECT_EQ(img.pixel(left() + 1, clipAt - 1), kInk);
    EXPECT_EQ(img.pixel(left() + 1, clipAt), kInk) << "the partly visible row";
    view->SetPageClipping(true);
    EXPECT_EQ(view->compositeBuffer().pixel(left() + 1, clipAt - 1), kInk);
    for (int y = clipAt; y < view->compositeBuffer().height(); ++y)
        EXPECT_EQ(view->compositeBuffer().pixel(left() + 1, y), kPaper) << "y " << y;
}

} // namespace
