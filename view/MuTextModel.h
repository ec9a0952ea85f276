#pragma once

// The text model of a document view: bytes in, UTF-16 units out.
//
// It keeps the bytes of the document exactly as read (raw bytes), the encoding
// found for them, and the decoded UTF-16 text derived from them by the transform
// pipeline (Text_Indent): decoding, HTML conversion, quote and full-width
// replacement, ruby notation, trimming and indent. It also owns the view's ruby
// and image tables (key to reading, key to picture file), loads documents from
// an address (resolving members of containers to a file), and saves text in five
// encodings. It knows nothing of rows, pages, fonts or windows: the view widget
// owns those and delegates the text side here.
//
// Pointers into the decoded text (row starts, selection ends) stay valid until the
// next call that replaces the text: Free, LoadFromFile, SetText, Text_Indent,
// Text_Encode and the single transform steps. Callers drop their rows first.
//
// Marks written into the decoded text by the HTML and ruby steps:
//  - ruby:  U+007F, a five-digit key and the base text (key -> reading in RubyData);
//  - image: "}", a five-digit key and LF, after two LFs (key -> file in ImgData).
// Saving removes both, so they never reach the user's file.
//
// Main thread only, but for ResolveLoad and ReadDocument, which a load may run in a
// model of its own on another thread (see TMuLoadControl).

#include "containers/Nodeman.h"
#include "core/DocAddress.h"
#include "core/FileFingerprint.h"
#include "core/MuHash.h"
#include "core/MuWorkControl.h"
#include "core/MuutilHtml.h"
#include "platform/SafeFile.h"
#include "view/MuSaveOrder.h"
#include "view/MuTextWriter.h"
#include "view/MuViewTypes.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TMuFileInfo;
class TMuViewText;

// Accepted in an address in place of TAB between the levels of a path chain.
extern const QString g_sZipSplitStr; // "/?"

// The settings that loading, decoding and the transforms read. The view widget
// stores its text settings here; a change takes effect at the next Text_Indent.
struct TMuTextOptions {
    bool IgnoreNULL = false;      // zero bytes (units) become spaces instead of ending the text
    bool ViewHtml = false;        // convert the text as HTML; loading an HTML file switches it on
    bool ReplaceQuot = false;     // typographic quotes and a few full-width signs to ASCII
    bool ReplaceWideChar = false; // full-width letters and digits to ASCII
    bool Indent = false;          // trim line starts and indent non-empty lines by IndentSize spaces
    int IndentSize = 1;           // negative values count as 0
    bool TrimLine = false;        // trim both ends of every line
    bool RubyUse = true;          // turn ruby notation into ruby marks
    bool ImageUse = true;         // show images (image documents, image marks of HTML)
    bool operator==(const TMuTextOptions &) const = default;
};

// A load on another thread: the bytes read so far and the total, and the request
// to stop, which the load checks between blocks of reading and between the steps of
// decoding.
using TMuLoadControl = TMuWorkControl;
// The steps of a load on another thread, as TMuLoadControl::Step counts them.
enum class TMuLoadStep : int { None = 0, Resolve, Read, Decode, Layout };

class TMuTextModel {
public:
    // Reasons of LoadError: keys of the language files' "String" lines, which the
    // window turns into words in the chosen language.
    static const QString ErrorUnsupported; // the resolved file is not of a supported kind
    static const QString ErrorImageOff;    // an image file while ImageUse is off
    // the file cannot be opened or read (a device, an archive or a book with nothing
    // that opens inside)
    static const QString ErrorUnreadable;
    static const QString ErrorMissing;      // there is no such file
    static const QString ErrorNoPermission; // the user may not read the file
    static const QString ErrorFolder;       // the path names a folder
    static const QString ErrorTooLarge;     // the file does not fit the model (2 GiB and more)
    static const QString ErrorNoMemory;     // the file's bytes, its decoded text or the load job could not be had
    // A file that changed while it was read is read again, and fails with LoadErrorInfo
    // key "LoadChanged" (the file's name as its value) when it keeps changing, rather
    // than open as a text it never held. A file that only grew (a log being written)
    // opens with the bytes it had when the read began; GrewWhileRead tells.

    // Why a disk file cannot be read: one of the reasons above, empty when it is a
    // readable file.
    static QString DiskFileError(const QString &path);

    TMuTextModel();
    ~TMuTextModel();
    TMuTextModel(const TMuTextModel &) = delete;
    TMuTextModel &operator=(const TMuTextModel &) = delete;

    TMuTextOptions Options;
    // File-info text of the current document (written by loading), and the same as a
    // value.
    QString FileName;
    const TDocAddress &Address() const { return m_address; }
    // Sets the address and FileName together.
    void SetAddress(const TDocAddress &address);
    // The document's encoding: after decoding, the one found (never ttAuto). Set it,
    // then run Text_Indent, to decode again with another encoding. A text that replaced
    // the file's (SetText, ReplaceDecodedText) keeps the encoding the file was read in:
    // it is what a save writes, and a choice of another encoding is refused
    // (ChooseEncoding; a decoding asked for one keeps it too).
    TMuEncodeType EncodeType = ttAuto;
    // Set by the view when it changes the text; cleared by loading and SetText.
    bool Modified = false;

    // The caller object handed to the container tree (the view widget).
    void SetOwner(TMuViewText *owner) { m_owner = owner; }
    TMuViewText *Owner() const { return m_owner; }
    // The container tree that resolves addresses; it keeps the last resolved chain
    // (neighbour documents, the title list).
    TNodeMan &NodeMan() { return m_nodeMan; }

    // Empties the document: raw bytes, decoded text, ruby and image tables and
    // their present flags. FileName and the settings stay.
    void Free();

    // ---- Loading

    // Raised with the address and the requested position before the address is
    // resolved; the handler may change the position.
    using GetPosEvent = std::function<void(const QString &fileName, int &pos)>;

    // Loads the document at a file-info address (levels separated by TAB or "/?").
    // pos: an offset into the decoded text, -888 the top, -999 the end, any other
    // negative value the position stored in the address. maxSize > 0 caps the bytes
    // read from a plain file. On success pos holds the offset to show first
    // (-888 gives 0, -999 the last unit; negative: none) and the decoded text is
    // ready; on failure the model is empty and LoadError tells why when known.
    bool LoadFromFile(const TDocAddress &address, TMuEncodeType type, int &pos, int maxSize,
                      const GetPosEvent &onGetPos = {});

    // LoadFromFile in parts, for a load whose work runs on another thread.
    // PrepareLoad (the window's thread) empties the model and takes the address and
    // the position (raising onGetPos); ResolveLoad resolves FileName through the
    // container tree to the disk file path (extracting and converting as needed) and
    // ReadDocument reads and decodes that file. The two touch nothing but this model's
    // own document and tree, so they may run in a model of its own on another thread
    // (the tree handed over with TNodeMan::swapTree; control: progress and cancel; a
    // cancelled step leaves the model empty). TakeDocument moves such a model's
    // document in; FinishLoad completes the address and the position as LoadFromFile
    // does. BeginLoad is PrepareLoad and ResolveLoad in one.
    void PrepareLoad(const TDocAddress &address, int &pos, const GetPosEvent &onGetPos);
    bool ResolveLoad(QString &path);
    bool BeginLoad(const TDocAddress &address, int &pos, const GetPosEvent &onGetPos, QString &path);
    bool ReadDocument(const QString &path, TMuEncodeType type, int maxSize,
                      TMuLoadControl *control = nullptr);
    void TakeDocument(TMuTextModel &from);
    void FinishLoad(int &pos);
    // Ends a load that could not be run: no document, and reason (an Error key) as LoadError.
    void FailLoad(const QString &reason);

    // Bytes decoded between two looks at a stop request (0: the default of 4 MiB).
    // Whatever the size, the text is the one a single pass gives; tests make it small.
    void SetDecodeBlock(int bytes);
    // Called between the blocks of reading and of decoding with the bytes done so
    // far; tests change the file there.
    using BlockHook = std::function<void(int64_t done)>;
    void SetBlockHook(BlockHook hook) { m_blockHook = std::move(hook); }
    // A load on another thread runs the hook of the view's model there.
    const BlockHook &GetBlockHook() const { return m_blockHook; }

    // Emptied by every load; one of the Error keys above, or an extraction's text.
    const QString &LoadError() const { return m_loadError; }
    // The reason of an extraction the container tree refused or stopped, as a key and
    // values (LoadError holds its built-in text); empty for other failures.
    const TExtractError &LoadErrorInfo() const { return m_loadErrorInfo; }
    // The disk file that held the current document (the file itself, or the
    // temporary file of a member of a container); empty when none.
    const QString &DocumentPath() const { return m_documentPath; }
    // Emptied at every load.
    TMuHash &ZipFileList() { return m_zipFileList; }

    // Replaces the raw bytes by the bytes of a song-text (".iss") file, one line
    // per record; false when the file is not a song text or cannot be read.
    bool FileConvert_Iss(const QString &path);

    // ---- Raw bytes and detection

    // The raw bytes, followed by four zero bytes; null when none. The bytes of a plain
    // file go once they are decoded (null here, GetFileSize stays) and are read again
    // from the file when decoding or detection needs them, only if the file has kept
    // its size and time; otherwise the decoded text stays as it is.
    const char *GetRawData() const { return m_raw.get(); }
    // Number of raw bytes (0 without any).
    int GetFileSize() const { return m_rawSize; }
    // Whether the plain file grew past the bytes read while they were read: what was
    // written after them is not in the document.
    bool GrewWhileRead() const { return m_rawSource.grew; }
    // The whole texts a save into the plain file itself that did not end (the program
    // killed) left beside it, as they were when the file was read: the file may be torn.
    const SafeFile::TCutShortCopies &CutShortCopies() const { return m_rawSource.cutShort; }
    // What the document's plain file was when it was read whole, or when the program
    // last wrote it; none for a document that came from no plain file. A cut keeps it:
    // the document still stands for that file.
    const TFileFingerprint &DiskFingerprint() const { return m_diskPrint; }
    void SetDiskFingerprint(const TFileFingerprint &print) { m_diskPrint = print; }
    // Whether the last choice of encoding, or the last decoding, asked for another
    // encoding than the text's and was refused, and why.
    bool EncodingRefused() const { return m_encodingRefusal != TEncodingRefusal::None; }
    TEncodingRefusal EncodingRefusal() const { return m_encodingRefusal; }
    // Whether the text is no longer what the file's bytes read give: it replaced them
    // (SetText, ReplaceDecodedText) and is held as UTF-16 from then on.
    bool TextReplaced() const { return m_heldAsUnicode; }
    // Whether the reader's choice of type for the next decoding is refused: another
    // encoding than the text's (detection too) for a text that was replaced or is being
    // replaced (changing: a re-flow of it runs). The refusal is noted (TextChanged) and
    // the encoding stays the one the file was read in, which a save writes; a choice
    // taken clears the note.
    bool RefusesEncoding(TMuEncodeType type, bool changing);
    // Replaces the raw bytes (the decoded text is released).
    void SetRawData(const char *data, int len);

    // Detects the encoding of the raw bytes (mixed statistics when encode is ttMix);
    // bomLen receives the length of a byte-order mark. Bytes it reads back from the
    // file for this go again after it.
    bool Text_CheckCode(TMuEncodeType &encode, int &bomLen);

    // ---- Decoded text

    // Whether the last decoding of the file's bytes ended the text at a zero byte (unit)
    // with any byte after it, zero padding too (IgnoreNULL off): the rest is not in the
    // text. A text that replaced the file's (SetText, ReplaceDecodedText) keeps the note.
    bool EndsAtNul() const { return m_endsAtNul; }
    // The bytes of the file the reading could not keep: read as a space or U+FFFD, as a
    // character whose writing gives other bytes, or dropped (a cut character at the
    // end, a zero byte IgnoreNULL turned into a space); the text written back would not
    // hold them. firstOffset is the file offset of the first (-1: none). Counted at
    // every decoding of the file's own bytes, the same whatever the size of the blocks;
    // kept when the text is replaced (SetText, ReplaceDecodedText), as the file's.
    struct TReadLoss {
        qint64 bytes = 0;
        qint64 firstOffset = -1;
        void add(qint64 offset, qint64 n);
    };
    const TReadLoss &ReadLoss() const { return m_readLoss; }
    // Whether the display settings (quote and full-width replacement, trimming and
    // indent) changed the file's text when it was last decoded: the text shown is then
    // not the file's, and written back would not give its bytes. A replaced text keeps
    // the mark, and gains it when the settings change that text.
    bool DisplayChangedText() const { return m_displayChanged; }

    // The decoded text; null when there is none. At least four zero units follow
    // it, so readers may look a few units past the end.
    const char16_t *GetTextData() const { return m_text.get(); }
    // Decoded length in units (without the terminator).
    int GetTextSize() const { return m_textLen; }
    // The picture file an image document shows; empty for any other document.
    QString ImageDocumentPath() const
    {
        return m_imageDocument ? QString::fromUtf16(m_imgData.get(u"00001")) : QString();
    }
    // The decoded text up to its first zero unit; empty without raw bytes or text.
    QString GetText() const;
    // Replaces the document by the text, which stands for UTF-16LE bytes with a byte-order
    // mark from now on (GetFileSize counts them); EncodeType stays the document's (ttUnicode
    // for a text that was never read from a file). The decoded text is empty until the next
    // Text_Indent, which takes the text itself as its decoded text: a text moved in is the
    // document's only copy (the bytes are made from it only when detection asks for them).
    // Modified is cleared; the fingerprint of the document's file is kept.
    void SetText(QString text);
    // SetText for a re-flow of the document's own text: the text is the document's from
    // now on and shown as text, never converted as HTML (ViewHtml) again, until the next
    // load; the other steps of the pipeline still read it.
    void SetArrangedText(QString text);

    // Replaces the document by an edited form of its own decoded text (a selection cut out
    // of it): the decoded text is the text as given and the raw bytes become its UTF-16LE
    // form (EncodeType stays the document's). The ruby and image tables and flags stay, since the
    // marks in the text point into them; decoding again later skips the HTML and ruby
    // steps, which this text has been through. Modified is left to the caller. False
    // when the text does not fit memory (the document is then unchanged).
    bool ReplaceDecodedText(const QString &text);

    // The pipeline: decodes the raw bytes with EncodeType (detecting first for
    // ttAuto and ttMix), converts HTML (ViewHtml, or htmlByType and an HTML file),
    // replaces quotes and wide characters, turns ruby notation into marks, trims
    // and indents. False when nothing could be decoded.
    bool Text_Indent(bool htmlByType = false);
    // Runs of the pipeline since the model was made (the view's counters read it).
    int DecodeCount() const { return m_decodeCount; }
    // The single steps.
    bool Text_Encode(TMuEncodeType type);
    bool Text_Html();
    bool Text_Replace_Quot();
    bool Text_Replace_WideChar();
    bool Text_Ruby();
    bool Text_Trim(int indentSize, bool trimEnd);

    // ---- Ruby and image marks

    // Whether the text holds ruby and image marks: true in a new model, cleared when
    // the document is released, set by decoding.
    bool IsRubyText() const { return m_rubyText; }
    bool IsImgText() const { return m_imgText; }
    void SetRubyText(bool on) { m_rubyText = on; }
    void SetImgText(bool on) { m_imgText = on; }
    TMuHash &RubyData() { return m_rubyData; }
    TMuHash &ImgData() { return m_imgData; }
    // Empties the view's ruby and image tables and flags, and with programWide the
    // process-wide tables of the HTML converter too (switching ViewHtml off does).
    void ClearMarks(bool programWide);

    // ---- Saving (the writing itself is MuTextWriter's)

    // Writes units to a disk file in ttKs, ttKssm, ttJis, ttEucJp, ttUtf8, ttUnicode or
    // ttUnicode_Big (ttKeep: the document's encoding as its file was read, ttAscii as KS;
    // ttAuto: detected from the raw bytes). text null means the decoded text; len < 0
    // means up to the first zero unit. The order is MuSaveOrder_Build's, as every save's
    // (a text of the caller's own keeps the line ends it holds); it is written by
    // MuTextWriter_Save: whole through a temporary file, a read-only file left as it is.
    // False when nothing was written, also when a character has no code in the encoding
    // (nothing is ever written as a fill).
    bool SaveToFile(const QString &fileName, TMuEncodeType type, const char16_t *text, int len, bool append);
    // What a save's order is built from (MuSaveOrder_Build): the encoding the file was
    // read in, its mark, its line ends and the file.
    TSaveSource SaveSource() const;
    // The units of piece as a save writes them: up to the first zero unit, without the
    // ruby and image marks (they point into this document's tables and mean nothing in
    // a file). Document takes the decoded text (pinned, or a copy when marks were taken
    // out); the other pieces take given, kept alive by own, copied only to take marks
    // out.
    TSaveText SaveText(TSavePiece piece, std::u16string_view given = {},
                       std::shared_ptr<const void> own = {}) const;
    // The decoded text as a save writes it: up to its first zero unit, without ruby
    // and image marks. The marks are taken out of a copy in holder only when the text
    // has any; else the view points into the model's text.
    std::u16string_view TextToSave(std::u16string &holder) const;
    // Keeps the text TextToSave points into alive and unchanged whatever the model does
    // next: a new reading, a transform or another document always takes a new buffer.
    std::shared_ptr<const void> PinText() const { return m_text; }
    // Whether pin (from PinText) is still the model's text.
    bool HoldsText(const std::shared_ptr<const void> &pin) const { return pin && pin == m_text; }
    // Whether the file's bytes began with a byte-order mark when they were read.
    bool ReadWithMark() const { return m_readWithMark; }
    // Whether every line of the file ended in CR LF when it was read: a save writes each
    // LF of the document's text so.
    bool LinesEndCrlf() const { return m_linesEndCrlf; }
    // ---- Reading again on another thread

    // Makes to a copy of this document that can be read again on another thread: the
    // bytes (or where to read them back from), the decoded text (shared, never changed
    // in place), the marks' tables, the settings and the encoding. The copy touches
    // nothing of this model's.
    void CopyDocumentTo(TMuTextModel &to);
    // Text_Indent on that copy, checking control between blocks.
    bool ReadAgain(bool htmlByType, TMuLoadControl *control);
    // Takes the document read again by such a copy back in, with the settings and the
    // encoding it was read with; the address, the container tree and Modified stay.
    void TakeReading(TMuTextModel &from);
    // Whether a block the last reading (or SetText) needed could not be had: the text it
    // left is not the document's.
    bool ShortOfMemory() const { return m_shortOfMemory; }
    // Blocks of more than bytes fail as they do when memory runs out (tests); copies
    // made by CopyDocumentTo and the model a view's load reads into keep the limit.
    void SetAllocLimit(size_t bytes) { m_allocLimit = bytes; }
    size_t AllocLimit() const { return m_allocLimit; }

private:
    struct FreeDeleter {
        void operator()(void *p) const;
    };
    template <typename T> using Block = std::unique_ptr<T[], FreeDeleter>;

    // A block of n units for the document's bytes or text; null (noted by ShortOfMemory)
    // when it cannot be had.
    template <typename T> T *allocBlock(size_t n);
    void releaseText();
    void adoptText(char16_t *text, int len);
    // Reads the bytes of a plain file again when they were let go; false when there
    // are none or the file changed.
    bool reloadRaw();
    void letRawGo();
    // Gives back the pages of raw bytes already decoded (only of a plain file's).
    void letDecodedBytesGo(const char *from, const char *to) const;
    bool decodeRaw(TMuEncodeType type);
    bool decodeRawAs(TMuEncodeType asked, TMuEncodeType type, const char *p, int len);
    // Decodes the raw bytes for Text_Indent: a replaced text from its UTF-16 form,
    // keeping the document's encoding.
    bool decodeDocument();
    // Takes the text SetText held as the decoded text, sharing it; false when it holds a
    // zero unit, which the decoding of its bytes reads as the file's would.
    bool adoptReplaced();
    // The raw bytes of the text SetText held: UTF-16LE after a byte-order mark.
    bool rawFromReplaced();
    // The decoded text to change in place: a copy of its own first while it is the held
    // text SetText took; null when that copy cannot be had.
    char16_t *ownText();
    bool setDecodedText(const char16_t *units, int len);
    bool allocRaw(int64_t len);
    bool readPlainFile(const QString &path, int maxSize, TMuLoadControl *control);
    // The fingerprint of the file, opened as opened tells, whose read bytes are the raw bytes (read of them).
    void takeDiskFingerprint(int64_t read, const FileNameBytes::FileFacts &opened);
    // Whether the file at path still starts with the len raw bytes just read.
    bool startsWithRaw(const QString &path, int64_t len, TMuLoadControl *control) const;
    // Notes whether the bytes after the zero that ended the text hold anything but zeros.
    void noteCutAt(const char *rest, const char *end);
    // Whether the address resolved to an archive or a book the tree could not go into
    // (damaged, empty, without its package document).
    bool unopenedContainer();
    void loadImageDocument(const QString &path);
    // Turns the zero bytes (units) into spaces; the bytes so lost are counted.
    void replaceNulls(char *p, int len, TMuEncodeType type);
    // Counts what decoding len bytes at p (an offset into the raw bytes) into count
    // units lost.
    void countLoss(TMuEncodeType type, const char *p, int len, bool &twoByte, const char16_t *units, int count);
    void lostByte(const char *p)
    {
        if (!m_heldAsUnicode)
            m_readLoss.add(qint64(p - m_raw.get()), 1);
    }
    bool decodeBytes(TMuEncodeType type, const char *p, int len);
    int decodeBlockEnd(TMuEncodeType type, const char *p, int from, int len) const;
    // The load's failure for a file that changed while it was read.
    void setChangedError();
    bool decodeMixed(const char *p, int len);
    bool decodeAscii(const char *p, int len);
    bool decodeUtf16(const char *p, int len, bool bigEndian);
    // Notes the line ends of a text just decoded from the file's own bytes.
    void noteLineEnds();
    // Whether the line end at p[end] (a text of len units) is written back as it is
    // once trimming has made it an LF.
    bool writesLineEndBack(const char16_t *p, int end, int len) const;
    // Copies the conversion's marks into the view's tables.
    void takeMarks(bool ruby, bool image);
    // Whether the load running the decode was asked to stop.
    bool stopAsked() const { return m_control && m_control->Cancelled(); }
    const std::atomic<bool> *stopFlag() const { return m_control ? &m_control->Cancel : nullptr; }
    // Resolves an address to the disk file that holds it (containers included).
    bool resolveDocument(const QString &fileName, int pos, QString &path);
    // Refills info with the address the last resolution reached.
    bool resolvedFileInfo(TMuFileInfo &info);

    Block<char> m_raw;
    int m_rawSize = 0;
    // The plain file the raw bytes were read from whole, as it was then; empty for
    // bytes that exist only here.
    struct RawSource {
        QString path;
        int64_t fileSize = -1;
        QDateTime modified;
        // The hash of the bytes read, which the file's first bytes must still give to be
        // read again once its size or time changed: a file that only grew since (a log
        // being written) still holds them.
        std::optional<size_t> prefixHash;
        // The file had grown past the bytes read by the end of the read.
        bool grew = false;
        // What a save into the file itself that did not end left beside it.
        SafeFile::TCutShortCopies cutShort = {};
    };
    RawSource m_rawSource;
    TFileFingerprint m_diskPrint;
    // The encoding the decoded text was read with.
    TMuEncodeType m_decodedWith = ttAuto;
    TEncodingRefusal m_encodingRefusal = TEncodingRefusal::None;
    bool m_endsAtNul = false;
    int m_decodeBlock = 4 << 20;
    BlockHook m_blockHook;
    size_t m_allocLimit = SIZE_MAX;
    bool m_shortOfMemory = false;
    // Shared only with the saves that read it; never changed in place once another
    // holder may have it (see PinText).
    std::shared_ptr<char16_t[]> m_text;
    int m_textLen = 0;
    // The text SetText took, in place of raw bytes (at least four zero units follow it);
    // never changed in place, so the decoded text may be this very block.
    std::shared_ptr<char16_t[]> m_replaced;
    int m_replacedLen = 0;
    bool m_imageDocument = false;
    // The raw bytes hold text that has been through the HTML and ruby steps already.
    bool m_editedText = false;
    // The raw bytes hold a text that replaced the file's, as UTF-16LE.
    bool m_heldAsUnicode = false;
    // The raw bytes hold a re-flowed text, which the HTML step never reads.
    bool m_arrangedText = false;
    // The file's bytes began with a byte-order mark.
    bool m_readWithMark = false;
    // The file's lines ended in CR LF: it had at least one and no LF without a CR
    // before it (a file of mixed ends is written as its text holds them). Kept when the
    // text is replaced, like m_readWithMark.
    bool m_linesEndCrlf = false;
    TReadLoss m_readLoss;
    bool m_displayChanged = false;
    int m_decodeCount = 0;

    bool m_rubyText = true;
    bool m_imgText = true;
    TMuHash m_rubyData{1024};
    TMuHash m_imgData{1024};
    // The tables the HTML and ruby conversions write to: this model's own, seeded from
    // the program-wide ones (a book's chapter brings its pictures there) when a load reads.
    MuUtils::TMuHtmlMarks m_marks;
    // The load a decode on another thread belongs to, while it runs.
    TMuLoadControl *m_control = nullptr;
    TMuHash m_zipFileList{512};

    QString m_loadError;
    TExtractError m_loadErrorInfo;
    QString m_documentPath;
    TNodeMan m_nodeMan;
    TDocAddress m_address;
    TMuViewText *m_owner = nullptr;
};

// ---- Trimming (free functions of the unit)

// The first unit at or after text (within len units; len < 0: up to the zero
// unit) that is not a blank of the selected classes: space and U+3000 (space),
// TAB (tab), CR and LF (crlf).
const char16_t *Trim_Beg(const char16_t *text, int len, bool space, bool tab, bool crlf);
char16_t *Trim_Beg(char16_t *text, int len, bool space, bool tab, bool crlf);
// The length left after dropping trailing blanks of the selected classes; with cut
// each dropped unit is overwritten by a zero unit. 0 when len is 0 or less after
// resolving a negative len.
int Trim_End(char16_t *text, int len, bool space, bool tab, bool crlf, bool cut);

// Removes ruby marks (U+007F and five digits) and image marks ("}" and five
// digits before LF; the LF stays) in place; the new length. Only marks of the
// kinds asked for are removed.
int Text_RemoveMarks(char16_t *text, int len, bool ruby, bool image);

// ---- Address helpers (free functions of the unit)

// Right-aligns every run of digits of the file-name part in width characters
// (padded with "0"), lower-cases and URL-decodes the whole.
QString FileName_Convert(const QString &name, int width);
