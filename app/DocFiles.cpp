#include "app/DocFiles.h"

#include "app/DocTabs.h"
#include "app/WholeTextWait.h"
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
#include <QPointer>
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

} // namespace

// ---- Free helpers -------------------------------------------------------------------------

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

    QStringList supported;
    for (const QString &path : std::as_const(finder.FileList)) {
        if (TMuFileBase::isSupportFile(path, true))
            supported << path;
    }
    // Found by its exact name: "A.txt" and "a.txt" share a sort key but are two files.
    const QStringList files = NaturalSorted(supported, kNaturalKeyWidth, natural);
    const qsizetype current = files.indexOf(finder.Directory() + MuUtils::extractFileName(diskFile));
    if (current < 0)
        return {};
    return files.value(next ? current + 1 : current - 1);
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

void TDocFiles::Save()
{
    m_tabs.Saver().Save(CurrentDocument());
}

void TDocFiles::SaveAs()
{
    TMuViewText *view = CurrentDocument();
    if (!view || !view->BlockCheck()) {
        m_tabs.Saver().SaveAs(view);
        return;
    }
    // A block set by its ends rather than by the mouse has no text of its own yet.
    QString selection = view->GetSelectText();
    if (selection.isEmpty())
        selection = view->selection().selectedText(view->layout());
    m_tabs.Saver().SaveAs(view, TDocSave::TSaveWhat::Block, selection);
}

void TDocFiles::SaveWordWrap()
{
    TMuViewText *view = CurrentDocument();
    if (!view || view->GetLineCount() < 1)
        return;
    const QString text = DocFiles_WrappedText(view);
    m_tabs.Saver().SaveAs(view, TDocSave::TSaveWhat::WrappedRows, text);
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
        emit MessageRequested(Lang_GetMsg(next ? mlMsgFileOpenLast : mlMsgFileOpenFirst), kNoticeMs);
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
    // The save would put the file back after it went: the delete follows its end.
    const auto again = [this, kept = QPointer<TMuViewText>(view)] {
        if (kept && CurrentDocument() == kept)
            Delete();
    };
    if (!m_tabs.BusyWait().AfterSave(view, again))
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
            : why == TTrashFailure::NoTrashOnItsDisk ? Lang_GetString(QStringLiteral("TrashNoneOnItsDisk"))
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
