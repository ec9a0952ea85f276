#include "view/MuViewInput.h"

#include "platform/KeyCodes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace KeyCodes;

namespace {

constexpr Qt::KeyboardModifiers kChordKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers chord(Qt::KeyboardModifiers shift)
{
    return shift & kChordKeys;
}

// Outer fifths of a length: -1 the first two fifths, 1 the last two, 0 the middle one.
int zoneOf(int v, int length)
{
    if (v < length * 2 / 5)
        return -1;
    if (v > length * 3 / 5)
        return 1;
    return 0;
}

int pageByZone(int zone, bool reversed)
{
    if (zone == 0)
        return maNone;
    const bool up = (zone < 0) != reversed;
    return up ? maPageUp : maPageDown;
}

} // namespace

int64_t MuSteadyClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int MuMouse_ActionType(const TMuMouseModes &modes, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                       QPoint point, QSize client, TMuSelectMode &blockMode)
{
    if (button == Qt::LeftButton && shift.testFlag(Qt::ShiftModifier)) {
        blockMode = bmBlockLine;
        return maBlock;
    }
    if (button == Qt::LeftButton && shift.testFlag(Qt::AltModifier)) {
        blockMode = bmBlockVert;
        return maBlock;
    }
    if (shift & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))
        return maNone;

    TMouseButtonMode mode = mmNone;
    if (button == Qt::LeftButton)
        mode = modes.left;
    else if (button == Qt::RightButton)
        mode = modes.right;
    else if (button == Qt::MiddleButton)
        mode = modes.middle;

    const int x = point.x();
    const int y = point.y();
    const bool inside = x >= 0 && y >= 0 && x <= client.width() && y <= client.height();
    if (!inside)
        return maNone;

    switch (mode) {
    case mmPageVert:
        return pageByZone(zoneOf(y, client.height()), false);
    case mmPageVertRev:
        return pageByZone(zoneOf(y, client.height()), true);
    case mmPageHorz:
        return pageByZone(zoneOf(x, client.width()), false);
    case mmPageHorzRev:
        return pageByZone(zoneOf(x, client.width()), true);
    case mmScrollHorz:
        return maDragScroll;
    case mmScrollHorzRev:
        return maDragScrollRev;
    case mmFullScreen:
        return maFullScreen;
    case mmBlock:
        return maBlock;
    case mmPopup:
        return maPopup;
    case mmPageUp:
        return maPageUp;
    case mmPageDown:
        return maPageDown;
    case mmHalfPageUp:
        return maHalfPageUp;
    case mmHalfPageDown:
        return maHalfPageDown;
    case mmWindowMove:
        return maWindowMove;
    case mmMinimize:
        return maMinimize;
    case mmMaximize:
        return maMaximize;
    case mmNone:
        break;
    }
    return maNone;
}

TMuWheelStep MuWheel_Step(TMouseWheelMode mode, Qt::KeyboardModifiers shift, int delta)
{
    TMuWheelStep step;
    step.up = delta >= 0;
    const Qt::KeyboardModifiers keys = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mode == wwNone)
        return step;
    if (keys == Qt::NoModifier) {
        switch (mode) {
        case wwScroll:
            step.kind = TMuWheelStep::Rows;
            step.count = (std::abs(delta) + 39) / 40;
            break;
        case wwPage:
            step.kind = TMuWheelStep::Page;
            break;
        case wwHalfPage:
            step.kind = TMuWheelStep::HalfPage;
            break;
        case wwNone:
            break;
        }
        return step;
    }
    if (keys == Qt::ControlModifier)
        step.kind = TMuWheelStep::FontSize;
    else if (keys == Qt::ShiftModifier)
        step.kind = TMuWheelStep::LineSpace;
    else if (keys == (Qt::ControlModifier | Qt::ShiftModifier))
        step.kind = TMuWheelStep::CharSpace;
    return step;
}

TMuKeyAction MuKey_DownAction(int key, Qt::KeyboardModifiers shift)
{
    const Qt::KeyboardModifiers keys = chord(shift);
    if (keys == Qt::NoModifier) {
        switch (key) {
        case VkUp:
            return TMuKeyAction::LineUp;
        case VkDown:
            return TMuKeyAction::LineDown;
        case VkPrior:
            return TMuKeyAction::PageUp;
        case VkNext:
            return TMuKeyAction::PageDown;
        case VkHome:
            return TMuKeyAction::HalfPageUp;
        case VkEnd:
            return TMuKeyAction::HalfPageDown;
        case VkLeft:
            return TMuKeyAction::ColumnLeft;
        case VkRight:
            return TMuKeyAction::ColumnRight;
        case VkAdd:
            return TMuKeyAction::LineSpaceInc;
        case VkSubtract:
            return TMuKeyAction::LineSpaceDec;
        default:
            return TMuKeyAction::None;
        }
    }
    if (keys == Qt::ControlModifier) {
        switch (key) {
        case VkHome:
        case VkPrior:
            return TMuKeyAction::Top;
        case VkEnd:
        case VkNext:
            return TMuKeyAction::Bottom;
        case VkAdd:
            return TMuKeyAction::CharSpaceInc;
        case VkSubtract:
            return TMuKeyAction::CharSpaceDec;
        default:
            return TMuKeyAction::None;
        }
    }
    return TMuKeyAction::None;
}

TMuKeyAction MuKey_UpAction(int key, Qt::KeyboardModifiers shift, int &tabSize)
{
    const Qt::KeyboardModifiers keys = chord(shift);
    if (keys == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (key == VkAdd)
            return TMuKeyAction::FontSizeInc;
        if (key == VkSubtract)
            return TMuKeyAction::FontSizeDec;
    }
    if (keys == Qt::NoModifier && key >= Vk0 && key <= Vk9) {
        tabSize = key == Vk0 ? 4 : key - Vk0;
        return TMuKeyAction::TabSize;
    }
    return TMuKeyAction::None;
}

int MuDrag_Steps(int delta, int step, int accel)
{
    return delta * std::max(accel, 1) / std::max(step, 1);
}
