#pragma once

#include "app/SaveJob.h"
#include "view/MuViewText.h"
#include "view/MuViewTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QWidget;

// The one road every save of a document takes: Ctrl+S, Save As, save as wrapped rows
// and the "yes" of the save question. The bytes are written by a save job on the
// thread pool while the window goes on; what follows the write (the changes kept, a
// failure told naming the file, Save As asked when the text did not fit) runs when the
// job ends. The job holds the text it writes, so nothing the window does meanwhile can
// change or free it; the window keeps the commands that would edit or replace the
// document being saved until Ended, and the changes are kept only when the document
// still holds the text written.
class TDocSave : public QObject {
    Q_OBJECT

public:
    // The types of the Save As chooser, counted from 1 as the chooser counts them.
    static const char *const kTypes;

    // window: the owner of the dialogs.
    explicit TDocSave(QWidget &window, QObject *owner = nullptr);
    TDocSave(const TDocSave &) = delete;
    TDocSave &operator=(const TDocSave &) = delete;

    // Ctrl+S: writes a changed document back into the very file it was read from, in
    // its encoding, byte-order mark and line ends. A name is asked instead, after
    // saying why, when writing there would lose anything: bytes the reading could not
    // read, the display's replacements, what followed a NUL, a character the encoding
    // cannot hold. Documents that are not plain text files ask for a name too.
    void Save(TMuViewText *view);
    // What Save As writes: the whole document, or a piece of text of its own.
    enum class TSaveWhat { Document, Block, WrappedRows };
    // Save As: asks a name and a type and writes the document, or piece (a selected
    // block, named so in the chooser; the wrapped rows, joined by LF alone). reason,
    // when not empty, is said first. True when the write started: Ended tells how it
    // ended.
    bool SaveAs(TMuViewText *view, TSaveWhat what = TSaveWhat::Document, const QString &piece = QString(),
                const QString &reason = QString());
    // The Save As chooser for text, the document's or a piece of it (what), checked as it
    // closes: the name is a file (or no entry yet), the type holds the text, and an
    // existing file is asked about once. change: what writing over the document's own
    // file would change that the reader did not; when not empty, or the write would add
    // a byte-order mark the file has not, a free name beside the file is proposed, and
    // the file itself is written over only when the reader says so. A name made that is
    // another existing file is never proposed either. encode: in, the document's
    // encoding, proposing the type; out, the encoding to write. append: out. fileName:
    // out, the file chosen, as FileNameBytes::decode keeps its bytes. False when the
    // chooser was cancelled.
    bool SaveAsDialog(TMuViewText *view, TSaveWhat what, std::u16string_view text, const QString &change,
                      TMuEncodeType &encode, bool &append, QString &fileName);

    // Whether a save runs, and the document it reads.
    bool Running() const { return m_job.Running(); }
    TMuViewText *SavingView() const { return m_saving; }

    // Shown when a save is asked for while another one runs.
    static QString RunningNotice();

signals:
    // A save ended, its changes kept and its failure told; view: the document it read
    // (null when that went). What waited for the save follows this.
    void Ended(TMuViewText *view, const TSaveResult &result);
    // A notice over the window.
    void MessageRequested(const QString &text, int ms);
    // How far the running save is in percent; -1 when it ends.
    void ProgressChanged(int percent);

private:
    struct TChoice;
    // The chooser's check of a name and a type: the name is a file, the text fits the
    // type, and an existing file is overwritten or appended to after one question.
    bool CheckChoice(TChoice &choice, std::u16string_view text);
    // Whether name, which exists, may be written over or appended to: one question.
    bool AskOverExisting(TChoice &choice, std::u16string_view text);
    // Starts the order; a failure is told under shownName once it ends. whole: the order
    // writes the view's whole text, whose changes are then kept. inPlace: the order writes
    // the document back into its own file; should its text not fit there after all, Save
    // As follows. False when it could not start.
    bool Write(std::optional<TSaveOrder> order, TMuViewText *view, bool whole, const QString &shownName,
               bool inPlace = false);
    // After an in-place save that wrote nothing because a character did not fit: Save As.
    void AskNameForUnfit(TMuViewText *view, const TSaveResult &result);
    void JobFinished(const TSaveResult &result);
    // After a written save: when it wrote the document's own file, the file as written
    // is what the document stands for.
    void KeepOwnWrite(TMuViewText &view, const TSaveResult &result);
    // True (after a notice) when another save runs.
    bool Busy();
    // The failure's message box: the file, the reason, and where Save As helps.
    void TellFailed(const QString &shownName, SafeFile::TWriteFailure reason);

    QWidget &m_window;
    TSaveJob m_job;
    QPointer<TMuViewText> m_saving;
    bool m_savesWhole = false;
    // The document's text when its whole save began: whether it still holds it at the end.
    std::shared_ptr<const void> m_savedText;
    QString m_shownName;
    bool m_inPlace = false;
    // The path the running save writes.
    QString m_writtenPath;
};

// The encoding a Save As type writes (1..7), and the type proposed for a document in
// encode: its own when the program writes it, else UTF-8.
TMuEncodeType DocSave_EncodingOfType(int type);
int DocSave_TypeOf(TMuEncodeType encode);
// The encoding's name as the types name it.
QString DocSave_EncodingName(TMuEncodeType encode);

// The name Save As proposes for a document: its own file name (a member's, not its
// container's), with a text extension; and the folder it starts in.
QString DocSave_ProposedName(const QString &lastLevel);
QString DocSave_ProposedFolder(const QString &diskFile);

// A character for a person to read in a message: itself and its code ("ก" U+0E01).
QString DocSave_CharacterText(char32_t c);

// Why Ctrl+S asks for a name rather than writing the document over its file; "" when
// nothing would be lost there.
QString DocSave_InPlaceRefusal(TMuViewText *view);

// What writing what over the document's own file would change that the reader did
// not change; "" when nothing (or the document has no file).
QString DocSave_OwnFileChange(TMuViewText *view, TDocSave::TSaveWhat what);

// How the document's own file changed since it was read (or last written by the
// program), as a message: it grew or shrank by so many bytes, or changed; "" when it
// is as it was, is gone, or the document has no file of its own.
QString DocSave_DiskChange(TMuViewText *view);
// What a save that found its file changed at the last moment did, said for the reader:
// how the file changed while the save ran, that it was kept as it is, and the free name
// the text was written to; "" when the save wrote where it was asked.
QString DocSave_ChangeWhileSaving(const TSaveResult &result);
// The byte-order mark writing the document over its own file would add, said for the
// reader: UTF-16 read without one; "" when none would be added.
QString DocSave_OwnMarkAdded(TMuViewText *view);

// Why Ctrl+S would ask for a name rather than write the document over its own file,
// said as Ctrl+S says it: the document is not a plain file of its own, the reading lost
// bytes, the display changed the text, a NUL cut it, or its encoding cannot hold one of
// its characters; "" when Ctrl+S would write there, or the document has no file.
QString DocSave_WhyANameIsAsked(TMuViewText *view);

// The name Save As proposes in folder (ending in "/") in place of name when that is
// taken: MuFreeName_Beside's, the rule the save's own last look at the file follows too.
QString DocSave_FreeName(const QString &folder, const QString &name);

// Why name cannot be written as a file (a folder, a pipe, a device, a socket); "" when
// it is a regular file or names nothing yet.
QString DocSave_NotRegularReason(const QString &name);

// Whether Save may write the view's text back over its own disk file: only a plain
// text document read from disk as text, in an encoding the program writes.
bool DocSave_CanSaveInPlace(TMuViewText *view);
// Why a document read from a file cannot be written back into it; "" when it can, or
// when it has no file.
QString DocSave_NotInPlaceReason(TMuViewText *view);

// The encoding Save writes a document read in encode with: encode itself for the
// seven writable encodings, KS for plain ASCII (the same bytes), ttAuto when it
// cannot be written in its own encoding.
TMuEncodeType DocSave_InPlaceEncoding(TMuEncodeType encode);
