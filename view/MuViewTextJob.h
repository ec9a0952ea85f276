#pragma once

// TMuViewTextJob: a view's text jobs, run on another thread by its TMuViewLoad: reading the
// document again (a new encoding, a setting that changes how it reads), wrapping its rows
// again and re-flowing its text. While a job runs the view shows the document as it was;
// settings changed meanwhile start the job again from them once the keys pause (a run of
// keys costs one job), and a stopped job puts back the state it started from. The view
// owns one and is reached through TMuViewTextJobHost.

#include "view/MuTextLayout.h"
#include "view/MuTextModel.h"
#include "view/MuViewLoad.h"

#include <QString>
#include <QStringView>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>

class TMuGlyphMetrics;

// What a document's text and rows were made with, as a text job keeps it to come back to.
struct TMuTextState {
    TMuEncodeType encode = ttAuto;
    TMuTextOptions options;
    TMuLayoutOptions layout;
    const TMuGlyphMetrics *metrics = nullptr;
    int width = 0;
    bool operator==(const TMuTextState &) const = default;
};

// A re-flow: the new text made of text, or none (stop: asked to stop; percent: how far).
using TMuArrangeWork = std::function<std::optional<QString>(QStringView text, const std::atomic_bool *stop,
                                                            std::atomic_int *percent)>;

// What the text jobs need of their view. Every call comes on the view's thread.
class TMuViewTextJobHost {
public:
    // The view's document.
    virtual TMuTextModel &jobModel() = 0;
    // The state the view's text and rows would be made with now.
    virtual TMuTextState jobState() const = 0;
    // Whether the view can run a job now: it holds a text, is enabled, not loading and
    // not being destroyed.
    virtual bool jobAllowed() const = 0;
    // Brings the rows' inputs (client size, encoding, ruby, images) up to date.
    virtual void jobSyncInputs() = 0;
    // Takes back the encoding, the text options and the layout options of back.
    virtual void jobPutBack(const TMuTextState &back) = 0;
    virtual void jobStopAutoScroll() = 0;
    // The rows shown fit the settings put back: the page is drawn anew with them.
    virtual void jobRedrawKept() = 0;
    // The rows shown need laying out again for the settings as they are now.
    virtual void jobRewrap() = 0;
    // Reads and lays the document out again here, at once (a text batch of nothing).
    virtual void jobRunBatch() = 0;
    virtual void jobChanged() = 0;
    virtual void jobStarted() = 0;
    virtual void jobFinished(TMuTextJobEnd end) = 0;

protected:
    ~TMuViewTextJobHost() = default;
};

class TMuViewTextJob {
public:
    TMuViewTextJob(TMuViewTextJobHost &host, TMuViewLoad &load);
    TMuViewTextJob(const TMuViewTextJob &) = delete;
    TMuViewTextJob &operator=(const TMuViewTextJob &) = delete;

    // See TMuViewText::SetTextJobUnits.
    void setUnits(int units) { m_units = units; }
    // Whether a change now would run as a text job.
    bool wanted() const;
    bool running() const { return m_load.textRunning(); }
    // What the running job does (Layout without one).
    TMuTextJobKind kind() const;
    // Whether the job that ends (or runs) is the re-flow of ArrangeText.
    bool arranging() const { return m_arranges; }
    // Reads the document again (decode: else it is only wrapped again) as a text job,
    // or starts the running one again with the settings as they are now.
    void start(bool decode);
    // See TMuViewText::ArrangeText.
    void arrange(TMuArrangeWork work, qsizetype maxUnits);
    // See TMuViewText::CancelTextJob.
    bool cancel();
    // The load's report that the running job ended (after the host took its result in
    // when applied).
    void ended(TMuTextJobEnd end);
    // The view laid out rows: unless a job runs, they are what its text shows now.
    void rowsMade();
    // The document goes: work a re-flow left for its end is the old document's.
    void forgetDocument() { m_workAfterArrange = m_decodeAfterArrange = false; }

private:
    // The state a stopped job puts back: before, with the page and the font as they are now.
    TMuTextState putBackState(const TMuTextState &before) const;
    // Whether rows made with one state fit the other: the row gap only spaces them on the page.
    static bool sameRows(const TMuTextState &a, const TMuTextState &b);
    // Takes back the state back; whether the rows shown fit it (else they need laying
    // out again).
    bool putBack(const TMuTextState &back);

    TMuViewTextJobHost &m_host;
    TMuViewLoad &m_load;
    // The size from which they run, what the rows shown were made with, the state before
    // the running one, whether it decodes, and whether it re-flows (SetText's road: the
    // top row kept, Modified set).
    int m_units = -1;
    TMuTextState m_shown;
    TMuTextState m_before;
    bool m_decodes = false;
    bool m_arranges = false;
    // Runs from the last change that asked for a text job until the keys pause: a change
    // while it runs is one more key of a run.
    QTimer m_keys;
    // Work asked for while a re-flow ran, done once it ends.
    bool m_workAfterArrange = false;
    bool m_decodeAfterArrange = false;
};
