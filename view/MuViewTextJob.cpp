#include "view/MuViewTextJob.h"

#include "core/FieldCount.h"
#include "view/MuViewSettings.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// Where the settings of TMuViewSettings that a text state holds are in it.
template <typename At> constexpr void eachStateSetting(At &&at)
{
    using S = TMuViewSettings;
    using O = TMuTextOptions;
    using L = TMuLayoutOptions;
    at(&S::TrimLine, &O::TrimLine);
    at(&S::TrimLine, &L::TrimLine);
    at(&S::IndentSize, &O::IndentSize);
    at(&S::Indent, &O::Indent);
    at(&S::Indent, &L::Indent);
    at(&S::ReplaceQuot, &O::ReplaceQuot);
    at(&S::ReplaceWideChar, &O::ReplaceWideChar);
    at(&S::IgnoreNULL, &O::IgnoreNULL);
    at(&S::WordWrapMode, &L::WordWrapMode);
    at(&S::WordWrapSize, &L::WordWrapSize);
    at(&S::WordWrapType, &L::WordWrapType);
    at(&S::WordWrap, &L::WordWrap);
    at(&S::WordWrapAlign, &L::WordWrapAlign);
    at(&S::LineSpace, &L::LineSpace);
    at(&S::CharSpace, &L::CharSpace);
    at(&S::TabSize, &L::TabSize);
    at(&S::SplitScreen, &L::SplitScreen);
    at(&S::SplitMargin, &L::SplitMargin);
    at(&S::SplitLine, &L::SplitLine);
    at(&S::ViewMargin, &L::ViewMargin);
    at(&S::ViewMarginFull, &L::ViewMarginFull);
}

template <typename Member> struct PartOfMember;
template <typename T, typename Part> struct PartOfMember<T Part::*> {
    using type = Part;
};

template <typename Part> constexpr std::size_t rowsIn()
{
    std::size_t rows = 0;
    eachStateSetting([&](auto, auto field) {
        if constexpr (std::is_same_v<typename PartOfMember<decltype(field)>::type, Part>)
            ++rows;
    });
    return rows;
}

// Besides the settings, the text options hold the document's own (ViewHtml, RubyUse,
// ImageUse) and the layout options the window's full screen: a field added to either
// is placed in the table above or named here.
static_assert(rowsIn<TMuTextOptions>() + 3 == FieldCount::of<TMuTextOptions>());
static_assert(rowsIn<TMuLayoutOptions>() + 1 == FieldCount::of<TMuLayoutOptions>());

template <typename T> T &partOf(TMuTextState &state, T TMuTextOptions::*field)
{
    return state.options.*field;
}
template <typename T> T &partOf(TMuTextState &state, T TMuLayoutOptions::*field)
{
    return state.layout.*field;
}
template <typename T> const T &partOf(const TMuTextState &state, T TMuTextOptions::*field)
{
    return state.options.*field;
}
template <typename T> const T &partOf(const TMuTextState &state, T TMuLayoutOptions::*field)
{
    return state.layout.*field;
}

} // namespace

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
    // The encoding and the document's own options go back with the settings that shape
    // the text; the font, the window and the other settings stay as they are now.
    TMuTextState back = before;
    const TMuTextState now = m_host.jobState();
    back.metrics = now.metrics;
    back.width = now.width;
    back.layout.FullScreen = now.layout.FullScreen;
    eachStateSetting([&](auto setting, auto field) {
        if (!MuViewSettings_Shapes(setting))
            partOf(back, field) = partOf(now, field);
    });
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
