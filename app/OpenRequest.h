#pragma once

#include "core/DocAddress.h"
#include "view/MuViewTypes.h"

#include <QString>

// One request to show a document: where it is, how to decode it, where to start,
// whether to read it again when it is open already and whether it takes the place of
// the current document instead of a tab of its own.
//
// Start rows: an offset in UTF-16 units, kRowTop the top, kRowEnd the end, another
// negative value the place saved for the document.
struct TOpenRequest {
    static constexpr int kRowTop = -888;
    static constexpr int kRowEnd = -999;
    static constexpr int kRowSaved = -1;

    TDocAddress address;
    TMuEncodeType encode = ttAuto;
    int row = kRowSaved;
    bool reload = false;
    // Loads into the current view (the title list, the next file in the folder); with
    // no document open it opens like any other request.
    bool inCurrentView = false;

    // A request for an address in text form (a disk path or a file-info line), read here.
    static TOpenRequest of(const QString &address, TMuEncodeType encode = ttAuto, int row = kRowSaved,
                           bool reload = false)
    {
        TOpenRequest request;
        request.address = TDocAddress::parse(address);
        request.encode = encode;
        request.row = row;
        request.reload = reload;
        return request;
    }
    // A path handed over from outside (the command line, a second start, a drop, a file
    // chooser): an existing file opens as itself whatever its name holds.
    static TOpenRequest handed(const QString &path)
    {
        TOpenRequest request;
        request.address = TDocAddress::parseHanded(path);
        return request;
    }

    // Loads on the thread pool whatever its size, as a large document does: documents
    // given together load one after another while the window goes on answering.
    bool onThread = false;
};
