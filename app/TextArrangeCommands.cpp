/*
 * Runs the line re-flow command. The dialog fills in a mode, a tolerance and a quote check,
 * optionsOf turns them into TTextArrangeOptions, and Arrange rewrites the current view's text. It
 * does this either at once on the calling thread or as the view's text job. For a job, the mode is
 * kept per view in m_jobModes so that RunningMode can report it while the view says its job
 * arranges text. A result longer than kMaxTextUnits is never set into the view, and a timed notice
 * is emitted instead.
 */
#include "app/TextArrangeCommands.h"

#include "app/DocumentViews.h"
#include "core/TextArrange.h"
#include "forms/Form_Text_Arrange.h"
#include "services/AppContext.h"
#include "services/MuLang.h"
#include "services/MuWindowState.h"
#include "view/MuViewText.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kTooLargeMessageMs = 2000;

// Maps the dialog's integer mode to TTextArrangeMode. Any value other than tmFixedWidth or
// tmInsertLine, including an out-of-range one, falls to Paragraph.
TTextArrangeOptions optionsOf(int mode, int tolerance, bool quoteCheck)
{
    TTextArrangeOptions options;
    options.tolerance = tolerance;
    options.quoteCheck = quoteCheck;
    // The dialog joins fixed-width lines directly, without a blank.
    options.joinWithBlank = false;
    switch (mode) {
    case TfrmTextArrange::tmFixedWidth:
        options.mode = TTextArrangeMode::FixedWidth;
        break;
    case TfrmTextArrange::tmInsertLine:
        options.mode = TTextArrangeMode::InsertLine;
        break;
    default:
        options.mode = TTextArrangeMode::Paragraph;
        break;
    }
    return options;
}

QString tooLargeMessage()
{
    return Lang_GetString(QStringLiteral("TextArrangeTooLarge"));
}

} // namespace

TTextArrangeCommands::TTextArrangeCommands(TMuWindowState &state, const TDocumentViews &documents,
                                           QWidget &window)
    : m_state(state), m_documents(documents), m_window(window)
{
}

std::vector<TMuCommandRow<TTextArrangeCommands>> TTextArrangeCommands::Rows()
{
    using C = TTextArrangeCommands;
    return {
        {"actTextArrange",
         u"줄바꿈 정리",
         {QKeySequence(Qt::ALT | Qt::Key_L)},
         false,
         &C::actTextArrangeExecute},
    };
}

void TTextArrangeCommands::actTextArrangeExecute()
{
    if (!m_documents.HasDocument())
        return;
    // These starting values go to the dialog and then on to Arrange. A false answer from the
    // dialog ends the command without touching the document.
    int mode = TfrmTextArrange::tmParagraph;
    int tolerance = 1;
    bool quoteCheck = false;
    if (!TextArrange_Execute(&m_window, mode, tolerance, quoteCheck, m_state.Option().Translate))
        return;
    Arrange(mode, tolerance, quoteCheck);
}

bool TTextArrangeCommands::Arrange(int mode, int tolerance, bool quoteCheck)
{
    TMuViewText *view = m_state.CurView();
    // The default view is never re-flowed. With no view, with ViewDef, or with no document, the
    // method returns false before any work.
    if (!view || view == m_state.ViewDef() || !m_documents.HasDocument())
        return false;
    const TTextArrangeOptions options = optionsOf(mode, tolerance, quoteCheck);
    if (view->WantsTextJob() || view->TextJobRunning()) {
        // Off the window's thread: the text shown changes when the job ends, and a result
        // too large for a view leaves the document as it was.
        connect(
            view, &TMuViewText::TextJobFinished, this,
            [this](TMuViewText *, TMuTextJobEnd end) {
                // Only a refused end is reported. Any other end is left to the view, and the
                // connection is dropped after its first call either way.
                if (end == TMuTextJobEnd::Refused)
                    emit MessageRequested(tooLargeMessage(), kTooLargeMessageMs);
            },
            Qt::SingleShotConnection);
        // Known before the job starts: the status bar names the mode from its start.
        std::erase_if(m_jobModes, [view](const auto &kept) { return !kept.first || kept.first == view; });
        // Before this, the erase dropped entries whose view is gone (the QPointer reads null) and
        // any older entry for this view. The vector so holds at most one mode per live view, and
        // it is in place before the job can be asked about.
        m_jobModes.emplace_back(view, options.mode);
        // The lambda holds its own copy of options, so it stays usable for the job after Arrange
        // returns. The stop flag and the percent counter it gets come from the view.
        view->ArrangeText(
            [options](QStringView text, const std::atomic_bool *stop, std::atomic_int *percent) {
                return TextArrange_Run(text, options, stop, percent);
            },
            kMaxTextUnits);
        return true;
    }
    // The short path runs on the window's thread with no stop flag or progress counter, and its
    // optional result is taken as present.
    QString text = *TextArrange_Run(view->GetText(), options);
    // A view that cannot hold the result would be left empty: keep the document instead.
    if (text.size() > kMaxTextUnits) {
        emit MessageRequested(tooLargeMessage(), kTooLargeMessageMs);
        return false;
    }
    view->SetArrangedText(std::move(text));
    view->SetModified(true);
    return true;
}

// Answers only while the view reports that its text job arranges text. The mode returned is the
// one from the last Arrange that started a job on that view, found by a linear search.
std::optional<TTextArrangeMode> TTextArrangeCommands::RunningMode(const TMuViewText *view) const
{
    if (!view || !view->TextJobArranges())
        return std::nullopt;
    for (const auto &[kept, mode] : m_jobModes) {
        if (kept == view)
            return mode;
    }
    return std::nullopt;
}
