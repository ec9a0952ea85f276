#include "app/DocFiles.h"

#include "app/DocTabs.h"
#include "containers/Nodeman.h"
#include "controls/FindFile.h"
#include "core/FileNameBytes.h"
#include "core/Mufilebase.h"
#include "core/Mufileinfo.h"
#include "core/MulibDisk.h"
#include "core/Muutil.h"
#include "forms/Form_Dialog_Open.h"
#include "platform/Process.h"
#include "platform/ShellFolders.h"
#include "services/FileList.h"
#include "services/MainText.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"
#include "view/MuTextModel.h"
#include "view/MuViewText.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <optional>

const QString TDocFiles::kFirstFileText = QStringLiteral("첫 파일입니다.");
const QString TDocFiles::kLastFileText = QStringLiteral("마지막 파일입니다.");

namespace {

constexpr int kNoticeMs = 1000;
constexpr int kNaturalKeyWidth = 16;
const QString kKestrow = QStringLiteral("kestrow.exe");

// A request for a text that comes in here (a chooser's file, a neighbour): an existing
// file is itself, anything else an address.
TOpenRequest requestOf(const QString &text, int row, bool reload)
{
    TOpenRequest request;
    request.address = TDocAddress::parseHanded(text);
    request.row = row;
    request.reload = reload;
    return request;
}

// The request in place of the current document.
TOpenRequest inCurrentView(TOpenRequest request)
{
    request.inCurrentView = true;
    return request;
}

// The disk file of the newest recent-file entry.
QString recentDiskFile(const TRecentLists &lists)
{
    return TDocAddress::parse(FileList_First(lists)).file();
}

// The kind of a disk file by its extension in any case, so that "PAGE.HTML" counts
// as the page it is.
MuFileTypes::MuFileType kindOf(const QString &diskFile)
{
    return TMuFileBase::getFileTypeEx(MuUtils::extractFileName(diskFile).toLower());
}

// The bytes of a disk file; none when it cannot be read.
std::optional<QByteArray> readBack(const QString &diskFile)
{
    QFile file(diskFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

// ---- Free helpers -------------------------------------------------------------------------

TMuEncodeType DocFiles_InPlaceEncoding(TMuEncodeType encode)
{
    switch (encode) {
    case ttKs:
    case ttKssm:
    case ttJis:
    case ttEucJp:
    case ttUtf8:
    case ttUnicode:
    case ttUnicode_Big:
        return encode;
    case ttAscii:
        return ttKs;
    default:
        return ttAuto;
    }
}

bool DocFiles_CanSaveInPlace(TMuViewText *view)
{
    if (!view || view->Address().isEmpty())
        return false;
    const QStringList &levels = view->Address().levels();
    if (levels.size() != 1)
        return false;
    const MuFileTypes::MuFileType kind = kindOf(levels.first());
    if (kind != MuFileTypes::TYPE_TEXT && kind != MuFileTypes::TYPE_NONE)
        return false;
    // Converted text, or marks whose readings and pictures saving leaves out.
    if (view->GetViewHtml() || view->isRubyText() || view->isImgText())
        return false;
    return DocFiles_InPlaceEncoding(view->GetEncodeType()) != ttAuto;
}

bool DocFiles_DisplayChangesText(TMuViewText *view, const QByteArray &bytes)
{
    const TMuTextOptions &shown = view->model().Options;
    if (!shown.ReplaceQuot && !shown.ReplaceWideChar && !shown.Indent && !shown.TrimLine)
        return false;
    if (bytes.size() > std::numeric_limits<int>::max() - 16)
        return true;
    TMuTextModel model;
    model.Options = shown;
    model.Options.RubyUse = false;
    model.SetRawData(bytes.constData(), static_cast<int>(bytes.size()));
    model.EncodeType = view->GetEncodeType();
    if (!model.Text_Indent())
        return true;
    const QString transformed = model.GetText();
    model.Options.ReplaceQuot = model.Options.ReplaceWideChar = model.Options.Indent =
        model.Options.TrimLine = false;
    if (!model.Text_Indent())
        return true;
    return model.GetText() != transformed;
}

bool DocFiles_TextEndsAtNul(TMuViewText *view, const QByteArray &bytes)
{
    if (view->GetIgnoreNULL())
        return false;
    const TMuEncodeType encode = view->GetEncodeType();
    const qsizetype unit = encode == ttUnicode || encode == ttUnicode_Big ? 2 : 1;
    for (qsizetype i = 0; i + unit <= bytes.size(); i += unit) {
        if (bytes[i] != 0 || (unit == 2 && bytes[i + 1] != 0))
            continue;
        // Zeros that only pad the file's end take nothing with them.
        return std::any_of(bytes.cbegin() + i + unit, bytes.cend(), [](char c) { return c != 0; });
    }
    return false;
}

QString DocFiles_FolderNeighbour(const QString &diskFile, bool next, bool natural)
{
    if (diskFile.isEmpty())
        return {};
    TFindFile finder;
    finder.SetDir(MuUtils::extractFilePath(diskFile));
    finder.SetExt(QStringLiteral("*.*"));
    finder.FindSubFolder = false;
    finder.SetFolder(true);
    finder.Find();

    // Ordered by key; a later file with the same key replaces the earlier one.
    QMap<QString, QString> files;
    for (const QString &path : std::as_const(finder.FileList)) {
        if (TMuFileBase::isSupportFile(path, true))
            files.insert(NaturalSortKey(path, kNaturalKeyWidth, natural), path);
    }
    const auto current = files.constFind(
        NaturalSortKey(finder.Directory() + MuUtils::extractFileName(diskFile), kNaturalKeyWidth, natural));
    if (current == files.constEnd())
        return {};
    if (next) {
        const auto after = std::next(current);
        return after == files.constEnd() ? QString() : after.value();
    }
    return current == files.constBegin() ? QString() : std::prev(current).value();
}

QString DocFiles_SiblingFile(TMuViewText *view, bool next, bool natural)
{
    if (!view)
        return {};
    const QString diskFile = view->Address().file();
    if (diskFile.isEmpty())
        return {};
    if (TMuFileBase::isTextFile(diskFile, true)) {
        TNodeMan &tree = view->NodeMan();
        if (TNode *node = next ? tree.getNextNode(view) : tree.getPrevNode(view)) {
            const QString address = tree.getFileName(view, node);
            if (!address.isEmpty())
                return address;
        }
    }
    return DocFiles_FolderNeighbour(diskFile, next, natural);
}

QString DocFiles_WrappedText(const TMuViewText *view)
{
    QString text;
    if (!view)
        return text;
    const int rows = view->GetLineCount();
    for (int row = 0; row < rows; ++row) {
        int length = 0;
        const char16_t *data = view->Line_GetData(row, length);
        QStringView line = data && length > 0 ? QStringView(data, length) : QStringView();
        if (line.endsWith(u'\n'))
            line.chop(1);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (row > 0)
            text += QLatin1Char('\n');
        text += line;
    }
    return text;
}

TEditorCommand DocFiles_EditorCommand(const QString &editor, const QString &diskFile, int position)
{
    TEditorCommand command;
    command.program = editor;
    // The setting may still hold a path in the other platform's form.
    const QString name =
        editor.mid(qMax(editor.lastIndexOf(QLatin1Char('/')), editor.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (name.isEmpty() || diskFile.isEmpty())
        return command;
    if (name.toLower() == kKestrow)
        command.arguments << diskFile + QLatin1Char('?') + QString::number(position) + QLatin1Char('?');
    else
        command.arguments << diskFile;
    return command;
}

// ---- The commands -------------------------------------------------------------------------

TDocFiles::TDocFiles(TDocTabs &tabs, const TMuSettings &settings, TRecentLists &lists, TMuConfig &store,
                     std::function<QString()> openFilter, QWidget &window, QObject *owner)
    : QObject(owner), m_tabs(tabs), m_settings(settings), m_lists(lists), m_store(store),
      m_openFilter(std::move(openFilter)), m_window(window)
{
}

const TMuOption &TDocFiles::Option() const
{
    return m_settings.Get();
}

TMuViewText *TDocFiles::CurrentDocument() const
{
    return m_tabs.CurrentDocument();
}

void TDocFiles::CloseOverlays()
{
    emit HideOverlaysRequested();
}

void TDocFiles::Open()
{
    CloseOverlays();
    if (Option().DialogOpenTablet) {
        OpenWithLargeDialog();
        return;
    }
    // The start folder: the folder of the file chosen last, else the folder of the
    // most recent document.
    QString folder;
    if (!m_sLastOpened.isEmpty()) {
        folder = MuUtils::extractFilePath(m_sLastOpened);
    } else {
        const QString recent = recentDiskFile(m_lists);
        if (!recent.isEmpty())
            folder = MuUtils::extractFilePath(recent);
    }
    const QStringList files =
        MuDialogs::getOpenFileNames(&m_window, Lang_GetMsg(mlMsgFileOpen), ShellFolders::startFolder(folder),
                                    MuDialogs::qtFilter(m_openFilter()));
    if (files.isEmpty())
        return;
    m_sLastOpened = files.last();
    for (const QString &file : files)
        m_tabs.Open(requestOf(file, TOpenRequest::kRowSaved, false));
}

void TDocFiles::OpenWithLargeDialog()
{
    // The dialog keeps its folder between uses; only its first showing starts at the
    // most recent document's folder.
    DialogOpen_Create(&m_window, SystemVolumes, {&m_store, &m_lists, m_openFilter()});
    if (!DialogOpen_IsShown(&m_window)) {
        const QString recent = recentDiskFile(m_lists);
        if (!recent.isEmpty())
            DialogOpen_SetPath(&m_window, MuUtils::extractFilePath(recent));
    }
    QStringList files;
    DialogOpen_GetFiles(&m_window, files);
    for (const QString &file : files)
        m_tabs.Open(requestOf(file, TOpenRequest::kRowSaved, false));
}

bool TDocFiles::WriteFile(TMuViewText *view, const QString &fileName, TMuEncodeType encode,
                          const QString *text, bool append)
{
    return WriteFile(view, fileName, encode, text, append,
                     FileNameBytes::shown(TDocAddress::fromLevels({fileName}).fileName()));
}

bool TDocFiles::WriteFile(TMuViewText *view, const QString &fileName, TMuEncodeType encode,
                          const QString *text, bool append, const QString &shownName)
{
    const bool written =
        text ? view->SaveToFile(fileName, encode, reinterpret_cast<const char16_t *>(text->utf16()),
                                int(text->size()), append)
             : view->SaveToFile(fileName, encode, nullptr, -1, append);
    if (!written)
        Lang_MsgBox(shownName, Lang_GetMsg(mlMsgErrorSave), MB_OK | MB_ICONERROR);
    return written;
}

void TDocFiles::Save()
{
    TMuViewText *view = CurrentDocument();
    if (!view || view->GetLineCount() < 1)
        return;
    if (view->BlockCheck() || !DocFiles_CanSaveInPlace(view)) {
        SaveAs();
        return;
    }
    // An unchanged document is the file as read: writing it back could only alter it.
    if (!view->GetModified())
        return;
    // The file the document was read from, by the road its open took: a name that is
    // not UTF-8 through its link (none when no link can be made: the write then fails).
    const QString diskFile = FileNameBytes::reachable(view->Address().file());
    // A file that cannot be read back is not there to be changed: the write then makes
    // it anew or reports why it cannot.
    const std::optional<QByteArray> onDisk = readBack(diskFile);
    if (onDisk && (DocFiles_DisplayChangesText(view, *onDisk) || DocFiles_TextEndsAtNul(view, *onDisk))) {
        // The text shown is not the file's own: writing it over the file would take
        // the display's replacements into the user's text, or drop what followed a NUL.
        SaveAs();
        return;
    }
    // A character the file's encoding has no code for would be lost in it.
    if (!view->TextFitsEncoding(ttKeep)) {
        SaveAs();
        return;
    }
    // Written as it was read: the encoding, and a byte-order mark only when it had one.
    if (WriteFile(view, diskFile, ttKeep, nullptr, false, FileNameBytes::shown(view->Address().fileName())))
        view->SetModified(false);
}

void TDocFiles::SaveAs()
{
    TMuViewText *view = CurrentDocument();
    if (!view || view->GetLineCount() < 1)
        return;
    const bool block = view->BlockCheck();
    TMuEncodeType encode = view->GetEncodeType();
    bool append = false;
    QString fileName;
    if (!m_tabs.SaveAsDialog(encode, append, fileName, block))
        return;
    if (block) {
        // A block set by its ends rather than by the mouse has no text of its own yet.
        QString selection = view->GetSelectText();
        if (selection.isEmpty())
            selection = view->selection().selectedText(view->layout());
        WriteFile(view, fileName, encode, &selection, append);
        return;
    }
    if (WriteFile(view, fileName, encode, nullptr, append))
        view->SetModified(false);
}

void TDocFiles::SaveWordWrap()
{
    TMuViewText *view = CurrentDocument();
    if (!view || view->GetLineCount() < 1)
        return;
    TMuEncodeType encode = view->GetEncodeType();
    bool append = false;
    QString fileName;
    if (!m_tabs.SaveAsDialog(encode, append, fileName, false))
        return;
    const QString text = DocFiles_WrappedText(view);
    WriteFile(view, fileName, encode, &text, append);
}

void TDocFiles::Reload()
{
    TMuViewText *view = CurrentDocument();
    if (!view || view->GetFileName().isEmpty())
        return;
    const int position = view->GetLineCount() > 0 && view->Row() >= 0 ? view->GetPos(view->Row()) : 0;
    TOpenRequest request;
    request.address = view->Address();
    request.row = position;
    request.reload = true;
    m_tabs.Open(request);
}

QString TDocFiles::OpenSiblingFile(bool next)
{
    CloseOverlays();
    return DocFiles_SiblingFile(CurrentDocument(), next, Option().FileOpenAI);
}

bool TDocFiles::OpenNeighbour(bool next)
{
    CloseOverlays();
    if (!CurrentDocument())
        return false;
    const QString neighbour = OpenSiblingFile(next);
    if (neighbour.isEmpty()) {
        emit MessageRequested(next ? kLastFileText : kFirstFileText, kNoticeMs);
        return false;
    }
    // A document still loading gives way at once; its neighbour opens in its place
    // once the stop is through.
    m_tabs.StopCurrentLoad();
    return m_tabs.Open(inCurrentView(requestOf(neighbour, TOpenRequest::kRowSaved, true)));
}

void TDocFiles::FileEnd(bool next)
{
    // The end of a first page is not the document's end: the rest still loads.
    if (!CurrentDocument() || m_bMsgBoxUp || (next && CurrentDocument()->IsLoading()))
        return;
    m_bMsgBoxUp = true;
    const QString neighbour = OpenSiblingFile(next);
    bool open = false;
    if (neighbour.isEmpty()) {
        emit MessageRequested(Lang_GetMsg(next ? mlMsgFileOpenLast : mlMsgFileOpenFirst), kNoticeMs);
    } else if (Option().FileOpenNext == 1) {
        open = Lang_MsgBoxIds(mlMsgFileOpen, next ? mlMsgFileOpenAskNext : mlMsgFileOpenAskPrev,
                              MB_YESNO | MB_ICONQUESTION) == IDYES;
    } else {
        open = Option().FileOpenNext != 0;
    }
    // The question may have outlived the document.
    if (open && CurrentDocument()) {
        m_tabs.StopCurrentLoad();
        m_tabs.Open(
            inCurrentView(requestOf(neighbour, next ? TOpenRequest::kRowTop : TOpenRequest::kRowEnd, true)));
    }
    m_bMsgBoxUp = false;
}

QString TDocFiles::DeleteQuestion(const TDocAddress &address) const
{
    const QString question = Lang_GetMsg(mlMsgFileDel);
    if (!address.inContainer())
        return question;
    // The whole container goes, not only the member shown: say which.
    const QString warning = Lang_GetString(QStringLiteral("FileDelContainer"));
    return question + QStringLiteral("\n\n") + warning + QLatin1Char('\n') + address.file();
}

void TDocFiles::Delete()
{
    CloseOverlays();
    TMuViewText *view = CurrentDocument();
    if (!view)
        return;
    const TDocAddress address = view->Address();
    const QString diskFile = address.file();
    // A member's neighbours go with its container: what follows is the container's
    // neighbour in the folder.
    const TOpenRequest neighbour =
        requestOf(address.inContainer() ? DocFiles_FolderNeighbour(diskFile, true, Option().FileOpenAI)
                                        : OpenSiblingFile(true),
                  TOpenRequest::kRowSaved, false);
    // Asked by the name's bytes: Qt's file functions cannot reach a name that is not UTF-8.
    const uint32_t attributes = MuGetFileAttr(diskFile);
    if (diskFile.isEmpty() || attributes == kNoFileAttributes || (attributes & faDirectory))
        return;
    if (Lang_MsgBox(TDocAddress::fromLevels({diskFile}).fileName(), DeleteQuestion(address),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const bool toTrash = Option().FileDelete == 0;
    TTrashFailure why = TTrashFailure::None;
    if (!FileDelete(diskFile, toTrash, &why) || MuGetFileAttr(diskFile) != kNoFileAttributes) {
        // The file stays: say so, and why the trash did not take it.
        const QString text =
            !toTrash                                 ? Lang_GetString(QStringLiteral("FileDelFailed"))
            : why == TTrashFailure::OtherFileSystem  ? Lang_GetString(QStringLiteral("TrashOtherFileSystem"))
            : why == TTrashFailure::TrashUnwritable  ? Lang_GetString(QStringLiteral("TrashUnwritable"))
            : why == TTrashFailure::FolderUnwritable ? Lang_GetString(QStringLiteral("TrashFolderUnwritable"))
                                                     : Lang_GetString(QStringLiteral("TrashFailed"));
        const QString name = TDocAddress::fromLevels({diskFile}).fileName();
        Lang_MsgBox(name, text.arg(name), MB_OK | MB_ICONERROR);
        return;
    }
    const bool closed = m_tabs.CloseView();
    FileList_Remove(m_lists, address);
    if (closed && Option().FileOpenNextFile && !neighbour.address.isEmpty() &&
        MuGetFileAttr(neighbour.address.file()) != kNoFileAttributes)
        m_tabs.Open(neighbour);
}

void TDocFiles::Edit()
{
    CloseOverlays();
    const QString editor = Option().Editor;
    QString diskFile;
    int position = 0;
    if (TMuViewText *view = CurrentDocument()) {
        // A container is no text to edit: the editor then starts without a document.
        if (!view->Address().inContainer())
            diskFile = view->Address().file();
        if (view->GetLineCount() > 0 && view->Row() >= 0)
            position = view->GetPos(view->Row());
    }
    bool started = false;
    if (!editor.trimmed().isEmpty()) {
        const TEditorCommand command = DocFiles_EditorCommand(editor, diskFile, position);
        started = Process::startDetached(command.program, command.arguments);
        if (!started)
            Lang_MsgBox(Lang_GetMsg(mlMsgError), DocFiles_EditorErrorText() + QLatin1Char('\n') + editor,
                        MB_OK | MB_ICONWARNING);
    } else if (!diskFile.isEmpty()) {
        // No editor set: the desktop's application for the document's type. The
        // document is the user's own file, never an address taken from a text.
        started = m_opener ? m_opener(QUrl::fromLocalFile(diskFile))
                           : QDesktopServices::openUrl(QUrl::fromLocalFile(diskFile));
        if (!started)
            Lang_MsgBox(TDocAddress::fromLevels({diskFile}).fileName(), DocFiles_EditorErrorText(),
                        MB_OK | MB_ICONWARNING);
    }
    // The program ends only when the document went somewhere else to be edited.
    if (started && Option().EditorExecute)
        emit ExitRequested();
}

QString DocFiles_EditorErrorText()
{
    return Lang_GetString(QStringLiteral("EditorError"));
}
