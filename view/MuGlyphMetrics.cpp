/*
 * Measures text for the layout in two ways: fixed bitmap cells counted per UTF-16 unit, or a
 * system font asked through QFontMetrics. Either can copy itself for another thread; the font kind
 * rebuilds its QFont from the stored description instead of sharing it.
 */
#include "view/MuGlyphMetrics.h"

#include <algorithm>

TMuBitmapGlyphMetrics::TMuBitmapGlyphMetrics(int dots)
    : m_narrow(dots == 24 ? 12 : 8), m_height(dots == 24 ? 24 : 16)
{
}

std::shared_ptr<const TMuGlyphMetrics> TMuBitmapGlyphMetrics::cloneForThread() const
{
    return std::make_shared<TMuBitmapGlyphMetrics>(*this);
}

int TMuBitmapGlyphMetrics::textWidth(QStringView text, bool singleByte) const
{
    // With singleByte, a unit such as U+00E9 (233) is one narrow cell of 8 pixels in 16-dot mode;
    // otherwise it counts double, 16 pixels.
    const char16_t narrowBelow = singleByte ? 256 : 128;
    int width = 0;
    for (QChar c : text)
        width += c.unicode() < narrowBelow ? m_narrow : 2 * m_narrow;
    return width;
}

int TMuBitmapGlyphMetrics::textHeight(QStringView) const
{
    return m_height;
}

TMuFontGlyphMetrics::TMuFontGlyphMetrics(const QFont &font)
    : m_font(font), m_fontKey(font.toString()), m_metrics(font), m_height(m_metrics.height()),
      m_rubyHeight(QFontMetrics(rubyFont(font)).height())
{
}

std::shared_ptr<const TMuGlyphMetrics> TMuFontGlyphMetrics::cloneForThread() const
{
    QFont font;
    // A description that does not parse gives null, so the layout then stays on this thread.
    if (!font.fromString(m_fontKey))
        return nullptr;
    return std::make_shared<TMuFontGlyphMetrics>(font);
}

QFont TMuFontGlyphMetrics::rubyFont(const QFont &font)
{
    QFont ruby(font);
    if (font.pointSize() > 0)
        ruby.setPointSize(std::max(1, font.pointSize() / 2));
    else if (font.pixelSize() > 0)
        ruby.setPixelSize(std::max(1, font.pixelSize() / 2));
    return ruby;
}

int TMuFontGlyphMetrics::textWidth(QStringView text, bool) const
{
    return m_metrics.horizontalAdvance(text.toString());
}

int TMuFontGlyphMetrics::textHeight(QStringView text) const
{
    return text.isEmpty() ? 0 : m_height;
}
