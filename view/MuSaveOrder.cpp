#include "view/MuSaveOrder.h"

#include "core/FileNameBytes.h"

namespace {

// The encoding the document's file was read in, as the writer writes it: plain ASCII
// is the same bytes in KS.
TMuEncodeType ownEncoding(const TSaveSource &document)
{
    return document.encode == ttAscii ? ttKs : document.encode;
}

// Whether the choice writes the document back as it was read: ttKeep, or its whole
// text over its own file in its own encoding (a mark only where the file had one).
bool writesAsRead(const TSaveSource &document, const TSaveChoice &choice)
{
    if (choice.encode == ttKeep)
        return true;
    return choice.piece == TSavePiece::Document && !choice.append && choice.encode == ownEncoding(document) &&
           FileNameBytes::sameFile(choice.fileName, document.file);
}

} // namespace

std::optional<TSaveOrder> MuSaveOrder_Build(const TSaveSource &document, const TSaveChoice &choice,
                                            const TSaveText &text)
{
    const bool asRead = writesAsRead(document, choice);
    TTextWriteFormat format;
    format.encode = asRead ? ownEncoding(document) : choice.encode;
    if (format.encode == ttAscii || !MuTextWriter_Writable(format.encode))
        return std::nullopt;
    // UTF-16 always has its mark, or no reader could tell its byte order.
    format.byteOrderMark =
        !asRead || document.readWithMark || format.encode == ttUnicode || format.encode == ttUnicode_Big;
    // A text made for the save keeps the line ends it holds.
    format.crlf = choice.piece != TSavePiece::OwnText && document.linesEndCrlf;

    TSaveOrder order;
    // A name that is not UTF-8 through its link (none when no link can be made: the
    // write then fails).
    order.path = FileNameBytes::reachable(choice.fileName);
    order.format = format;
    order.append = choice.append;
    order.text = text.units;
    order.own = text.own;
    return order;
}
