#pragma once

#include "app/CommandTable.h"
#include "core/TextArrange.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QWidget;
class TDocumentViews;
class TMuViewText;
class TMuWindowState;

// The paragraph re-flow command: asks for the way in the re-flow dialog and rewrites
// the current document's text in one step (for a large document, as a text job of its
// view, off the window's thread). The file on disk is not touched; the
// document is marked modified, so that saving writes the new text.
class TTextArrangeCommands : public QObject {
    Q_OBJECT

public:
    // The longest text a view holds; a longer result leaves the document as it was.
    static constexpr qsizetype kMaxTextUnits = 0x3FF00000;

    // window: the owner of the dialog.
    TTextArrangeCommands(TMuWindowState &state, const TDocumentViews &documents, QWidget &window);

    static std::vector<TMuCommandRow<TTextArrangeCommands>> Rows();

    void actTextArrangeExecute();
    // Re-flows the current document by mode (0 by paragraph, 1 fixed width, 2 blank
    // lines); false when there is no document or the result does not fit a view. A large
    // document is re-flowed by a text job: true when it started.
    bool Arrange(int mode, int tolerance, bool quoteCheck);
    // The mode of the re-flow running on view as a text job; none when no re-flow runs.
    std::optional<TTextArrangeMode> RunningMode(const TMuViewText *view) const;

signals:
    // A short notice over the window.
    void MessageRequested(const QString &text, int ms);

private:
    TMuWindowState &m_state;
    const TDocumentViews &m_documents;
    QWidget &m_window;
    // The mode of the last re-flow each view ran as a job.
    std::vector<std::pair<QPointer<TMuViewText>, TTextArrangeMode>> m_jobModes;
};
