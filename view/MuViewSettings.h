#pragma once

// TMuViewSettings: every display setting of a document view as one value. A view hands
// out its own (TMuViewText::Settings) and takes a whole value through its setters
// (TMuViewText::SetSettings), laying the text out again once, and only when a setting
// that shapes the rows changed. A value made here holds zeros, no view's defaults: start
// from a view's Settings() and change what is to change.
//
// Not in it: the document, the encoding, full screen, the font and colours (a view takes
// those from its parent), the frame and the host's switches.

#include "core/FieldCount.h"
#include "view/MuViewTypes.h"

#include <QMargins>
#include <QThread>
#include <Qt>

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct TMuViewSettings {
    // The page: margins in the window and in full screen (only left and top count).
    QMargins ViewMargin;
    QMargins ViewMarginFull;
    TMuDrawType DrawType{};
    TMuFontSmoothType FontSmoothType{};
    TMuFontType FontType{};
    bool Transparent{};
    bool ShowScrollBar{};
    bool ShowScrollBar_Full{};
    bool PageClipping{};
    bool PageLastLine{};

    // The text and its rows.
    bool TrimLine{};
    int IndentSize{};
    bool Indent{};
    TWordWrapMode WordWrapMode{};
    int WordWrapSize{};
    TWordWrapType WordWrapType{};
    bool WordWrap{};
    bool WordWrapAlign{};
    int LineSpace{};
    int CharSpace{};
    int TabSize{};
    bool ReplaceQuot{};
    bool ReplaceWideChar{};
    bool IgnoreNULL{};
    bool EpubFontUse{};
    bool UrlEnable{};

    // Hanja and kana shown with their Hangul readings.
    bool HanjaMode{};
    bool JapanMode{};
    int32_t HanjaColor{};
    bool HanjaHelp{};
    bool JapanHelp{};

    // Split screen; the line's switch follows its style unless set after it.
    int SplitMargin{};
    bool SplitScreen{};
    Qt::PenStyle SplitLineStyle{};
    bool SplitLine{};
    int SplitLineThick{};
    bool SplitLineColorUser{};
    int32_t SplitLineColor{};

    // Scrolling, the mouse and the selection.
    bool AutoScrollStop{};
    TAutoScrollType AutoScrollType{};
    int AutoScrollTime{};
    QThread::Priority AutoScrollThreadPriority{};
    TMouseButtonMode MouseLeft{};
    TMouseButtonMode MouseMiddle{};
    TMouseButtonMode MouseRight{};
    TMouseWheelMode MouseWheel{};
    int AccelRatio{};
    bool TurboScroll{};
    bool ScrollHorz{};
    bool BlockCopyAuto{};
    bool BlockCopyFree{};
    bool BlockPopup{};

    bool operator==(const TMuViewSettings &) const = default;
};

// Every setting of TMuViewSettings once, with whether it shapes the text: what it is read
// with or how it is cut into rows, what a text job is for. A stopped job puts back the
// settings that shape the text, in the record and in the view alike; the page (its
// margins, the row gap, the split line) and what is only drawn stay as they are.
template <typename At> constexpr void MuViewSettings_EachSetting(At &&at)
{
    using S = TMuViewSettings;
    at(&S::ViewMargin, false);
    at(&S::ViewMarginFull, false);
    at(&S::DrawType, false);
    at(&S::FontSmoothType, false);
    at(&S::FontType, false);
    at(&S::Transparent, false);
    at(&S::ShowScrollBar, false);
    at(&S::ShowScrollBar_Full, false);
    at(&S::PageClipping, false);
    at(&S::PageLastLine, false);
    at(&S::TrimLine, true);
    at(&S::IndentSize, true);
    at(&S::Indent, true);
    at(&S::WordWrapMode, true);
    at(&S::WordWrapSize, true);
    at(&S::WordWrapType, true);
    at(&S::WordWrap, true);
    at(&S::WordWrapAlign, true);
    at(&S::LineSpace, false);
    at(&S::CharSpace, true);
    at(&S::TabSize, true);
    at(&S::ReplaceQuot, true);
    at(&S::ReplaceWideChar, true);
    at(&S::IgnoreNULL, true);
    at(&S::EpubFontUse, false);
    at(&S::UrlEnable, false);
    at(&S::HanjaMode, false);
    at(&S::JapanMode, false);
    at(&S::HanjaColor, false);
    at(&S::HanjaHelp, false);
    at(&S::JapanHelp, false);
    at(&S::SplitMargin, true);
    at(&S::SplitScreen, true);
    at(&S::SplitLineStyle, false);
    at(&S::SplitLine, false);
    at(&S::SplitLineThick, false);
    at(&S::SplitLineColorUser, false);
    at(&S::SplitLineColor, false);
    at(&S::AutoScrollStop, false);
    at(&S::AutoScrollType, false);
    at(&S::AutoScrollTime, false);
    at(&S::AutoScrollThreadPriority, false);
    at(&S::MouseLeft, false);
    at(&S::MouseMiddle, false);
    at(&S::MouseRight, false);
    at(&S::MouseWheel, false);
    at(&S::AccelRatio, false);
    at(&S::TurboScroll, false);
    at(&S::ScrollHorz, false);
    at(&S::BlockCopyAuto, false);
    at(&S::BlockCopyFree, false);
    at(&S::BlockPopup, false);
}

// A setting added to the value says here whether it shapes the text.
static_assert([] {
    std::size_t rows = 0;
    MuViewSettings_EachSetting([&](auto, bool) { ++rows; });
    return rows;
}() == FieldCount::of<TMuViewSettings>());

// Whether the setting field shapes the text.
template <typename T> constexpr bool MuViewSettings_Shapes(T TMuViewSettings::*field)
{
    using Field = T TMuViewSettings::*;
    bool shapes = false;
    MuViewSettings_EachSetting([&](auto row, bool rowShapes) {
        if constexpr (std::is_same_v<decltype(row), Field>) {
            if (row == field)
                shapes = rowShapes;
        }
    });
    return shapes;
}

// Whether a and b differ in a setting that shapes the text.
inline bool MuViewSettings_ShapeDiffers(const TMuViewSettings &a, const TMuViewSettings &b)
{
    bool differs = false;
    MuViewSettings_EachSetting([&](auto field, bool shapes) { differs = differs || (shapes && a.*field != b.*field); });
    return differs;
}
