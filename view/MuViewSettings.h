#pragma once

// TMuViewSettings: every display setting of a document view as one value. A view hands
// out its own (TMuViewText::Settings) and takes a whole value through its setters
// (TMuViewText::SetSettings), laying the text out again once, and only when a setting
// that shapes the rows changed. A value made here holds zeros, no view's defaults: start
// from a view's Settings() and change what is to change.
//
// Not in it: the document, the encoding, full screen, the font and colours (a view takes
// those from its parent), the frame and the host's switches.

#include "view/MuViewTypes.h"

#include <QMargins>
#include <QThread>
#include <Qt>

#include <cstdint>
#include <tuple>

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

// Whether a and b differ in what the text is read with or how it is cut into rows: what
// a text job is for. The page (its margins, the row gap, the split line) and what is only
// drawn are not: a stopped job keeps those as they are.
inline bool MuViewSettings_ShapeDiffers(const TMuViewSettings &a, const TMuViewSettings &b)
{
    const auto shape = [](const TMuViewSettings &s) {
        return std::tie(s.TrimLine, s.IndentSize, s.Indent, s.WordWrapMode, s.WordWrapSize, s.WordWrapType,
                        s.WordWrap, s.WordWrapAlign, s.CharSpace, s.TabSize, s.ReplaceQuot, s.ReplaceWideChar,
                        s.IgnoreNULL, s.SplitScreen, s.SplitMargin);
    };
    return shape(a) != shape(b);
}
