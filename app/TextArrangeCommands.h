#pragma once

#include "app/CommandTable.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;
class TMuWindowState;

// What the re-flow command needs from the main window.
struct TTextArrangeWindow {
    // Owner of the dialog.
    QWidget *Window = nullptr;
    // Whether a document tab exists.
    std::function<bool()> HasDocument;
    // A short notice over the window.
    std::function<void(const QString &text, int ms)> ShowMessage;
};

// The paragraph re-flow command: asks for the way in the re-flow dialog and rewrites
// the current document's text in one step. The file on disk is not touched; the
// document is marked modified, so that saving writes the new text.
class TTextArrangeCommands {
public:
    // The longest text a view holds; a longer result leaves the document as it was.
    static constexpr qsizetype kMaxTextUnits = 0x3FF00000;

    TTextArrangeCommands(TMuWindowState &state, TTextArrangeWindow window);

    static std::vector<TMuCommandRow<TTextArrangeCommands>> Rows();

    void actTextArrangeExecute();
    // Re-flows the current document by mode (0 by paragraph, 1 fixed width, 2 blank
    // lines); false when there is no document or the result does not fit a view.
    bool Arrange(int mode, int tolerance, bool quoteCheck);

private:
    TMuWindowState &m_state;
    TTextArrangeWindow m_window;
};
