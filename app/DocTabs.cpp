#include "app/DocTabs.h"

#include "app/LoadWait.h"
#include "app/WholeTextWait.h"
#include "core/Mufileinfo.h"
#include "core/MulibTextFile.h"
#include "core/Muutil.h"
#include "services/FileList.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"
#include "services/MuWindowState.h"
#include "view/MuHanLib.h"
#include "view/MuViewText.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTabBar>
#include <QVariant>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Ends the text batch of the window's current view when a new tab's set-up is over,
// whichever view is current then.
class CurrentViewBatch {
public:
    explicit CurrentViewBatch(const TMuWindowState &state) : m_state(state) {}
    ~CurrentViewBatch() { m_state.CurView()->endUpdateBuf(true); }
    CurrentViewBatch(const CurrentViewBatch &) = delete;
    CurrentViewBatch &operator=(const CurrentViewBatch &) = delete;

private:
    const TMuWindowState &m_state;
};

} // namespace

QString MakeTabCaption(const TDocAddress &address)
{
    QString caption = address.displayName(true);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

TDocTabs::TDocTabs(TMuWindowState &state, const TMuSettings &settings, TRecentLists &lists, TLoadWait &load,
                   TWholeTextWait &busy, QTabBar &tabs, QWidget &mainPanel, QWidget &window,
                   QString baseTitle, QObject *owner)
    : QObject(owner), m_state(state), m_settings(settings), m_lists(lists), m_load(load), m_busy(busy),
      m_tabs(tabs), m_mainPanel(mainPanel), m_window(window), m_sBaseTitle(std::move(baseTitle))
{
    connect(&m_load, &TLoadWait::Ended, this, &TDocTabs::LongLoadEnded);
}

TDocTabs::~TDocTabs() = default;

bool TDocTabs::DeferWhileLoading(const TDocAddress &address, std::function<void()> request)
{
    if (!m_load.MustDefer())
        return false;
    // Opening the document that is loading again asks for it anew: the running load
    // gives way instead of being waited for.
    const TMuViewText *loading = m_load.View();
    if (loading && address.sameFile(loading->Address()))
        m_load.Cancel();
    m_load.Defer(std::move(request));
    return true;
}

void TDocTabs::SetCurrent(TMuViewText *view, int index)
{
    m_state.SetCurrent(view, index);
}

const TMuOption &TDocTabs::Option() const
{
    return m_settings.Get();
}

// ---- Open requests ----------------------------------------------------------------------

bool TDocTabs::IsPackage(const TDocAddress &address) const
{
    // A file-info line (as the recent-file list and the tabs hand over) is never a
    // package: a package reopened from the list shows as text.
    return address.isBarePath() && address.file().endsWith(QStringLiteral(".quen"), Qt::CaseInsensitive);
}

bool TDocTabs::Open(const TOpenRequest &request)
{
    ++m_openCount;
    // One load at a time: a request while a long load runs waits for its end.
    if (DeferWhileLoading(request.address, [this, request] { Route(request); }))
        return true;
    return Route(request);
}

bool TDocTabs::Route(const TOpenRequest &request)
{
    if (request.inCurrentView && HasView()) {
        // The document it replaces keeps its reading place in the recent files, as the
        // document of a reused tab does, so that going back finds the place left; a
        // failed or stopped load brings it back there, whether places are read or not.
        // A view a stopped load left empty still owes the document it showed before.
        TMuViewText *left = m_state.CurView();
        std::optional<TOpenRequest> replaced = DocumentIn(*left);
        if (!replaced)
            replaced = HandedBackTo(*left);
        return Load(request, std::nullopt, std::move(replaced));
    }
    bool opened = false;
    if (!IsPackage(request.address)) {
        opened = ShowInTab(request);
    } else {
        switch (Lang_MsgBoxIds(mlMsgCaution, mlMsgFileOpenQuen, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            opened = OpenPackage(request);
            break;
        case IDNO:
            opened = ShowInTab(request);
            break;
        default:
            break;
        }
    }
    emit FocusRequested();
    return opened;
}

bool TDocTabs::OpenPackage(const TOpenRequest &request)
{
    const QString path = request.address.file();
    FileList_Add(m_lists, request.address);
    QString text = ReadFile(path);
    // The reader keeps a byte-order mark as the text's first unit; it is no part of
    // the first document's path.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QString folder = MuUtils::extractFilePath(path);
    bool opened = false;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &raw : lines) {
        QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!line.contains(QLatin1Char('/')))
            line = folder + line;
        else if (!line.startsWith(QLatin1Char('/')))
            line = QDir::current().absoluteFilePath(line);
        TOpenRequest member = request;
        member.address = TDocAddress::parse(line);
        opened = ShowInTab(member) || opened;
    }
    return opened;
}

bool TDocTabs::ShowInTab(const TOpenRequest &request)
{
    if (request.address.isEmpty() && request.address.text().isEmpty())
        return false;
    // A package's documents after the first wait for a long load the one before started.
    if (DeferWhileLoading(request.address, [this, request] { ShowInTab(request); }))
        return true;
    m_slRequested.append(request.address.textOrLine());
    if (m_state.CurView())
        m_state.CurView()->SetAutoScroll(false);
    BringWindowForward();

    if (HasView()) {
        const int index = FindTab(request.address);
        if (index >= 0)
            return ShowFoundTab(index, request);
        if (!Option().FileOpenMulti)
            return ReuseFirstTab(request);
    }
    return ShowNewTab(request);
}

bool TDocTabs::ShowFoundTab(int index, const TOpenRequest &request)
{
    if (m_tabs.currentIndex() != index) {
        SelectTab(index);
        TabSetFileNameChange();
    }
    TMuViewText *view = TabView(index);
    if (!view)
        return false;
    SetCurrent(view, index);
    FileList_SaveView(m_lists, view);
    view->setEnabled(true);
    if (request.reload || view->GetFileName() != request.address.textOrLine())
        return Load(request, TTabLoad{m_state.CurView(), nullptr});
    SetTabCaption(index, request.address);
    if (request.row >= 0)
        view->SetRow(view->GetRow(request.row));
    return true;
}

bool TDocTabs::ReuseFirstTab(const TOpenRequest &request)
{
    FileList_SaveView(m_lists, m_state.CurView());
    SelectTab(0);
    TMuViewText *view = TabView(0);
    if (!view)
        return false;
    SetCurrent(view, 0);
    ShowView(view);
    view->setEnabled(true);
    // A failed or stopped load brings back the document the tab held; an empty tab closes.
    if (std::optional<TOpenRequest> replaced = DocumentIn(*view))
        return Load(request, std::nullopt, std::move(replaced));
    return Load(request, TTabLoad{m_state.CurView(), nullptr});
}

std::optional<TOpenRequest> TDocTabs::DocumentIn(TMuViewText &view)
{
    if (view.GetTextSize() == 0 || view.IsLoading())
        return std::nullopt;
    FileList_SaveView(m_lists, &view);
    TOpenRequest held;
    held.address = view.Address();
    held.encode = view.GetEncodeType();
    held.row = view.GetLineCount() > 0 && view.Row() >= 0 ? view.GetPos(view.Row()) : 0;
    held.inCurrentView = true;
    return held;
}

bool TDocTabs::ShowNewTab(const TOpenRequest &request)
{
    TMuViewText *previous = m_state.CurView();
    TMuViewText *view = CreateView();
    m_state.SetCurView(view);
    view->beginUpdateBuf();
    CurrentViewBatch batch(m_state);

    view->SetHanLib(m_state.HanLib());
    MainStack()->addWidget(view);

    {
        const QSignalBlocker quiet(m_tabs);
        const int index = m_tabs.addTab(MakeTabCaption(request.address));
        m_tabs.setTabData(index, QVariant::fromValue(static_cast<QObject *>(view)));
        m_tabs.setCurrentIndex(index);
        m_state.SetCurTab(index);
    }
    emit ApplySettingsRequested();
    emit ViewCreated(view);
    if (previous && previous != view)
        previous->setEnabled(false);
    m_state.AnnounceTabList();
    ShowView(view);

    return Load(request, TTabLoad{m_state.CurView(), previous});
}

int TDocTabs::IndexOfView(const TMuViewText *view) const
{
    for (int i = 0; view && i < TabCount(); ++i) {
        if (TabView(i) == view)
            return i;
    }
    return -1;
}

TMuViewText *TDocTabs::CreateView()
{
    auto *view = new TMuViewText(&m_mainPanel);
    view->setObjectName(QStringLiteral("MuView%1").arg(TabCount() + 1));
    view->setEnabled(true);
    view->setFocusPolicy(Qt::StrongFocus);
    view->SetCtl3D(false);
    return view;
}

bool TDocTabs::Load(const TOpenRequest &request, std::optional<TTabLoad> tab,
                    std::optional<TOpenRequest> replaced)
{
    const TDocAddress &path = request.address;
    TMuEncodeType encode = request.encode;
    if (Option().ViewEncodeMix && (encode == ttAuto || encode == ttMix))
        encode = ttMix;
    TMuViewText *view = m_state.CurView();
    // Asked again once the save it waits for has ended, if its view is still in front.
    const auto again = [this, request, tab, replaced, kept = QPointer<TMuViewText>(view)] {
        if (kept && m_state.CurView() == kept)
            Load(request, tab, replaced);
    };
    // A document being saved stays as it is until its save ends.
    if (!m_busy.AfterSave(view, again))
        return false;
    // Every road that puts another document (or the same one read again) into a view
    // comes here: a changed document is saved or let go first, and "Cancel" keeps it
    // where it is.
    if (!AskSave(view, again))
        return false;
    // A stopped load's hand-back is this load's to bring back (its request took it) or owed no more.
    std::erase_if(m_handedBack, [view](const THandedBack &kept) { return !kept.view || kept.view == view; });
    // The tab and the title name what loads from the start, on every road; an end
    // without the document puts back what the view then shows.
    const TDocAddress heldBefore = view->Address();
    NameView(*view, path);
    view->setEnabled(true);
    view->update();
    const int row = ResolveStartRow(path, request.row);
    TLongLoad load{view, path, row, std::move(tab), std::move(replaced), heldBefore};
    const std::optional<TLoadWait::Result> ended = m_load.Load(view, path, encode, row, request.onThread);
    if (!ended) {
        m_longLoad = std::move(load);
        return true;
    }
    return LoadEnded(load, *ended);
}

bool TDocTabs::StopCurrentLoad()
{
    TMuViewText *view = CurrentDocument();
    if (!view || !m_longLoad || m_longLoad->view != view)
        return false;
    // The tab is not the stopped load's to close, nor the document it replaced to come
    // back now: the next document comes into it.
    m_longLoad->tab.reset();
    if (m_longLoad->replaced)
        HandBack(*view, *std::exchange(m_longLoad->replaced, std::nullopt));
    m_load.Cancel();
    return true;
}

void TDocTabs::HandBack(TMuViewText &view, TOpenRequest replaced)
{
    std::erase_if(m_handedBack, [&view](const THandedBack &kept) { return !kept.view || kept.view == &view; });
    m_handedBack.push_back({&view, std::move(replaced)});
}

std::optional<TOpenRequest> TDocTabs::HandedBackTo(const TMuViewText &view) const
{
    if (view.GetTextSize() != 0 || view.IsLoading())
        return std::nullopt;
    const auto found = std::find_if(m_handedBack.begin(), m_handedBack.end(),
                                    [&view](const THandedBack &kept) { return kept.view == &view; });
    return found == m_handedBack.end() ? std::nullopt : std::optional<TOpenRequest>(found->replaced);
}

void TDocTabs::LongLoadEnded(TLoadWait::Result result)
{
    if (!m_longLoad)
        return;
    // Taken out first: what follows the end may start the next load.
    const TLongLoad load = std::move(*m_longLoad);
    m_longLoad.reset();
    LoadEnded(load, result);
}

bool TDocTabs::LoadEnded(const TLongLoad &load, TLoadWait::Result result)
{
    using Result = TLoadWait::Result;
    if (result == Result::Loaded && load.view) {
        ShowLoaded(*load.view, load.row);
        return true;
    }
    if (load.view)
        NameView(*load.view, load.view->GetTextSize() > 0 ? load.view->Address() : load.heldBefore);
    // A load the user stopped, or whose view is gone, needs no word about it.
    if (result == Result::Failed && load.view)
        TellLoadFailed(*load.view, load.address);
    DropFailedLoad(load.tab, load.address);
    // A stopped load leaves the reader where they were, as a failed one does.
    if ((result == Result::Failed || result == Result::Cancelled) && load.replaced)
        BringBackReplaced(load.view, *load.replaced);
    return false;
}

void TDocTabs::BringBackReplaced(const QPointer<TMuViewText> &view, const TOpenRequest &replaced)
{
    // After the load's end is through, as a request of its own; only into the view the
    // failed load left empty, while it is still the one shown.
    QMetaObject::invokeMethod(
        this,
        [this, view, replaced] {
            if (view && view == m_state.CurView() && view->GetTextSize() == 0 && !view->IsLoading())
                Open(replaced);
        },
        Qt::QueuedConnection);
}

void TDocTabs::ShowLoaded(TMuViewText &view, int row)
{
    const TDocAddress address = view.Address();
    const int index = IndexOfView(&view);
    if (&view == m_state.CurView())
        UpdateTitle(address);
    SetTabCaption(index >= 0 ? index : m_state.CurTab(), address);
    if (row > 0 && !view.MovedWhileLoading())
        view.SetRow(view.GetRowLine(row));
    FileList_SaveView(m_lists, &view);
    emit FocusRequested();
    if (&view == m_state.CurView())
        emit StatusRequested(&view);
    emit DocumentLoaded(&view);
}

void TDocTabs::TellLoadFailed(const TMuViewText &view, const TDocAddress &requested)
{
    const QString name = requested.isEmpty() ? requested.text().mid(requested.text().lastIndexOf(u'/') + 1)
                                             : requested.fileName();
    Lang_MsgBox(name, LoadErrorText(view), MB_OK | MB_ICONWARNING);
}

void TDocTabs::DropFailedLoad(const std::optional<TTabLoad> &tab, const TDocAddress &address)
{
    if (!tab)
        return;
    // The error box of a failed load lets other requests run (a hand-over from a
    // second start): by the time it closes another tab may be the current one, and a
    // tab closed while its load ran may be gone. A view another request loaded
    // meanwhile (one tab only) keeps that document.
    const TMuViewText *view = tab->view;
    const int index = view && view->GetTextSize() == 0 && !view->IsLoading() ? IndexOfView(view) : -1;
    const bool droppedCurrent = index >= 0 && index == m_tabs.currentIndex();
    if (index >= 0)
        CloseTab(index);
    FileList_Remove(m_lists, address);
    if (!droppedCurrent)
        return;
    // The document shown before comes back, not whichever tab took the place; a
    // tab another request opened meanwhile stays in front.
    const QPointer<TMuViewText> &shown = tab->shownBefore;
    for (int i = 0; shown && i < TabCount(); ++i) {
        if (TabView(i) == shown && i != m_tabs.currentIndex()) {
            SelectTab(i);
            TabSetFileNameChange();
        }
    }
}

QString TDocTabs::LoadErrorText(const TMuViewText &view)
{
    const TExtractError &refusal = view.LoadErrorInfo();
    if (!refusal.isEmpty()) {
        const QString pattern = Lang_GetString(refusal.key);
        return pattern.isEmpty() ? refusal.text() : TExtractError::fill(pattern, refusal.args);
    }
    // The view gives its reason as a key of the "String" lines.
    const QString text = Lang_GetString(view.LoadError());
    return text.isEmpty() ? Lang_GetMsg(mlMsgErrorOpen) : text;
}

int TDocTabs::ResolveStartRow(const TDocAddress &path, int row)
{
    // A place asked for (a bookmark, a reload) is where the document opens; only the
    // place saved in the recent-file list is left out without "File.ReadPos".
    if (row == kRowTop || row == kRowEnd || row >= 0)
        return row;
    if (!Option().FileReadPos)
        return 0;
    row = FileList_GetPos(m_lists, path);
    FileList_Remove(m_lists, path);
    return row < 0 ? 0 : row;
}

// ---- Tabs ----------------------------------------------------------------------------------

int TDocTabs::TabCount() const
{
    return m_tabs.count();
}

bool TDocTabs::HasView() const
{
    return TabCount() > 0;
}

TMuViewText *TDocTabs::TabView(int index) const
{
    if (index < 0)
        index = m_tabs.currentIndex();
    if (index < 0 || index >= m_tabs.count())
        return nullptr;
    return qobject_cast<TMuViewText *>(m_tabs.tabData(index).value<QObject *>());
}

TMuViewText *TDocTabs::CurrentDocument() const
{
    TMuViewText *view = m_state.CurView();
    if (!HasView() || !view || view == m_state.ViewDef())
        return nullptr;
    return view;
}

int TDocTabs::FindTab(const TDocAddress &address) const
{
    if (address.isEmpty())
        return -1;
    for (int i = 0; i < TabCount(); ++i) {
        const TMuViewText *view = TabView(i);
        if (view && address.sameFile(view->Address()))
            return i;
    }
    return -1;
}

void TDocTabs::SetTabCaption(int index, const TDocAddress &path)
{
    if (path.isEmpty() || m_tabs.count() == 0)
        return;
    if (index >= m_tabs.count())
        index = m_tabs.count() - 1;
    else if (index < 0)
        index = m_tabs.currentIndex();
    const QString caption = MakeTabCaption(path);
    if (m_tabs.tabText(index) != caption)
        m_tabs.setTabText(index, caption);
}

void TDocTabs::NameView(const TMuViewText &view, const TDocAddress &address)
{
    const int index = IndexOfView(&view);
    if (index < 0 || address.isEmpty())
        return;
    SetTabCaption(index, address);
    if (&view == m_state.CurView())
        UpdateTitle(address);
}

void TDocTabs::UpdateTitle(const TDocAddress &path)
{
    const QString &base = m_sBaseTitle;
    const QString name = path.fileName() + QStringLiteral(" - ") + base;
    switch (Option().AppTitleType) {
    case 1:
        emit TitleChanged(name, name);
        break;
    case 2:
        emit TitleChanged(base, base);
        break;
    default:
        emit TitleChanged(path.fullName() + QStringLiteral(" - ") + base, name);
        break;
    }
}

void TDocTabs::ResetTitle()
{
    emit TitleChanged(m_sBaseTitle, m_sBaseTitle);
    emit HintChanged(m_sBaseTitle);
    if (m_state.CurView())
        m_state.CurView()->SetAutoScroll(false);
    emit StatusRequested(m_state.CurView());
}

void TDocTabs::SelectTab(int index)
{
    const QSignalBlocker quiet(m_tabs);
    m_tabs.setCurrentIndex(index);
}

void TDocTabs::ShowView(TMuViewText *view)
{
    view->setEnabled(true);
    MainStack()->setCurrentWidget(view);
    view->show();
    view->update();
}

QStackedLayout *TDocTabs::MainStack() const
{
    return qobject_cast<QStackedLayout *>(m_mainPanel.layout());
}

void TDocTabs::BringWindowForward()
{
    if (m_window.isMinimized())
        m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    if (m_window.isVisible()) {
        m_window.raise();
        m_window.activateWindow();
    }
}

void TDocTabs::TabSetFileNameChange()
{
    TMuViewText *previous = m_state.CurView();
    if (!HasView()) {
        ResetTitle();
        return;
    }
    if (previous)
        previous->SetAutoScroll(false);
    const int index = m_tabs.currentIndex();
    TMuViewText *view = TabView(index);
    SetCurrent(view, index);
    if (view) {
        emit ApplySettingsRequested();
        UpdateTitle(view->Address());
        emit StatusRequested(view);
        emit HintChanged(view->Address().fileName() + QStringLiteral(" - ") + m_sBaseTitle);
    }
    if (previous && previous != m_state.CurView())
        previous->setEnabled(false);
    ShowView(m_state.CurView());
    emit FocusRequested();
}

// ---- Closing -------------------------------------------------------------------------------

bool TDocTabs::CloseView(std::function<void()> again)
{
    if (!HasView())
        return false;
    return CloseTab(m_tabs.currentIndex(), std::move(again));
}

bool TDocTabs::CloseTab(int index, std::function<void()> again)
{
    emit HideOverlaysRequested();
    QTabBar *tabs = &m_tabs;
    if (index < 0 || index >= tabs->count())
        return false;
    TMuViewText *removed = TabView(index);
    if (!again)
        again = [this, kept = QPointer<TMuViewText>(removed)] {
            if (const int at = IndexOfView(kept); kept && at >= 0)
                CloseTab(at);
        };
    if (!m_busy.AfterSave(removed, again) || !AskSave(removed, again))
        return false;
    if (removed && removed == m_load.View()) {
        // Its load is let go, not waited for; the tab closes now. It has no place to keep.
        m_load.Abandon();
    } else if (removed) {
        removed->SetAutoScroll(false);
        FileList_SaveView(m_lists, removed);
    }
    const int current = tabs->currentIndex();
    {
        const QSignalBlocker quiet(tabs);
        tabs->removeTab(index);
        // Another tab keeps its place in front; the closed current one gives way to
        // its neighbour.
        if (tabs->count() > 0)
            tabs->setCurrentIndex(index == current ? std::min(index, tabs->count() - 1)
                                                   : current - (index < current ? 1 : 0));
    }
    if (tabs->count() == 0) {
        TMuViewText *def = m_state.ViewDef();
        SetCurrent(def, -1);
        def->beginUpdateBuf();
        def->setEnabled(true);
        emit ApplySettingsRequested();
        def->endUpdateBuf(true);
    } else {
        SetCurrent(TabView(tabs->currentIndex()), tabs->currentIndex());
    }
    if (removed) {
        // The view may be the sender of the event that closes it: it goes once that
        // event is over. Its handlers stay, as one of them may be running.
        removed->hide();
        removed->setEnabled(false);
        MainStack()->removeWidget(removed);
        removed->deleteLater();
    }
    TabSetFileNameChange();
    if (!HasView())
        ShowView(m_state.ViewDef());
    m_state.AnnounceTabList();
    return true;
}

void TDocTabs::CloseAll()
{
    m_bCloseAll = true;
    // A document written first (its save question's yes, or a save running) lets the
    // rest close after it.
    while (CloseView([this] { CloseAll(); })) {
    }
    m_bCloseAll = false;
}

// ---- Saving a changed document ------------------------------------------------------------

bool TDocTabs::AskSaveAll(std::function<void()> again)
{
    for (int i = 0; i < TabCount(); ++i) {
        TMuViewText *view = TabView(i);
        if (!view || !(view->GetModified() || view->TextJobArranges()))
            continue;
        // The question is asked in front of the document it is about.
        if (i != m_tabs.currentIndex()) {
            SelectTab(i);
            TabSetFileNameChange();
        }
        if (!AskSave(view, again))
            return false;
    }
    return true;
}

bool TDocTabs::AskSave(TMuViewText *view, std::function<void()> again)
{
    // A re-flow running changes the document at its end: what leaves it follows that end
    // and asks then.
    if (again && !m_busy.AfterReflow(view, again))
        return false;
    if (!view || !view->GetModified())
        return true;
    const int answer = Lang_MsgBoxId(view->Address().fileName(), mlMsgSave, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDNO)
        return true;
    if (answer != IDYES)
        return false;
    // The changes are kept whole: a selected block is no reason to lose the rest. What
    // asked goes on once they are written; a failure has been told by then, and a save
    // stopped wrote nothing to go on from.
    // Where Ctrl+S would not write over the file, the reader hears why, as Ctrl+S says it,
    // before a name is asked.
    TDocSaveNeeds needs = DocSave_Needs(view, TDocSave::TSaveWhat::Document);
    if (m_save.SaveAs(view, needs, needs.WhyANameIsAsked()) && again)
        m_busy.After(view, [again = std::move(again)](const TBusyEnd &end) {
            if (end.Saved())
                again();
        });
    return false;
}

// ---- Saving the tabs -----------------------------------------------------------------------

QStringList TDocTabs::FileTabLines() const
{
    QStringList lines;
    for (int i = 0; i < TabCount(); ++i) {
        TMuViewText *view = TabView(i);
        if (!view || view->Address().isEmpty())
            continue;
        TDocAddress address = view->Address();
        if (view->Row() >= 0 && view->GetLineCount() > 0)
            address.setPosition(view->GetPos(view->Row()));
        lines.append(address.toString());
    }
    return lines;
}

void TDocTabs::SaveViewsToList()
{
    // A view still loading has no place of its own yet.
    for (int i = 0; i < TabCount(); ++i) {
        if (TabView(i) != m_load.View())
            FileList_SaveView(m_lists, TabView(i));
    }
    if (HasView() && m_state.CurView() != m_load.View())
        FileList_SaveView(m_lists, m_state.CurView());
}

void TDocTabs::SelectTabOf(const TDocAddress &path)
{
    if (m_load.MustDefer()) {
        m_load.Defer([this, path] { SelectTabOf(path); });
        return;
    }
    const int index = FindTab(path);
    if (index >= 0 && index != m_tabs.currentIndex()) {
        SelectTab(index);
        TabSetFileNameChange();
    }
}
