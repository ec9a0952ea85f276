#include "controls/MuScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The screen a window is on: the one under its centre, else the one it was made on.
QScreen *screenOf(const QWidget &window)
{
    if (QScreen *under = QGuiApplication::screenAt(window.frameGeometry().center()))
        return under;
    return window.screen();
}

// Where a span of the given length starting at start lies within [low, low + room).
int within(int start, int length, int low, int room)
{
    return std::clamp(start, low, std::max(low, low + room - length));
}

} // namespace

void ScreenFit_Keep(QWidget &window)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // What the window manager's frame adds around the window.
    const QSize frameExtra = window.frameGeometry().size() - window.size();
    const QSize most = (room.size() - frameExtra).expandedTo(window.minimumSize());
    const QSize size = window.size().boundedTo(most);
    if (size != window.size())
        window.resize(size);
    const QRect frame = window.frameGeometry();
    const QPoint place(within(frame.x(), frame.width(), room.x(), room.width()),
                       within(frame.y(), frame.height(), room.y(), room.height()));
    if (place != frame.topLeft())
        window.move(place);
}

TMuDialogsOnScreen::TMuDialogsOnScreen(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

TMuDialogsOnScreen::~TMuDialogsOnScreen()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool TMuDialogsOnScreen::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Resize)
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->isWindow())
        return false;
    // After the event: a dialog places itself as it shows, and a size takes effect
    // once the event is through.
    QMetaObject::invokeMethod(
        this,
        [guard = QPointer<QDialog>(dialog)] {
            if (guard && guard->isVisible())
                ScreenFit_Keep(*guard);
        },
        Qt::QueuedConnection);
    return false;
}
