#pragma once

#include "core/DocAddress.h"
#include "view/MuViewTypes.h"

// One request to show a document: where it is, how to decode it, where to start and
// whether to read it again when it is open already.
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
    // Loads on the thread pool whatever its size, as a large document does: documents
    // given together load one after another while the window goes on answering.
    bool onThread = false;
};
