#pragma once

#include "app/LoadPolicy.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class TMuViewText;
struct TSaveResult;

// How the last job of a busy document ended, for what waited on it.
struct TBusyEnd {
    enum class TJob { None, Load, Save, TextJob };
    enum class THow { Done, Failed, Stopped };
    TJob job = TJob::None;
    THow how = THow::Done;
    // The save wrote the document whole.
    bool Saved() const { return job == TJob::Save && how == THow::Done; }
};

// Commands that need a document's whole text, or that change the text or how it reads,
// wait for it while a large document shows its first page and the rest still loads: on
// that first page going to a line or finding would give a wrong count or a wrong "not
// found", and a re-flow, an encoding or a layout change would be undone or spoilt by the
// end of the load. The command is kept and runs once the load has put the whole text in
// place and the window has taken it in, if that document is still the current one (else
// it is dropped, saying so). A stopped or failed load drops what was kept; so does Esc,
// which leaves the load going. The commands run in the order asked, so that the end is
// what the same keys give after the load: F2 twice is two steps. Commands that only set
// how the text reads (app/LoadPolicy.h) and come one after another run in one batch of
// the view, which decodes and lays the text out once for all of them; a toggle asked for
// again at once is no change at all. After a command that opens a dialog, the keys that
// follow would go to that dialog after the load: they are dropped, saying so (the same
// dialog asked for again is the one that waits). When a
// command that ran replaces the document, closes it or loads it again, those after it
// are dropped, saying so. A document being saved is busy the same way: its text is read
// in place by the save, so the commands wait for the save's end. So is a document whose
// text is re-flowed or read again on another thread (a text job of the view): commands
// wait for its end, but a setting that only changes how the text reads, with nothing
// waiting before it, goes to the view at once, which starts the reading again from the
// settings as they are then, so that a run of such keys costs one reading. Esc during a
// text job drops what waits first, then stops the job, the document kept as it was.
// What the window owes a busy document once it is free waits here too (After): settings
// for a view that loads or is being saved, the end of the program after a save, what
// follows a save the save question started (told how it ended); these run however the
// end came, also when the view went or another document is in front, say nothing and
// Esc keeps them. A command that replaces, closes or deletes the document stops its load
// or text job itself, but waits for its save (AfterSave), saying so.
class TWholeTextWait : public QObject {
    Q_OBJECT

public:
    // current: the view the commands act on now.
    explicit TWholeTextWait(std::function<TMuViewText *()> current);
    ~TWholeTextWait() override;
    TWholeTextWait(const TWholeTextWait &) = delete;
    TWholeTextWait &operator=(const TWholeTextWait &) = delete;

    // Tells which view a save reads now; SaveEnded runs what waited for it (null: for
    // whichever view is free now).
    void SetSaving(std::function<const TMuViewText *()> saving) { m_saving = std::move(saving); }
    void SaveEnded(TMuViewText *view, const TSaveResult &result);

    // True when view is null, holds its whole text and is not being saved: the caller acts now. Otherwise
    // keeps command under key after those kept before it, as its kind says, asks for the
    // notice and returns false.
    bool Ready(TMuViewText *view, const std::string &key, std::function<void()> command,
               TWaitKind kind = TWaitKind::InTurn);
    // The same for the current view.
    bool Ready(const std::string &key, std::function<void()> command, TWaitKind kind = TWaitKind::InTurn);
    // For a command that leaves the current document (closing it, reading it again, its
    // neighbour, deleting it), which stops a load at once: true when it may act now.
    // When the reader's commands wait for that document (a save asked during a re-flow)
    // it would drop them unseen, so it waits behind them, in turn, and false. Keys kept
    // after a waiting dialog would go to that dialog: those are dropped, saying so, and
    // the command acts.
    bool Leaving(const std::string &key, std::function<void()> command);
    // True when view is null or not busy: the caller goes on now. Otherwise keeps command,
    // silently, to run once view's load, save or text job has ended, however it ended and
    // whichever document is current then, and returns false. once: a command kept under
    // that name for view is kept once, however often it is asked for.
    bool After(TMuViewText *view, std::function<void()> command, const std::string &once = {});
    // The same for a command that is told how the last job of view ended (a stopped save
    // is no written one). Not kept when view is free: there is no end to tell.
    bool After(TMuViewText *view, std::function<void(const TBusyEnd &)> command);
    // For a command that replaces, closes or deletes view's document: true when no save
    // reads view (a load or a text job of it the command stops itself). Otherwise says
    // that the command follows the save, keeps it for the save's end and returns false.
    bool AfterSave(TMuViewText *view, std::function<void()> command);
    // For a command that replaces, closes or ends view's document while a re-flow of it
    // runs: the re-flow changes the document only at its end, and leaving now would drop
    // it unseen. True when no re-flow runs. Otherwise says that the command follows the
    // re-flow, keeps it (once for view) for the re-flow's end, when it runs as it does
    // after a re-flow and asks whether to save the change, and returns false. Esc
    // meanwhile stops the re-flow and the command follows at once.
    bool AfterReflow(TMuViewText *view, std::function<void()> command);
    // Follows the text jobs of view: Esc stops them, and their end runs what waited.
    void Follow(TMuViewText *view);
    // How many commands wait.
    int Waiting() const { return int(m_kept.size()); }
    // Whether commands wait for the load of view: what the reader does on it next comes
    // after them.
    bool KeepsFor(const TMuViewText *view) const;
    // Drops every waiting command, saying so; the load goes on. False when none waited.
    bool DropWaiting();

    // The notice shown while a command waits (it says what Esc does), the one after Esc
    // dropped it, and the one when another document became the current one meanwhile.
    static QString Notice();
    static QString DroppedNotice();
    // The same when what the command waited for is a text job, or a save.
    static QString TextJobDroppedNotice();
    static QString SaveDroppedNotice();
    static QString LeftNotice();
    static QString SaveNotice();
    static QString TextJobNotice();
    static QString TextJobStoppedNotice();
    static QString ReflowLeaveNotice();
    // How long a notice stays.
    static constexpr int kNoticeMs = 2000;

signals:
    // A notice over the window.
    void MessageRequested(const QString &text, int ms);
    // Esc stopped the text job of view: the settings changed for it go back too.
    void TextJobStopped(TMuViewText *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using TCommand = std::function<void(const TBusyEnd &)>;
    struct TKept {
        std::string key;
        QPointer<TMuViewText> view;
        TCommand command;
        TWaitKind kind = TWaitKind::InTurn;
        // Owed by the window (After, AfterSave), not asked for by the reader.
        bool follows = false;
        // Waits for the save of view alone.
        bool saveOnly = false;
    };
    // The command kept for view that opens a dialog, or null.
    const TKept *waitingDialog(const TMuViewText *view) const;
    // The last command kept for view, or end.
    std::vector<TKept>::iterator lastKept(const TMuViewText *view);
    // Keeps an owed command; false when one of that name waits for view already.
    bool keepOwed(TKept kept);
    void watch(TMuViewText *view);
    // A job of view ended: what waited for it runs, after the window's own end handling.
    void jobEnded(TMuViewText *view, TBusyEnd end);
    void unwatch(TMuViewText *view);
    // Whether an owed command still waits: its view is still busy in the way it waits for.
    bool owedWaits(const TKept &kept) const;
    void runKept(const QPointer<TMuViewText> &view, std::vector<TKept> commands, TBusyEnd end);
    // Runs an owed command whose wait is over; one that still waits is kept again.
    void settleOwed(TKept &kept, const TBusyEnd &end);
    // Runs commands[first, last) in one batch of view.
    void runStateCommands(TMuViewText &view, std::vector<TKept> &commands, size_t first, size_t last,
                          const TBusyEnd &end);
    void dropStale();
    bool busy(const TMuViewText *view) const;
    // Whether a command of kind joins the text job running on view instead of waiting.
    bool joinsTextJob(const TMuViewText *view, TWaitKind kind) const;
    void textJobEnded();
    // Esc during a text job of the current view: drops what waits, else stops the job.
    void stopTextJob();
    bool saving(const TMuViewText *view) const;
    // The notice for commands dropped while view is busy: what goes on (its load, its
    // text job or its save).
    static QString droppedNotice(const TMuViewText *view);

    std::function<TMuViewText *()> m_current;
    std::function<const TMuViewText *()> m_saving;
    std::vector<TKept> m_kept;
    // The views whose load end is watched, one connection each.
    std::vector<std::pair<QPointer<TMuViewText>, QMetaObject::Connection>> m_watched;
    // The views whose text jobs are followed, and whether the Esc filter is in place
    // (while one of them runs a text job).
    std::vector<QPointer<TMuViewText>> m_followed;
    bool m_filtering = false;
};
