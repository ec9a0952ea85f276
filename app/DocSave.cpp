#include "app/DocSave.h"

#include "core/DocAddress.h"
#include "core/FileFingerprint.h"
#include "core/FileNameBytes.h"
#include "core/MulibDate.h"
#include "core/MulibDisk.h"
#include "core/Muutil.h"
#include "core/Mufilebase.h"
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

// What the order's file must still be at the save's last look: the document's own file
// as read, when the order writes over it and nothing changed it since. Writing over a
// change the reader was told of and agreed to is no such write.
TFileFingerprint ownFileAsRead(TMuViewText *view, const TSaveOrder &order)
{
    if (!view || order.append || view->Address().levels().size() != 1 ||
        !FileNameBytes::sameFile(order.path, view->Address().file()) || !DocSave_DiskChange(view).isEmpty())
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
    TMuEncodeType detected = ttAuto;
    int markLength = 0;
    Text_CheckCode(detected, markLength, bytes.data(), size, true, false);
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

QString DocSave_NotInPlaceReason(TMuViewText *view)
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

QString DocSave_InPlaceRefusal(TMuViewText *view)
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

QString DocSave_WhyANameIsAsked(TMuViewText *view)
{
    if (inPlace(view) == TInPlace::NoFile)
        return {};
    if (const QString notInPlace = DocSave_NotInPlaceReason(view); !notInPlace.isEmpty())
        return notInPlace;
    if (const QString refusal = joinedReasons(DocSave_InPlaceRefusal(view), DocSave_OwnMarkAdded(view));
        !refusal.isEmpty())
        return refusal;
    // What Ctrl+S would write: the document over its own file, as it was read.
    TSaveChoice choice;
    choice.fileName = view->Address().file();
    const TMuTextModel &model = view->model();
    const TSaveText text = model.SaveText(TSavePiece::Document);
    const std::optional<TSaveOrder> order = MuSaveOrder_Build(model.SaveSource(), choice, text);
    if (!order)
        return {};
    const TTextEncodeResult fit = MuTextWriter_Encode(text.units, order->format, nullptr);
    return fit.fits ? QString()
                    : unfitText(QStringLiteral("SaveUnfitInPlace"), DocSave_InPlaceEncoding(view->GetEncodeType()),
                                fit.unfitChar);
}

QString DocSave_OwnFileChange(TMuViewText *view, TDocSave::TSaveWhat what)
{
    if (!view || view->Address().isEmpty())
        return {};
    switch (what) {
    case TDocSave::TSaveWhat::Block:
        return Lang_GetString(QStringLiteral("SaveOwnBlock"));
    case TDocSave::TSaveWhat::WrappedRows:
        return Lang_GetString(QStringLiteral("SaveOwnWrapped"));
    case TDocSave::TSaveWhat::Document:
        break;
    }
    const QString notInPlace = DocSave_NotInPlaceReason(view);
    return notInPlace.isEmpty() ? DocSave_InPlaceRefusal(view) : notInPlace;
}

QString DocSave_DiskChange(TMuViewText *view)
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
    case TFileChange::Kind::None:
        break;
    }
    return {};
}

QString DocSave_ChangeWhileSaving(const TSaveResult &result)
{
    if (result.freeName.isEmpty())
        return {};
    const QString shownName =
        FileNameBytes::shown(result.freeName.mid(result.freeName.lastIndexOf(QLatin1Char('/')) + 1));
    switch (result.changeFound.kind) {
    case TFileChange::Kind::Grew:
        return Lang_GetString(QStringLiteral("SaveRanGrew")).arg(result.changeFound.bytes).arg(shownName);
    case TFileChange::Kind::Shrank:
        return Lang_GetString(QStringLiteral("SaveRanShrank")).arg(result.changeFound.bytes).arg(shownName);
    case TFileChange::Kind::Changed:
    case TFileChange::Kind::None:
        break;
    }
    return Lang_GetString(QStringLiteral("SaveRanChanged")).arg(shownName);
}

QString DocSave_OwnMarkAdded(TMuViewText *view)
{
    if (!view || view->Address().isEmpty() || view->model().ReadWithMark())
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
    // The document's own file, and what writing over it would change ("" nothing).
    QString own;
    QString change;
    // The byte-order mark writing the document over its own file in its own encoding
    // would add ("" none), and that encoding.
    QString markAdded;
    TMuEncodeType ownEncode = ttAuto;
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
    m_saving.clear();
    emit ProgressChanged(-1);
    if (!result.written && result.fits && !result.stopped)
        TellFailed(m_shownName, result.failure);
    if (!result.freeName.isEmpty())
        Lang_MsgBox(m_shownName, DocSave_ChangeWhileSaving(result), MB_OK | MB_ICONINFORMATION);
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
    if (result.freeName.isEmpty() && view.Address().levels().size() == 1 &&
        FileNameBytes::sameFile(m_writtenPath, view.Address().file()))
        view.model().SetDiskFingerprint(result.fingerprint);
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
    if (!DocSave_CanSaveInPlace(view)) {
        SaveAs(view, TSaveWhat::Document, {}, DocSave_NotInPlaceReason(view));
        return;
    }
    // An unchanged document is the file as read: writing it back could only alter it.
    if (!view->GetModified())
        return;
    // A mark the write would add is a change the reader did not make, as is a loss.
    const QString refusal = joinedReasons(DocSave_InPlaceRefusal(view), DocSave_OwnMarkAdded(view));
    // A change made to the file elsewhere is told and kept by Save As.
    if (!refusal.isEmpty() || !DocSave_DiskChange(view).isEmpty()) {
        SaveAs(view, TSaveWhat::Document, {}, refusal);
        return;
    }
    const QString shownName = FileNameBytes::shown(view->Address().fileName());
    // The file the document was read from, as it was read: the encoding, a UTF-8 mark
    // only when it had one, its line ends.
    TSaveChoice choice;
    choice.fileName = view->Address().file();
    const TMuTextModel &model = view->model();
    const TSaveText text = model.SaveText(TSavePiece::Document);
    Write(MuSaveOrder_Build(model.SaveSource(), choice, text), view, true, shownName, true);
}

bool TDocSave::CheckChoice(TChoice &choice, std::u16string_view text)
{
    const QString notRegular = DocSave_NotRegularReason(choice.name);
    if (!notRegular.isEmpty()) {
        Lang_MsgBox(Lang_GetMsg(mlMsgSaveAs), notRegular, MB_OK | MB_ICONWARNING);
        return false;
    }
    TTextWriteFormat format;
    format.encode = choice.encode;
    const TTextEncodeResult fit = MuTextWriter_Encode(text, format, nullptr);
    if (!fit.fits) {
        Lang_MsgBox(Lang_GetMsg(mlMsgSaveAs),
                    unfitText(QStringLiteral("SaveUnfitType"), choice.encode, fit.unfitChar),
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    choice.append = false;
    if (!FileNameBytes::factsOf(FileNameBytes::SystemPath(choice.name)).exists)
        return true;
    return AskOverExisting(choice, text);
}

bool TDocSave::AskOverExisting(TChoice &choice, std::u16string_view text)
{
    // The document's own file, which the reader did not change the way writing would:
    // kept unless the reader says otherwise.
    const QString change =
        joinedReasons(choice.change, choice.encode == choice.ownEncode && !choice.change.contains(choice.markAdded)
                                         ? choice.markAdded
                                         : QString());
    if (!change.isEmpty() && FileNameBytes::sameFile(choice.name, choice.own)) {
        const QString shownName = FileNameBytes::shown(choice.own.mid(choice.own.lastIndexOf(QLatin1Char('/')) + 1));
        return Lang_MsgBox(Lang_GetMsg(mlMsgCaution),
                           Lang_GetString(QStringLiteral("SaveOverOwnFile")).arg(change, shownName),
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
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
    TTextWriteFormat format;
    format.encode = encodingOfFile(choice.name, choice.encode);
    const TTextEncodeResult fit = MuTextWriter_Encode(text, format, nullptr);
    if (!fit.fits) {
        Lang_MsgBox(Lang_GetMsg(mlMsgSaveAs),
                    unfitText(QStringLiteral("SaveUnfitAppend"), format.encode, fit.unfitChar),
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    choice.encode = format.encode;
    choice.append = true;
    return true;
}

bool TDocSave::SaveAsDialog(TMuViewText *view, TSaveWhat what, std::u16string_view text, const QString &change,
                            TMuEncodeType &encode, bool &append, QString &fileName)
{
    if (!view)
        return false;
    const TDocAddress &address = view->Address();
    TChoice choice;
    choice.change = change;
    if (what == TSaveWhat::Document) {
        choice.markAdded = DocSave_OwnMarkAdded(view);
        choice.ownEncode = DocSave_InPlaceEncoding(view->GetEncodeType());
    }
    MuDialogs::FileRequest request;
    request.kind = MuDialogs::FileDialogKind::SaveFile;
    request.parent = &m_window;
    request.caption = Lang_GetMsg(what == TSaveWhat::Block ? mlMsgSaveBlock : mlMsgSaveAs);
    if (!address.levels().isEmpty()) {
        choice.own = address.file();
        request.directory = DocSave_ProposedFolder(address.file());
        request.fileName = DocSave_ProposedName(address.levels().last());
        // Taking every default never writes over what the reader did not change, nor
        // over another file that happens to have the name made.
        if (!change.isEmpty() || !choice.markAdded.isEmpty() ||
            !FileNameBytes::sameFile(request.directory + request.fileName, choice.own))
            request.fileName = DocSave_FreeName(request.directory, request.fileName);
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
            choice.change = DocSave_DiskChange(view);
        return CheckChoice(choice, text);
    };
    const MuDialogs::FileAnswer answer = MuDialogs::chooseFile(request);
    if (!answer.accepted || answer.files.isEmpty() || answer.files.first().isEmpty() || choice.name.isEmpty())
        return false;
    encode = choice.encode;
    append = choice.append;
    fileName = choice.name;
    return true;
}

bool TDocSave::SaveAs(TMuViewText *view, TSaveWhat what, const QString &piece, const QString &reason)
{
    const bool whole = what == TSaveWhat::Document;
    if (!view || view->GetLineCount() < 1 || (whole && view->IsLoading()) || Busy())
        return false;
    const TDocAddress &address = view->Address();
    // A change made to the file elsewhere since it was read is told first, and kept.
    const QString diskChange = DocSave_DiskChange(view);
    if (const QString told = whole ? joinedReasons(diskChange, reason) : reason; !told.isEmpty())
        Lang_MsgBox(FileNameBytes::shown(address.fileName()), told, MB_OK | MB_ICONINFORMATION);
    const TSavePiece savePiece = whole                            ? TSavePiece::Document
                                 : what == TSaveWhat::Block ? TSavePiece::Block
                                                            : TSavePiece::OwnText;
    const TSaveText given = whole ? TSaveText() : ownText(piece);
    const TSaveText units = view->model().SaveText(savePiece, given.units, given.own);

    TMuEncodeType encode = view->GetEncodeType();
    bool append = false;
    QString fileName;
    const QString change =
        joinedReasons(diskChange, whole && !reason.isEmpty() ? reason : DocSave_OwnFileChange(view, what));
    if (!SaveAsDialog(view, what, units.units, change, encode, append, fileName))
        return false;

    TSaveChoice choice;
    choice.fileName = fileName;
    choice.encode = encode;
    choice.append = append;
    choice.piece = savePiece;
    const QString shownName = FileNameBytes::shown(TDocAddress::fromLevels({fileName}).fileName());
    return Write(MuSaveOrder_Build(view->model().SaveSource(), choice, units), view, whole, shownName);
}
