// The row layout over UTF-16 text with fixed glyph metrics (no fonts, no window):
// eight option bytes set wrapping, split screen, spacing, tabs and the client size,
// the rest is the text; then every row is asked for its position, anchor, page and
// justification.
#include "fuzz/support/FuzzEnv.h"
#include "view/MuTextLayout.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Every glyph is `width` wide: a system-font stand-in with chosen numbers.
class FixedMetrics final : public TMuGlyphMetrics {
public:
    FixedMetrics(int width, int height, int ruby) : m_width(width), m_height(height), m_ruby(ruby) {}
    int textWidth(QStringView text, bool) const override { return int(text.size()) * m_width; }
    int textHeight(QStringView) const override { return m_height; }
    int rubyHeight() const override { return m_ruby; }

private:
    int m_width;
    int m_height;
    int m_ruby;
};

// One layout for each metrics kind and reading mode, kept from input to input: a
// layout clears its 65,536-slot glyph caches when made and when its metrics change,
// which would otherwise cost more than the layout itself. The caches only hold
// widths that follow from the metrics, so no input sees another's state.
TMuTextLayout &layoutFor(const uint8_t *o)
{
    static std::unique_ptr<TMuTextLayout> layouts[8];
    const int kind = o[1] >> 6;
    const bool singleByte = o[1] & 8;
    std::unique_ptr<TMuTextLayout> &layout = layouts[kind * 2 + (singleByte ? 1 : 0)];
    if (!layout) {
        layout = std::make_unique<TMuTextLayout>();
        switch (kind) {
        case 0:
            break; // the 16-dot cells
        case 1:
            layout->setMetrics(std::make_shared<TMuBitmapGlyphMetrics>(24));
            break;
        case 2:
            layout->setMetrics(std::make_shared<FixedMetrics>(7, 13, 6));
            break;
        default:
            layout->setMetrics(std::make_shared<FixedMetrics>(0, 0, 0));
            break;
        }
        layout->setSingleByte(singleByte);
    }
    return *layout;
}

void configure(TMuTextLayout &layout, const uint8_t *o)
{
    TMuLayoutOptions &opt = layout.options();
    opt.WordWrap = o[0] & 1;
    opt.WordWrapType = TWordWrapType((o[0] >> 1) % 3);
    opt.WordWrapMode = TWordWrapMode((o[0] >> 3) % 3);
    opt.WordWrapAlign = o[0] & 32;
    opt.SplitScreen = o[0] & 64;
    opt.SplitLine = o[0] & 128;
    opt.TrimLine = o[1] & 1;
    opt.Indent = o[1] & 2;
    opt.FullScreen = o[1] & 4;
    opt.WordWrapSize = int(int8_t(o[2]));
    opt.SplitMargin = o[3];
    opt.LineSpace = int(int8_t(o[4]));
    opt.CharSpace = int(int8_t(o[5])) / 16;
    opt.TabSize = int(int8_t(o[6])) / 8;
    layout.setRubyShown(o[1] & 16);
    layout.setImagesInline(o[1] & 32);
    // From a tiny client to a wide one.
    layout.setClientSize((o[7] & 7) * 150, (o[7] >> 3) * 40);
    // Keeping the image rows keeps this input's own value, never the last input's.
    layout.SetPageInfo();
    layout.SetPageInfo(o[3] & 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    TMuTextLayout &layout = layoutFor(data);
    configure(layout, data);
    data += 8;
    size -= 8;
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);

    layout.Line_Calc(text.c_str(), int(text.size()), int(text.size() % 3) - 1);
    const int rows = layout.GetLineCount();
    if (rows < 0 || layout.textLength() > int(text.size()))
        __builtin_trap();
    const int pageRows = layout.GetPageRows() > 0 ? layout.GetPageRows() : 1;
    for (int row = 0; row < rows; ++row) {
        int len = 0;
        const char16_t *p = layout.Line_GetData(row, len);
        if (p && (p < text.c_str() || p + len > text.c_str() + text.size() + 1))
            __builtin_trap();
        const int pos = layout.GetPos(row);
        layout.GetRow(pos);
        layout.GetRowLine(layout.GetPosLine(row));
        layout.GetWordWrapAlignSize(row);
        if (row % pageRows == 0)
            layout.GetPage(row);
    }
    layout.GetPageMax();
    layout.GetRowLine(int(text.size()));
    layout.Line_Clear();
    return 0;
}
