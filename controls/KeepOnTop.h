#pragma once

#include <QObject>

class QWidget;

// Keeps a widget above its siblings while it shows: a sibling made, shown or raised
// after it (a document's view that a stacked layout brings forward, another overlay)
// would otherwise cover it, while the widget still counts as shown. The keeper is a
// child of the widget and goes with it.
class TKeepOnTop : public QObject {
public:
    // kept: a child widget (the top of its parent's children is what it keeps).
    explicit TKeepOnTop(QWidget &kept);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject *sibling);

    QWidget &m_kept;
};
