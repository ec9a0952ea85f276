#pragma once

// Old-style Hangul bitmap fonts.
//
// TMuHanLib draws one character at a time by copying a monochrome glyph onto a
// canvas: Hangul syllables composed from initial, medial and final jamo
// glyphs, an English font for single bytes, a KS graphic-symbol font, a
// special-character font, a Hanja font and the Japanese-only kanji. The first
// four come from font files (".han", ".eng", ".ksg", ".spc"; 24-dot forms
// ".h24", ".e24", ".k24", ".s24"), bare glyph arrays told apart by their exact
// sizes; everything falls back to the built-in 16-dot fonts (data/bitmapfont.zlib,
// made by tools/bitmapfont from GNU Unifont).
//
// The main window owns one instance and lends it to its views. Drawing goes
// through a QPainter: ink takes the painter's pen colour, the rest of the cell
// its background() colour (QPainter::setBackground), the way a monochrome
// bitmap is drawn. Positions are the glyph cell's top left corner, in device
// pixels of the painter, which should have no scaling transform.
//
// Main thread only: the drawing calls share the instance's scratch glyph.

#include "hancode/MuHanCode.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class QPainter;

// A Hangul layout: how many sets of initial, medial and final glyphs the font
// has, and which set each jamo takes in a syllable.
struct haninfo_t {
    uint8_t initialSets = 0;
    uint8_t medialSets = 0;
    uint8_t finalSets = 0;
    // Six rows of 22 entries (132 bytes): A/B the initial's set by medial index
    // without/with a final, C/D the medial's set by initial index, E/F the
    // final's set by medial index.
    const uint8_t *setTable = nullptr;
};

class TMuHanLib {
public:
    // Glyph counts of the fonts.
    static constexpr int InitialGlyphs = 20;
    static constexpr int MedialGlyphs = 22;
    static constexpr int FinalGlyphs = 28;
    static constexpr int EngGlyphCount = 256;
    static constexpr int KsgGlyphCount = 1053;
    static constexpr int SpcGlyphCount = 128;
    static constexpr int HanjaGlyphCount = 4888;
    static constexpr int KanjiGlyphCount = 17;

    // The three layouts a Hangul font file can have.
    static const haninfo_t Layout844;  // 8x4x4
    static const haninfo_t Layout723;  // 7x2x3
    static const haninfo_t Layout1023; // 10x2x3

    // Empty names, then the drawing surface and the built-in fonts (Init ()).
    TMuHanLib();
    ~TMuHanLib();
    TMuHanLib(const TMuHanLib &) = delete;
    TMuHanLib &operator=(const TMuHanLib &) = delete;

    // Init with four empty names.
    bool Init();
    // Makes the drawing surface and loads the four fonts, or all four built-in
    // fonts when one of them fails; does nothing while the surface exists.
    bool Init(const QString &han, const QString &eng, const QString &ksg, const QString &spc);
    // Releases the drawing surface; drawing calls then draw nothing until Init.
    void Close();

    // Replaces the three jamo buffers by zeroed ones sized for the layout;
    // sizes (when given) receives their three byte counts.
    void Alloc_HanFontBuf(const haninfo_t *layout, int glyphSize, int *sizes);

    // Font loaders. A name equal to "default" in any case means the built-in
    // font, and so does an empty one. A name without a folder is looked up in
    // the program folder's "font/" subfolder. See the .cpp for the size rules.
    bool FontLoad_Han(QString path);
    bool FontLoad_Eng(QString path);
    bool FontLoad_Ksg(QString path);
    bool FontLoad_Spc(QString path);
    bool FontLoad_Hanja(QString path); // records the name; the glyphs stay built in

    // One 16x16 (24x24 in 24-dot mode) glyph given with 0 as ink.
    void TextOut_Han(QPainter *canvas, int x, int y, const unsigned char *glyph);
    void TextOut_Eng(QPainter *canvas, int x, int y, unsigned char ch);
    void TextOut_HanChar(QPainter *canvas, int x, int y, _hancode_t code); // a KSSM syllable
    // The KS graphic glyph of a KSSM symbol code: index receives it limited to
    // 0..1052; the result is the value before the limit, -1 for no index.
    int GetKsgCode(_hancode_t code, int &index);
    void TextOut_Ksg(QPainter *canvas, int x, int y, _hancode_t code);
    void TextOut_Hanja(QPainter *canvas, int x, int y, _hancode_t code);

    // The first character of a NUL-terminated KSSM byte text.
    void TextOutA(QPainter *canvas, int x, int y, const char *code, bool japanese, bool single);
    // The first character of a UTF-16 text.
    void TextOutA(QPainter *canvas, int x, int y, const QString &text, bool japanese, bool single);
    // One UTF-16 unit.
    void TextOutA(QPainter *canvas, int x, int y, char16_t ch, bool japanese, bool single);
    // A whole text from left to right: 8 (12) dots after a unit below 0x80, 16 (24) after others.
    void TextOutString(QPainter *canvas, int x, int y, const QString &text, bool japanese, bool single);
    void TextOutString(QPainter *canvas, int x, int y, const char16_t *text, bool japanese, bool single);

    // ---- State, for the settings dialog and the tests.
    QString HanFontName() const { return m_hanName; }
    QString EngFontName() const { return m_engName; }
    QString KsgFontName() const { return m_ksgName; }
    QString SpcFontName() const { return m_spcName; }
    QString HanjaFontName() const { return m_hanjaName; }
    // 24-dot mode: the loaders take the 24-dot sizes and cells are 24 dots
    // high. Every fall-back to a built-in font switches it off again.
    bool Dot24() const { return m_dot24; }
    void SetDot24(bool on) { m_dot24 = on; }
    bool SurfaceMade() const { return m_surfaceMade; }
    const haninfo_t &HanInfo() const { return m_hanInfo; }
    // Glyph bytes of the fonts in use, with 1 as ink, and their glyph sizes.
    std::span<const uint8_t> InitialFont() const { return m_initial; }
    std::span<const uint8_t> MedialFont() const { return m_medial; }
    std::span<const uint8_t> FinalFont() const { return m_final; }
    std::span<const uint8_t> EngFont() const { return m_eng.bits; }
    std::span<const uint8_t> KsgFont() const { return m_ksg.bits; }
    std::span<const uint8_t> SpcFont() const { return m_spc.bits; }
    int HanGlyphSize() const { return m_hanGlyphSize; }
    int EngGlyphSize() const { return m_eng.glyphSize; }
    int KsgGlyphSize() const { return m_ksg.glyphSize; }
    int SpcGlyphSize() const { return m_spc.glyphSize; }
    // The built-in Hanja and kanji glyphs (16x16, 1 as ink).
    static std::span<const uint8_t> HanjaFont();
    static std::span<const uint8_t> KanjiFont();
    // Where names without a folder are looked up: the program folder's "font/".
    static QString FontFolder();

private:
    struct GlyphFont {
        std::vector<uint8_t> bits; // 1 is ink
        int glyphSize = 32;
    };

    void useBuiltinHan();
    void useBuiltinEng();
    void useBuiltinKsg();
    void useBuiltinSpc();
    bool loadFixedFont(QString path, GlyphFont &font, QString &name, int glyphs, int size16, int size24,
                       void (TMuHanLib::*useBuiltin)());
    void drawInk(QPainter *canvas, int x, int y, const uint8_t *bits, int width, int height);
    void drawSquare(QPainter *canvas, int x, int y, const uint8_t *bits, int dots);
    void drawSpc(QPainter *canvas, int x, int y, int index);
    void drawKanji(QPainter *canvas, int x, int y, int index);

    QString m_hanName, m_engName, m_ksgName, m_spcName, m_hanjaName;
    bool m_dot24 = false;
    haninfo_t m_hanInfo;
    int m_hanGlyphSize = 32;
    std::vector<uint8_t> m_initial, m_medial, m_final;
    GlyphFont m_eng, m_ksg, m_spc;
    std::span<const uint8_t> m_hanja; // set at the first Hanja drawn
    bool m_surfaceMade = false;
    bool m_hanjaLoaded = false;
    QImage m_surface;               // the monochrome glyph bitmap, reshaped for each glyph size
    std::vector<uint8_t> m_scratch; // the glyph being composed
};
