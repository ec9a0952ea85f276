#pragma once

#include "platform/SafeFile.h"

#include <QPointer>
#include <QString>

#include <utility>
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
// it hold the whole text it had before and the whole text being saved.
QString LoadNotice_CutShort(const QString &fileName, const SafeFile::TCutShortCopies &copies);
// The notices for the document the view loaded, one a line; empty when it is whole.
QString LoadNotice_For(const TMuViewText &view);

// The notices of documents that finished loading in a tab behind another, each kept with
// its document until its tab comes to the front: every notice reaches the reader.
class TKeptLoadNotices {
public:
    // Keeps notice for view in place of the one kept before; an empty notice keeps none.
    void Keep(TMuViewText *view, const QString &notice);
    // The notice kept for view, which is kept no more; empty when none.
    QString Take(const TMuViewText *view);

private:
    std::vector<std::pair<QPointer<TMuViewText>, QString>> m_kept;
};
