#pragma once

#include <QObject>

class QEvent;
class QWidget;

// Keeps windows within the screen. A dialog places itself on its screen when it opens,
// but one that grows afterwards (a chooser widening its columns for a larger font, a
// box whose words are long) grows to the right and down, past the screen's edge, its
// buttons out of reach.

// Moves window so that its frame lies within the available area of the screen its
// centre is on, shrinking it first where it is larger than that area (never below its
// minimum size). A window already within stays where it is.
void ScreenFit_Keep(QWidget &window);

// Keeps every dialog of the application within its screen whenever it is shown or
// changes size: an event filter on the application, alive as long as this object.
class TMuDialogsOnScreen : public QObject {
    Q_OBJECT
public:
    explicit TMuDialogsOnScreen(QObject *parent = nullptr);
    ~TMuDialogsOnScreen() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
