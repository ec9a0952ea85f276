#pragma once

#include <QPoint>
#include <QToolButton>

#include <functional>

// A flat speed button that the user can drag around its parent with the left mouse
// button when Movable is on. It clicks on release like any button (also after a drag
// that ends over it) and never takes the keyboard focus.
class TMuFlatSpeedButton : public QToolButton {
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(QObject *sender)>;

    explicit TMuFlatSpeedButton(QWidget *parent = nullptr);

    bool Movable = false;

    NotifyEvent OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_grab;
};
