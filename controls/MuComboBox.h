#pragma once

#include "controls/MuEdit.h"

#include <QComboBox>

#include <functional>

// A combo box with the focus colour and focus keys of TMuEdit. Unlike the edit box
// it consumes the keys that move the focus: with UseUpDownKey the arrows no longer
// step through the items (while the box stands on a window), and with UseReturnKey
// Enter never reaches OnKeyPress or the box.
class TMuComboBox : public QComboBox {
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(QObject *sender)>;
    using KeyEvent = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;
    using KeyPressEvent = std::function<void(QObject *sender, QChar &key)>;

    explicit TMuComboBox(QWidget *parent = nullptr);
    ~TMuComboBox() override;

    bool UseReturnKey = false;
    bool UseUpDownKey = false;
    QColor ColorFocused = QColor(255, 255, 0);

    // The background colour of the box and its edit field.
    QColor Color() const;
    void SetColor(const QColor &color);

    NotifyEvent OnEnter;
    NotifyEvent OnExit;
    // A Qt key before the box handles it; setting key to 0 keeps it from the box.
    KeyEvent OnKeyDown;
    // A typed character (Enter is '\r'); setting it to 0 keeps it from the box.
    KeyPressEvent OnKeyPress;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Moves the focus to the next (or previous) control of the window; false when the
    // box is a window of its own.
    bool MoveFocus(bool next);

    TMuFocusColor m_focusColor;
    bool m_inside = false;
};
