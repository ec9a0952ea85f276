#pragma once

// What a save of a document writes, built in this one place for every road that saves a
// text (the window's save, Save As and wrapped rows, SaveToFile of the model and the
// view): the file's path, the encoding, the byte-order mark, the line ends and the
// units. MuTextWriter_Save writes the order.

#include "view/MuTextWriter.h"
#include "view/MuViewTypes.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>

class TMuTextModel;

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

// The units of piece as a save writes them: up to the first zero unit, without the
// document's ruby and image marks (they point into its tables and mean nothing in a
// file). Document takes the model's text (pinned, or a copy when marks were taken
// out); the other pieces take given, kept alive by own, copied only to take marks out.
TSaveText MuSaveOrder_Text(const TMuTextModel &model, TSavePiece piece, std::u16string_view given = {},
                           std::shared_ptr<const void> own = {});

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
std::optional<TSaveOrder> MuSaveOrder_Build(const TMuTextModel &model, const TSaveChoice &choice,
                                            const TSaveText &text);
