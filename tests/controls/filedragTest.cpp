/*
 * Tests a drop-handling component that is attached to a target widget and turns on that widget's
 * drop acceptance. It takes drags that carry local file URLs and records their paths and the drop
 * point. It then fires OnDrop once, so the widget never sees those events. Drags of other data,
 * other events, and drops while disabled still reach the widget. Changing the target puts back the
 * previous widget's own acceptDrops setting, and the component survives both its target and a
 * plain QObject owner.
 */
#include "controls/filedrag.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A widget that records the drag events and other events that reach it.
class Recorder : public QWidget {
public:
    using QWidget::QWidget;
    // Counts of the drag enters and drops that reached the widget's own handlers; zero means the
    // component consumed them first.
    int drops = 0;
    int enters = 0;
    int customEvents = 0;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        ++enters;
        // Accepting here lets a test tell a drag the widget took itself from one nobody took.
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        ++drops;
        event->acceptProposedAction();
    }
    bool event(QEvent *event) override
    {
        // Counts QEvent::User separately to show that events other than drags pass through the
        // component to the widget.
        if (event->type() == QEvent::User)
            ++customEvents;
        return QWidget::event(event);
    }
};

std::unique_ptr<QMimeData> fileData(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << (path.contains("://") ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

bool dragEnter(QWidget *target, const QMimeData &data)
{
    QDragEnterEvent event(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Starts unaccepted so that isAccepted afterwards reflects only what a handler did.
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Delivers a drag entering the target and the drop, as the window system does (a drop
// reaches only the widget that accepted the drag); true when the drop was accepted.
bool drop(QWidget *target, const QMimeData &data, QPoint at = {5, 7})
{
    // A drop reaches only a widget that accepted the drag, so the enter is sent first.
    dragEnter(target, data);
    QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

TEST(FileDragTest, DropListsThePathsInOrderAndFiresOnce)
{
    Recorder target;
    TFileDrag drag;
    EXPECT_EQ(drag.Target(), nullptr);
    drag.SetTarget(&target);
    EXPECT_TRUE(target.acceptDrops());

    // A 300-character non-ASCII folder and file name check that long, non-ASCII paths come back
    // unchanged and in order.
    const QString longPath = "/tmp/" + QString(300, QChar(u'가')) + "/파일.txt";
    const QStringList paths{"/home/u/b.txt", longPath, "/home/u/a folder"};
    int fired = 0;
    drag.OnDrop = [&](QObject *sender) {
        ++fired;
        EXPECT_EQ(sender, &drag);
        EXPECT_EQ(drag.FileCount(), 3);
        EXPECT_EQ(drag.Files(), paths);
    };
    auto data = fileData(paths);
    EXPECT_TRUE(dragEnter(&target, *data));
    EXPECT_TRUE(drop(&target, *data, {12, 34}));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(drag.DropPoint(), QPoint(12, 34));
    // The test expects zero because the component took the drop before the widget's dropEvent ran.
    EXPECT_EQ(target.drops, 0); // the drop was taken, not passed on
    EXPECT_EQ(target.enters, 0);

    // Only local files count; the list stays until the next drop.
    auto mixed = fileData({"https://example.org/x.txt", "/tmp/one.txt"});
    // Clearing OnDrop shows that the file list is still refreshed without a handler.
    drag.OnDrop = nullptr;
    drop(&target, *mixed);
    EXPECT_EQ(drag.Files(), QStringList{"/tmp/one.txt"});
    EXPECT_EQ(drag.FileCount(), 1);
}

TEST(FileDragTest, OtherDataAndOtherEventsReachTheTarget)
{
    Recorder target;
    TFileDrag drag;
    drag.SetTarget(&target);
    int fired = 0;
    drag.OnDrop = [&](QObject *) { ++fired; };

    QMimeData text;
    text.setText(QStringLiteral("words"));
    EXPECT_TRUE(drop(&target, text));
    // Text-only data carries no local files, so the enter and drop fall through to the widget's
    // own handlers.
    EXPECT_EQ(target.enters, 1);
    EXPECT_EQ(target.drops, 1);
    EXPECT_EQ(fired, 0);

    QEvent custom(QEvent::User);
    QApplication::sendEvent(&target, &custom);
    EXPECT_EQ(target.customEvents, 1);
}

TEST(FileDragTest, DisabledDropsPassOn)
{
    QWidget target;
    TFileDrag drag;
    drag.SetTarget(&target);
    int fired = 0;
    drag.OnDrop = [&](QObject *) { ++fired; };
    drag.SetEnabled(false);
    EXPECT_FALSE(drag.EnableDrop());
    // Disabling also clears the target's acceptDrops, so the drag enter is refused.
    EXPECT_FALSE(target.acceptDrops());
    auto data = fileData({"/tmp/a.txt"});
    EXPECT_FALSE(dragEnter(&target, *data));
    drop(&target, *data);
    EXPECT_EQ(fired, 0);

    // Setting a target always enables the drop again.
    drag.SetTarget(&target);
    EXPECT_TRUE(drag.EnableDrop());
    drop(&target, *data);
    EXPECT_EQ(fired, 1);
}

TEST(FileDragTest, ChangingTargetGivesTheFirstItsOwnBehaviourBack)
{
    Recorder first;
    first.setAcceptDrops(true); // accepts drops of its own
    QWidget second;
    TFileDrag drag;
    drag.SetTarget(&first);
    int fired = 0;
    drag.OnDrop = [&](QObject *) { ++fired; };
    drag.SetTarget(&second);
    EXPECT_EQ(drag.Target(), &second);
    // The first widget keeps true because it accepted drops before it was attached.
    EXPECT_TRUE(first.acceptDrops());
    EXPECT_TRUE(second.acceptDrops());

    auto data = fileData({"/tmp/a.txt"});
    drop(&first, *data);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(first.drops, 1);
    drop(&second, *data);
    EXPECT_EQ(fired, 1);

    drag.SetTarget(&first);
    // Moving back to the first widget returns the second to its original false.
    EXPECT_FALSE(second.acceptDrops());
}

TEST(FileDragTest, NoTargetMeansTheOwnerWhenItIsAWidget)
{
    auto owner = std::make_unique<QWidget>();
    auto *drag = new TFileDrag(owner.get()); // owned by the widget
    EXPECT_EQ(drag->Target(), nullptr);
    EXPECT_FALSE(owner->acceptDrops());
    // A null target falls back to the owner, because the owner is a widget.
    drag->SetTarget(nullptr);
    EXPECT_EQ(drag->Target(), owner.get());
    int fired = 0;
    drag->OnDrop = [&](QObject *) { ++fired; };
    drop(owner.get(), *fileData({"/tmp/a.txt"}));
    EXPECT_EQ(fired, 1);
    owner.reset(); // destroys the component with its owner and target

    QObject plainOwner;
    TFileDrag orphan(&plainOwner);
    // The owner is a plain QObject, so there is no widget to fall back to and the target stays
    // null.
    orphan.SetTarget(nullptr);
    EXPECT_EQ(orphan.Target(), nullptr);
}

TEST(FileDragTest, OutlivesItsTarget)
{
    TFileDrag drag;
    {
        QWidget target;
        drag.SetTarget(&target);
    }
    // Destroying the target leaves Target() null rather than pointing to a dead widget.
    EXPECT_EQ(drag.Target(), nullptr);
    QWidget next;
    drag.SetTarget(&next);
    int fired = 0;
    drag.OnDrop = [&](QObject *) { ++fired; };
    drop(&next, *fileData({"/tmp/a.txt"}));
    EXPECT_EQ(fired, 1);
}
