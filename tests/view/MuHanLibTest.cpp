/*
 * Tests TMuHanLib, the bitmap font library, pixel by pixel. Each drawing goes through a QPainter
 * onto an image first filled with a marker colour. That image is compared with one built by
 * stamping the glyph bitmaps the test expects, taken straight from the font bytes, and on a
 * mismatch both are printed as text art. The tests cover the built-in font sizes, how a byte or
 * UTF-16 character picks its font and glyph, the KSG index rule, and font files accepted by exact
 * size with a fall back to the built-in fonts. They also cover 24-dot mode, the view forwarding
 * font choices, and the Init and Close lifetime. Font files are pattern() bytes written into fresh
 * folders.
 */
#include "view/MuHanLib.h"

#include "view/MuViewText.h"

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr QRgb Marker = 0xFF00FF00; // what the canvas holds where nothing was drawn
// The painter's pen and background colours; stamp() paints 1 bits as Ink and 0 bits as Paper, as
// the library is expected to.
constexpr QRgb Ink = 0xFF102030;
constexpr QRgb Paper = 0xFFF0E0D0;

// A glyph as the tests expect it: rows of whole bytes, 1 as ink; no bits means "draws nothing".
struct Glyph {
    // Each row is padded to whole bytes, and the most significant bit is the leftmost dot.
    std::vector<uint8_t> bits;
    int width = 0;
    int height = 0;
};

Glyph glyphOf(std::span<const uint8_t> font, int index, int width, int height)
{
    // Bytes per row times height: a 16×16 glyph is 2×16 = 32 bytes, an 8×16 glyph 16, a 24×24
    // glyph 3×24 = 72, and glyph index i starts at i × size.
    const size_t size = size_t((width + 7) / 8 * height);
    const auto first = font.begin() + ptrdiff_t(size_t(index) * size);
    return {std::vector<uint8_t>(first, first + ptrdiff_t(size)), width, height};
}

Glyph square(std::span<const uint8_t> font, int index, int dots = 16)
{
    return glyphOf(font, index, dots, dots);
}

// A syllable is the OR of its initial, medial and final glyphs; all parts must have the size of
// the first.
Glyph orOf(std::initializer_list<Glyph> parts)
{
    Glyph out = *parts.begin();
    for (const Glyph &g : parts)
        for (size_t i = 0; i < out.bits.size(); ++i)
            out.bits[i] |= g.bits[i];
    return out;
}

// A 16-dot glyph in the middle of a 24-dot cell.
Glyph centred24(const Glyph &g)
{
    Glyph out{std::vector<uint8_t>(72), 24, 24};
    for (int row = 0; row < 16; ++row) {
        // Row bytes 0xFF 0x00 give 0xFF00 << 4 = 0xFF000, stored as 0x0F 0xF0 0x00: four columns
        // of margin on each side of the 16 dots, and four rows above (row + 4).
        const uint32_t line = uint32_t(g.bits[2 * row] << 8 | g.bits[2 * row + 1]) << 4;
        for (int b = 0; b < 3; ++b)
            out.bits[3 * (row + 4) + b] = uint8_t(line >> (16 - 8 * b));
    }
    return out;
}

QImage render(int width, int height, const std::function<void(QPainter *)> &draw)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The marker fill tells pixels the library left alone from pixels it painted as Paper.
    image.fill(Marker);
    QPainter painter(&image);
    painter.setPen(QColor::fromRgb(Ink));
    painter.setBackground(QColor::fromRgb(Paper));
    draw(&painter);
    painter.end();
    return image;
}

void stamp(QImage &image, int x, int y, const Glyph &g)
{
    const int rowBytes = (g.width + 7) / 8;
    for (int row = 0; row < g.height; ++row)
        for (int col = 0; col < g.width; ++col) {
            // Column 9 of a 16-dot row lies in byte 1 at bit 7 - 1 = 6.
            const bool ink = g.bits[size_t(row * rowBytes + col / 8)] >> (7 - col % 8) & 1;
            image.setPixel(x + col, y + row, ink ? Ink : Paper);
        }
}

// The expected image: glyphs stamped at their positions on an untouched canvas.
QImage expected(int width, int height, std::initializer_list<std::tuple<int, int, Glyph>> cells)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Marker);
    for (const auto &[x, y, g] : cells)
        if (!g.bits.empty())
            stamp(image, x, y, g);
    return image;
}

QString art(const QImage &image)
{
    QString out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Any colour other than the three shows as '?'.
            out += c == Ink      ? QLatin1Char('#')
                   : c == Paper  ? QLatin1Char('.')
                   : c == Marker ? QLatin1Char(' ')
                                 : QLatin1Char('?');
        }
        out += QLatin1Char('\n');
    }
    return out;
}

::testing::AssertionResult samePixels(const QImage &actual, const QImage &want)
{
    if (actual.convertToFormat(QImage::Format_RGB32) == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "drawn:\n"
                                         << art(actual).toStdString() << "expected:\n"
                                         << art(want).toStdString();
}

QByteArray pattern(int size, int seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 31 + seed) ^ (i >> 8) ^ 0x5A);
    return out;
}

std::span<const uint8_t> bytesOf(const QByteArray &b)
{
    return {reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size())};
}

QString writeFont(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnv::freshDir(QStringLiteral("font")) + QLatin1Char('/') + name;
    TestEnv::writeBytes(path, bytes);
    return path;
}

// ---- The built-in fonts.

TEST(MuHanLibBuiltin, ConstructionHoldsTheBuiltInFontsOfTheirShapes)
{
    TMuHanLib lib;
    EXPECT_TRUE(lib.SurfaceMade());
    EXPECT_FALSE(lib.Dot24());
    // Built-in sizes: 8×20, 4×22 and 4×28 jamo glyphs of 32 bytes give 5120, 2816 and 3584. 256
    // English glyphs of 16 bytes give 4096, and 33696, 4096, 156416 and 544 bytes are 1053, 128,
    // 4888 and 17 square glyphs.
    EXPECT_EQ(lib.HanInfo().initialSets, 8);
    EXPECT_EQ(lib.HanInfo().medialSets, 4);
    EXPECT_EQ(lib.HanInfo().finalSets, 4);
    EXPECT_EQ(lib.InitialFont().size(), 5120u);
    EXPECT_EQ(lib.MedialFont().size(), 2816u);
    EXPECT_EQ(lib.FinalFont().size(), 3584u);
    EXPECT_EQ(lib.EngFont().size(), 4096u);
    EXPECT_EQ(lib.KsgFont().size(), 33696u);
    EXPECT_EQ(lib.SpcFont().size(), 4096u);
    EXPECT_EQ(TMuHanLib::HanjaFont().size(), 156416u);
    EXPECT_EQ(TMuHanLib::KanjiFont().size(), 544u);
    // No file is loaded at construction, so every name is empty.
    for (const QString &name :
         {lib.HanFontName(), lib.EngFontName(), lib.KsgFontName(), lib.SpcFontName(), lib.HanjaFontName()})
        EXPECT_TRUE(name.isEmpty());

    const struct {
        std::span<const uint8_t> font;
        int sets, glyphs;
    } jamo[] = {{lib.InitialFont(), 8, 20}, {lib.MedialFont(), 4, 22}, {lib.FinalFont(), 4, 28}};
    for (const auto &part : jamo)
        for (int set = 0; set < part.sets; ++set) {
            // Glyph 0 of each set starts at set × glyphs per set and must be blank.
            const Glyph fill = square(part.font, set * part.glyphs);
            EXPECT_TRUE(std::all_of(fill.bits.begin(), fill.bits.end(), [](uint8_t b) { return b == 0; }))
                << "glyph 0 of set " << set << " is blank";
        }
}

TEST(MuHanLibBuiltin, EverySyllableAndHanjaHasInk)
{
    TMuHanLib lib;
    QImage cell(16, 16, QImage::Format_RGB32);
    QPainter painter(&cell);
    painter.setPen(QColor::fromRgb(Ink));
    painter.setBackground(QColor::fromRgb(Paper));
    int blank = 0;
    // All 11172 precomposed syllables U+AC00..U+D7A3 must put ink into a 16×16 cell.
    for (char16_t ch = 0xAC00; ch <= 0xD7A3; ++ch) {
        cell.fill(Marker);
        lib.TextOutA(&painter, 0, 0, ch, false, false);
        bool ink = false;
        for (int y = 0; y < 16 && !ink; ++y)
            for (int x = 0; x < 16 && !ink; ++x)
                ink = cell.pixel(x, y) == Ink;
        blank += ink ? 0 : 1;
    }
    EXPECT_EQ(blank, 0);
    // Every Hanja glyph needs at least one nonzero byte.
    for (int i = 0; i < TMuHanLib::HanjaGlyphCount; ++i) {
        const Glyph g = square(TMuHanLib::HanjaFont(), i);
        ASSERT_TRUE(std::any_of(g.bits.begin(), g.bits.end(), [](uint8_t b) { return b != 0; })) << i;
    }
}

// ---- Choosing the font for the first character of a text.

enum class Kind { None, Eng, Ksg, Spc, Hanja, Kanji, Han };
struct Pick {
    Kind kind;
    std::vector<int> glyphs; // one index, or initial, medial and final glyph numbers
};

// Kind::Han ORs the three parts the way a syllable is composed.
Glyph pickGlyph(const TMuHanLib &lib, const Pick &pick)
{
    switch (pick.kind) {
    case Kind::None:
        return {};
    case Kind::Eng:
        return glyphOf(lib.EngFont(), pick.glyphs[0], 8, 16);
    case Kind::Ksg:
        return square(lib.KsgFont(), pick.glyphs[0]);
    case Kind::Spc:
        return square(lib.SpcFont(), pick.glyphs[0]);
    case Kind::Hanja:
        return square(TMuHanLib::HanjaFont(), pick.glyphs[0]);
    case Kind::Kanji:
        return square(TMuHanLib::KanjiFont(), pick.glyphs[0]);
    case Kind::Han:
        return orOf({square(lib.InitialFont(), pick.glyphs[0]), square(lib.MedialFont(), pick.glyphs[1]),
                     square(lib.FinalFont(), pick.glyphs[2])});
    }
    return {};
}

TEST(MuHanLibDraw, ByteTextPicksFontAndGlyph)
{
    // Glyph numbers are set × glyphs per set + glyph: 각 has initial 5×20+1 = 101 and medial 2×22+1
    // = 45; 곳 has 6×20+1 = 121, 2×22+9 = 53 and final 3×28+19 = 103. Line ends and spaces draw
    // nothing unless single is set, and a lone lead byte draws as an English glyph.
    const struct {
        const char *bytes;
        bool japanese, single;
        Pick pick;
    } cases[] = {
        {"A", false, false, {Kind::Eng, {0x41}}},
        {"\n", false, false, {Kind::None, {}}},
        {"\r", false, false, {Kind::None, {}}},
        {" ", false, false, {Kind::None, {}}},
        {"\n", false, true, {Kind::Eng, {0x0A}}},
        {" ", false, true, {Kind::Eng, {0x20}}},
        {"\xB0", false, false, {Kind::Eng, {0xB0}}},             // a lead byte without its second byte
        {"\x88\x61", false, true, {Kind::Eng, {0x88}}},          // single: the first byte alone
        {"\x88\x61", false, false, {Kind::Han, {1, 1, 0}}},      // 가: sets 0, 0, 0
        {"\x88\x62", false, false, {Kind::Han, {101, 45, 1}}},   // 각: initial set 5, medial set 2
        {"\x89\xB5", false, false, {Kind::Han, {121, 53, 103}}}, // 곳: sets 6, 2, 3
        {"\x89\xB5", true, false, {Kind::Kanji, {0}}},           // the same bytes as Shift-JIS 卸
        {"\x98\x67", true, false, {Kind::Kanji, {16}}},          // 枠
        {"\xDA\xA1", false, false, {Kind::Ksg, {257}}},          // ㄱ as a symbol
        {"\xD9\x31", false, false, {Kind::Ksg, {0}}},
        {"\xD9\x70", false, false, {Kind::Ksg, {63}}},  // □
        {"\xD9\xE6", false, false, {Kind::Ksg, {653}}}, // the euro sign draws as DC CF
        {"\xDE\x99", false, false, {Kind::Ksg, {0}}},   // no index
        {"\xD4\x80", false, false, {Kind::Spc, {0}}},
        {"\xD4\xFF", false, false, {Kind::Spc, {127}}},
        {"\xE0\x31", false, false, {Kind::Hanja, {0}}},
        {"\xE0\x91", false, false, {Kind::Hanja, {78}}},
        {"\xF9\xFE", false, false, {Kind::Hanja, {4887}}},
        {"\xE0\x80", false, false, {Kind::None, {}}},
    };
    TMuHanLib lib;
    for (const auto &c : cases) {
        SCOPED_TRACE(QByteArray(c.bytes).toHex(' ').toStdString());
        // Drawing at (3, 5) also checks that the glyph lands at the given position.
        const QImage drawn =
            render(24, 24, [&](QPainter *p) { lib.TextOutA(p, 3, 5, c.bytes, c.japanese, c.single); });
        EXPECT_TRUE(samePixels(drawn, expected(24, 24, {{3, 5, pickGlyph(lib, c.pick)}})));
    }
}

// A UTF-16 unit is turned into its KSSM code and then chosen like bytes; 곳 stays Hangul in
// Japanese mode because its code is no kanji, and in single mode the low byte picks an English
// glyph (U+0141 gives 0x41).
TEST(MuHanLibDraw, Utf16UnitPicksFontThroughItsKssmCode)
{
    const struct {
        char16_t ch;
        bool japanese, single;
        Pick pick;
    } cases[] = {
        {u'A', false, false, {Kind::Eng, {0x41}}},
        {u' ', false, false, {Kind::None, {}}},
        {u'가', false, false, {Kind::Han, {1, 1, 0}}},
        {u'각', true, false, {Kind::Han, {101, 45, 1}}},
        {u'곳', true, false, {Kind::Han, {121, 53, 103}}}, // its KSSM code is no kanji
        {u'卸', true, false, {Kind::Kanji, {0}}},
        {u'枠', true, false, {Kind::Kanji, {16}}},
        {u'ㄱ', false, false, {Kind::Ksg, {257}}},
        {u'□', false, false, {Kind::Ksg, {63}}},
        {u'\u0E01', false, false, {Kind::Ksg, {63}}}, // no KSSM code: "□"
        {u'\u00E9', false, false, {Kind::None, {}}},  // no record: two spaces
        {u'─', false, false, {Kind::Ksg, {445}}},
        {u'一', false, false, {Kind::Hanja, {3268}}}, // KS EC E9
        {u'가', false, true, {Kind::Eng, {0x00}}},    // single: the low byte
        {u'\u0141', false, true, {Kind::Eng, {0x41}}},
    };
    TMuHanLib lib;
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(QChar(c.ch)).toStdString());
        const QImage one =
            render(16, 16, [&](QPainter *p) { lib.TextOutA(p, 0, 0, c.ch, c.japanese, c.single); });
        EXPECT_TRUE(samePixels(one, expected(16, 16, {{0, 0, pickGlyph(lib, c.pick)}})));
        // The text form draws only its first unit.
        const QString text = QString(QChar(c.ch)) + QStringLiteral("가A");
        const QImage first =
            render(16, 16, [&](QPainter *p) { lib.TextOutA(p, 0, 0, text, c.japanese, c.single); });
        EXPECT_TRUE(samePixels(first, one));
    }
}

TEST(MuHanLibDraw, TextOutStringAdvancesByUnitWidth)
{
    TMuHanLib lib;
    // English advances 8 dots and Hangul 16: A at 0, 가 at 8, the blank at 24 draws nothing, and b
    // at 32.
    const QImage drawn = render(
        48, 16, [&](QPainter *p) { lib.TextOutString(p, 0, 0, QStringLiteral("A가 b"), false, false); });
    const QImage want = expected(48, 16,
                                 {{0, 0, pickGlyph(lib, {Kind::Eng, {0x41}})},
                                  {8, 0, pickGlyph(lib, {Kind::Han, {1, 1, 0}})},
                                  {32, 0, pickGlyph(lib, {Kind::Eng, {0x62}})}});
    EXPECT_TRUE(samePixels(drawn, want));

    const char16_t text[] = u"A가 b";
    EXPECT_TRUE(samePixels(
        render(48, 16, [&](QPainter *p) { lib.TextOutString(p, 0, 0, text, false, false); }), want));
    // A null text draws nothing.
    EXPECT_TRUE(samePixels(render(8, 8,
                                  [&](QPainter *p) {
                                      lib.TextOutString(p, 0, 0, static_cast<const char16_t *>(nullptr),
                                                        false, false);
                                  }),
                           expected(8, 8, {})));
}

// TextOut_Han takes a 32-byte glyph with 0 bits as ink, so the drawn bytes are inverted and the
// expected glyph uses the bits as they were.
TEST(MuHanLibDraw, GivenGlyphUsesZeroAsInk)
{
    TMuHanLib lib;
    const QByteArray bits = pattern(32, 7);
    QByteArray drawing = bits;
    for (char &b : drawing)
        b = char(~b);
    const QImage drawn = render(20, 20, [&](QPainter *p) {
        lib.TextOut_Han(p, 2, 1, reinterpret_cast<const unsigned char *>(drawing.constData()));
    });
    EXPECT_TRUE(samePixels(drawn, expected(20, 20, {{2, 1, square(bytesOf(bits), 0)}})));
}

TEST(MuHanLibDraw, KsgIndexRule)
{
    const struct {
        uint16_t code;
        int raw, index;
    } cases[] = {
        {0xD931, 0, 0},     {0xD97E, 77, 77},   {0xD991, 78, 78},   {0xD9E6, 163, 163}, {0xD920, -35, 0},
        {0xDA31, 163, 163}, {0xDAA1, 257, 257}, {0xDB31, 351, 351}, {0xDCCF, 653, 653}, {0xDD31, 701, 701},
        {0xDE31, 878, 878}, {0xDE98, 963, 963}, {0xDE99, -1, 0},    {0xDEC2, -1, 0},    {0xDEF1, 1052, 1052},
        {0xDEFE, -1, 0},    {0x8861, -1, 0},
    };
    TMuHanLib lib;
    for (const auto &c : cases) {
        // -5 shows that the index is written on every path; a raw value below 0, such as -35 for
        // 0xD920 or -1 for codes without an index, gives index 0.
        int index = -5;
        EXPECT_EQ(lib.GetKsgCode(c.code, index), c.raw) << std::hex << c.code;
        EXPECT_EQ(index, c.index) << std::hex << c.code;
    }
}

// ---- Font files.

TEST(MuHanLibFiles, HangulFileSizeGivesLayout)
{
    // 11520 bytes are 360 glyphs of 32, which is 8×20+4×22+4×28; 11008 is the same with the 16
    // glyphs 0 left out (344×32), and 10496 is 328 glyphs.
    const struct {
        int size;
        const haninfo_t *layout;
        bool glyph0;
    } cases[] = {
        {10496, &TMuHanLib::Layout1023, true},
        {11008, &TMuHanLib::Layout844, false},
        {11520, &TMuHanLib::Layout844, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray bytes = pattern(c.size, c.size);
        const QString path = writeFont(QStringLiteral("a.han"), bytes);
        TMuHanLib lib;
        ASSERT_TRUE(lib.FontLoad_Han(path));
        EXPECT_EQ(lib.HanFontName(), path);
        EXPECT_EQ(lib.HanInfo().setTable, c.layout->setTable);
        EXPECT_EQ(lib.HanInfo().initialSets, c.layout->initialSets);

        // The file's glyphs, set by set, with a blank glyph 0 when it does not store them.
        QByteArray want;
        int at = 0;
        const std::pair<int, int> parts[] = {
            {c.layout->initialSets, 20}, {c.layout->medialSets, 22}, {c.layout->finalSets, 28}};
        for (const auto &[sets, glyphs] : parts)
            for (int set = 0; set < sets; ++set) {
                // When the file omits glyph 0, each set gets a blank 32-byte glyph in front of its
                // stored glyphs.
                const int stored = c.glyph0 ? glyphs : glyphs - 1;
                if (!c.glyph0)
                    want += QByteArray(32, '\0');
                want += bytes.mid(at, stored * 32);
                at += stored * 32;
            }
        // The layout must use the whole file.
        EXPECT_EQ(at, c.size);
        QByteArray got;
        for (auto font : {lib.InitialFont(), lib.MedialFont(), lib.FinalFont()})
            got += QByteArray(reinterpret_cast<const char *>(font.data()), qsizetype(font.size()));
        EXPECT_EQ(got, want);
    }
}

TEST(MuHanLibFiles, SyllableDrawsFromALoadedHangulFile)
{
    const QByteArray bytes = pattern(11008, 3);
    TMuHanLib lib;
    ASSERT_TRUE(lib.FontLoad_Han(writeFont(QStringLiteral("b.han"), bytes)));
    // 가: initial glyph 1 and medial glyph 1 of set 0 are the first glyphs stored of their parts.
    const Glyph want = orOf({square(bytesOf(bytes), 0), square(bytesOf(bytes), 8 * 19)});
    const QImage drawn = render(16, 16, [&](QPainter *p) { lib.TextOutA(p, 0, 0, u'가', false, false); });
    EXPECT_TRUE(samePixels(drawn, expected(16, 16, {{0, 0, want}})));
}

TEST(MuHanLibFiles, RefusedHangulFileKeepsTheFontInUse)
{
    const QString good = writeFont(QStringLiteral("good.han"), pattern(11520, 1));
    // 11000 bytes fit no layout; 25920 is 360 glyphs of 72 bytes, a 24-dot size.
    const QString odd = writeFont(QStringLiteral("odd.han"), pattern(11000, 2));
    const QString big = writeFont(QStringLiteral("big.h24"), pattern(25920, 2)); // 24-dot, in 16-dot mode
    TMuHanLib lib;
    ASSERT_TRUE(lib.FontLoad_Han(good));
    const std::vector<uint8_t> before(lib.InitialFont().begin(), lib.InitialFont().end());
    // A refused file leaves both the name and the glyph bytes of the font loaded before.
    for (const QString &path : {odd, big}) {
        EXPECT_FALSE(lib.FontLoad_Han(path));
        EXPECT_EQ(lib.HanFontName(), good);
        EXPECT_TRUE(
            std::equal(before.begin(), before.end(), lib.InitialFont().begin(), lib.InitialFont().end()));
    }
}

TEST(MuHanLibFiles, MissingOrDefaultBringsBackTheBuiltInFonts)
{
    const TMuHanLib builtin;
    const QString dir = TestEnv::freshDir(QStringLiteral("fonts"));
    const QByteArray files[] = {pattern(11520, 1), pattern(4096, 2), pattern(33696, 3), pattern(4096, 4)};
    const QString names[] = {dir + QStringLiteral("/x.han"), dir + QStringLiteral("/x.eng"),
                             dir + QStringLiteral("/x.ksg"), dir + QStringLiteral("/x.spc")};
    for (int i = 0; i < 4; ++i)
        TestEnv::writeBytes(names[i], files[i]);
    QDir().mkpath(dir + QStringLiteral("/folder.han"));

    // "Default" in any case, an empty name, a missing file and a folder all return false and bring
    // back the built-in font with an empty name.
    const QString others[] = {QStringLiteral("Default"),
                              QStringLiteral("DEFAULT"),
                              QStringLiteral("default"),
                              QString(),
                              dir + QStringLiteral("/missing.han"),
                              dir + QStringLiteral("/folder.han")};
    for (const QString &other : others) {
        SCOPED_TRACE(other.toStdString());
        TMuHanLib lib;
        ASSERT_TRUE(lib.FontLoad_Han(names[0]) && lib.FontLoad_Eng(names[1]) && lib.FontLoad_Ksg(names[2]) &&
                    lib.FontLoad_Spc(names[3]));
        EXPECT_FALSE(lib.FontLoad_Han(other));
        EXPECT_FALSE(lib.FontLoad_Eng(other));
        EXPECT_FALSE(lib.FontLoad_Ksg(other));
        EXPECT_FALSE(lib.FontLoad_Spc(other));
        for (const QString &name :
             {lib.HanFontName(), lib.EngFontName(), lib.KsgFontName(), lib.SpcFontName()})
            EXPECT_TRUE(name.isEmpty());
        EXPECT_TRUE(std::ranges::equal(lib.InitialFont(), builtin.InitialFont()));
        EXPECT_TRUE(std::ranges::equal(lib.FinalFont(), builtin.FinalFont()));
        EXPECT_TRUE(std::ranges::equal(lib.EngFont(), builtin.EngFont()));
        EXPECT_TRUE(std::ranges::equal(lib.KsgFont(), builtin.KsgFont()));
        EXPECT_TRUE(std::ranges::equal(lib.SpcFont(), builtin.SpcFont()));
    }
}

TEST(MuHanLibFiles, FixedSizeFontsTakeOnlyTheirExactSize)
{
    const TMuHanLib builtin;
    const struct {
        const char *name;
        int size;
        bool (TMuHanLib::*load)(QString);
        std::span<const uint8_t> (TMuHanLib::*font)() const;
        QString (TMuHanLib::*fontName)() const;
    } kinds[] = {
        {"e.eng", 4096, &TMuHanLib::FontLoad_Eng, &TMuHanLib::EngFont, &TMuHanLib::EngFontName},
        {"k.ksg", 33696, &TMuHanLib::FontLoad_Ksg, &TMuHanLib::KsgFont, &TMuHanLib::KsgFontName},
        {"s.spc", 4096, &TMuHanLib::FontLoad_Spc, &TMuHanLib::SpcFont, &TMuHanLib::SpcFontName},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        // One byte short, one too many or empty are all refused, and the built-in font stays.
        for (int size : {k.size - 1, k.size + 1, 0}) {
            TMuHanLib lib;
            EXPECT_FALSE((lib.*k.load)(writeFont(QString::fromLatin1(k.name), pattern(size, 9))));
            EXPECT_TRUE((lib.*k.fontName)().isEmpty());
            EXPECT_TRUE(std::ranges::equal((lib.*k.font)(), (builtin.*k.font)()));
        }
        const QByteArray bytes = pattern(k.size, 5);
        const QString path = writeFont(QString::fromLatin1(k.name), bytes);
        TMuHanLib lib;
        EXPECT_TRUE((lib.*k.load)(path));
        EXPECT_EQ((lib.*k.fontName)(), path);
        QByteArray want = bytes;
        // In 16-dot mode glyphs 0 and 127 of a loaded special font are kept from the built-in one.
        if (k.load == &TMuHanLib::FontLoad_Spc) { // the first and last glyphs stay built in
            const auto spc = builtin.SpcFont();
            want.replace(0, 32, QByteArray(reinterpret_cast<const char *>(spc.data()), 32));
            want.replace(127 * 32, 32, QByteArray(reinterpret_cast<const char *>(spc.data()) + 127 * 32, 32));
        }
        EXPECT_TRUE(std::ranges::equal((lib.*k.font)(), bytesOf(want)));
    }
}

TEST(MuHanLibFiles, NameWithoutFolderIsLookedUpInTheFontFolder)
{
    const QByteArray bytes = pattern(4096, 11);
    TestEnv::writeBytes(TMuHanLib::FontFolder() + QStringLiteral("mine.eng"), bytes);
    // A bare name is looked up in FontFolder(), and the name is kept as given.
    EXPECT_TRUE(TMuHanLib::FontFolder().endsWith(QStringLiteral("/font/")));
    TMuHanLib lib;
    EXPECT_TRUE(lib.FontLoad_Eng(QStringLiteral("mine.eng")));
    EXPECT_EQ(lib.EngFontName(), QStringLiteral("mine.eng"));
    EXPECT_TRUE(std::ranges::equal(lib.EngFont(), bytesOf(bytes)));
    EXPECT_TRUE(lib.FontLoad_Hanja(QStringLiteral("mine.eng")));
    EXPECT_EQ(lib.HanjaFontName(), QStringLiteral("mine.eng"));
    // The Hanja loader returns true for a missing file and for DEFAULT, clearing its name.
    EXPECT_TRUE(lib.FontLoad_Hanja(QStringLiteral("none.hnj")));
    EXPECT_TRUE(lib.HanjaFontName().isEmpty());
    EXPECT_TRUE(lib.FontLoad_Hanja(QStringLiteral("DEFAULT")));
    EXPECT_TRUE(lib.HanjaFontName().isEmpty());
}

TEST(MuHanLibFiles, Dot24FontsLoadAndDrawIn24DotCells)
{
    // 24-dot sizes: 25920 = 360×72, 12288 = 256×48 for 12×24 English glyphs, 75816 = 1053×72 and
    // 9216 = 128×72.
    const QByteArray han = pattern(25920, 1), eng = pattern(12288, 2), ksg = pattern(75816, 3),
                     spc = pattern(9216, 4);
    TMuHanLib lib;
    lib.SetDot24(true);
    ASSERT_TRUE(lib.FontLoad_Han(writeFont(QStringLiteral("a.h24"), han)));
    ASSERT_TRUE(lib.FontLoad_Eng(writeFont(QStringLiteral("a.e24"), eng)));
    ASSERT_TRUE(lib.FontLoad_Ksg(writeFont(QStringLiteral("a.k24"), ksg)));
    ASSERT_TRUE(lib.FontLoad_Spc(writeFont(QStringLiteral("a.s24"), spc)));
    EXPECT_TRUE(lib.Dot24());
    EXPECT_EQ(lib.HanGlyphSize(), 72);
    EXPECT_EQ(lib.EngGlyphSize(), 48);
    EXPECT_TRUE(std::ranges::equal(lib.SpcFont(), bytesOf(spc))); // no built-in glyphs in 24-dot fonts

    // 가 (glyphs 1 of set 0, stored with glyph 0), "A" 12 dots wide, a Hanja centred, ─ and ※.
    const Glyph ga = orOf({square(bytesOf(han), 1, 24), square(bytesOf(han), 8 * 20 + 1, 24),
                           square(bytesOf(han), 8 * 20 + 4 * 22, 24)});
    const QImage drawn = render(110, 24, [&](QPainter *p) {
        lib.TextOutString(p, 0, 0, QStringLiteral("가A一─"), false, false);
        lib.TextOutA(p, 86, 0, "\xD4\x80", false, false);
    });
    // 가 spans 0..24, A 24..36, the built-in 16-dot Hanja centred in 36..60, ─ 60..84, and the
    // special glyph at 86.
    const QImage want = expected(110, 24,
                                 {{0, 0, ga},
                                  {24, 0, glyphOf(bytesOf(eng), 0x41, 12, 24)},
                                  {36, 0, centred24(square(TMuHanLib::HanjaFont(), 3268))},
                                  {60, 0, square(bytesOf(ksg), 445, 24)},
                                  {86, 0, square(bytesOf(spc), 0, 24)}});
    EXPECT_TRUE(samePixels(drawn, want));

    // A 16-dot file in 24-dot mode brings back the built-in font and 16-dot mode.
    EXPECT_FALSE(lib.FontLoad_Han(writeFont(QStringLiteral("a.han"), pattern(11520, 5))));
    EXPECT_FALSE(lib.Dot24());
    EXPECT_EQ(lib.HanGlyphSize(), 32);
    EXPECT_TRUE(lib.HanFontName().isEmpty());
}

TEST(MuHanLibFiles, Dot24ModeRefusesSixteenDotEnglishFont)
{
    TMuHanLib lib;
    lib.SetDot24(true);
    // A 16-dot English file in 24-dot mode is refused and drops the mode back to 16 dots, with
    // English glyphs of 16 bytes.
    EXPECT_FALSE(lib.FontLoad_Eng(writeFont(QStringLiteral("a.eng"), pattern(4096, 1))));
    EXPECT_FALSE(lib.Dot24());
    EXPECT_EQ(lib.EngGlyphSize(), 16);
}

TEST(MuHanLibFiles, ViewPassesFontChoicesToItsLibrary)
{
    const QString eng = writeFont(QStringLiteral("v.eng"), pattern(4096, 6));
    TMuViewText view;
    // Without a library every load returns false.
    EXPECT_FALSE(view.FontLoad_Eng(eng)) << "no library";
    EXPECT_FALSE(view.FontLoad_Hanja(eng));

    TMuHanLib lib;
    view.SetHanLib(&lib);
    EXPECT_TRUE(view.FontLoad_Eng(eng));
    EXPECT_EQ(lib.EngFontName(), eng);
    EXPECT_FALSE(view.FontLoad_Eng(QStringLiteral("Default")));
    EXPECT_TRUE(lib.EngFontName().isEmpty());
    EXPECT_FALSE(view.FontLoad_Han(QStringLiteral("missing.han")));
    EXPECT_FALSE(view.FontLoad_Ksg(QStringLiteral("missing.ksg")));
    EXPECT_FALSE(view.FontLoad_Spc(QStringLiteral("missing.spc")));
    EXPECT_TRUE(view.FontLoad_Hanja(eng));
    EXPECT_EQ(lib.HanjaFontName(), eng);
    // lib is destroyed before view, so the view lets go of it first.
    view.SetHanLib(nullptr);
}

// ---- Surface lifetime.

TEST(MuHanLibSurface, InitActsOnlyWithoutSurface)
{
    const QString han = writeFont(QStringLiteral("i.han"), pattern(11520, 1));
    const QString eng = writeFont(QStringLiteral("i.eng"), pattern(4096, 2));
    const QString ksg = writeFont(QStringLiteral("i.ksg"), pattern(33696, 3));
    const QString spc = writeFont(QStringLiteral("i.spc"), pattern(4096, 4));
    TMuHanLib lib;
    // Right after construction a surface exists, so Init returns true without loading anything.
    EXPECT_TRUE(lib.Init(han, eng, ksg, spc));
    EXPECT_TRUE(lib.HanFontName().isEmpty()) << "Init after construction does nothing";

    lib.Close();
    EXPECT_FALSE(lib.SurfaceMade());
    // After Close neither character form draws anything.
    const QImage nothing = render(16, 16, [&](QPainter *p) {
        lib.TextOutA(p, 0, 0, u'가', false, false);
        lib.TextOutA(p, 0, 0, "A", false, false);
    });
    EXPECT_TRUE(samePixels(nothing, expected(16, 16, {})));

    EXPECT_TRUE(lib.Init(han, eng, ksg, spc));
    EXPECT_TRUE(lib.SurfaceMade());
    EXPECT_EQ(lib.HanFontName(), han);
    EXPECT_EQ(lib.EngFontName(), eng);
    EXPECT_EQ(lib.KsgFontName(), ksg);
    EXPECT_EQ(lib.SpcFontName(), spc);

    // One font that fails brings back all four built-in fonts.
    lib.Close();
    // The 100-byte KSG file fails; Init still returns true, and all four fonts go back to built-in
    // with empty names.
    EXPECT_TRUE(lib.Init(han, eng, writeFont(QStringLiteral("bad.ksg"), pattern(100, 1)), spc));
    for (const QString &name : {lib.HanFontName(), lib.EngFontName(), lib.KsgFontName(), lib.SpcFontName()})
        EXPECT_TRUE(name.isEmpty());
    const TMuHanLib builtin;
    EXPECT_TRUE(std::ranges::equal(lib.InitialFont(), builtin.InitialFont()));
    EXPECT_TRUE(std::ranges::equal(lib.EngFont(), builtin.EngFont()));
}

} // namespace
