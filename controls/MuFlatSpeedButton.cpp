/*
 * Makes a flat tool button that never takes the focus, reports clicks through OnClick and, when
 * Movable, follows a left-button drag so that the pressed point stays under the cursor.
 */
#include "controls/MuFlatSpeedButton.h"

#include <QMouseEvent>

TMuFlatSpeedButton::TMuFlatSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

void TMuFlatSpeedButton::mousePressEvent(QMouseEvent *event)
{
    if (Movable && event->button() == Qt::LeftButton && (event->buttons() & Qt::LeftButton))
        m_grab = event->position().toPoint();
    QToolButton::mousePressEvent(event);
}

void TMuFlatSpeedButton::mouseMoveEvent(QMouseEvent *event)
{
    if (Movable && (event->buttons() & Qt::LeftButton))
        move(pos() + event->position().toPoint() - m_grab);
    QToolButton::mouseMoveEvent(event);
}

void TMuFlatSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_grab = QPoint();
    QToolButton::mouseReleaseEvent(event);
}
