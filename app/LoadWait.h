#pragma once

#include "view/MuViewTypes.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class TMuViewText;

// A load of a large document or of a member of a container into a view, its work
// on another thread (TMuViewText::LoadFromFileAsync), waited for while the window goes on
// painting and answering: a local event loop runs until the load ends. After
// about a third of a second the status bar shows how far the load is; Esc asks
// it to stop. One load waits at a time.
class TLoadWait : public QObject {
public:
    // Plain files from this size on load on another thread; members of containers
    // and books always do.
    static constexpr qint64 kThreadBytes = qint64(4) << 20;
    static constexpr int kProgressDelayMs = 300;
    static constexpr int kProgressTickMs = 100;

    enum class Result {
        Loaded,
        Failed,    // the view's LoadError tells why
        Cancelled, // Esc, or Cancel
        Gone,      // the view was destroyed while it loaded
    };

    // Whether the address names a member of a container, a container or book
    // itself, or a plain file large enough to load on another thread.
    static bool WantsThread(const QString &address);

    // Loads path into view and waits for the end. showProgress gets the percent
    // read, then -1 when the load ends; frozen (the tab strip) is disabled meanwhile.
    static Result Run(TMuViewText *view, const QString &path, TMuEncodeType encode, int row,
                      const std::function<void(int percent)> &showProgress, QWidget *frozen = nullptr);

    // Whether a load is being waited for, and asking it to stop.
    static bool IsRunning();
    static void Cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TLoadWait(TMuViewText *view);
    TMuViewText *m_view;
};
