#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

// One monitor as the positioner sees it: its whole bounds and its work area, the
// part that panels and task bars leave free.
struct TMuScreenArea {
    QRect bounds;
    QRect available;
};

// The monitors in the desktop's order, the primary one first. Tests hand the
// positioner a source of their own.
class TMuScreenSource {
public:
    virtual ~TMuScreenSource() = default;
    virtual QList<TMuScreenArea> screens() const = 0;

    // The application's screens.
    static std::shared_ptr<TMuScreenSource> system();
};

// Where TDoviAutoPos puts its owner. In the ptMainForm names the first word is the
// side of the main form the window stands on and the second the end of that side it
// is aligned with (ptMainFormLeftTop: left of the main form, tops aligned).
enum TPostionType : int {
    ptDesigned,
    ptScreen,
    ptScreenTopLeft,
    ptScreenTopRight,
    ptScreenBottomLeft,
    ptScreenBottomRight,
    ptMainFormCenter,
    ptMainFormLeftTop,
    ptMainFormLeftBottom,
    ptMainFormRightTop,
    ptMainFormRightBottom,
    ptMainFormTopLeft,
    ptMainFormTopRight,
    ptMainFormBottomLeft,
    ptMainFormBottomRight,
    ptDeskTop
};

// Moves its owner window to the place Position names: a corner of the work area, the
// centre of the main form or a place beside it; then pulls it inside the work area of
// the monitor its centre lands on. It does so when Position or Repeat is set and, while
// Repeat is on, on every tick of its timer (RefreshTime milliseconds).
//
// Nothing moves while Position is ptDesigned, without a main form, or when the owner
// is not a widget. ptScreen and ptDeskTop keep the window where it is, apart from the
// pull into the work area (ptDeskTop skips even that while a corner of the window lies
// on a monitor).
class TDoviAutoPos : public QObject {
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(QObject *sender)>;

    explicit TDoviAutoPos(QObject *owner = nullptr,
                          std::shared_ptr<TMuScreenSource> screens = TMuScreenSource::system());
    ~TDoviAutoPos() override;

    TPostionType Position() const { return FPosition; }
    void SetPosition(TPostionType value);

    bool Repeat() const { return FRepeat; }
    // Starts or stops the timer and places the owner once, either way.
    void SetRepeat(bool value);

    int RefreshTime() const { return FRefreshTime; }
    // The timer waits at least 1 ms, whatever the stored value.
    void SetRefreshTime(int value);

    // The window the ptMainForm places and the screen corners refer to.
    QWidget *MainForm() const { return m_mainForm; }
    void SetMainForm(QWidget *form);

    // Places the owner now.
    void SetWinPosition();

    // The timer's handler, public so that tests can tick without waiting.
    void PosTimer();
    bool TimerActive() const;
    int TimerInterval() const;

    // Fired after each timed placement.
    NotifyEvent OnTimer;

    // The work area at a point in global coordinates: the monitor whose bounds hold
    // it, else the first one (monitor is then -1). With one monitor the point always
    // counts as on it. An empty rectangle when there is no monitor at all.
    QRect WorkArea(QPoint point, int *monitor = nullptr) const;

    // The place for a window of the given size by position, before the pull into
    // the work area; current is where the window stands now.
    QPoint PlaceFor(TPostionType position, QSize size, QPoint current, QRect mainForm) const;

    // A window's top-left corner pulled inside the work area at its centre.
    QPoint ClampToWorkArea(QPoint place, QSize size) const;

private:
    QWidget *OwnerWidget() const;

    TPostionType FPosition = ptMainFormCenter;
    bool FRepeat = true;
    int FRefreshTime = 10;
    QTimer *m_timer;
    QPointer<QWidget> m_mainForm;
    std::shared_ptr<TMuScreenSource> m_screens;
};
