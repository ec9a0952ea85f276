#pragma once

// What a save of a document writes, built in this one place for every road that saves a
// text (the window's save, Save As and wrapped rows, SaveToFile of the model and the
// view): the file's path, the encoding, the byte-order mark, the line ends and the
// units. The document tells what it knows of its file (TMuTextModel::SaveSource) and
// gives the units (TMuTextModel::SaveText); MuTextWriter_Save writes the order.

#include "view/MuTextWriter.h"
#include "view/MuViewTypes.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>

// What a save writes of the document.
enum class TSavePiece {
    // Its whole text, with the line ends of its file.
    Document,
    // A piece of it the reader chose (a block), with the document's line ends too.
    Block,
    // A text made for the save (the wrapped rows, a text of the caller's), written
    // with the line ends it holds.
    OwnText,
};

// The units a save writes, and what keeps them alive and unchanged until it ends.
struct TSaveText {
    std::u16string_view units;
    std::shared_ptr<const void> own;
};

// What a save needs to know of the document and the file it was read from.
struct TSaveSource {
    // The encoding the file was read in (the document's EncodeType).
    TMuEncodeType encode = ttAuto;
    // The file's bytes began with a byte-order mark.
    bool readWithMark = false;
    // Every line of the file ended in CR LF.
    bool linesEndCrlf = false;
    // The document's own disk file (the first level of its address); empty: none.
    QString file;
};

// What the reader chose to write.
struct TSaveChoice {
    // The file, as FileNameBytes::decode keeps its bytes.
    QString fileName;
    // ttKeep: the encoding the document's file was read in (ttAscii as KS), with a
    // UTF-8 mark only when the file had one. A writable encoding: that one, UTF-8 with
    // its mark; but the whole document written over its own file in the encoding it was
    // read in is written as ttKeep writes it. UTF-16 always has its mark.
    TMuEncodeType encode = ttKeep;
    bool append = false;
    TSavePiece piece = TSavePiece::Document;
};

// The order that writes text as chosen; nothing for an encoding the writer cannot write
// (ASCII is a reading, not an encoding to choose: ttKeep writes it as KS).
std::optional<TSaveOrder> MuSaveOrder_Build(const TSaveSource &document, const TSaveChoice &choice,
                                            const TSaveText &text);
