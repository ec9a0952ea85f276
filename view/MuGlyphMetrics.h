#pragma once

// Text extents for the row layout. The layout measures through this small interface so
// that it runs without a window: system fonts answer through QFontMetrics, the Hangul
// library's bitmap fonts are fixed cells, and tests may bring their own.

#include <QFont>
#include <QFontMetrics>
#include <QStringView>

#include <memory>

class TMuGlyphMetrics {
public:
    virtual ~TMuGlyphMetrics() = default;

    // Advance of the text in pixels. singleByte is set while the document is read byte
    // for byte, so that every unit below 256 is a narrow cell of a bitmap font.
    virtual int textWidth(QStringView text, bool singleByte) const = 0;
    // Height of the text's row in pixels.
    virtual int textHeight(QStringView text) const = 0;
    // Height of the ruby font (half the text font) that stands above every row.
    virtual int rubyHeight() const = 0;
    // Metrics that answer the same and may be used on another thread while these stay
    // in use here; null when there are none (the layout then runs on this thread).
    // Safe to call from any thread.
    virtual std::shared_ptr<const TMuGlyphMetrics> cloneForThread() const { return nullptr; }
};

// The bitmap fonts: a cell of 8 x 16 pixels (16-dot) or 12 x 24 (24-dot) for a narrow
// unit (below 128, or below 256 in single-byte reading) and twice that width otherwise.
class TMuBitmapGlyphMetrics final : public TMuGlyphMetrics {
public:
    // dots: 16 or 24; any other value is taken as 16.
    explicit TMuBitmapGlyphMetrics(int dots = 16);

    int textWidth(QStringView text, bool singleByte) const override;
    int textHeight(QStringView text) const override;
    int rubyHeight() const override { return m_height; }
    std::shared_ptr<const TMuGlyphMetrics> cloneForThread() const override;

    int narrowWidth() const { return m_narrow; }

private:
    int m_narrow;
    int m_height;
};

// A system font measured with QFontMetrics; the ruby font is the same face at half the size.
class TMuFontGlyphMetrics final : public TMuGlyphMetrics {
public:
    explicit TMuFontGlyphMetrics(const QFont &font);

    int textWidth(QStringView text, bool singleByte) const override;
    int textHeight(QStringView text) const override;
    int rubyHeight() const override { return m_rubyHeight; }
    // A font of its own, made from this font's description: a QFont shares its
    // data between copies, and that data is not for two threads at once.
    std::shared_ptr<const TMuGlyphMetrics> cloneForThread() const override;

    const QFont &font() const { return m_font; }
    // The font at half its size, as the ruby text above the rows is drawn.
    static QFont rubyFont(const QFont &font);

private:
    QFont m_font;
    // The font's description, read by cloneForThread on any thread.
    const QString m_fontKey;
    QFontMetrics m_metrics;
    int m_height;
    int m_rubyHeight;
};
