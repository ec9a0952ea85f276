#pragma once

#include <QLineEdit>

// A one-line box that takes the next key pressed as a hot key: its value is a hot-key
// number (HOTKEY_ALT, HOTKEY_CTRL and HOTKEY_SHIFT plus the virtual-key number, see
// core/MulibHotKey.h) and it shows that value's text, "Ctrl+Shift+F5". A modifier
// pressed alone keeps the value as it was; Backspace alone clears it.
class THotKeyEdit : public QLineEdit {
public:
    explicit THotKeyEdit(QWidget *parent = nullptr);

    int HotKey() const { return m_hotKey; }
    void SetHotKey(int value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    int m_hotKey = 0;
};
