#pragma once

#include "app/CommandTable.h"

#include <QObject>
#include <QString>

#include <vector>

class QWidget;
class TDocumentViews;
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

signals:
    // A short notice over the window.
    void MessageRequested(const QString &text, int ms);

private:
    TMuWindowState &m_state;
    const TDocumentViews &m_documents;
    QWidget &m_window;
};
