#pragma once

#include "view/MuTextWriter.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

// One save at a time on the thread pool, written by MuTextWriter_Save (the temporary
// file beside the target keeps a save cut short from touching the old file). Progress
// is polled on the window's thread; Finished comes from the event loop.
class TSaveJob : public QObject {
    Q_OBJECT

public:
    static constexpr int kProgressMs = 100;

    explicit TSaveJob(QObject *owner = nullptr);
    // A save still running is stopped and waited for: the text it reads goes with
    // its owner.
    ~TSaveJob() override;
    TSaveJob(const TSaveJob &) = delete;
    TSaveJob &operator=(const TSaveJob &) = delete;

    // Starts the order; false when a save runs already. A save no thread can be had for
    // ends at once, failed with NoMemory: its Finished follows as any end's does.
    bool Start(TSaveOrder order);
    bool Running() const { return m_state != nullptr; }
    // Percent of the text written by the running save.
    int Progress() const;

signals:
    void Progressed(int percent);
    void Finished(const TSaveResult &result);

private:
    struct State;
    void finish();

    std::shared_ptr<State> m_state;
    QTimer m_poll;
};
