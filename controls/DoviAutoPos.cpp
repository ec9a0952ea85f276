/*
 * Moves an owner widget to a place computed from the monitors' work areas or from a main form,
 * once when a setter runs and again on each tick of a repeating Qt timer. SystemScreens turns
 * QGuiApplication's screens into bounds and work-area pairs for the TMuScreenSource interface. In
 * SetWinPosition, WorkArea picks the monitor holding a point, PlaceFor computes the raw place for
 * the chosen TPostionType, and ClampToWorkArea pulls that place inside the work area at the
 * window's centre. The globalFrame and moveGlobal helpers convert between parent and global
 * coordinates, so top-level windows and child widgets go through the same path.
 */
#include "controls/DoviAutoPos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

class SystemScreens : public TMuScreenSource {
public:
    // Each QScreen contributes its full geometry as bounds and its available geometry as the work
    // area, in the order QGuiApplication lists them.
    QList<TMuScreenArea> screens() const override
    {
        QList<TMuScreenArea> out;
        for (const QScreen *screen : QGuiApplication::screens())
            out.append({screen->geometry(), screen->availableGeometry()});
        return out;
    }
};

// A widget's outer rectangle (frame included for windows) in global coordinates.
QRect globalFrame(const QWidget *w)
{
    // A window reports its frame geometry, so title bar and borders count; a child's position is
    // relative to its parent and is mapped to global, while a parentless non-window keeps its own
    // position.
    if (w->isWindow())
        return w->frameGeometry();
    const QWidget *parent = w->parentWidget();
    return QRect(parent ? parent->mapToGlobal(w->pos()) : w->pos(), w->size());
}

void moveGlobal(QWidget *w, QPoint place)
{
    // The reverse of globalFrame: a top-level widget takes the global point as is, and a child
    // gets it mapped into its parent's coordinates.
    if (w->isWindow() || !w->parentWidget())
        w->move(place);
    else
        w->move(w->parentWidget()->mapFromGlobal(place));
}

} // namespace

std::shared_ptr<TMuScreenSource> TMuScreenSource::system()
{
    return std::make_shared<SystemScreens>();
}

// A null source falls back to the system screens. The timer starts at once with the default
// interval, matching the default Repeat of true, so placement repeats as soon as the event loop
// runs.
TDoviAutoPos::TDoviAutoPos(QObject *owner, std::shared_ptr<TMuScreenSource> screens)
    : QObject(owner), m_timer(new QTimer(this)),
      m_screens(screens ? std::move(screens) : TMuScreenSource::system())
{
    m_timer->setInterval(FRefreshTime);
    connect(m_timer, &QTimer::timeout, this, &TDoviAutoPos::PosTimer);
    m_timer->start();
}

TDoviAutoPos::~TDoviAutoPos() = default;

void TDoviAutoPos::SetPosition(TPostionType value)
{
    // The new position is applied at once, even while Repeat is off.
    FPosition = value;
    SetWinPosition();
}

void TDoviAutoPos::SetRepeat(bool value)
{
    FRepeat = value;
    if (value)
        m_timer->start();
    else
        m_timer->stop();
    SetWinPosition();
}

void TDoviAutoPos::SetRefreshTime(int value)
{
    FRefreshTime = value;
    // A zero or negative interval would spin or never fire.
    m_timer->setInterval(std::max(value, 1));
}

void TDoviAutoPos::SetMainForm(QWidget *form)
{
    // m_mainForm is a QPointer, so it turns null when the form is destroyed and SetWinPosition
    // then does nothing.
    m_mainForm = form;
}

bool TDoviAutoPos::TimerActive() const
{
    return m_timer->isActive();
}

int TDoviAutoPos::TimerInterval() const
{
    return m_timer->interval();
}

void TDoviAutoPos::PosTimer()
{
    // With Repeat off or ptDesigned the tick is ignored rather than stopping the timer, and
    // OnTimer is not fired for it.
    if (!FRepeat || FPosition == ptDesigned)
        return;
    SetWinPosition();
    if (OnTimer)
        OnTimer(this);
}

QWidget *TDoviAutoPos::OwnerWidget() const
{
    // Null when there is no owner or the owner is not a widget.
    return qobject_cast<QWidget *>(parent());
}

QRect TDoviAutoPos::WorkArea(QPoint point, int *monitor) const
{
    const QList<TMuScreenArea> screens = m_screens->screens();
    if (monitor)
        *monitor = -1;
    if (screens.isEmpty())
        return {};
    // With one screen the scan is skipped because found is already 0. Otherwise the first screen
    // whose bounds hold the point wins: for screens spanning x 0–1919 and 1920–3839, the point
    // (3000,100) gives monitor 1.
    int found = screens.size() == 1 ? 0 : -1;
    for (int i = 0; found < 0 && i < screens.size(); ++i)
        if (screens[i].bounds.contains(point))
            found = i;
    if (monitor)
        *monitor = found;
    // When no bounds hold the point, found is -1 and max(found, 0) falls back to the first
    // screen's work area.
    return screens[std::max(found, 0)].available;
}

QPoint TDoviAutoPos::PlaceFor(TPostionType position, QSize size, QPoint current, QRect mainForm) const
{
    const int w = size.width();
    const int h = size.height();
    const int ml = mainForm.x();
    const int mt = mainForm.y();
    const int mw = mainForm.width();
    const int mh = mainForm.height();
    // Only the four corner positions need a work area, taken at the main form's top-left; every
    // other case leaves it empty and never reads it.
    const QRect area = position >= ptScreenTopLeft && position <= ptScreenBottomRight
                           ? WorkArea(mainForm.topLeft())
                           : QRect();
    const int al = area.x();
    const int at = area.y();
    const int aw = area.width();
    const int ah = area.height();
    switch (position) {
    case ptScreenTopLeft:
        return {al, at};
    case ptScreenTopRight:
        // Example: a work area at x 0 and 1920 wide with a 400-wide window gives x = 0 + 1920 -
        // 400 - 1 = 1519.
        return {al + aw - w - 1, at};
    case ptScreenBottomLeft:
        return {al, at + ah - h};
    case ptScreenBottomRight:
        return {al + aw - w, at + ah - h};
    case ptMainFormCenter:
        // Example: an 800×600 main form at (100,100) and a 400×300 window give (100 + 200, 100 +
        // 150) = (300,250).
        return {ml + (mw - w) / 2, mt + (mh - h) / 2};
    case ptMainFormLeftTop:
        return {ml - w, mt};
    case ptMainFormLeftBottom:
        return {ml - w, mt + mh - h};
    case ptMainFormRightTop:
        return {ml + mw, mt};
    case ptMainFormRightBottom:
        // Example: with ml 100 and mw 800 the window's left edge lands at 899, one pixel inside
        // the form's right edge.
        return {ml + mw - 1, mt + mh - h};
    case ptMainFormTopLeft:
        return {ml, mt - h};
    case ptMainFormTopRight:
        return {ml + mw - w, mt - h};
    case ptMainFormBottomLeft:
        return {ml, mt + mh};
    case ptMainFormBottomRight:
        return {ml + mw - w, mt + mh};
    // These cases keep the current place. SetWinPosition returns before it gets here for
    // ptDesigned.
    case ptDesigned:
    case ptScreen:
    case ptDeskTop:
        break;
    }
    return current;
}

QPoint TDoviAutoPos::ClampToWorkArea(QPoint place, QSize size) const
{
    const int w = size.width();
    const int h = size.height();
    // The monitor is chosen by the window's centre. The right and bottom edges are pulled in first
    // and the left and top edges last, so a window larger than the area ends up at the area's
    // top-left. Example: area (0,0,1920,1080) and a 400×300 window at (1800,900) give x 1520 and y
    // 780.
    const QRect area = WorkArea({place.x() + w / 2, place.y() + h / 2});
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    int x = place.x();
    int y = place.y();
    if (x + w > right)
        x = right - w;
    if (x < area.x())
        x = area.x();
    if (y + h > bottom)
        y = bottom - h;
    if (y < area.y())
        y = area.y();
    return {x, y};
}

void TDoviAutoPos::SetWinPosition()
{
    QWidget *owner = OwnerWidget();
    // With no screens it returns at once, so WorkArea's empty rectangle never drives a move.
    if (FPosition == ptDesigned || !owner || !m_mainForm || m_screens->screens().isEmpty())
        return;
    const QRect frame = globalFrame(owner);
    QPoint place = PlaceFor(FPosition, frame.size(), frame.topLeft(), globalFrame(m_mainForm));
    // ptDeskTop keeps the current place, and the window is left alone when its top-left or
    // bottom-right corner lies within some monitor's bounds. With a single monitor WorkArea always
    // reports index 0, so ptDeskTop never moves the window there.
    if (FPosition == ptDeskTop) {
        int first = -1;
        int last = -1;
        WorkArea(place, &first);
        if (first >= 0)
            return;
        WorkArea(place + QPoint(frame.width() - 1, frame.height() - 1), &last);
        if (last >= 0)
            return;
    }
    place = ClampToWorkArea(place, frame.size());
    // An unchanged place makes no move call, so a steady timer does no work.
    if (place != frame.topLeft())
        moveGlobal(owner, place);
}
