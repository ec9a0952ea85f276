#include "view/MuSaveOrder.h"

#include "core/FileNameBytes.h"
#include "view/MuTextModel.h"

namespace {

bool holdsMarks(std::u16string_view text, bool ruby, bool image)
{
    return (ruby && text.find(u'\x7F') != text.npos) || (image && text.find(u'}') != text.npos);
}

// The encoding the document's file was read in, as the writer writes it: plain ASCII
// is the same bytes in KS.
TMuEncodeType ownEncoding(const TMuTextModel &model)
{
    return model.EncodeType == ttAscii ? ttKs : model.EncodeType;
}

bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (FileNameBytes::encode(a) == FileNameBytes::encode(b))
        return true;
    const FileNameBytes::FileFacts one = FileNameBytes::factsOf(FileNameBytes::SystemPath(a));
    const FileNameBytes::FileFacts other = FileNameBytes::factsOf(FileNameBytes::SystemPath(b));
    return one.exists && other.exists && one.device == other.device && one.inode == other.inode;
}

// Whether the choice writes the document back as it was read: ttKeep, or its whole
// text over its own file in its own encoding (a mark only where the file had one).
bool writesAsRead(const TMuTextModel &model, const TSaveChoice &choice)
{
    if (choice.encode == ttKeep)
        return true;
    return choice.piece == TSavePiece::Document && !choice.append && choice.encode == ownEncoding(model) &&
           !model.Address().isEmpty() && sameFile(choice.fileName, model.Address().file());
}

} // namespace

TSaveText MuSaveOrder_Text(const TMuTextModel &model, TSavePiece piece, std::u16string_view given,
                           std::shared_ptr<const void> own)
{
    TSaveText text;
    if (piece == TSavePiece::Document) {
        auto holder = std::make_shared<std::u16string>();
        text.units = model.TextToSave(*holder);
        if (!holder->empty())
            text.own = std::move(holder);
        else
            text.own = model.PinText();
        return text;
    }
    text.units = given.substr(0, std::min(given.find(u'\0'), given.size()));
    text.own = std::move(own);
    if (!holdsMarks(text.units, model.IsRubyText(), model.IsImgText()))
        return text;
    auto holder = std::make_shared<std::u16string>(text.units);
    holder->resize(size_t(Text_RemoveMarks(holder->data(), int(holder->size()), model.IsRubyText(),
                                           model.IsImgText())));
    text.units = *holder;
    text.own = std::move(holder);
    return text;
}

std::optional<TSaveOrder> MuSaveOrder_Build(const TMuTextModel &model, const TSaveChoice &choice,
                                            const TSaveText &text)
{
    const bool asRead = writesAsRead(model, choice);
    TTextWriteFormat format;
    format.encode = asRead ? ownEncoding(model) : choice.encode;
    if (format.encode == ttAscii || !MuTextWriter_Writable(format.encode))
        return std::nullopt;
    // UTF-16 always has its mark, or no reader could tell its byte order.
    format.byteOrderMark =
        !asRead || model.ReadWithMark() || format.encode == ttUnicode || format.encode == ttUnicode_Big;
    // A text made for the save keeps the line ends it holds.
    format.crlf = choice.piece != TSavePiece::OwnText && model.LinesEndCrlf();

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
