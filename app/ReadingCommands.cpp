#include "app/ReadingCommands.h"

#include "app/DocumentViews.h"
#include "app/LoadPolicy.h"
#include "forms/Form_BookMark.h"
#include "forms/Form_Dialog_Find.h"
#include "forms/Form_LineMove.h"
#include "forms/Form_Option.h"
#include "services/AppContext.h"
#include "services/BookMark.h"
#include "services/ClipboardCommands.h"
#include "services/MainText.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "view/MuViewText.h"

#include <QKeySequence>
#include <QWidget>

#include <utility>

namespace {

// How long the add-bookmark notice stays.
constexpr int kBookMarkMessageMs = 500;
// A bookmark that was not added says why, long enough to read the reason and the file.
constexpr int kBookMarkFailedMs = 4000;

} // namespace

TReadingCommands::TReadingCommands(TMuWindowState &state, const TDocumentViews &documents,
                                   TAppContext &context, TMuOptionWindow &optionWindow, QWidget &window,
                                   TWholeTextWait &wholeText, QObject *owner)
    : QObject(owner), m_state(state), m_documents(documents), m_context(context),
      m_settings(context.Settings()), m_optionWindow(optionWindow), m_window(window), m_wholeText(wholeText)
{
}

std::vector<TMuCommandRow<TReadingCommands>> TReadingCommands::Rows()
{
    using C = TReadingCommands;
    using K = QKeySequence;
    // Z (the bookmark window) and Alt+G (go to) are rows of the key table.
    return {
        {"actBookMarkAdd", u"책갈피 추가", {K(Qt::ALT | Qt::Key_Z)}, false, &C::actBookMarkAddExecute},
        {"actBookMarkView", u"책갈피 보기\tZ", {}, false, &C::actBookMarkViewExecute},
        {"actCopyAll", u"전체 복사(&A)", {K(Qt::CTRL | Qt::Key_A)}, false, &C::actCopyAllExecute},
        {"actBlockCopy",
         u"복사 하기(&C)",
         {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)},
         false,
         &C::actBlockCopyExecute},
        {"actBlockDel", u"블럭 삭제(&D)", {K(Qt::SHIFT | Qt::Key_Delete)}, false, &C::actBlockDelExecute},
        {"actTextFind", u"문자열 찾기(&F)", {K(Qt::CTRL | Qt::Key_F)}, false, &C::actTextFindExecute},
        {"actTextFindNext", u"다음 찾기(&N)", {K(Qt::Key_F3)}, false, &C::actTextFindNextExecute},
        {"actLineMove", u"줄 이동", {K(Qt::CTRL | Qt::Key_G)}, false, &C::actLineMoveExecute},
        {"actPageMove", u"페이지 이동", {}, false, &C::actPageMoveExecute},
        {"actOption", u"환경 설정", {K(Qt::CTRL | Qt::Key_M)}, false, &C::actOptionExecute},
        {"actFolderEdit",
         u"즐겨찾기 설정",
         {K(Qt::ALT | Qt::Key_QuoteLeft)},
         false,
         &C::actFolderEditExecute},
    };
}

TMuViewText *TReadingCommands::DocumentView() const
{
    return m_documents.HasDocument() ? m_state.CurView() : nullptr;
}

bool TReadingCommands::WholeText(const char *key, std::function<void()> command)
{
    return m_wholeText.Ready(DocumentView(), key, std::move(command),
                             CommandWaitKind(QString::fromLatin1(key)));
}

void TReadingCommands::actBookMarkAddExecute()
{
    if (!WholeText("actBookMarkAdd", [this] { actBookMarkAddExecute(); }))
        return;
    QString message;
    const bool added = BookMark_AddCommand(DocumentView(), m_context.BookMarkStore(), message);
    // An open bookmark window of the same list writes its list back on a delete: it
    // must hold the new entry, or the delete drops it from the store.
    if (added && m_bookMarks && m_bookMarks->Source().isProgramStore())
        m_bookMarks->LoadList(m_context.BookMarkStore());
    if (!message.isEmpty())
        emit MessageRequested(message, added ? kBookMarkMessageMs : kBookMarkFailedMs);
}

void TReadingCommands::actBookMarkViewExecute()
{
    // A window left open after a go is the one shown again.
    if (m_bookMarks) {
        m_bookMarks->raise();
        m_bookMarks->activateWindow();
        return;
    }
    TBookMarkHost host;
    host.Settings = &m_settings;
    host.OnGetView = [this](QObject *, TMuViewText *&view) { view = DocumentView(); };
    host.OnOpen = [this](QObject *, const QString &line, int position, bool &opened) {
        opened = false;
        emit OpenRequested(line, position, opened);
    };
    host.OnFocusView = [this](QObject *) {
        // The keys go to the main window again, also with the bookmark window open.
        m_window.activateWindow();
        emit FocusViewRequested();
    };
    m_bookMarks = BookMark_ViewCommand(&m_window, m_context.BookMarkStore(), host);
}

void TReadingCommands::actCopyAllExecute()
{
    if (!WholeText("actCopyAll", [this] { actCopyAllExecute(); }))
        return;
    CopyAll_Execute(DocumentView());
}

void TReadingCommands::actBlockCopyExecute()
{
    emit HideOverlaysRequested();
    BlockCopy_Execute(DocumentView());
}

void TReadingCommands::actBlockDelExecute()
{
    if (BlockDel_Execute(DocumentView()))
        emit TextChanged();
}

TFindHost TReadingCommands::FindHost()
{
    TFindHost host;
    host.OnGetView = [this](TfrmDialogFind *, TMuViewText *&view) { view = DocumentView(); };
    host.OnClose = [this](TfrmDialogFind *) { emit FocusViewRequested(); };
    host.OnNotice = [this](TfrmDialogFind *, bool shown) { emit MsgBoxUpChanged(shown); };
    host.OnActive = [this](TfrmDialogFind *, bool active) { emit KeyPreviewChanged(!active); };
    return host;
}

void TReadingCommands::actTextFindExecute()
{
    emit HideOverlaysRequested();
    if (!WholeText("actTextFind", [this] { actTextFindExecute(); }))
        return;
    TextFind_Command(&m_window, DocumentView(), FindHost(), &m_context.Config());
}

void TReadingCommands::actTextFindNextExecute()
{
    if (!WholeText("actTextFindNext", [this] { actTextFindNextExecute(); }))
        return;
    TextFindNext_Command(&m_window, DocumentView(), FindHost(), &m_context.Config());
}

void TReadingCommands::actLineMoveExecute()
{
    emit HideOverlaysRequested();
    if (!WholeText("actLineMove", [this] { actLineMoveExecute(); }))
        return;
    // The default view while no document is open: it has no rows, so nothing is asked.
    LineMove_Command(&m_window, m_state.CurView(), m_settings);
}

void TReadingCommands::actOptionExecute()
{
    ShowOptions(opBasic);
}

void TReadingCommands::actFolderEditExecute()
{
    ShowOptions(opFavor);
}

void TReadingCommands::ShowOptions(int pageIndex)
{
    emit HideOverlaysRequested();
    // A dialog under a window that stays on top could not be reached.
    const bool onTop = m_window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    OptionDialog_Execute(&m_window, pageIndex, m_context, m_optionWindow, [this, onTop](TfrmOption &dialog) {
        WireOptionDialog(dialog);
        if (onTop)
            dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    });
    // Single letters are commands in the view: the native input method would swallow them.
    if (m_settings.Get().IMEChange)
        SetImeMode(m_state.CurView(), 1);
    emit DropTargetNeeded();
}

void TReadingCommands::WireOptionDialog(TfrmOption &dialog)
{
    dialog.OnCloseAllDocuments = [this](TfrmOption *) { emit CloseAllRequested(); };
    dialog.OnMoveBookMarks = [this](TfrmOption *, bool fromRegistry, bool toRegistry) {
        MoveBookMarks(fromRegistry, toRegistry);
    };
    dialog.OnSaveOptions = [this](TfrmOption *, bool &saved) {
        saved = false;
        emit SaveRequested(saved);
    };
}

void TReadingCommands::MoveBookMarks(bool fromRegistry, bool toRegistry) const
{
    TBookMarkStore from = m_context.BookMarkStore();
    from.regSave = fromRegistry;
    TBookMarkStore to = m_context.BookMarkStore();
    to.regSave = toRegistry;
    BookMark_Save(to, BookMark_Load(from));
}
