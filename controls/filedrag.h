#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QDropEvent;

// Makes one widget (the target) a place where files dragged from the file manager
// can be dropped. It watches the target's events through an event filter; each drop
// of file URLs replaces Files with their local paths, in the order the drag carries
// them, and fires OnDrop. Drops of other data pass on to the target untouched.
class TFileDrag : public QObject {
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(QObject *sender)>;

    // The owner is remembered but not taken as target: only SetTarget attaches.
    explicit TFileDrag(QObject *owner = nullptr);
    ~TFileDrag() override;

    // Paths of the last drop; they stay until the next drop.
    const QStringList &Files() const { return FNameWithPath; }
    int FileCount() const { return FNumDropped; }
    // Where the last drop happened, in the target's coordinates.
    QPoint DropPoint() const { return FDropPt; }

    bool EnableDrop() const { return FEnabled; }
    void SetEnabled(bool value);

    QWidget *Target() const { return FTarget; }
    // Lets go of the old target (its own drop acceptance comes back) and attaches to
    // the new one; none means the owner, when the owner is a widget. Always leaves
    // EnableDrop true.
    void SetTarget(QWidget *control);

    NotifyEvent OnDrop;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitControl();
    void DestroyControl();
    void DropFiles(QDropEvent *event);
    bool Handles(QEvent *event) const;

    QStringList FNameWithPath;
    int FNumDropped = 0;
    bool FEnabled = false;
    QPointer<QWidget> FWndHandle; // the widget whose events are watched
    bool m_targetAcceptedDrops = false;
    QPoint FDropPt;
    QPointer<QWidget> FTarget;
    QObject *MyOwner;
};
