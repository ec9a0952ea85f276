/*
 * Lets a widget take files dropped from elsewhere. An event filter on the target accepts drags
 * that carry URLs while enabled; on a drop it records the local file paths, their count and the
 * drop point, then raises OnDrop. SetTarget moves the filter to another widget, or to the owner
 * when given null. The target's own drop setting is saved when watching starts and restored when
 * it stops.
 */
#include "controls/filedrag.h"

#include "core/FileNameBytes.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

TFileDrag::TFileDrag(QObject *owner) : QObject(owner), MyOwner(owner)
{
    InitControl();
    SetEnabled(true);
}

TFileDrag::~TFileDrag()
{
    if (!FWndHandle)
        return;
    FWndHandle->removeEventFilter(this);
    // An owner that is also the target is being destroyed around us: leave it alone.
    if (FWndHandle != MyOwner)
        FWndHandle->setAcceptDrops(m_targetAcceptedDrops);
}

void TFileDrag::SetEnabled(bool value)
{
    FEnabled = value;
    // Drops stay accepted while disabled if the widget accepted them before watching began.
    if (FWndHandle)
        FWndHandle->setAcceptDrops(value || m_targetAcceptedDrops);
}

void TFileDrag::SetTarget(QWidget *control)
{
    FTarget = control;
    // The old target is released before the new one is watched, so its saved drop setting goes
    // back to it.
    SetEnabled(false);
    DestroyControl();
    if (!FTarget)
        FTarget = qobject_cast<QWidget *>(MyOwner);
    InitControl();
    SetEnabled(true);
}

void TFileDrag::InitControl()
{
    if (!FTarget) {
        FEnabled = false;
        return;
    }
    FWndHandle = FTarget;
    m_targetAcceptedDrops = FWndHandle->acceptDrops();
    FWndHandle->installEventFilter(this);
}

void TFileDrag::DestroyControl()
{
    if (!FWndHandle)
        return;
    FWndHandle->removeEventFilter(this);
    FWndHandle->setAcceptDrops(m_targetAcceptedDrops);
    FWndHandle = nullptr;
    m_targetAcceptedDrops = false;
}

bool TFileDrag::Handles(QEvent *event) const
{
    // The cast holds for the three event types passed here, since drag enter and drag move events
    // derive from QDropEvent.
    const auto *drag = static_cast<QDropEvent *>(event);
    return FEnabled && drag->mimeData() && drag->mimeData()->hasUrls();
}

bool TFileDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FWndHandle)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (!Handles(event))
            break;
        static_cast<QDropEvent *>(event)->acceptProposedAction();
        // Returning true keeps URL drags away from the target's own handlers while enabled; other
        // drags pass through.
        return true;
    case QEvent::Drop:
        if (!Handles(event))
            break;
        DropFiles(static_cast<QDropEvent *>(event));
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TFileDrag::DropFiles(QDropEvent *event)
{
    event->acceptProposedAction();
    // Clears the names of the previous drop. URLs that are not local files are skipped, so two
    // files and a web link count as 2.
    FNameWithPath.clear();
    for (const QUrl &url : event->mimeData()->urls()) {
        // The path's own bytes: toLocalFile would turn a byte that is not UTF-8 into
        // U+FFFD and so name another file.
        if (url.isLocalFile())
            FNameWithPath.append(FileNameBytes::decode(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
    }
    FNumDropped = int(FNameWithPath.size());
    FDropPt = event->position().toPoint();
    if (OnDrop)
        OnDrop(this);
}
