#include "view/MuViewTextJob.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

TMuViewTextJob::TMuViewTextJob(TMuViewTextJobHost &host, TMuViewLoad &load) : m_host(host), m_load(load)
{
    m_keys.setSingleShot(true);
}

bool TMuViewTextJob::wanted() const
{
    if (m_units < 0 || !m_host.jobAllowed())
        return false;
    const TMuTextModel &model = m_host.jobModel();
    return std::max(model.GetTextSize(), model.GetFileSize()) >= m_units;
}

void TMuViewTextJob::start(bool decode)
{
    if (m_load.textArranges()) {
        // The re-flow's text is read with the settings as they are when it ends.
        m_workAfterArrange = true;
        m_decodeAfterArrange = m_decodeAfterArrange || decode;
        return;
    }
    const bool again = running();
    // A change close after another (a held F2 that passes the encoding it started from)
    // waits for the keys to pause, as one during the job does.
    const bool inRun = again || m_keys.isActive();
    m_keys.start(TMuViewLoad::kQuietMs);
    if (!again) {
        m_before = m_shown;
        m_decodes = false;
        m_arranges = false;
    } else if (m_host.jobState() == m_before) {
        // Changed back to what the text shown was made with: nothing is left to do.
        m_load.cancelText();
        return;
    }
    m_decodes = m_decodes || decode;
    m_host.jobSyncInputs();
    const bool decodes = m_decodes;
    TMuTextModel &model = m_host.jobModel();
    m_load.startText([&model](TMuTextModel &copy) { model.CopyDocumentTo(copy); },
                     [decodes](TMuTextModel &copy, TMuLoadControl &control, std::atomic_int &) {
                         if (decodes)
                             copy.ReadAgain(false, &control);
                         return true;
                     },
                     false, inRun);
    if (!again)
        m_host.jobStarted();
}

void TMuViewTextJob::arrange(TMuArrangeWork work, qsizetype maxUnits)
{
    TMuTextModel &model = m_host.jobModel();
    m_host.jobStopAutoScroll();
    const bool again = running();
    m_load.cancelText(true);
    m_before = m_shown;
    m_decodes = true;
    m_arranges = true;
    m_workAfterArrange = false;
    m_decodeAfterArrange = false;
    m_host.jobSyncInputs();
    // The text is read where it is: the pin keeps it alive and unchanged meanwhile.
    const std::shared_ptr<const void> pin = model.PinText();
    const char16_t *data = model.GetTextData();
    const int size = model.GetTextSize();
    m_load.startText([&model](TMuTextModel &copy) { model.CopyDocumentTo(copy); },
                     [pin, data, size, arrange = std::move(work),
                      maxUnits](TMuTextModel &copy, TMuLoadControl &control, std::atomic_int &percent) {
                         // Up to the first zero unit, as GetText gives it.
                         const int length = int(std::find(data, data + size, u'\0') - data);
                         std::optional<QString> text =
                             arrange(QStringView(data, length), &control.Cancel, &percent);
                         if (!text || control.Cancelled() || text->size() > maxUnits)
                             return false;
                         copy.SetArrangedText(std::move(*text));
                         text.reset();
                         if (copy.ShortOfMemory())
                             throw std::bad_alloc();
                         control.Step = int(TMuLoadStep::Decode);
                         copy.ReadAgain(false, &control);
                         return true;
                     },
                     true);
    if (!again)
        m_host.jobStarted();
}

TMuTextJobKind TMuViewTextJob::kind() const
{
    if (m_load.textArranges())
        return TMuTextJobKind::Arrange;
    return running() && m_decodes ? TMuTextJobKind::Read : TMuTextJobKind::Layout;
}

TMuTextState TMuViewTextJob::putBackState(const TMuTextState &before) const
{
    TMuTextState back = before;
    const TMuTextState now = m_host.jobState();
    back.metrics = now.metrics;
    back.width = now.width;
    back.layout.LineSpace = now.layout.LineSpace;
    back.layout.FullScreen = now.layout.FullScreen;
    back.layout.ViewMargin = now.layout.ViewMargin;
    back.layout.ViewMarginFull = now.layout.ViewMarginFull;
    back.layout.SplitLine = now.layout.SplitLine;
    return back;
}

bool TMuViewTextJob::sameRows(const TMuTextState &a, const TMuTextState &b)
{
    TMuTextState spaced = a;
    spaced.layout.LineSpace = b.layout.LineSpace;
    return spaced == b;
}

bool TMuViewTextJob::cancel()
{
    if (!running())
        return false;
    if (m_arranges) {
        m_load.cancelText(true);
        ended(TMuTextJobEnd::Cancelled);
        return true;
    }
    // Nothing of the reader's to put back: the rows the font or the window needs go on.
    const TMuTextState back = putBackState(m_before);
    if (back == m_host.jobState())
        return false;
    m_load.cancelText(true);
    // The rows that follow are not one more key of a run: they start at once.
    m_keys.stop();
    const bool fits = putBack(back);
    ended(TMuTextJobEnd::Cancelled);
    // The text as it was, in rows for the font and the page shown now.
    if (!fits)
        m_host.jobRewrap();
    return true;
}

bool TMuViewTextJob::putBack(const TMuTextState &back)
{
    m_host.jobPutBack(back);
    m_host.jobSyncInputs();
    const bool fits = sameRows(m_shown, m_host.jobState());
    if (fits)
        m_host.jobRedrawKept();
    m_host.jobChanged();
    return fits;
}

void TMuViewTextJob::ended(TMuTextJobEnd end)
{
    // A reading that could not be had leaves the text as it was, and the settings that
    // asked for it go back to what that text was read with.
    const bool failed = end == TMuTextJobEnd::Refused || end == TMuTextJobEnd::NoMemory;
    const bool fits = !failed || m_arranges || putBack(putBackState(m_before));
    m_arranges = false;
    if (std::exchange(m_workAfterArrange, false)) {
        const bool decode = std::exchange(m_decodeAfterArrange, false);
        if (wanted()) {
            start(decode);
        } else {
            m_host.jobRunBatch();
        }
    }
    m_host.jobFinished(end);
    if (!fits)
        m_host.jobRewrap();
}

void TMuViewTextJob::rowsMade()
{
    if (!running())
        m_shown = m_host.jobState();
}
