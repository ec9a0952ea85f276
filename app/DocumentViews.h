#pragma once

// What the window's helpers ask about the open documents; the window answers from its
// tabs. The current view itself comes from the window state (services/MuWindowState.h).
class TDocumentViews {
public:
    virtual ~TDocumentViews() = default;
    // Whether a document tab exists: the current view is then a document's.
    virtual bool HasDocument() const = 0;
    // Set while every document is being closed in one command.
    virtual bool ClosingAll() const = 0;
};
