#include "view/MuHanLib.h"

#include "platform/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

// The built-in fonts (data/bitmapfont.zlib), embedded by the build.
namespace BitmapFontBlob {
extern const unsigned char data[];
extern const size_t size;
} // namespace BitmapFontBlob

namespace {

// ---- Built-in fonts: one inflated block, 1 as ink, in this order.
constexpr size_t BuiltinInitialSize = 8 * 20 * 32;
constexpr size_t BuiltinMedialSize = 4 * 22 * 32;
constexpr size_t BuiltinFinalSize = 4 * 28 * 32;
constexpr size_t BuiltinHanSize = BuiltinInitialSize + BuiltinMedialSize + BuiltinFinalSize; // 11,520
constexpr size_t BuiltinEngSize = 256 * 16;
constexpr size_t BuiltinKsgSize = 1053 * 32;
constexpr size_t BuiltinSpcSize = 128 * 32;
constexpr size_t BuiltinHanjaSize = 4888 * 32;
constexpr size_t BuiltinKanjiSize = 17 * 32;
constexpr size_t BuiltinEngAt = BuiltinHanSize;
constexpr size_t BuiltinKsgAt = BuiltinEngAt + BuiltinEngSize;
constexpr size_t BuiltinSpcAt = BuiltinKsgAt + BuiltinKsgSize;
constexpr size_t BuiltinHanjaAt = BuiltinSpcAt + BuiltinSpcSize;
constexpr size_t BuiltinKanjiAt = BuiltinHanjaAt + BuiltinHanjaSize;
constexpr size_t BuiltinTotal = BuiltinKanjiAt + BuiltinKanjiSize; // 210,368

const std::vector<uint8_t> &builtinFonts()
{
    static const std::vector<uint8_t> fonts = [] {
        std::vector<uint8_t> out(BuiltinTotal);
        uLongf size = out.size();
        if (uncompress(out.data(), &size, BitmapFontBlob::data, BitmapFontBlob::size) != Z_OK ||
            size != BuiltinTotal)
            qFatal("bitmap fonts: the built-in fonts do not inflate");
        return out;
    }();
    return fonts;
}

std::span<const uint8_t> builtin(size_t at, size_t size)
{
    return std::span<const uint8_t>(builtinFonts()).subspan(at, size);
}

// ---- Hangul layouts: rows A to F of 22 entries each.
constexpr std::array<uint8_t, 132> Table844 = {
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3,   0,   // A
    6, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7,   5,   // B
    1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 255, 255, // C
    3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 255, 255, // D
    3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1,   1,   // E
    3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1,   1,   // F
};
constexpr std::array<uint8_t, 132> Table723 = {
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 3, 3, 3, 2, 1, 3,   0,   // A
    5, 4, 4, 4, 4, 4, 4, 4, 4, 5, 6, 6, 6, 5, 5, 6, 6, 6, 5, 5, 6,   4,   // B
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, // C
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 255, 255, // D
    2, 0, 1, 0, 1, 1, 1, 1, 1, 2, 0, 1, 1, 2, 2, 1, 1, 1, 2, 2, 1,   1,   // E
    2, 0, 1, 0, 1, 1, 1, 1, 1, 2, 0, 1, 1, 2, 2, 1, 1, 1, 2, 2, 1,   1,   // F
};
constexpr std::array<uint8_t, 132> Table1023 = {
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3,   0,   // A
    6, 5, 5, 5, 5, 5, 5, 5, 5, 6, 8, 8, 8, 6, 7, 9, 9, 9, 7, 6, 9,   5,   // B
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, // C
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 255, 255, // D
    2, 0, 1, 0, 1, 1, 1, 1, 1, 2, 0, 1, 1, 2, 2, 1, 1, 1, 2, 2, 1,   1,   // E
    2, 0, 1, 0, 1, 1, 1, 1, 1, 2, 0, 1, 1, 2, 2, 1, 1, 1, 2, 2, 1,   1,   // F
};
constexpr int RowA = 0, RowC = 44, RowE = 88, RowLength = 22;

// Hangul font files by size: dots, layout and whether glyph 0 of each set is stored.
struct HanFileKind {
    qint64 size;
    int dots;
    const haninfo_t *layout;
    bool glyph0;
};

const HanFileKind *hanFileKind(qint64 size, int dots)
{
    static const HanFileKind kinds[] = {
        {10496, 16, &TMuHanLib::Layout1023, true},  {11008, 16, &TMuHanLib::Layout844, false},
        {11520, 16, &TMuHanLib::Layout844, true},   {18432, 24, &TMuHanLib::Layout723, false},
        {22536, 24, &TMuHanLib::Layout1023, false}, {23616, 24, &TMuHanLib::Layout1023, true},
        {25920, 24, &TMuHanLib::Layout844, true},
    };
    for (const HanFileKind &kind : kinds)
        if (kind.size == size && kind.dots == dots)
            return &kind;
    return nullptr;
}

// A 24-dot Hangul file below this size falls back to the built-in font.
constexpr qint64 MinHan24Size = 15000;

// ---- Jamo fields of a KSSM syllable code to glyph indexes.
int initialIndex(int field)
{
    return field >= 2 && field <= 20 ? field - 1 : 0;
}

int medialIndex(int field)
{
    if (field >= 3 && field <= 7)
        return field - 2;
    if (field >= 10 && field <= 15)
        return field - 4;
    if (field >= 18 && field <= 23)
        return field - 6;
    if (field >= 26 && field <= 29)
        return field - 8;
    return 0;
}

int finalIndex(int field)
{
    if (field >= 2 && field <= 17)
        return field - 1;
    if (field >= 19 && field <= 29)
        return field - 2;
    return 0;
}

// "default" in any case means the built-in font, as an empty name does.
QString normalizedName(const QString &name)
{
    return name.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0 ? QString() : name;
}

// A name without a folder lies in the program's font folder.
QString resolvedPath(const QString &name)
{
    return name.contains(QLatin1Char('/')) ? name : TMuHanLib::FontFolder() + name;
}

// Opens a font file for reading; false for an empty name or a missing file.
bool openFont(QFile &file, const QString &name)
{
    if (name.isEmpty())
        return false;
    file.setFileName(resolvedPath(name));
    return QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly);
}

bool readExactly(QFile &file, uint8_t *dst, qint64 size)
{
    return file.read(reinterpret_cast<char *>(dst), size) == size;
}

void assign(std::vector<uint8_t> &dst, std::span<const uint8_t> src)
{
    dst.assign(src.begin(), src.end());
}

constexpr int dotsOf(int squareGlyphSize)
{
    return squareGlyphSize == 72 ? 24 : 16;
}

} // namespace

const haninfo_t TMuHanLib::Layout844 = {8, 4, 4, Table844.data()};
const haninfo_t TMuHanLib::Layout723 = {7, 2, 3, Table723.data()};
const haninfo_t TMuHanLib::Layout1023 = {10, 2, 3, Table1023.data()};

TMuHanLib::TMuHanLib()
{
    Init();
}

TMuHanLib::~TMuHanLib()
{
    Close();
}

bool TMuHanLib::Init()
{
    return Init(QString(), QString(), QString(), QString());
}

bool TMuHanLib::Init(const QString &han, const QString &eng, const QString &ksg, const QString &spc)
{
    if (m_surfaceMade)
        return true;
    m_surfaceMade = true;
    if (!(FontLoad_Han(han) && FontLoad_Eng(eng) && FontLoad_Ksg(ksg) && FontLoad_Spc(spc))) {
        FontLoad_Han(QString());
        FontLoad_Eng(QString());
        FontLoad_Ksg(QString());
        FontLoad_Spc(QString());
    }
    return true;
}

void TMuHanLib::Close()
{
    m_surface = QImage();
    m_surfaceMade = false;
}

QString TMuHanLib::FontFolder()
{
    return ProgramFolder::shippedSubFolder(QStringLiteral("font"));
}

std::span<const uint8_t> TMuHanLib::HanjaFont()
{
    return builtin(BuiltinHanjaAt, BuiltinHanjaSize);
}

std::span<const uint8_t> TMuHanLib::KanjiFont()
{
    return builtin(BuiltinKanjiAt, BuiltinKanjiSize);
}

// ---- Loading.

void TMuHanLib::Alloc_HanFontBuf(const haninfo_t *layout, int glyphSize, int *sizes)
{
    const int counts[3] = {glyphSize * layout->initialSets * InitialGlyphs,
                           glyphSize * layout->medialSets * MedialGlyphs,
                           glyphSize * layout->finalSets * FinalGlyphs};
    m_initial.assign(counts[0], 0);
    m_medial.assign(counts[1], 0);
    m_final.assign(counts[2], 0);
    if (sizes)
        std::copy(std::begin(counts), std::end(counts), sizes);
}

void TMuHanLib::useBuiltinHan()
{
    m_hanInfo = Layout844;
    m_hanGlyphSize = 32;
    assign(m_initial, builtin(0, BuiltinInitialSize));
    assign(m_medial, builtin(BuiltinInitialSize, BuiltinMedialSize));
    assign(m_final, builtin(BuiltinInitialSize + BuiltinMedialSize, BuiltinFinalSize));
}

// The size of a Hangul file gives its layout. A missing file (or, in 24-dot
// mode, one too small to be a 24-dot font) brings back the built-in font and
// 16-dot mode; a file of any other size, or of the other mode's size, is
// refused and the font in use stays.
bool TMuHanLib::FontLoad_Han(QString path)
{
    path = normalizedName(path);
    const int glyphSize = m_dot24 ? 72 : 32;
    QFile file;
    const bool opened = openFont(file, path);
    if (!opened || (m_dot24 && file.size() < MinHan24Size)) {
        m_dot24 = false;
        m_hanName.clear();
        useBuiltinHan();
        return false;
    }
    const HanFileKind *kind = hanFileKind(file.size(), m_dot24 ? 24 : 16);
    if (!kind)
        return false;

    Alloc_HanFontBuf(kind->layout, glyphSize, nullptr);
    bool read = true;
    if (kind->glyph0) {
        for (std::vector<uint8_t> *buf : {&m_initial, &m_medial, &m_final})
            read = read && readExactly(file, buf->data(), qint64(buf->size()));
    } else {
        const struct {
            std::vector<uint8_t> *buf;
            int sets, glyphs;
        } parts[] = {{&m_initial, kind->layout->initialSets, InitialGlyphs},
                     {&m_medial, kind->layout->medialSets, MedialGlyphs},
                     {&m_final, kind->layout->finalSets, FinalGlyphs}};
        for (const auto &part : parts)
            for (int set = 0; set < part.sets; ++set) {
                uint8_t *glyph1 = part.buf->data() + (set * part.glyphs + 1) * glyphSize;
                read = read && readExactly(file, glyph1, qint64(part.glyphs - 1) * glyphSize);
            }
    }
    if (!read) { // the file changed under us
        m_dot24 = false;
        m_hanName.clear();
        useBuiltinHan();
        return false;
    }
    m_hanInfo = *kind->layout;
    m_hanGlyphSize = glyphSize;
    m_hanName = path;
    return true;
}

void TMuHanLib::useBuiltinEng()
{
    assign(m_eng.bits, builtin(BuiltinEngAt, BuiltinEngSize));
    m_eng.glyphSize = 16;
}

void TMuHanLib::useBuiltinKsg()
{
    assign(m_ksg.bits, builtin(BuiltinKsgAt, BuiltinKsgSize));
    m_ksg.glyphSize = 32;
}

void TMuHanLib::useBuiltinSpc()
{
    assign(m_spc.bits, builtin(BuiltinSpcAt, BuiltinSpcSize));
    m_spc.glyphSize = 32;
}

// A file is taken only when its length is exactly that of its kind in the
// current mode; anything else brings back the built-in 16-dot font.
bool TMuHanLib::loadFixedFont(QString path, GlyphFont &font, QString &name, int glyphs, int size16,
                              int size24, void (TMuHanLib::*useBuiltin)())
{
    path = normalizedName(path);
    const qint64 size = m_dot24 ? size24 : size16;
    QFile file;
    if (openFont(file, path) && file.size() == size) {
        std::vector<uint8_t> bits(size);
        if (readExactly(file, bits.data(), size)) {
            font.bits = std::move(bits);
            font.glyphSize = int(size / glyphs);
            name = path;
            return true;
        }
    }
    m_dot24 = false;
    name.clear();
    (this->*useBuiltin)();
    return false;
}

bool TMuHanLib::FontLoad_Eng(QString path)
{
    return loadFixedFont(path, m_eng, m_engName, EngGlyphCount, 4096, 12288, &TMuHanLib::useBuiltinEng);
}

bool TMuHanLib::FontLoad_Ksg(QString path)
{
    return loadFixedFont(path, m_ksg, m_ksgName, KsgGlyphCount, 33696, 75816, &TMuHanLib::useBuiltinKsg);
}

// A 16-dot special font keeps the built-in first and last glyphs (※ and ○).
bool TMuHanLib::FontLoad_Spc(QString path)
{
    if (!loadFixedFont(path, m_spc, m_spcName, SpcGlyphCount, 4096, 9216, &TMuHanLib::useBuiltinSpc))
        return false;
    if (m_spc.glyphSize == 32) {
        const auto spc = builtin(BuiltinSpcAt, BuiltinSpcSize);
        std::copy_n(spc.begin(), 32, m_spc.bits.begin());
        std::copy_n(spc.begin() + 127 * 32, 32, m_spc.bits.begin() + 127 * 32);
    }
    return true;
}

bool TMuHanLib::FontLoad_Hanja(QString path)
{
    path = normalizedName(path);
    m_hanjaName = !path.isEmpty() && QFileInfo(resolvedPath(path)).isFile() ? path : QString();
    return true;
}

// ---- Drawing.

// Copies a monochrome glyph (1 as ink, rows of whole bytes) to the canvas:
// ink in the pen colour, the rest in the background colour.
void TMuHanLib::drawInk(QPainter *canvas, int x, int y, const uint8_t *bits, int width, int height)
{
    if (!m_surfaceMade || !canvas)
        return;
    if (m_surface.width() != width || m_surface.height() != height) {
        m_surface = QImage(width, height, QImage::Format_Mono);
        m_surface.setColorCount(2);
    }
    const int rowBytes = (width + 7) / 8;
    for (int row = 0; row < height; ++row)
        std::memcpy(m_surface.scanLine(row), bits + row * rowBytes, rowBytes);
    m_surface.setColor(0, canvas->background().color().rgba());
    m_surface.setColor(1, canvas->pen().color().rgba());
    canvas->drawImage(QPoint(x, y), m_surface);
}

// A square glyph of a 16- or 24-dot font. In 24-dot mode a 16-dot glyph (the
// Hanja and kanji exist only so) sits in the middle of a 24-dot cell.
void TMuHanLib::drawSquare(QPainter *canvas, int x, int y, const uint8_t *bits, int dots)
{
    if (dots == 16 && m_dot24) {
        std::array<uint8_t, 72> cell{};
        for (int row = 0; row < 16; ++row) {
            const uint32_t line = uint32_t(bits[2 * row] << 8 | bits[2 * row + 1]) << 4;
            cell[3 * (row + 4)] = uint8_t(line >> 16);
            cell[3 * (row + 4) + 1] = uint8_t(line >> 8);
            cell[3 * (row + 4) + 2] = uint8_t(line);
        }
        drawInk(canvas, x, y, cell.data(), 24, 24);
        return;
    }
    drawInk(canvas, x, y, bits, dots, dots);
}

void TMuHanLib::TextOut_Han(QPainter *canvas, int x, int y, const unsigned char *glyph)
{
    if (!glyph)
        return;
    const int dots = m_dot24 ? 24 : 16;
    const int size = dots * dots / 8;
    m_scratch.resize(size);
    for (int i = 0; i < size; ++i)
        m_scratch[i] = uint8_t(~glyph[i]);
    drawInk(canvas, x, y, m_scratch.data(), dots, dots);
}

void TMuHanLib::TextOut_Eng(QPainter *canvas, int x, int y, unsigned char ch)
{
    if (m_eng.bits.empty())
        return;
    const bool big = m_eng.glyphSize == 48;
    drawInk(canvas, x, y, m_eng.bits.data() + ch * m_eng.glyphSize, big ? 12 : 8, big ? 24 : 16);
}

// The three jamo of the code choose their sets through the layout's table and
// their glyphs are laid over each other.
void TMuHanLib::TextOut_HanChar(QPainter *canvas, int x, int y, _hancode_t code)
{
    if (m_initial.empty() || !m_hanInfo.setTable)
        return;
    const int ini = initialIndex(code >> 10 & 0x1F);
    const int med = medialIndex(code >> 5 & 0x1F);
    const int fin = finalIndex(code & 0x1F);
    const uint8_t *table = m_hanInfo.setTable;
    const int closed = fin != 0 ? RowLength : 0;
    const int iniSet = table[RowA + closed + med];
    const int medSet = table[RowC + closed + ini];
    const int finSet = table[RowE + closed + med];
    const size_t gs = size_t(m_hanGlyphSize);
    const uint8_t *a = m_initial.data() + (ini + iniSet * InitialGlyphs) * gs;
    const uint8_t *b = m_medial.data() + (med + medSet * MedialGlyphs) * gs;
    const uint8_t *c = m_final.data() + (fin + finSet * FinalGlyphs) * gs;
    m_scratch.resize(gs);
    for (size_t i = 0; i < gs; ++i)
        m_scratch[i] = a[i] | b[i] | c[i];
    drawSquare(canvas, x, y, m_scratch.data(), dotsOf(m_hanGlyphSize));
}

int TMuHanLib::GetKsgCode(_hancode_t code, int &index)
{
    const int lead = code.lead();
    const int b = code.trail();
    const bool low = b >= 0x31 && b <= 0x7E;
    int raw = -1;
    switch (lead) {
    case 0xD9:
        raw = low ? b - 49 : b - 67;
        break;
    case 0xDA:
        raw = low ? b + 114 : b + 96;
        break;
    case 0xDB:
        raw = low ? b + 302 : b + 284;
        break;
    case 0xDC:
        raw = low ? b + 464 : b + 446;
        break;
    case 0xDD:
        raw = low ? b + 652 : b + 634;
        break;
    case 0xDE:
        if (low)
            raw = b + 829;
        else if ((b >= 0x91 && b <= 0x98) || (b >= 0xA1 && b <= 0xC1) || (b >= 0xD1 && b <= 0xF1))
            raw = b + 811;
        break;
    default:
        break;
    }
    index = raw < 0 || raw > KsgGlyphCount - 1 ? 0 : raw;
    return raw;
}

void TMuHanLib::TextOut_Ksg(QPainter *canvas, int x, int y, _hancode_t code)
{
    int index = 0;
    GetKsgCode(code, index);
    if (m_ksg.bits.empty())
        return;
    drawSquare(canvas, x, y, m_ksg.bits.data() + size_t(index) * m_ksg.glyphSize, dotsOf(m_ksg.glyphSize));
}

// Johab Hanja: lead bytes E0 to F9, 188 glyphs a lead byte.
void TMuHanLib::TextOut_Hanja(QPainter *canvas, int x, int y, _hancode_t code)
{
    const int lead = code.lead();
    const int trail = code.trail();
    if (lead < 0xE0 || lead > 0xF9)
        return;
    int index = (lead - 0xE0) * 188;
    if (trail >= 0x31 && trail <= 0x7E)
        index += trail - 0x31;
    else if (trail >= 0x91 && trail <= 0xFE)
        index += trail - 0x43;
    else
        return;
    if (!m_hanjaLoaded) {
        m_hanja = HanjaFont();
        m_hanjaLoaded = true;
    }
    drawSquare(canvas, x, y, m_hanja.data() + size_t(index) * 32, 16);
}

void TMuHanLib::drawSpc(QPainter *canvas, int x, int y, int index)
{
    if (m_spc.bits.empty())
        return;
    drawSquare(canvas, x, y, m_spc.bits.data() + size_t(index) * m_spc.glyphSize, dotsOf(m_spc.glyphSize));
}

void TMuHanLib::drawKanji(QPainter *canvas, int x, int y, int index)
{
    drawSquare(canvas, x, y, KanjiFont().data() + size_t(index) * 32, 16);
}

// The first character of a KSSM byte text picks its font.
void TMuHanLib::TextOutA(QPainter *canvas, int x, int y, const char *code, bool japanese, bool single)
{
    if (!code)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(code);
    if (single) {
        TextOut_Eng(canvas, x, y, p[0]);
        return;
    }
    if (p[0] < 0x80 || p[1] == 0) {
        if (p[0] == 0x0A || p[0] == 0x0D || p[0] == 0x20)
            return;
        TextOut_Eng(canvas, x, y, p[0]);
        return;
    }
    _hancode_t hc(uint16_t(p[0] << 8 | p[1]));
    if (hc == 0xD9E6) // the euro sign has no glyph of its own
        hc = 0xDCCF;
    if (japanese) {
        if (const int kanji = GetJisIndex(hc); kanji >= 0) {
            drawKanji(canvas, x, y, kanji);
            return;
        }
    }
    const int lead = hc.lead();
    if (lead == 0xD4 && hc.trail() >= 0x80)
        drawSpc(canvas, x, y, hc.trail() - 0x80);
    else if (lead >= 0xD9 && lead <= 0xDE)
        TextOut_Ksg(canvas, x, y, hc);
    else if (lead < 0xE0 || lead > 0xF9)
        TextOut_HanChar(canvas, x, y, hc);
    else
        TextOut_Hanja(canvas, x, y, hc);
}

// A UTF-16 unit draws through its KSSM code. With `japanese` set, the
// Japanese-only kanji are found by their own Shift-JIS codes first: a KSSM code
// never means one of them.
void TMuHanLib::TextOutA(QPainter *canvas, int x, int y, char16_t ch, bool japanese, bool single)
{
    if (single) {
        TextOut_Eng(canvas, x, y, static_cast<unsigned char>(ch & 0xFF));
        return;
    }
    if (japanese && ch >= HanCodeFirst) {
        const int kanji = GetJisIndex(HanEncode_Table()[ch - HanCodeFirst].sjis);
        if (kanji >= 0) {
            drawKanji(canvas, x, y, kanji);
            return;
        }
    }
    char kssm[4] = {};
    int count = 0;
    HanEncode_UnicodeToKssm(kssm, count, &ch, 1);
    TextOutA(canvas, x, y, kssm, false, false);
}

void TMuHanLib::TextOutA(QPainter *canvas, int x, int y, const QString &text, bool japanese, bool single)
{
    if (text.isEmpty()) // an empty byte text: glyph 0 of the English font
        TextOutA(canvas, x, y, "", japanese, single);
    else
        TextOutA(canvas, x, y, char16_t(text.at(0).unicode()), japanese, single);
}

void TMuHanLib::TextOutString(QPainter *canvas, int x, int y, const QString &text, bool japanese, bool single)
{
    const int narrow = m_dot24 ? 12 : 8;
    for (const QChar unit : text) {
        TextOutA(canvas, x, y, char16_t(unit.unicode()), japanese, single);
        x += unit.unicode() < 0x80 ? narrow : 2 * narrow;
    }
}

void TMuHanLib::TextOutString(QPainter *canvas, int x, int y, const char16_t *text, bool japanese,
                              bool single)
{
    if (!text)
        return;
    TextOutString(canvas, x, y, QString::fromUtf16(text), japanese, single);
}
