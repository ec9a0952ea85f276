#pragma once

#include "platform/SafeFile.h"

#include <QPointer>
#include <QString>

#include <vector>

class TMuViewText;

// What the message panel says of a document that loaded but is not the whole of its
// file: a file that grew while it was read (a log another program writes) shows what it
// held when the read began, and a text that ends at a NUL byte of its file leaves the
// rest of the file out. Each in the interface's language.

// The file named grew while it was read; F5 reads it again.
QString LoadNotice_Grew(const QString &fileName);
// The text ends at a NUL byte; the settings dialog's switch that shows the rest, named
// as the dialog shows it.
QString LoadNotice_EndsAtNul();
// A save into the file named did not end: the file may be torn, and the copies beside
// it hold the whole text it had before and the whole text being saved; what a later save
// does with them. Copies that may be another file's are named as such.
QString LoadNotice_CutShort(const QString &fileName, const SafeFile::TCutShortCopies &copies);
// The notices for the document the view loaded, one a line; empty when it is whole.
QString LoadNotice_For(const TMuViewText &view);

// The notices of loaded documents that the reader has not read yet. A notice stays with
// its document until it has been in front for its whole time, its tab current and the
// window active, or the reader closed it: one covered by another tab, another message
// or another window before then shows again when its tab next comes forward (or the
// window back).
class TKeptLoadNotices {
public:
    // Keeps notice unread for view in place of the one kept before (a reload's own); an
    // empty notice keeps none.
    void Keep(TMuViewText *view, const QString &notice);
    // The unread notice of view to show now; empty when none, or when it is on screen
    // and has not been covered since.
    QString ToShow(const TMuViewText *view) const;
    // The notice of view is on screen from now on; covered tells that it is shown while
    // the window is not active.
    void Shown(TMuViewText *view, bool covered);
    // The view whose notice is on screen, if any.
    const TMuViewText *OnScreen() const;
    // The window went to the background while a notice is on screen: it is not read.
    void Covered();
    // How the notice on screen went away: its time ran out, the reader closed it, or
    // another tab or message took its place.
    enum class TEnd { RanOut, Closed, Covered };
    // The notice on screen went away: closed, or run out without being covered, it is
    // read and dropped; else it stays for the next time its tab comes forward.
    void Ended(TEnd how);

private:
    struct Kept {
        QPointer<TMuViewText> view;
        QString notice;
    };
    // Also forgets the views that are gone.
    std::vector<Kept>::iterator find(const TMuViewText *view);

    std::vector<Kept> m_kept;
    QPointer<TMuViewText> m_onScreen;
    bool m_coveredOnScreen = false;
};
