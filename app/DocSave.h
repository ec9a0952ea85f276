#pragma once

#include "app/SaveJob.h"
#include "view/MuSaveOrder.h"
#include "view/MuTextWriter.h"
#include "view/MuViewText.h"
#include "view/MuViewTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QWidget;
class TDocSaveNeeds;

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
    // Save As of what needs found (DocSave_Needs), the asker having found it already.
    bool SaveAs(TMuViewText *view, TDocSaveNeeds &needs, const QString &reason);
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
    // The Save As chooser for what needs saves, checked as it closes: the name is a file
    // (or no entry yet), the type holds the text, and an existing file is asked about
    // once. change: what writing over the document's own file would change that the
    // reader did not; when not empty, or the write would add a byte-order mark the file
    // has not, a free name beside the file is proposed, and the file itself is written
    // over only when the reader says so. A name made that is another existing file is
    // never proposed either. encode: in, the document's encoding, proposing the type;
    // out, the encoding to write. append: out. fileName: out, the file chosen, as
    // FileNameBytes::decode keeps its bytes. False when the chooser was cancelled.
    bool SaveAsDialog(TMuViewText *view, TDocSaveNeeds &needs, const QString &change, TMuEncodeType &encode,
                      bool &append, QString &fileName);
    // Whether Save As may start for the document: it has rows, is loaded when saved
    // whole, and no other save runs.
    bool CanSaveAs(TMuViewText *view, bool whole);
    // The chooser's check of a name and a type: the name is a file, the text fits the
    // type, and an existing file is overwritten or appended to after one question.
    bool CheckChoice(TChoice &choice, TDocSaveNeeds &needs);
    // Whether name, which exists, may be written over or appended to: one question.
    bool AskOverExisting(TChoice &choice, TDocSaveNeeds &needs);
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
    // After a save whose copy into the document's own file stopped because another
    // program changed the file meanwhile: the document stands for a file that holds part
    // of the text.
    void KeepStoppedWrite(TMuViewText &view);
    // Whether the save that ended was one of the document's own file.
    bool WroteOwnFile(const TMuViewText &view) const;
    // After a save whose text went to freeName because the file changed meanwhile: when
    // that is not in the document's folder (a link's), the next Save As starts there.
    void KeepWentBeside(TMuViewText &view, const QString &freeName, const QString &documentFolder);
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
    // Where the text of a document opened through a link last went, beside the file the
    // link leads to, when that file changed while it was saved.
    QHash<const TMuViewText *, QString> m_wentBeside;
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

// What a save of a document needs, found in one place for Ctrl+S, the save question and
// Save As: the text it writes, why a name is asked rather than the document written
// over its own file, what such a write would change that the reader did not, the name
// Save As proposes, and whether the text fits an encoding.
class TDocSaveNeeds {
public:
    TDocSave::TSaveWhat what = TDocSave::TSaveWhat::Document;
    TSavePiece piece = TSavePiece::Document;
    // The units the save writes, kept alive and unchanged until it ends.
    TSaveText text;
    // The document's own plain file ("" none), the folder Save As starts in and the name
    // made from the document's (its container's member's) name.
    QString ownFile;
    QString folder;
    QString madeName;
    // Why the document cannot be written back into its file at all: not a plain file of
    // its own, converted text, an encoding the program does not write; "" when it can or
    // has no file.
    QString notInPlace;
    // What the document written over its own file as read would lose: bytes the reading
    // could not read, what followed a NUL, the display's changes; "" nothing.
    QString readLoss;
    // The whole document only: the byte-order mark such a write would add ("" none), and
    // the encoding it would be in.
    QString markAdded;
    TMuEncodeType ownEncode = ttAuto;
    // How the file changed elsewhere since it was read (or last written by the program);
    // "" when it is as it was, is gone, or the document has no file of its own.
    QString diskChange;

    // Why Ctrl+S asks a name rather than writing over the file, as it says it; "" when it
    // writes there. A change made elsewhere is told by Save As itself.
    QString CtrlSReason() const;
    // Why the save question's yes asks a name where Ctrl+S would not write over the file:
    // as Ctrl+S says it, or the character the file's encoding cannot hold (the text is
    // encoded to tell); "" when Ctrl+S would write there, or the document has no file.
    QString WhyANameIsAsked();
    // What writing what is saved over the document's own file would change that the
    // reader did not change; "" when nothing (or the document has no file).
    QString OwnFileChange() const;
    // The name Save As proposes when writing over the file would change change (""
    // nothing): the name made, or a free name beside it when the write over the file
    // would change it or the name made is another file.
    QString ProposedName(const QString &change) const;
    // Whether the text fits encode, and where it first does not. Each encoding is
    // encoded once, on the caller's thread, however often it is asked.
    const TTextEncodeResult &Fit(TMuEncodeType encode);

private:
    std::vector<std::pair<TMuEncodeType, TTextEncodeResult>> m_fits;
};

// What a save that found its file changed at the last moment did, said for the reader:
// how the file changed while the save ran, that it was kept as it is, and the free name
// the text was written to; "" when the save wrote where it was asked.
QString DocSave_ChangeWhileSaving(const TSaveResult &result, const QString &documentFolder);
// A file a save wrote, as a message names it: its name when it is in documentFolder (the
// folder of the document's own name, ending in "/"), else its whole path.
QString DocSave_WrittenName(const QString &path, const QString &documentFolder);
// What the reader is told when another program changed the file shownName while the text
// was copied into it: the save stopped, and where the two whole texts are.
QString DocSave_ChangedWhileCopying(const QString &shownName, const TSaveResult &result);

// What saving what of the document needs; piece: the text of a block or of the wrapped
// rows. Reads the file's facts to tell a change made elsewhere; encodes nothing yet.
TDocSaveNeeds DocSave_Needs(TMuViewText *view, TDocSave::TSaveWhat what, const QString &piece = QString());

// The name Save As proposes in folder (ending in "/") in place of name when that is
// taken: MuFreeName_Beside's, the rule the save's own last look at the file follows too.
QString DocSave_FreeName(const QString &folder, const QString &name);

// Why name cannot be written as a file (a folder, a pipe, a device, a socket); "" when
// it is a regular file or names nothing yet.
QString DocSave_NotRegularReason(const QString &name);

// Whether Save may write the view's text back over its own disk file: only a plain
// text document read from disk as text, in an encoding the program writes.
bool DocSave_CanSaveInPlace(TMuViewText *view);

// The encoding Save writes a document read in encode with: encode itself for the
// seven writable encodings, KS for plain ASCII (the same bytes), ttAuto when it
// cannot be written in its own encoding.
TMuEncodeType DocSave_InPlaceEncoding(TMuEncodeType encode);
