/*
 * Raises a widget again whenever one of its siblings is shown or changes stacking order, by
 * filtering the parent's events and every sibling widget's. The parent's ChildAdded events bring
 * siblings made later under the same watch.
 */
#include "controls/KeepOnTop.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

TKeepOnTop::TKeepOnTop(QWidget &kept) : QObject(&kept), m_kept(kept)
{
    QWidget *parent = kept.parentWidget();
    if (!parent)
        return;
    parent->installEventFilter(this);
    for (QObject *child : parent->children())
        watch(child);
}

void TKeepOnTop::watch(QObject *sibling)
{
    // The kept widget is never filtered, so its own raise does not come back here and loop.
    if (sibling != &m_kept && sibling->isWidgetType())
        sibling->installEventFilter(this);
}

bool TKeepOnTop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_kept.parentWidget()) {
        if (event->type() == QEvent::ChildAdded)
            watch(static_cast<QChildEvent *>(event)->child());
        return false;
    }
    // A sibling came forward: the kept widget goes back above it.
    if ((event->type() == QEvent::ZOrderChange || event->type() == QEvent::Show) && !m_kept.isHidden() &&
        watched->parent() == m_kept.parent())
        m_kept.raise();
    return false;
}
