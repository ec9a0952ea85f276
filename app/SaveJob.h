#pragma once

#include "platform/SafeFile.h"
#include "view/MuTextWriter.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

// What one save writes, and where.
struct TSaveOrder {
    // The path the system's calls reach the file by (FileNameBytes::reachable).
    QString path;
    // The encoding, its mark and the line ends; an append writes no mark.
    TTextWriteFormat format;
    // After the bytes the file holds now, else in their place.
    bool append = false;
    // The units written. own keeps them alive and unchanged until the save ends (a
    // copy of the text, or the document's own text pinned).
    std::u16string_view text;
    std::shared_ptr<const void> own;
};

// How a save ended.
struct TSaveResult {
    bool written = false;
    // Stopped before the end (the program ends); nothing was written.
    bool stopped = false;
    // False when the encoding has no code for the character at unfitIndex (a unit
    // index into the text); nothing was written.
    bool fits = true;
    qint64 unfitIndex = -1;
    char32_t unfitChar = 0;
    // Why the file could not be written, when it could not.
    SafeFile::TWriteFailure failure = SafeFile::TWriteFailure::None;
};

// One save at a time on the thread pool: the bytes go to a temporary file beside the
// target, which takes the target's place only when all of them are written, so a save
// cut short leaves the old file whole. Progress is polled on the window's thread;
// Finished comes from the event loop.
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

    // Starts the order; false when a save runs already.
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

// The save itself, on the calling thread: what the job runs. stop ends it early
// (nothing written); percent follows the units written.
TSaveResult SaveJob_Write(const TSaveOrder &order, const std::atomic_bool *stop, std::atomic_int *percent);
