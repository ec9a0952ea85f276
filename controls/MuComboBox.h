#pragma once

#include "controls/MuEdit.h"

#include <QComboBox>

// A combo box with the focus colour and focus keys of TMuEdit. Unlike the edit box
// it consumes the keys that move the focus: with UseUpDownKey the arrows no longer
// step through the items (while the box stands on a window), and with UseReturnKey
// Enter never reaches OnKeyPress or the box.
class TMuComboBox : public QComboBox, public TMuFocusKeys {
    Q_OBJECT

public:
    explicit TMuComboBox(QWidget *parent = nullptr);
    ~TMuComboBox() override;

    // The background colour of the box and its edit field.
    QColor Color() const;
    void SetColor(const QColor &color);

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
