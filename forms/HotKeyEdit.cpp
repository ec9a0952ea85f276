/*
 * Keeps a read-only line box that turns each key press into a hot-key number and shows that number
 * as text. Every key press goes to keyPressEvent, which either clears the value or builds a new
 * one and passes it through SetHotKey. SetHotKey keeps the value and its text in step.
 */
#include "forms/HotKeyEdit.h"

#include "core/MulibHotKey.h"
#include "platform/KeyCodes.h"

#include <QKeyEvent>

THotKeyEdit::THotKeyEdit(QWidget *parent) : QLineEdit(parent)
{
    // The user cannot type into the box; its text only changes through SetHotKey.
    setReadOnly(true);
}

void THotKeyEdit::SetHotKey(int value)
{
    m_hotKey = value;
    // A value of 0 shows an empty box rather than HotKeyToString's text for 0.
    setText(value == 0 ? QString() : HotKeyToString(value, true));
}

bool THotKeyEdit::event(QEvent *event)
{
    // Tab and Shift+Tab are keys to take too, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        // The press is consumed here, so Qt never uses Tab for focus changes inside this box.
        return true;
    }
    return QLineEdit::event(event);
}

void THotKeyEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The keypad flag is ignored, so keypad Backspace also clears the value, while Shift+Backspace
    // is taken as a hot key.
    if (event->key() == Qt::Key_Backspace && (mods & ~Qt::KeypadModifier) == Qt::NoModifier) {
        SetHotKey(0);
        return;
    }
    const int vk = KeyCodes::virtualKey(event->key(), mods);
    if (vk == 0 || vk == 16 || vk == 17 || vk == 18) // no key, or Shift, Ctrl or Alt alone
        return;
    int value = vk;
    if (mods & Qt::AltModifier)
        value |= HOTKEY_ALT;
    if (mods & Qt::ControlModifier)
        value |= HOTKEY_CTRL;
    if (mods & Qt::ShiftModifier)
        value |= HOTKEY_SHIFT;
    SetHotKey(value);
}
