#include "app/DocSave.h"

#include "core/DocAddress.h"
#include "core/FileFingerprint.h"
#include "core/FileNameBytes.h"
#include "core/MulibDate.h"
#include "core/MulibDisk.h"
#include "core/Muutil.h"
#include "core/Mufilebase.h"
#include "hancode/EncodingDetect.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/SaveFailure.h"
#include "view/MuFreeName.h"
#include "view/MuSaveOrder.h"
#include "view/MuTextModel.h"
#include "view/MuTextWriter.h"
#include "view/MuViewText.h"

#include <QDateTime>
#include <QFile>

#include <memory>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

const char *const TDocSave::kTypes =
    "KS|*.txt|KSSM|*.txt|UTF-8|*.txt|Unicode|*.txt|Shift-JIS|*.txt|EUC-JP|*.txt|UTF-16BE|*.txt";

namespace {

// The encodings of the types, in their order.
constexpr TMuEncodeType kTypeEncodings[] = {ttKs, ttKssm, ttUtf8, ttUnicode, ttJis, ttEucJp, ttUnicode_Big};

// Kept by Save As; other extensions become ".txt".
const QStringList kTextExtensions = {QStringLiteral(".txt"), QStringLiteral(".cap"), QStringLiteral(".nfo"),
                                     QStringLiteral(".diz")};

TSaveText ownText(const QString &text)
{
    auto copy = std::make_shared<std::u16string>(reinterpret_cast<const char16_t *>(text.utf16()),
                                                 size_t(text.size()));
    const std::u16string_view units = *copy;
    return {units, std::move(copy)};
}

// The name as a chooser shows a name that is not UTF-8: each byte kept as an escape
// unit becomes U+FFFD.
QString asChooserShows(QString name)
{
    for (QChar &c : name) {
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            c = QChar(QChar::ReplacementCharacter);
    }
    return name;
}

QString diskChangeOf(TMuViewText *view);

// What the order's file must still be at the save's last look: the document's own file
// as read, when the order writes over it and nothing changed it since. Writing over a
// change the reader was told of and agreed to is no such write.
TFileFingerprint ownFileAsRead(TMuViewText *view, const TSaveOrder &order)
{
    if (!view || order.append || view->Address().levels().size() != 1 ||
        !FileNameBytes::sameFile(order.path, view->Address().file()) || !diskChangeOf(view).isEmpty())
        return {};
    return view->model().DiskFingerprint();
}

// As much of a file as a load judges a large text's encoding by.
constexpr qint64 kHeadBytes = 256 << 10;

// The first bytes of the regular file name, up to the last line end when there is
// more; empty when it cannot be read or is not a regular file.
QByteArray headOf(const QString &name)
{
    const int fd = FileNameBytes::openRegularFile(FileNameBytes::SystemPath(name));
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QByteArray head = file.read(kHeadBytes + 1);
    if (head.size() > kHeadBytes) {
        head.truncate(kHeadBytes);
        // A character cut at the end would read as a byte of another encoding.
        if (const qsizetype lineEnd = head.lastIndexOf('\n'); lineEnd > 0)
            head.truncate(lineEnd + 1);
    }
    return head;
}

// The encoding an existing file is written in, detected from its first bytes as a load
// detects it: what an append keeps; preferred when the file says nothing (empty, or
// plain ASCII that preferred writes the same).
TMuEncodeType encodingOfFile(const QString &name, TMuEncodeType preferred)
{
    QByteArray bytes = headOf(name);
    if (bytes.isEmpty())
        return preferred;
    const int size = int(bytes.size());
    bytes.append(4, '\0');
    const TMuEncodeType detected = EncodingDetect::encodingOf(bytes.data(), size, true, false).encode;
    if (detected == ttAscii)
        return preferred == ttUnicode || preferred == ttUnicode_Big ? ttUtf8 : preferred;
    return DocSave_InPlaceEncoding(detected) == ttAuto ? preferred : detected;
}

// The overwrite question about the existing file name: which file it is (its name,
// size and date), then what each answer does.
QString overExistingText(const QString &name)
{
    const FileNameBytes::FileFacts facts = FileNameBytes::factsOf(FileNameBytes::SystemPath(name));
    const QString date = QDateTime::fromMSecsSinceEpoch(facts.mtimeNs / 1000000)
                             .toLocalTime()
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return Lang_GetString(QStringLiteral("SaveExistingFile"))
               .arg(FileNameBytes::shown(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1)),
                    ConvertComma(facts.size, 0), date) +
           QLatin1Char('\n') + Lang_GetMsg(mlMsgSaveOverwrite);
}

// Two parts of a message on lines of their own; either may be empty.

QString unfitText(const QString &key, TMuEncodeType encode, char32_t c)
{
    return Lang_GetString(key).arg(DocSave_EncodingName(encode), DocSave_CharacterText(c));
}

// Two reasons told as one, each on its line; either may be empty.
QString joinedReasons(const QString &first, const QString &second)
{
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    return first + QLatin1Char('\n') + second;
}

} // namespace

// ---- Free helpers -------------------------------------------------------------------------

TMuEncodeType DocSave_EncodingOfType(int type)
{
    return type >= 1 && type <= int(std::size(kTypeEncodings)) ? kTypeEncodings[type - 1] : ttKs;
}

int DocSave_TypeOf(TMuEncodeType encode)
{
    const TMuEncodeType written = DocSave_InPlaceEncoding(encode);
    for (int i = 0; i < int(std::size(kTypeEncodings)); ++i) {
        if (kTypeEncodings[i] == written)
            return i + 1;
    }
    return DocSave_TypeOf(ttUtf8);
}

QString DocSave_EncodingName(TMuEncodeType encode)
{
    const QStringList types = QString::fromLatin1(TDocSave::kTypes).split(QLatin1Char('|'));
    return types.value((DocSave_TypeOf(encode) - 1) * 2);
}

TMuEncodeType DocSave_InPlaceEncoding(TMuEncodeType encode)
{
    if (!MuTextWriter_Writable(encode))
        return ttAuto;
    // Plain ASCII is written as KS: the same bytes.
    return encode == ttAscii ? ttKs : encode;
}

namespace {

enum class TInPlace { Writable, NoFile, NotAFile, Converted, EncodingNotWritten };

TInPlace inPlace(TMuViewText *view)
{
    if (!view || view->Address().isEmpty())
        return TInPlace::NoFile;
    const QStringList &levels = view->Address().levels();
    if (levels.size() != 1)
        return TInPlace::NotAFile;
    const QString name = levels.first().mid(levels.first().lastIndexOf(QLatin1Char('/')) + 1);
    const MuFileTypes::MuFileType kind = TMuFileBase::getFileTypeEx(name.toLower());
    // Converted text, or marks whose readings and pictures saving leaves out.
    if ((kind != MuFileTypes::TYPE_TEXT && kind != MuFileTypes::TYPE_NONE) || view->GetViewHtml() ||
        view->isRubyText() || view->isImgText())
        return TInPlace::Converted;
    if (DocSave_InPlaceEncoding(view->GetEncodeType()) == ttAuto)
        return TInPlace::EncodingNotWritten;
    return TInPlace::Writable;
}

} // namespace

bool DocSave_CanSaveInPlace(TMuViewText *view)
{
    return inPlace(view) == TInPlace::Writable;
}

namespace {

// Why a document read from a file cannot be written back into it; "" when it can, or
// when it has no file.
QString notInPlaceReason(TMuViewText *view)
{
    switch (inPlace(view)) {
    case TInPlace::NotAFile:
        return Lang_GetString(QStringLiteral("SaveNotAFile"));
    case TInPlace::Converted:
        return Lang_GetString(QStringLiteral("SaveConverted"));
    case TInPlace::EncodingNotWritten:
        return Lang_GetString(QStringLiteral("SaveEncodingNotWritten"));
    case TInPlace::Writable:
    case TInPlace::NoFile:
        break;
    }
    return {};
}

} // namespace

QString DocSave_ProposedName(const QString &lastLevel)
{
    QString name = lastLevel.mid(lastLevel.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    if (!kTextExtensions.contains(ext.toLower()))
        name = name.left(name.size() - ext.size()) + QStringLiteral(".txt");
    return name;
}

QString DocSave_ProposedFolder(const QString &diskFile)
{
    return diskFile.left(diskFile.lastIndexOf(QLatin1Char('/')) + 1);
}

QString DocSave_CharacterText(char32_t c)
{
    const QString code = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    // A control character or a lone surrogate shows as its code only.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF))
        return code;
    return QLatin1Char('"') + QString::fromUcs4(&c, 1) + QStringLiteral("\" ") + code;
}

namespace {

// What the bytes a reading could not read become when the text is written back: the
// replacement character in UTF-8, nothing in UTF-16, spaces (or another code of the
// same character) in the other encodings.
QString lostBytesKey(TMuEncodeType encode)
{
    switch (encode) {
    case ttUtf8:
        return QStringLiteral("SaveLostBytesUtf8");
    case ttUnicode:
    case ttUnicode_Big:
        return QStringLiteral("SaveLostBytesDropped");
    default:
        return QStringLiteral("SaveLostBytes");
    }
}

} // namespace

namespace {

// What the document written over its own file as read would lose.
QString readLossOf(TMuViewText *view)
{
    const TMuTextModel &model = view->model();
    if (model.ReadLoss().bytes > 0)
        return Lang_GetString(lostBytesKey(view->GetEncodeType()))
            .arg(model.ReadLoss().bytes)
            .arg(model.ReadLoss().firstOffset + 1); // a place counted from 1, as a reader counts
    if (model.EndsAtNul())
        return Lang_GetString(QStringLiteral("SaveEndsAtNul"));
    if (model.DisplayChangedText())
        return Lang_GetString(QStringLiteral("SaveDisplayChanged"));
    return {};
}

// How the document's own file changed since it was read (or last written by the
// program), as a message; "" when it is as it was, is gone, or the document has no file
// of its own.
QString diskChangeOf(TMuViewText *view)
{
    // Only a document of a file of its own stands for the file it was read from.
    if (!view || view->Address().levels().size() != 1)
        return {};
    const TFileChange change =
        FileFingerprint_Compare(view->Address().file(), view->model().DiskFingerprint());
    switch (change.kind) {
    case TFileChange::Kind::Grew:
        return Lang_GetString(QStringLiteral("SaveDiskGrew")).arg(change.bytes);
    case TFileChange::Kind::Shrank:
        return Lang_GetString(QStringLiteral("SaveDiskShrank")).arg(change.bytes);
    case TFileChange::Kind::Changed:
        return Lang_GetString(QStringLiteral("SaveDiskChanged"));
    case TFileChange::Kind::Unknown:
        return Lang_GetString(QStringLiteral("SaveDiskUnknown"));
    case TFileChange::Kind::StoppedPartWay:
        return Lang_GetString(QStringLiteral("SaveDiskStopped"));
    case TFileChange::Kind::LinksElsewhere:
        return Lang_GetString(QStringLiteral("SaveDiskLinked"));
    case TFileChange::Kind::Gone:
    case TFileChange::Kind::NotAFile:
    case TFileChange::Kind::None:
        break;
    }
    return {};
}

// The byte-order mark writing the document over its own file would add: UTF-16 read
// without one; "" when none would be added.
QString markAddedBy(TMuViewText *view)
{
    if (view->model().ReadWithMark())
        return {};
    // Written as read, UTF-16 always carries its mark.
    switch (DocSave_InPlaceEncoding(view->GetEncodeType())) {
    case ttUnicode:
        return Lang_GetString(QStringLiteral("SaveOwnMarkAdded")).arg(QStringLiteral("FF FE"));
    case ttUnicode_Big:
        return Lang_GetString(QStringLiteral("SaveOwnMarkAdded")).arg(QStringLiteral("FE FF"));
    default:
        return {};
    }
}

TSavePiece pieceOf(TDocSave::TSaveWhat what)
{
    switch (what) {
    case TDocSave::TSaveWhat::Block:
        return TSavePiece::Block;
    case TDocSave::TSaveWhat::WrappedRows:
        return TSavePiece::OwnText;
    case TDocSave::TSaveWhat::Document:
        break;
    }
    return TSavePiece::Document;
}

} // namespace

TDocSaveNeeds DocSave_Needs(TMuViewText *view, TDocSave::TSaveWhat what, const QString &piece)
{
    TDocSaveNeeds needs;
    needs.what = what;
    needs.piece = pieceOf(what);
    if (!view)
        return needs;
    const TSaveText given = needs.piece == TSavePiece::Document ? TSaveText() : ownText(piece);
    needs.text = view->model().SaveText(needs.piece, given.units, given.own);
    const TDocAddress &address = view->Address();
    if (address.isEmpty() || address.levels().isEmpty())
        return needs;
    needs.ownFile = address.file();
    needs.folder = DocSave_ProposedFolder(needs.ownFile);
    needs.madeName = DocSave_ProposedName(address.levels().last());
    needs.notInPlace = notInPlaceReason(view);
    needs.readLoss = readLossOf(view);
    if (what == TDocSave::TSaveWhat::Document) {
        needs.markAdded = markAddedBy(view);
        needs.ownEncode = DocSave_InPlaceEncoding(view->GetEncodeType());
    }
    needs.diskChange = diskChangeOf(view);
    return needs;
}

QString TDocSaveNeeds::CtrlSReason() const
{
    // A mark the write would add is a change the reader did not make, as is a loss.
    return notInPlace.isEmpty() ? joinedReasons(readLoss, markAdded) : notInPlace;
}

QString TDocSaveNeeds::WhyANameIsAsked()
{
    if (ownFile.isEmpty())
        return {};
    if (const QString reason = CtrlSReason(); !reason.isEmpty())
        return reason;
    const TTextEncodeResult &fit = Fit(ownEncode);
    return fit.fits ? QString() : unfitText(QStringLiteral("SaveUnfitInPlace"), ownEncode, fit.unfitChar);
}

QString TDocSaveNeeds::OwnFileChange() const
{
    if (ownFile.isEmpty())
        return {};
    switch (what) {
    case TDocSave::TSaveWhat::Block:
        return Lang_GetString(QStringLiteral("SaveOwnBlock"));
    case TDocSave::TSaveWhat::WrappedRows:
        return Lang_GetString(QStringLiteral("SaveOwnWrapped"));
    case TDocSave::TSaveWhat::Document:
        break;
    }
    return notInPlace.isEmpty() ? readLoss : notInPlace;
}

QString TDocSaveNeeds::ProposedName(const QString &change) const
{
    // Taking every default never writes over what the reader did not change, nor over
    // another file that happens to have the name made.
    if (change.isEmpty() && markAdded.isEmpty() && FileNameBytes::sameFile(folder + madeName, ownFile))
        return madeName;
    return DocSave_FreeName(folder, madeName);
}

const TTextEncodeResult &TDocSaveNeeds::Fit(TMuEncodeType encode)
{
    for (const auto &[encoded, fit] : m_fits) {
        if (encoded == encode)
            return fit;
    }
    TTextWriteFormat format;
    format.encode = encode;
    m_fits.emplace_back(encode, MuTextWriter_Encode(text.units, format, nullptr));
    return m_fits.back().second;
}

namespace {

// Whether the file path is in documentFolder (ending in "/"), however either is spelt.
bool inDocumentFolder(const QString &path, const QString &documentFolder)
{
    const QString folder = DocSave_ProposedFolder(path);
    return folder == documentFolder || FileNameBytes::sameFile(folder, documentFolder);
}

} // namespace

QString DocSave_WrittenName(const QString &path, const QString &documentFolder)
{
    // Beside the document's own name: the name says where. Elsewhere (beside the file a
    // link leads to): the whole path does.
    if (inDocumentFolder(path, documentFolder))
        return FileNameBytes::shown(path.mid(DocSave_ProposedFolder(path).size()));
    return FileNameBytes::shown(path);
}

QString DocSave_ChangeWhileSaving(const TSaveResult &result, const QString &documentFolder)
{
    if (result.freeName.isEmpty())
        return {};
    const QString shownName = DocSave_WrittenName(result.freeName, documentFolder);
    switch (result.changeFound.kind) {
    case TFileChange::Kind::Grew:
        return Lang_GetString(QStringLiteral("SaveRanGrew")).arg(result.changeFound.bytes).arg(shownName);
    case TFileChange::Kind::Shrank:
        return Lang_GetString(QStringLiteral("SaveRanShrank")).arg(result.changeFound.bytes).arg(shownName);
    case TFileChange::Kind::Gone:
        return Lang_GetString(QStringLiteral("SaveRanGone")).arg(shownName);
    case TFileChange::Kind::NotAFile:
        return Lang_GetString(QStringLiteral("SaveRanNotAFile")).arg(shownName);
    case TFileChange::Kind::LinksElsewhere:
        return Lang_GetString(QStringLiteral("SaveRanLinked")).arg(shownName);
    case TFileChange::Kind::Changed:
    case TFileChange::Kind::None:
    // A fingerprint that matches no file gets no last look: these are never found there.
    case TFileChange::Kind::Unknown:
    case TFileChange::Kind::StoppedPartWay:
        break;
    }
    return Lang_GetString(QStringLiteral("SaveRanChanged")).arg(shownName);
}

QString DocSave_ChangedWhileCopying(const QString &shownName, const TSaveResult &result)
{
    if (result.keptOldText.isEmpty() || result.keptNewText.isEmpty())
        return SaveFailure_Message(shownName, result.failure);
    // The name says nothing true of the file once it names another, or none.
    const QString key = result.nameLeftFile ? QStringLiteral("SaveCopyLeft") : QStringLiteral("SaveCopyChanged");
    return Lang_GetString(key).arg(shownName, FileNameBytes::shown(result.keptOldText),
                                   FileNameBytes::shown(result.keptNewText));
}

QString DocSave_FreeName(const QString &folder, const QString &name)
{
    return MuFreeName_Beside(folder, name);
}

QString DocSave_NotRegularReason(const QString &name)
{
    const FileNameBytes::SystemPath path(name);
    struct stat st {};
    if (path.isEmpty() || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    const char *kind = S_ISDIR(st.st_mode)                         ? "SaveKindFolder"
                       : S_ISFIFO(st.st_mode)                      ? "SaveKindPipe"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "SaveKindDevice"
                       : S_ISSOCK(st.st_mode)                      ? "SaveKindSocket"
                                                                   : "SaveKindSpecial";
    return Lang_GetString(QStringLiteral("SaveNotRegular"))
        .arg(FileNameBytes::shown(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1)),
             Lang_GetString(QString::fromLatin1(kind)));
}

// ---- The save road ------------------------------------------------------------------------

// One answer of the chooser, as the check decided it.
struct TDocSave::TChoice {
    // The name proposed, matched by its bytes whichever way the chooser shows it.
    QString proposed;
    // What writing over the document's own file would change ("" nothing).
    QString change;
    // The reader kept the own file when asked about writing over it; the chooser is to
    // open again proposing the free name the question spoke of.
    bool keptOwn = false;
    bool proposeAgain = false;
    // What the check decided: the name (as decode keeps its bytes), the encoding,
    // and whether to append.
    QString name;
    TMuEncodeType encode = ttUtf8;
    bool append = false;
};

TDocSave::TDocSave(QWidget &window, QObject *owner) : QObject(owner), m_window(window)
{
    connect(&m_job, &TSaveJob::Progressed, this, &TDocSave::ProgressChanged);
    connect(&m_job, &TSaveJob::Finished, this, &TDocSave::JobFinished);
}

QString TDocSave::RunningNotice()
{
    return Lang_GetString(QStringLiteral("SaveRunning"));
}

bool TDocSave::Busy()
{
    if (!m_job.Running())
        return false;
    emit MessageRequested(RunningNotice(), 2000);
    return true;
}

bool TDocSave::Write(std::optional<TSaveOrder> order, TMuViewText *view, bool whole, const QString &shownName,
                     bool inPlace)
{
    if (Busy())
        return false;
    m_saving = view;
    m_savesWhole = whole;
    m_savedText = whole && view ? view->model().PinText() : nullptr;
    m_shownName = shownName;
    m_inPlace = inPlace;
    if (order) {
        m_writtenPath = order->path;
        order->unchanged = ownFileAsRead(view, *order);
    }
    if (!order || !m_job.Start(std::move(*order))) {
        m_saving.clear();
        m_savedText.reset();
        TellFailed(shownName, SafeFile::TWriteFailure::Other);
        return false;
    }
    emit ProgressChanged(0);
    return true;
}

void TDocSave::JobFinished(const TSaveResult &result)
{
    const QPointer<TMuViewText> view = m_saving;
    const std::shared_ptr<const void> written = std::exchange(m_savedText, nullptr);
    // The changes are kept the moment the whole text is, unless the document took
    // another text meanwhile (read again, or shown with other settings): then it stays
    // changed, to be asked about.
    if (result.written && m_savesWhole && view && !view->IsLoading() && view->model().HoldsText(written))
        view->SetModified(false);
    if (result.written && view)
        KeepOwnWrite(*view, result);
    else if (result.failure == SafeFile::TWriteFailure::ChangedWhileCopying && view)
        KeepStoppedWrite(*view);
    m_saving.clear();
    emit ProgressChanged(-1);
    const QString documentFolder = view ? DocSave_ProposedFolder(view->Address().file()) : QString();
    if (result.failure == SafeFile::TWriteFailure::ChangedWhileCopying)
        Lang_MsgBox(m_shownName, DocSave_ChangedWhileCopying(m_shownName, result), MB_OK | MB_ICONWARNING);
    else if (!result.written && result.fits && !result.stopped)
        TellFailed(m_shownName, result.failure);
    if (!result.freeName.isEmpty()) {
        Lang_MsgBox(m_shownName, DocSave_ChangeWhileSaving(result, documentFolder), MB_OK | MB_ICONINFORMATION);
        if (view)
            KeepWentBeside(*view, result.freeName, documentFolder);
    }
    emit Ended(view.data(), result);
    // Save As may start the next save: it follows once this end is over.
    if (std::exchange(m_inPlace, false) && !result.fits && !result.stopped)
        QMetaObject::invokeMethod(this, [this, view, result] { AskNameForUnfit(view, result); },
                                  Qt::QueuedConnection);
}

void TDocSave::KeepOwnWrite(TMuViewText &view, const TSaveResult &result)
{
    // The program's own write over the document's file is no change made elsewhere:
    // the next save compares the file with what this one wrote. A text that went beside
    // the file, changed meanwhile, leaves the document standing for the file as read.
    if (result.freeName.isEmpty() && WroteOwnFile(view)) {
        // A save that cannot tell what the file holds now asks before the next write over it.
        TFileFingerprint print =
            result.fingerprint.taken() ? result.fingerprint : FileFingerprint_MatchingNone();
        FileFingerprint_NoteName(print, view.Address().file());
        view.model().SetDiskFingerprint(print);
        m_wentBeside.remove(&view);
    }
}

void TDocSave::KeepStoppedWrite(TMuViewText &view)
{
    // What the stopped copy left in the file is neither the text as read nor a change made
    // elsewhere alone: the next write over it says so and asks first.
    if (WroteOwnFile(view))
        view.model().SetDiskFingerprint(FileFingerprint_StoppedPartWay(view.model().DiskFingerprint()));
}

bool TDocSave::WroteOwnFile(const TMuViewText &view) const
{
    return view.Address().levels().size() == 1 && FileNameBytes::sameFile(m_writtenPath, view.Address().file());
}

void TDocSave::KeepWentBeside(TMuViewText &view, const QString &freeName, const QString &documentFolder)
{
    // The text went beside the file a link leads to: the next Save As starts there, where
    // the message said it went, not beside the link.
    if (inDocumentFolder(freeName, documentFolder))
        return;
    if (!m_wentBeside.contains(&view))
        connect(&view, &QObject::destroyed, this, [this, gone = &view] { m_wentBeside.remove(gone); });
    m_wentBeside.insert(&view, freeName);
}

void TDocSave::AskNameForUnfit(TMuViewText *view, const TSaveResult &result)
{
    // Nothing was written: the file stays as it was.
    if (view)
        SaveAs(view, TSaveWhat::Document, {},
               unfitText(QStringLiteral("SaveUnfitInPlace"), DocSave_InPlaceEncoding(view->GetEncodeType()),
                         result.unfitChar));
}

void TDocSave::TellFailed(const QString &shownName, SafeFile::TWriteFailure reason)
{
    Lang_MsgBox(shownName, SaveFailure_Message(shownName, reason), MB_OK | MB_ICONERROR);
}

void TDocSave::Save(TMuViewText *view)
{
    // The first page of a load alone is not the document.
    if (!view || view->GetLineCount() < 1 || view->IsLoading() || Busy())
        return;
    if (view->BlockCheck()) {
        QString selection = view->GetSelectText();
        // A block set by its ends rather than by the mouse has no text of its own yet.
        if (selection.isEmpty())
            selection = view->selection().selectedText(view->layout());
        SaveAs(view, TSaveWhat::Block, selection);
        return;
    }
    // An unchanged document is the file as read: writing it back could only alter it.
    const bool inPlace = DocSave_CanSaveInPlace(view);
    if (inPlace && !view->GetModified())
        return;
    TDocSaveNeeds needs = DocSave_Needs(view, TSaveWhat::Document);
    // A change made to the file elsewhere is told and kept by Save As.
    if (const QString reason = needs.CtrlSReason(); !inPlace || !reason.isEmpty() || !needs.diskChange.isEmpty()) {
        SaveAs(view, needs, reason);
        return;
    }
    const QString shownName = FileNameBytes::shown(view->Address().fileName());
    // The file the document was read from, as it was read: the encoding, a UTF-8 mark
    // only when it had one, its line ends. Whether the text fits there is found as the
    // job writes, off the window's thread.
    TSaveChoice choice;
    choice.fileName = needs.ownFile;
    Write(MuSaveOrder_Build(view->model().SaveSource(), choice, needs.text), view, true, shownName, true);
}

bool TDocSave::CheckChoice(TChoice &choice, TDocSaveNeeds &needs)
{
    const QString notRegular = DocSave_NotRegularReason(choice.name);
    if (!notRegular.isEmpty()) {
        Lang_MsgBox(Lang_GetMsg(mlMsgSaveAs), notRegular, MB_OK | MB_ICONWARNING);
        return false;
    }
    const TTextEncodeResult &fit = needs.Fit(choice.encode);
    if (!fit.fits) {
        Lang_MsgBox(Lang_GetMsg(mlMsgSaveAs),
                    unfitText(QStringLiteral("SaveUnfitType"), choice.encode, fit.unfitChar),
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    choice.append = false;
    if (!FileNameBytes::factsOf(FileNameBytes::SystemPath(choice.name)).exists)
        return true;
    return AskOverExisting(choice, needs);
}

bool TDocSave::AskOverExisting(TChoice &choice, TDocSaveNeeds &needs)
{
    // The document's own file, which the reader did not change the way writing would:
    // kept unless the reader says otherwise.
    const QString markAdded = needs.markAdded;
    const QString change = joinedReasons(
        choice.change,
        choice.encode == needs.ownEncode && !choice.change.contains(markAdded) ? markAdded : QString());
    if (!change.isEmpty() && FileNameBytes::sameFile(choice.name, needs.ownFile)) {
        const QString ownName = needs.ownFile.mid(needs.ownFile.lastIndexOf(QLatin1Char('/')) + 1);
        choice.keptOwn = Lang_MsgBox(Lang_GetMsg(mlMsgCaution),
                                     Lang_GetString(QStringLiteral("SaveOverOwnFile"))
                                         .arg(change, FileNameBytes::shown(ownName)),
                                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES;
        return !choice.keptOwn;
    }
    // Enter changes nothing: another file is written over or added to only when the
    // reader, told which file it is, says so.
    switch (Lang_MsgBox(Lang_GetMsg(mlMsgCaution), overExistingText(choice.name),
                        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3)) {
    case IDYES:
        return true;
    case IDNO:
        break;
    default:
        return false;
    }
    // An append keeps the file in one encoding: its own.
    const TMuEncodeType encode = encodingOfFile(choice.name, choice.encode);
    const TTextEncodeResult &fit = needs.Fit(encode);
    if (!fit.fits) {
        Lang_MsgBox(Lang_GetMsg(mlMsgSaveAs), unfitText(QStringLiteral("SaveUnfitAppend"), encode, fit.unfitChar),
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    choice.encode = encode;
    choice.append = true;
    return true;
}

bool TDocSave::SaveAsDialog(TMuViewText *view, TDocSaveNeeds &needs, const QString &change, TMuEncodeType &encode,
                            bool &append, QString &fileName)
{
    if (!view)
        return false;
    TChoice choice;
    choice.change = change;
    MuDialogs::FileRequest request;
    request.kind = MuDialogs::FileDialogKind::SaveFile;
    request.parent = &m_window;
    request.caption = Lang_GetMsg(needs.what == TSaveWhat::Block ? mlMsgSaveBlock : mlMsgSaveAs);
    if (!needs.ownFile.isEmpty()) {
        request.directory = needs.folder;
        request.fileName = needs.ProposedName(change);
        choice.proposed = request.directory + request.fileName;
    }
    request.filter = MuDialogs::qtFilter(QString::fromLatin1(kTypes));
    request.filterIndex = DocSave_TypeOf(encode);
    request.defaultSuffix = QStringLiteral("txt");
    request.check = [&](const MuDialogs::FileAnswer &answer) {
        const QString chosen = answer.files.first();
        // The name proposed is the file it was made from, whatever bytes its name is;
        // another name shown with U+FFFD is the one entry that shows that way.
        if (!choice.proposed.isEmpty() && (chosen == choice.proposed || chosen == asChooserShows(choice.proposed))) {
            choice.name = choice.proposed;
        } else {
            const MuDialogs::ChosenPath matched = MuDialogs::matchShownPath(chosen);
            if (matched.several) {
                Lang_MsgBox(Lang_GetMsg(mlMsgSaveAs),
                            Lang_GetString(QStringLiteral("SaveNameSeveral"))
                                .arg(chosen.mid(chosen.lastIndexOf(QLatin1Char('/')) + 1)),
                            MB_OK | MB_ICONWARNING);
                return false;
            }
            choice.name = matched.path;
        }
        choice.encode = DocSave_EncodingOfType(answer.filterIndex);
        // The file may have been changed elsewhere while the chooser was open.
        if (choice.change.isEmpty())
            choice.change = diskChangeOf(view);
        choice.keptOwn = false;
        if (CheckChoice(choice, needs))
            return true;
        // The question said the text goes under a new name beside the file: a chooser that
        // proposed the file itself closes, to open again on that name and the folder as
        // it is now.
        choice.proposeAgain = choice.keptOwn && request.fileName != needs.ProposedName(choice.change);
        return choice.proposeAgain;
    };
    for (;;) {
        const MuDialogs::FileAnswer answer = MuDialogs::chooseFile(request);
        if (!answer.accepted || answer.files.isEmpty() || answer.files.first().isEmpty() || choice.name.isEmpty())
            return false;
        if (!std::exchange(choice.proposeAgain, false))
            break;
        request.fileName = needs.ProposedName(choice.change);
        request.filterIndex = DocSave_TypeOf(choice.encode);
        choice.proposed = request.directory + request.fileName;
        choice.name.clear();
    }
    encode = choice.encode;
    append = choice.append;
    fileName = choice.name;
    return true;
}

bool TDocSave::CanSaveAs(TMuViewText *view, bool whole)
{
    return view && view->GetLineCount() >= 1 && !(whole && view->IsLoading()) && !Busy();
}

bool TDocSave::SaveAs(TMuViewText *view, TSaveWhat what, const QString &piece, const QString &reason)
{
    if (!CanSaveAs(view, what == TSaveWhat::Document))
        return false;
    TDocSaveNeeds needs = DocSave_Needs(view, what, piece);
    return SaveAs(view, needs, reason);
}

bool TDocSave::SaveAs(TMuViewText *view, TDocSaveNeeds &needs, const QString &reason)
{
    const bool whole = needs.what == TSaveWhat::Document;
    if (!CanSaveAs(view, whole))
        return false;
    if (const auto went = m_wentBeside.constFind(view); went != m_wentBeside.cend() && !needs.ownFile.isEmpty()) {
        needs.folder = DocSave_ProposedFolder(*went);
        needs.madeName = went->mid(needs.folder.size());
    }
    // A change made to the file elsewhere since it was read is told first, and kept.
    if (const QString told = whole ? joinedReasons(needs.diskChange, reason) : reason; !told.isEmpty())
        Lang_MsgBox(FileNameBytes::shown(view->Address().fileName()), told, MB_OK | MB_ICONINFORMATION);

    TMuEncodeType encode = view->GetEncodeType();
    bool append = false;
    QString fileName;
    const QString change =
        joinedReasons(needs.diskChange, whole && !reason.isEmpty() ? reason : needs.OwnFileChange());
    if (!SaveAsDialog(view, needs, change, encode, append, fileName))
        return false;

    TSaveChoice choice;
    choice.fileName = fileName;
    choice.encode = encode;
    choice.append = append;
    choice.piece = needs.piece;
    const QString shownName = FileNameBytes::shown(TDocAddress::fromLevels({fileName}).fileName());
    return Write(MuSaveOrder_Build(view->model().SaveSource(), choice, needs.text), view, whole, shownName);
}
