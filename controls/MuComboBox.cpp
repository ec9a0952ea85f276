/*
 * Gives the combo box the focus colour and focus keys of the edit box. Gaining focus paints the
 * base and button roles in ColorFocused and raises OnEnter once. Losing focus, unless to a popup
 * or another window, restores the palette and raises OnExit. Key presses go through OnKeyDown and
 * then the shared typed-key path.
 */
#include "controls/MuComboBox.h"

#include <QFocusEvent>
#include <QKeyEvent>

TMuComboBox::TMuComboBox(QWidget *parent) : QComboBox(parent) {}

TMuComboBox::~TMuComboBox() = default;

QColor TMuComboBox::Color() const
{
    return palette().color(QPalette::Base);
}

void TMuComboBox::SetColor(const QColor &color)
{
    MuPaintRoles(this, color, {QPalette::Base, QPalette::Button});
}

void TMuComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    // Focus coming back from the item popup must not save the palette again, or the focused
    // colours would be kept as the box's own.
    if (m_inside)
        return;
    m_inside = true;
    m_focusColor.enter(this, ColorFocused, {QPalette::Base, QPalette::Button});
    if (OnEnter)
        OnEnter(this);
}

void TMuComboBox::focusOutEvent(QFocusEvent *event)
{
    if (m_inside && !MuKeepsFocus(event->reason())) {
        m_inside = false;
        m_focusColor.leave(this);
        if (OnExit)
            OnExit(this);
    }
    QComboBox::focusOutEvent(event);
}

bool TMuComboBox::MoveFocus(bool next)
{
    if (isWindow())
        return false;
    focusNextPrevChild(next);
    return true;
}

void TMuComboBox::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    // A handled arrow becomes 0, so OnKeyDown never sees it and the box does not step its items.
    if (UseUpDownKey && (key == Qt::Key_Up || key == Qt::Key_Down) && MoveFocus(key == Qt::Key_Down))
        key = 0;
    if (key != 0 && OnKeyDown)
        OnKeyDown(this, key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }

    if (UseReturnKey && isEnterKey(event))
        MoveFocus(true);
    // With UseReturnKey, Enter is swallowed here rather than passed to the box.
    passTypedKey(this, event, UseReturnKey, [this](QKeyEvent *e) { QComboBox::keyPressEvent(e); });
}
