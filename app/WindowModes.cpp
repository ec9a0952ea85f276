/*
 * Holds the six mode flags and keeps their rules: Set drops repeats, refuses the borderless window
 * during full screen and ends it before full screen starts, while Change stores the flag and emits
 * the general signal before the mode's own. Bind ties a checkable action to a mode in both
 * directions.
 */
#include "app/WindowModes.h"

#include <QAction>

TWindowModes::TWindowModes(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("WindowModes"));
}

void TWindowModes::Set(Mode mode, bool on)
{
    // A repeat emits nothing, which keeps the two connections made in Bind from feeding each
    // other.
    if (Get(mode) == on)
        return;
    if (mode == Mode::Borderless && FullScreen())
        return;
    // Borderless ends first, so its signals arrive before those of full screen.
    if (mode == Mode::FullScreen && on && Borderless())
        Change(Mode::Borderless, false);
    Change(mode, on);
}

void TWindowModes::Change(Mode mode, bool on)
{
    m_on[index(mode)] = on;
    emit Changed(mode, on);
    switch (mode) {
    case Mode::FullScreen:
        emit FullScreenChanged(on);
        break;
    case Mode::Borderless:
        emit BorderlessChanged(on);
        break;
    case Mode::StayOnTop:
        emit StayOnTopChanged(on);
        break;
    case Mode::SeeThrough:
        emit SeeThroughChanged(on);
        break;
    case Mode::HanjaInHangul:
        emit HanjaInHangulChanged(on);
        break;
    case Mode::KanaInHangul:
        emit KanaInHangulChanged(on);
        break;
    }
}

void TWindowModes::Bind(QAction *action, Mode mode)
{
    if (!action)
        return;
    action->setCheckable(true);
    action->setChecked(Get(mode));
    connect(action, &QAction::toggled, this, [this, action, mode](bool on) {
        Set(mode, on);
        // The change was refused, so the check mark goes back to the stored value.
        if (Get(mode) != on)
            action->setChecked(Get(mode));
    });
    connect(this, &TWindowModes::Changed, action, [action, mode](Mode changed, bool on) {
        if (changed == mode)
            action->setChecked(on);
    });
}
