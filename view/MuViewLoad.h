#pragma once

// TMuViewLoad: a view's load on another thread. It resolves the address, reads and
// decodes the document into a model of its own and wraps the rows there; for a large
// plain file it first makes the first screenful from the start of the file. The view
// owns one and is told, on its own thread, when the first page is ready and when the
// load ends, through TMuViewLoadHost.

#include "view/MuTextModel.h"

#include <QImage>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class TMuTextLayout;

// How a text job (a re-flow or a reading again of the document) ended: NoMemory when
// memory for its result ran out (the document stays as it was, as for Refused).
enum class TMuTextJobEnd { Applied, Cancelled, Refused, NoMemory };

// What a text job does: re-flows the text, reads it again (and lays it out), or only
// lays the rows out again.
enum class TMuTextJobKind { Arrange, Read, Layout };

// What a text job does with its copy of the document on another thread before the
// layout: false refuses the result (the document stays as it was). percent: how far
// the job's own step is, 0 to 100.
using TMuTextJobWork = std::function<bool(TMuTextModel &copy, TMuLoadControl &control, std::atomic_int &percent)>;

// What a load needs of its view. Every call comes on the view's thread.
class TMuViewLoadHost {
public:
    // The view's document; the load prepares it, and puts the loaded one into it.
    virtual TMuTextModel &loadModel() = 0;
    // The view's rows, with their inputs (client size, metrics) brought up to date.
    virtual const TMuTextLayout &loadLayout() = 0;
    // The top row shown now.
    virtual int loadTopRow() const = 0;
    // The sizes of the text buffer and of the page a long document will need once it
    // shows; false when the view is not visible (nothing is made ahead then).
    virtual bool loadBufferSizes(QSize &text, QSize &page) = 0;
    // Takes buffers made ahead when they fit the view as it is now.
    virtual void loadAdoptBuffers(QImage &text, QImage &page) = 0;
    // Shows first, the document made from the start of the file, with rows (null or not
    // fitting: the view wraps it itself) at the row of position start (the top when
    // start <= 0), not counting this as work for the document; returns the top row.
    virtual int loadShowFirstPage(TMuTextModel &first, TMuTextLayout *rows, int start) = 0;
    // The first page is in place: draw it and tell the listeners.
    virtual void loadFirstPageShown() = 0;
    // Forgets the rows and the selection of a first page that is being replaced.
    virtual void loadDropFirstPage() = 0;
    // The loaded document (or none, ok false) is in the model: lay it out with rows
    // (null or not fitting: the view wraps it) and go to the position start.
    virtual void loadFinish(bool ok, int start, TMuTextLayout *rows) = 0;
    // Decodes the loaded bytes again with type, for a text setting changed while the
    // first page showed.
    virtual void loadRedecode(TMuEncodeType type) = 0;
    virtual void loadProgressed(int percent) = 0;
    virtual void loadEnded(bool ok) = 0;
    // A text job read the document again into result: the host takes it in, with rows
    // (null or not fitting: the host wraps it itself).
    virtual void textFinish(TMuTextModel &result, TMuTextLayout *rows) = 0;
    // A text job ended: after textFinish when applied, else with the document as it was.
    virtual void textEnded(TMuTextJobEnd end) = 0;
    virtual void textProgressed(int percent) = 0;

protected:
    ~TMuViewLoadHost() = default;
};

class TMuViewLoad {
public:
    // context: the view's object; the worker's reports are queued to it.
    TMuViewLoad(TMuViewLoadHost &host, QObject &context);
    ~TMuViewLoad();
    TMuViewLoad(const TMuViewLoad &) = delete;
    TMuViewLoad &operator=(const TMuViewLoad &) = delete;

    // Starts a load into the host's model (see TMuViewText::LoadFromFileAsync). False
    // when it ended here, after the host's loadFinish(false, ...); done is then never
    // called. Otherwise done follows with the result after loadFinish.
    bool start(const TDocAddress &address, TMuEncodeType encodeType, int pos, int maxSize,
               const TMuTextModel::GetPosEvent &askHost, std::function<void(bool ok)> done);
    bool running() const { return m_job != nullptr && !isTextJob(); }

    // A text job: the host's document copied (prepare, on this thread), work run on its
    // copy on the thread pool, then decoded and laid out there; the host's model stays
    // the window's and shows the document as it was until textFinish. arranges: the
    // work is a re-flow of its own (progress counts it). The host's textEnded follows.
    // afterQuiet: the running job is stopped at once, but the new one is copied and
    // launched only once no other start came for kQuietMs, so that a run of keys (a held
    // F2) costs one job; the job counts as running meanwhile. A job also waits, without
    // holding the view's thread, until the jobs stopped before it have let their copies
    // of the document go, so that two never live at once.
    void startText(std::function<void(TMuTextModel &copy)> prepare, TMuTextJobWork work, bool arranges,
                   bool afterQuiet = false);
    bool textRunning() const { return m_job != nullptr && isTextJob(); }
    // How many text jobs went to the thread pool since the load was made.
    int textLaunches() const { return m_textLaunches; }
    static constexpr int kQuietMs = 120;
    // How often a waiting job looks whether the stopped ones are gone.
    static constexpr int kDrainMs = 10;
    // Whether the running text job is a re-flow.
    bool textArranges() const;
    // Stops the running text job at once; the host's textEnded(Cancelled) follows at
    // once unless quiet.
    void cancelText(bool quiet = false);
    // Asks the running load to stop; it ends as cancelled.
    void cancel();
    // Forgets the running load at once and empties the host's model; nothing follows.
    void stop();
    // Forgets the running load for a document that takes the view's place (a text set,
    // the view emptied, another load): the load ends as cancelled, its done and the
    // host's loadEnded follow at once, and the host's model is emptied.
    void supersede();
    // Forgets how the last load ended (for a new document).
    void clearOutcome();
    bool cancelled() const { return m_cancelled; }
    bool movedWhileLoading() const { return m_movedWhileLoading; }
    bool showsFirstPage() const { return m_partial.shown; }
    // The size of the file whose first page shows.
    int64_t fileSize() const { return m_partial.fileSize; }
    // A text setting asked for decoding while a load runs: the whole text follows it
    // when it comes.
    void noteTextAsked();
    // The encoding was chosen while a load runs: the whole text is read with it.
    void noteEncodeChosen(TMuEncodeType type);
    int progress() const;
    TMuLoadStep step() const;

    struct Job;

private:
    // Makes job the running one and starts work on the thread pool; complete follows,
    // also for a job the pool cannot run (see endUnrun).
    void launch(const std::shared_ptr<Job> &job, void (Job::*work)());
    // Ends a job the pool cannot run as short of memory: complete follows from the event loop.
    void endUnrun(const std::shared_ptr<Job> &job);
    void showFirstPage(const Job *id);
    void complete(const Job *id);
    void dropFirstPage();
    void adoptBuffers(Job &job);
    void reportProgress();
    bool isTextJob() const;
    void completeText(const std::shared_ptr<Job> &job);
    // Copies the host's document into the waiting text job and launches it, once the
    // stopped jobs are gone.
    void launchWaitingText();
    // Lets the running job go; its worker ends it alone and frees its copies.
    void letGo();
    // Whether a job let go still holds its memory (its worker has not ended).
    bool stoppedAlive();

    TMuViewLoadHost &m_host;
    QObject &m_context;
    std::shared_ptr<Job> m_job;
    // Jobs let go whose workers may still run.
    std::vector<std::weak_ptr<Job>> m_stopped;
    QTimer m_progressTimer;
    // Runs out once the keys that restart a text job pause; the job waits for it.
    QTimer m_quietTimer;
    // What the waiting text job copies from the host when it launches.
    std::function<void(TMuTextModel &copy)> m_waitingPrepare;
    int m_textLaunches = 0;
    int m_lastProgress = -1;
    bool m_cancelled = false;
    bool m_movedWhileLoading = false;
    // A text setting asked for decoding while the load ran, and the encoding chosen
    // meanwhile (none: the load's own verdict stands).
    bool m_textAsked = false;
    std::optional<TMuEncodeType> m_encodeChosen;
    struct TPartialPage {
        bool shown = false;
        // The row it was shown at.
        int row = 0;
        int64_t fileSize = 0;
    };
    TPartialPage m_partial;
};
