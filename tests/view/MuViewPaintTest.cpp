// Painting of the text view, offscreen. With a system font the tests check relations
// (rows stay in their bands, the pitch, what moves with a scroll) rather than pixel
// numbers; with the 16-dot cell metrics every glyph has an exact cell, so highlighting,
// the split line and page clipping are checked at exact positions.

#include "view/MuViewText.h"

#include "core/MuutilHtml.h"
#include "tests/support/TestEnv.h"
#include "tests/view/ViewTestSupport.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// Bounding box of the pixels in area that differ from the background.
QRect inkBox(const QImage &image, const QRect &area, QRgb background = kWhite)
{
    // A default QRect is null, and OR-ing 1 x 1 rects grows it to their union, so the box stays
    // null when no pixel differs; the tests read isNull() as "no ink". For example, pixels at
    // (3,4) and (7,2) give QRect(3, 2, 5, 3).
    QRect box;
    // Clipping to the image keeps every pixel() read inside it; an area wholly outside gives an
    // empty loop and a null box.
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Counts exact matches only, so anti-aliased edges in a nearby shade are not counted.
int countPixels(const QImage &image, const QRect &area, QRgb colour)
{
    int n = 0;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

// Pixels tinted towards aqua (HanjaColor) rather than grey.
int countAqua(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Grey has equal channels, so it can never have red below 200 while green and blue are
            // above 240; only a tint that has lost red passes.
            n += qRed(p) < 200 && qGreen(p) > 240 && qBlue(p) > 240 ? 1 : 0;
        }
    return n;
}

// lines(2) gives "row 0 가나\nrow 1 가나", so each row mixes narrow ASCII glyphs with wide Hangul
// ones.
QString lines(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("row %1 가나").arg(i);
    return out.join(u'\n');
}

class PaintView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the ruby and image data before each new view is made, so what one test loads is
        // not seen by the next.
        MuUtils::MuLib_clearRubyData();
        MuUtils::MuLib_clearImgData();
        view = std::make_unique<TMuViewText>();
        view->SetBorderStyle(TMuViewText::bsNone);
        QFont font(QStringLiteral("NanumGothic"));
        font.setPixelSize(16);
        view->setFont(font);
        // SetColor takes 0x00BBGGRR (see the yellow test below); white and black read the same in
        // either byte order.
        view->SetColor(0xFFFFFF);
        view->SetFontColor(0x000000);
        // The size 400 x 300 is asserted in the first test and used as literal widths and centres
        // in the later ones.
        view->resize(400, 300);
    }

    // Exact 8 x 16 cells (16 x 16 for wide units) while the glyphs come from the system font.
    void useCells() { view->SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16)); }

    // Returns a reference to the view's buffer, which a later call may repaint, so tests that
    // compare before and after take copy() first.
    const QImage &composite() { return view->compositeBuffer(); }
    // Vertical pitch of one row: the glyph height plus the line gap; row k begins at top() + k *
    // band().
    int band() const { return view->layout().rowHeight() + view->layout().rowGap(); }
    int top() const { return view->GetMarginTop(); }
    QRect rowBand(int k) const
    {
        // With a top margin of 3 and a band of 16, rowBand(2) spans y 35 to 50 across the whole
        // buffer.
        return QRect(0, top() + k * band(), view->compositeBuffer().width(), band());
    }

    // Only the last test attaches it with SetClient; it is declared before view, so it is
    // destroyed after the view that may still point to it.
    ViewTest::Client client;
    std::unique_ptr<TMuViewText> view;
};

TEST_F(PaintView, RowsOfASystemFontStayInTheirBands)
{
    view->SetLineSpace(50); // a gap between the rows that no glyph may touch
    view->SetText(QStringLiteral("가나다 WWW\nYy 한글\nひらがな カナ\n漢字 本\nabc"));
    // rowHeight excludes the gap, so each band splits into a glyph part and a gap part.
    const int rowHeight = view->layout().rowHeight();
    // A gap of only a pixel or two would make the empty-gap check below say little.
    ASSERT_GT(view->layout().rowGap(), 2);
    const QImage &img = composite();
    ASSERT_EQ(img.size(), QSize(400, 300));
    EXPECT_TRUE(inkBox(img, QRect(0, 0, img.width(), top())).isNull()) << "the top margin stays empty";
    for (int k = 0; k < 5; ++k) {
        const QRect row(0, top() + k * band(), img.width(), rowHeight);
        // The gap starts just below the row and fills the rest of the band: band() - rowHeight
        // pixels.
        const QRect gap(0, row.bottom() + 1, img.width(), band() - rowHeight);
        EXPECT_FALSE(inkBox(img, row).isNull()) << "row " << k;
        EXPECT_TRUE(inkBox(img, gap).isNull()) << "gap below row " << k;
        // No glyph may reach into the left margin.
        EXPECT_GE(inkBox(img, row).left(), view->GetMarginLeft()) << "row " << k;
    }
}

TEST_F(PaintView, PitchOfASystemFont)
{
    view->SetText(QStringLiteral("WWWWWWWWWW"));
    const int pitch = view->GetTextWidth();
    ASSERT_GT(pitch, 4);
    const QRect ink = inkBox(composite(), rowBand(0));
    // Ten glyphs at a pitch of 8 must give ink wider than 72 pixels and at most 82; this allows
    // for side bearings at both ends.
    EXPECT_GT(ink.width(), 9 * pitch);
    EXPECT_LE(ink.width(), 10 * pitch + 2);
}

TEST_F(PaintView, HorizontalScrollShiftsTheRowsByWholePitches)
{
    useCells();
    // Both rows are 300 columns wide: 300 narrow units against 150 wide ones, each wide unit two
    // cells.
    view->SetText(QString(300, u'x') + QStringLiteral("\n") + QString(150, u'가'));
    const QImage before = composite().copy();
    // scThumbTrack with position 3 moves the first visible column to 3.
    ASSERT_TRUE(view->HScrollBarScroll(scThumbTrack, 3));
    EXPECT_EQ(view->Col(), 3);
    const QImage after = composite();
    // With 8-pixel cells, the shift is 24 pixels, so x 0..375 after the scroll must equal x
    // 24..399 before it.
    const int shift = 3 * view->GetTextWidth();
    EXPECT_EQ(after.copy(0, 0, 400 - shift, 300), before.copy(shift, 0, 400 - shift, 300));
    // The rows run far past the window, so the 24 columns scrolled in carry ink.
    EXPECT_FALSE(inkBox(after, QRect(400 - shift, 0, shift, 300)).isNull()) << "new columns came in";
}

TEST_F(PaintView, ScrollingToTheEndOfTheWidestRowShowsItsLastColumns)
{
    useCells();
    view->SetText(QString(300, u'x') + QStringLiteral("\n") + QString(3, u'가'));
    ASSERT_FALSE(inkBox(composite(), rowBand(0)).isNull()) << "the page shown before the scroll";
    ASSERT_TRUE(view->HScrollBarScroll(scBottom, 0));
    // With 8-pixel cells this needs Col() above 125.
    ASSERT_GT(view->Col() * view->GetTextWidth(), 1000) << "far past the window's width";
    const QRect ink = inkBox(composite(), rowBand(0));
    EXPECT_FALSE(ink.isNull());
    // More than 200 pixels of ink shows the tail of the 300-x row, not an empty page past its end.
    EXPECT_GT(ink.width(), 200) << "the row's last columns, not a blank page";
    ASSERT_TRUE(view->HScrollBarScroll(scTop, 0));
    EXPECT_EQ(view->Col(), 0);
    EXPECT_EQ(inkBox(composite(), rowBand(0)).left(), view->GetMarginLeft());
}

TEST_F(PaintView, AnEmptyViewOnScreenShowsItsBackgroundThenItsText)
{
    view->SetColor(0x00FFFF); // yellow in 0x00BBGGRR
    view->show();
    const QImage empty = view->viewport()->grab().toImage();
    ASSERT_FALSE(empty.isNull());
    // Yellow 0x00FFFF in BBGGRR is qRgb(255, 255, 0); every grabbed pixel must be the background.
    EXPECT_EQ(countPixels(empty, empty.rect(), qRgb(255, 255, 0)), empty.width() * empty.height());
    view->SetText(lines(3));
    const QImage shown = view->viewport()->grab().toImage();
    EXPECT_FALSE(inkBox(shown, shown.rect(), qRgb(255, 255, 0)).isNull());
    // Converting both to RGB32 compares pixels regardless of format; the screen shows exactly the
    // composite.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), composite().convertToFormat(QImage::Format_RGB32));
}

TEST_F(PaintView, PageClippingCutsThePartlyVisibleRow)
{
    useCells();
    view->resize(400, 3 + 3 + 10 * 16 + 8); // ten whole rows and half of one more
    view->SetText(lines(30));
    // Only whole rows count, so the 8 spare pixels give 10 page rows, not 11.
    ASSERT_EQ(view->GetPageRows(), 10);
    // The 8-pixel strip where the eleventh row starts.
    const QRect partial(0, top() + 10 * 16, 400, 8);
    EXPECT_FALSE(inkBox(composite(), partial).isNull());
    view->SetPageClipping(true);
    EXPECT_TRUE(inkBox(composite(), partial).isNull());
    EXPECT_FALSE(inkBox(composite(), rowBand(9)).isNull()) << "the last whole row stays";
}

TEST_F(PaintView, SplitLineIsThickAroundTheCentre)
{
    useCells();
    view->SetText(QStringLiteral("a\nb"));
    view->SetSplitLineStyle(Qt::SolidLine);
    view->SetSplitLineColorUser(true);
    view->SetSplitLineColor(0x0000FF); // red
    view->SetSplitScreen(true);
    // Splitting needs the flag to take effect in the layout, so the checks below stand on it.
    ASSERT_TRUE(view->layout().splitInEffect());
    const int c = 400 / 2;
    const int y = 200;
    struct Case {
        int thick;
        int from;
        int to;
    } const cases[] = {{1, c, c}, {4, c - 2, c + 1}, {5, c - 2, c + 2}};
    for (const Case &k : cases) {
        view->SetSplitLineThick(k.thick);
        const QImage &img = composite();
        // Two pixels on each side are checked too, so a line drawn too wide fails as well as one
        // too thin.
        for (int x = k.from - 2; x <= k.to + 2; ++x) {
            const bool inside = x >= k.from && x <= k.to;
            EXPECT_EQ(img.pixel(x, y) == qRgb(255, 0, 0), inside) << "thick " << k.thick << " x " << x;
        }
    }
    view->SetSplitLineColorUser(false);
    EXPECT_EQ(composite().pixel(c, y), kBlack) << "the font colour by default";
    view->SetSplitLineStyle(Qt::NoPen);
    EXPECT_EQ(composite().pixel(c, y), kWhite);
}

TEST_F(PaintView, SelectionAndUrlAreInverted)
{
    useCells();
    view->SetText(QStringLiteral("abcdefgh\nabcdefgh\nsee www.abc.com"));
    const int left = view->GetMarginLeft();
    auto cell = [&](int row, int i) { return QRect(left + 8 * i, top() + 16 * row, 8, 16); };
    auto inverted = [&](int row, int i) {
        // A cell counts as inverted when more than 64 of its 128 pixels are black; plain black
        // text on white covers far less.
        return countPixels(composite(), cell(row, i), kBlack) > 8 * 16 / 2;
    };

    view->SetSelStart(1);
    view->SetSelEnd(3);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(inverted(0, i), i >= 1 && i <= 3) << "stream cell " << i;
    // The stream selection stays within row 0, so the same column in row 1 is not inverted.
    EXPECT_FALSE(inverted(1, 1));

    // A column block from cell 2 of row 0 to cell 3 of row 1.
    view->SetSelStart(2);
    // Row 0 holds 8 units plus its newline, 9 in all, so offset 12 is cell 3 of row 1.
    view->SetSelEnd(9 + 3);
    view->SetBlockMode(bmBlockVert);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(inverted(row, i), row < 2 && (i == 2 || i == 3))
                << "block row " << row << " cell " << i;

    // The URL under the mouse, without a selection.
    view->SetBlockMode(bmBlockLine);
    view->SelectNone(true);
    QObject::connect(view.get(), &TMuViewText::UrlClicked, [] {});
    ASSERT_TRUE(view->Url_Check(left + 8 * 6 + 2, top() + 2 * 16 + 8));
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(inverted(2, i), i >= 4) << "url cell " << i;
    EXPECT_FALSE(inverted(0, 1));
}

TEST_F(PaintView, HanjaReadingsInHanjaColourExceptTheRunUnderTheMouse)
{
    view->SetText(QStringLiteral("漢字 本"));
    // Without Hanja mode no reading is drawn, so no aqua appears.
    EXPECT_EQ(countAqua(composite(), rowBand(0)), 0);
    const QImage written = composite().copy();

    view->SetHanjaMode(true);
    view->SetHanjaHelp(true);
    EXPECT_GT(countAqua(composite(), rowBand(0)), 20) << "readings in HanjaColor";

    ASSERT_TRUE(view->Hanja_Check(view->GetMarginLeft() + 2, top() + 4));
    const QImage hover = composite().copy();
    // The width of 漢 sets the run's extent: the left margin plus the two glyphs of 漢字, full
    // height.
    const int pitch = view->FontCache_Get(u'漢');
    const QRect run(0, 0, view->GetMarginLeft() + 2 * pitch, 300);
    EXPECT_EQ(hover.copy(run), written.copy(run)) << "the run under the mouse is drawn as written";
    // 本 lies outside the hovered run, so it keeps its aqua reading.
    EXPECT_GT(countAqua(hover, rowBand(0)), 5) << "the other Hanja keeps its reading";

    view->SetHanjaHelp(false);
    // With help off, hovering finds no run.
    EXPECT_FALSE(view->Hanja_Check(view->GetMarginLeft() + 2, top() + 4));
    view->Draw(false);
    EXPECT_EQ(countAqua(composite(), rowBand(0)), 0) << "readings in the font colour";
    // The readings are still drawn, now in the font colour, so the run differs from the plain
    // text.
    EXPECT_NE(composite().copy(run), written.copy(run));
}

TEST_F(PaintView, KanaReadings)
{
    view->SetText(QStringLiteral("ひらがな"));
    const QImage written = composite().copy();
    view->SetJapanMode(true);
    // Japan mode alone adds readings, but in the font colour, since no aqua appears until help is
    // on.
    EXPECT_NE(composite(), written);
    EXPECT_EQ(countAqua(composite(), rowBand(0)), 0);
    view->SetJapanHelp(true);
    EXPECT_GT(countAqua(composite(), rowBand(0)), 20);
    ASSERT_TRUE(view->Japan_Check(view->GetMarginLeft() + 2, top() + 4));
    // The whole row is the one run under the mouse, so the composite matches the plain text
    // exactly.
    EXPECT_EQ(composite(), written) << "the run under the mouse is drawn as written";
}

TEST_F(PaintView, RubyStandsOverItsBaseGlyph)
{
    // The ruby ほんほんほん is much wider than its single base glyph 本.
    view->SetText(QStringLiteral("本《ほんほんほん》文字《もじ》"));
    ASSERT_TRUE(view->isRuby());
    const int ruby = view->layout().rubyHeight();
    ASSERT_GT(ruby, 0);
    const int left = view->GetMarginLeft();
    const QRect rubyBand(0, top(), 400, ruby);
    // The ruby takes the top rubyHeight pixels of the row; the base glyphs stand in the rest.
    const QRect glyphBand(0, top() + ruby, 400, view->layout().rowHeight() - ruby);
    const QRect rubyInk = inkBox(composite(), rubyBand);
    ASSERT_FALSE(rubyInk.isNull());
    // Wider than its base: it starts at the glyph's left edge (within the glyph's bearing).
    EXPECT_GE(rubyInk.left(), left);
    EXPECT_LE(rubyInk.left(), left + 3);
    // It reaches past its base glyph, which stands below the ruby band.
    const int glyph = view->FontCache_Get(u'本');
    // The ruby reaches past the right edge of 本, one glyph width from the margin.
    EXPECT_GT(rubyInk.right(), left + glyph);
    const QRect baseInk = inkBox(composite(), glyphBand);
    EXPECT_GE(baseInk.left(), left);
    EXPECT_LT(baseInk.left(), left + glyph);
}

TEST_F(PaintView, TransparentModeDrawsAHaloAndNoRuby)
{
    view->SetText(QStringLiteral("本《ほん》"));
    const int ruby = view->layout().rubyHeight();
    view->SetTransparent(true);
    const QImage &img = composite();
    // A corner far from any text keeps alpha 0.
    EXPECT_EQ(qAlpha(img.pixel(390, 290)), 0) << "the background shows through";
    // The glyph stands at the row's top; no ruby above it, so nothing is drawn below the
    // glyph's own height.
    const int glyphHeight = view->layout().rowHeight() - ruby;
    // The strip from one pixel below the glyph height down to the end of the row's ruby height
    // must hold no ink against the transparent background.
    EXPECT_TRUE(inkBox(img, QRect(0, top() + glyphHeight + 1, 400, ruby - 1), qRgba(0, 0, 0, 0)).isNull());
    // The grey halo may round to 127 or 128, so both are accepted.
    const QRgb halo = qRgb(127, 127, 127);
    const QRgb halo2 = qRgb(128, 128, 128);
    EXPECT_GT(countPixels(img, rowBand(0), halo) + countPixels(img, rowBand(0), halo2), 0);
}

TEST_F(PaintView, BlankGlyphsAndControlUnits)
{
    useCells();
    view->SetText(QString(QChar(0xFF)) + QStringLiteral("\t\x01x"));
    // U+00FF is a blank cell; the TAB advances to column 4 without ink.
    const int left = view->GetMarginLeft();
    // The first four 8-pixel cells after the left margin must stay empty.
    EXPECT_TRUE(inkBox(composite(), QRect(left, top(), 4 * 8, 16)).isNull());
}

TEST_F(PaintView, TheClientDrawsOverTheCompositeAndGetsTheImages)
{
    int painted = 0;
    view->SetClient(&client);
    client.paintOver = [&](TMuViewText *sender, QPainter *canvas) {
        EXPECT_EQ(sender, view.get());
        // A 5 x 5 red square in the corner; the check at (2,2) shows the client paints after the
        // composite is built.
        canvas->fillRect(QRect(0, 0, 5, 5), Qt::red);
        ++painted;
    };
    // The view renders and composes at the next paint, which reading the composite stands for.
    view->SetText(QStringLiteral("a"));
    EXPECT_EQ(composite().pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_GT(painted, 0);

    useCells();
    const QString picture = TestEnv::freshDir() + QStringLiteral("/p.png");
    TestEnv::writeBytes(picture, QByteArray("\x89PNG\r\n\x1a\n", 8));
    struct Call {
        int row, left, top;
        QRect rect;
        QString file;
        bool full;
    };
    std::vector<Call> calls;
    // Each call is recorded and its rect filled blue, so the test can see where the client's
    // drawing lands.
    client.drawImage = [&](TMuViewText *, QPainter *canvas, int row, int left, int topY, QRect *rect,
                           const QString &file, bool full) {
        calls.push_back({row, left, topY, *rect, file, full});
        canvas->fillRect(*rect, Qt::blue);
    };
    view->SetViewHtml(true);
    view->SetText(QStringLiteral("<p>before</p><img src=\"%1\"><p>after</p>").arg(picture));
    ASSERT_TRUE(view->isImgText());
    composite();
    ASSERT_FALSE(calls.empty());
    const Call &c = calls.back();
    EXPECT_EQ(c.file, picture);
    EXPECT_FALSE(c.full);
    EXPECT_EQ(c.left, view->GetMarginLeft());
    // The picture spans the page width minus both side margins and imageRows() whole bands in
    // height.
    EXPECT_EQ(c.rect, QRect(c.left, c.top, 400 - 2 * c.left, band() * view->layout().imageRows()));
    EXPECT_EQ(c.top, top() + c.row * band());
    // x = 200 lies inside the picture's rect, so the blue fill shows there.
    EXPECT_EQ(composite().pixel(200, c.top + 2), qRgb(0, 0, 255));

    // A document of one picture gets the whole page.
    calls.clear();
    ASSERT_TRUE(view->LoadFromFile(picture, ttAuto, -888, -1));
    composite();
    ASSERT_FALSE(calls.empty());
    const Call &whole = calls.back();
    EXPECT_TRUE(whole.full);
    const int margin = view->GetMarginLeft();
    // A whole-page picture is inset by the left margin on both sides and by the top margin at both
    // top and bottom.
    EXPECT_EQ(whole.rect, QRect(margin, top(), 400 - 2 * margin, 300 - 2 * top()));

    // A picture that went missing leaves its mark invisible.
    calls.clear();
    QFile::remove(picture);
    view->Draw(false);
    composite();
    // With the file removed, drawImage is not called.
    EXPECT_TRUE(calls.empty());
}

} // namespace
