#pragma once

#include "app/LoadPolicy.h"
#include "services/MuOption.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class TLoadWait;
class TMuSettings;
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
// text job drops what waits first, then stops the job, the document kept as it was, and
// the settings the change that started the job made go back to the values the record had
// before it (a setting changed by a key while the job ran stays). The notice of a waiting
// command stays as long as the wait: it goes when what it waits for ends, and says what
// runs now when the wait goes on behind another job (a save a command started). Esc
// during busy work is this unit's, one filter for the load, the text job and the save: it
// drops what waits first, then stops the load or the text job; a save goes on, which Esc
// then says.
// What the window owes a busy document once it is free waits here too (After): settings
// for a view that loads or is being saved, the end of the program after a save, what
// follows a save the save question started (told how it ended); these run however the
// end came, also when the view went or another document is in front, say nothing and
// Esc keeps them. A command that replaces, closes or deletes the document stops its load
// or text job itself, but waits for its save (AfterSave), saying so.
class TWholeTextWait : public QObject {
    Q_OBJECT

public:
    // current: the view the commands act on now. settings: the record whose values a
    // stopped text job puts back (none: nothing of the record goes back).
    explicit TWholeTextWait(std::function<TMuViewText *()> current, TMuSettings *settings = nullptr);
    ~TWholeTextWait() override;
    TWholeTextWait(const TWholeTextWait &) = delete;
    TWholeTextWait &operator=(const TWholeTextWait &) = delete;

    // Tells which view a save reads now; SaveEnded runs what waited for it (null: for
    // whichever view is free now).
    void SetSaving(std::function<const TMuViewText *()> saving) { m_saving = std::move(saving); }
    // The tabs' loads, which Esc stops when nothing waits.
    void SetLoad(TLoadWait &load) { m_load = &load; }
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
    // Follows the text jobs of view: the record from before the change that started one
    // is kept until it ends, for Esc to put back.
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
    // A reader's command waiting for a save, which Esc drops.
    static QString SaveWaitNotice();
    // Esc during a save for which nothing waits (any more): the save goes on.
    static QString SaveGoesOnNotice();
    static QString ReflowLeaveNotice();
    // How long a notice stays; a waiting command's stays as long as its wait.
    static constexpr int kNoticeMs = 2000;
    static constexpr int kWaitNoticeMs = -1;

signals:
    // A notice over the window.
    void MessageRequested(const QString &text, int ms);
    // The wait the notice text told of is over: it goes if it still shows.
    void NoticeEnded(const QString &text);
    // Esc stopped the text job of view and the record has its values back: the view
    // takes the record again (a setting changed while the job ran stays).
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
    // What Esc acts on now: nothing (it is the reader's key), the load, the text job of
    // the current view, or a save.
    enum class TEscFor { Nothing, Load, TextJob, Save };
    TEscFor escFor() const;
    void escape(TEscFor what);
    // Esc during a text job of the current view: drops what waits, else stops the job.
    void stopTextJob();
    bool saving(const TMuViewText *view) const;
    // The notice for commands dropped while view is busy: what goes on (its load, its
    // text job or its save).
    static QString droppedNotice(const TMuViewText *view);
    // The notice for a command waiting for view: what view does now.
    static QString waitNotice(const TMuViewText *view);
    // The waiting notice follows the wait: it goes when nothing waits, and says what runs
    // now when that changed.
    void syncNotice();
    // Shows notice, which says that the work of view goes on, until that work ends.
    void tellGoesOn(TMuViewText *view, const QString &notice);
    // Ends that notice once the work it speaks of is over.
    void endGoesOn();
    // The record before the change that started a text job, and the one that change left
    // (settled: known once the command that started the job is over, or another comes).
    struct TJobRecord {
        QPointer<TMuViewText> view;
        TMuOption before;
        TMuOption started;
        bool settled = false;
    };
    // The change that started view's text job is over: what the record holds now is it.
    void settleJob(const TMuViewText *view);
    // Puts back in the record what the change that started job made to the text and its
    // rows, where no key changed it again since.
    void putBackRecord(const TJobRecord &job);

    std::function<TMuViewText *()> m_current;
    TMuSettings *m_settings = nullptr;
    TLoadWait *m_load = nullptr;
    std::function<const TMuViewText *()> m_saving;
    std::vector<TKept> m_kept;
    // The views whose load end is watched, one connection each.
    std::vector<std::pair<QPointer<TMuViewText>, QMetaObject::Connection>> m_watched;
    // The record as it was before the change being announced now, and the running text
    // jobs' records.
    TMuOption m_record;
    std::vector<TJobRecord> m_jobs;
    // The waiting notice shown last, while its wait lasts.
    QString m_waitNotice;
    // A notice that says what goes on (a load, a text job, a save) after Esc: it goes
    // when that work ends, if not before.
    QPointer<TMuViewText> m_goesOnView;
    QString m_goesOnNotice;
};
