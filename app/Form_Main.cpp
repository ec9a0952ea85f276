/*
 * Builds and runs the main window. The constructor makes the widgets, then the command table with
 * its groups, the menus, the list menus and the helpers; later steps look up the actions and
 * helpers that earlier steps made. Document work goes to TDocTabs (opening, closing, titles) and
 * TDocFiles (saving, reloading, neighbouring files), and settings work goes to TViewSettings;
 * their signals are wired to the window's own slots. A one-shot start timer opens the command-line
 * or start documents once no load runs. Closing asks TDocTabs about changed documents before
 * FormClose stores the options and clears temporary files.
 */
#include "app/Form_Main.h"

#include "app/CommandTable.h"
#include "app/DesktopOpener.h"
#include "app/DocFiles.h"
#include "app/DocTabs.h"
#include "app/FileListMenu.h"
#include "app/ImagePages.h"
#include "app/KeyActions.h"
#include "app/LoadNotices.h"
#include "app/LoadPolicy.h"
#include "app/LoadWait.h"
#include "app/MenuMnemonics.h"
#include "app/ReadingCommands.h"
#include "app/StatusBar.h"
#include "app/TextArrangeCommands.h"
#include "app/TitleListCommands.h"
#include "app/ViewClient.h"
#include "app/ViewSettings.h"
#include "app/WholeTextWait.h"
#include "containers/Nodeman.h"
#include "controls/FindFile.h"
#include "controls/MuScreenFit.h"
#include "controls/filedrag.h"
#include "core/MuThreadTimer.h"
#include "core/Mufileinfo.h"
#include "core/Muutil.h"
#include "forms/Form_Dialog_Open.h"
#include "services/FileList.h"
#include "services/Instance.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuWindowState.h"
#include "view/MuHanLib.h"
#include "view/MuViewFonts.h"
#include "view/MuViewText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStackedLayout>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

// Added after a blank to the application's name to form the base title.
const QString g_sAppVersion = QStringLiteral("3.3.0 redi3");

namespace {

// The start timer's interval, and also the retry delay while a load is still running at the start.
constexpr int kStartDelayMs = 10;
// The delay before the open dialog appears at the start when the FileOpenDialog option is on.
constexpr int kOpenDialogDelayMs = 200;
// How long a load notice stays in the message panel.
constexpr int kLoadNoticeMs = 8000;
// How long the notice that a text job ran out of memory shows.
constexpr int kNoMemoryMessageMs = 4000;
constexpr int kMaxTempFiles = 300;
// Window-state codes as stored in the options. windowStateValue maps Qt states to them, and
// PlaceWindow reads the maximized code back.
constexpr int kWindowStateNormal = 0;
constexpr int kWindowStateMinimized = 1;
constexpr int kWindowStateMaximized = 2;

// Makes a plain child widget of parent that carries the given object name.
QWidget *namedPanel(const char *name, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    return panel;
}

// Bits of the stored FontStyle option, each tested on its own in DressMainPanel.
constexpr int kFontBold = 1;
constexpr int kFontItalic = 2;
constexpr int kFontUnderline = 4;
constexpr int kFontStrikeOut = 8;

// A stored colour (0x00BBGGRR); a system colour (top byte set) gives fallback.
QColor colorOf(int stored, const QColor &fallback)
{
    const auto value = static_cast<uint32_t>(stored);
    if (value & 0xFF000000u)
        return fallback;
    // The low byte is red, the next is green and the third is blue. For example, 0x00336699 gives
    // red 0x99, green 0x66 and blue 0x33.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The application's name, a blank and the version.
QString applicationTitle()
{
    QString title = QApplication::applicationName();
    // Without an application name set, a fixed name is used, so the title never starts with a bare
    // blank.
    if (title.isEmpty())
        title = QStringLiteral("Marlune");
    return title + QLatin1Char(' ') + g_sAppVersion;
}

int windowStateValue(Qt::WindowStates states)
{
    // Maximized is tested before minimized, so a window minimized from maximized (both flags set)
    // is stored as maximized.
    if (states & Qt::WindowMaximized)
        return kWindowStateMaximized;
    if (states & Qt::WindowMinimized)
        return kWindowStateMinimized;
    return kWindowStateNormal;
}

} // namespace

TMarlune::TMarlune(TAppContext &context, const QStringList &files, QWidget *owner)
    : QMainWindow(owner), m_sBaseTitle(applicationTitle()), m_context(context),
      m_settings(context.Settings()), m_slCommandLine(files)
{
    setObjectName(QStringLiteral("Marlune"));
    // Every box, chooser and dialog the window opens stays within the screen.
    new TMuDialogsOnScreen(this);
    // The order matters. The commands use the panels made by CreateComponents, the menus use the
    // actions bound in CreateCommands, the helpers use both, and FormCreate reads options through
    // the helpers.
    CreateComponents();
    CreateCommands();
    CreateMenus();
    CreateListMenus();
    CreateHelpers();
    FormCreate();
    ConnectSettings();
}

TMarlune::~TMarlune()
{
    // Nothing a child hears from now on opens a box on a window that is going.
    m_pDesktopOpener->LetGo();
    // The start timer is switched off so that a pending start opens nothing into a window that is
    // being destroyed.
    if (smStart)
        smStart->SetEnabled(false);
    // Undoes the Instance_SetReceiver(this) of FormCreate.
    Instance_SetReceiver(nullptr);
    // The tab strip outlives the document list; its last signals go nowhere.
    TabSetFileName->disconnect(this);
    // The views borrow the state's bitmap fonts, which go before the base class frees them.
    const QList<TMuViewText *> views = findChildren<TMuViewText *>();
    qDeleteAll(views);
}

void TMarlune::CreateComponents()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnlClient"));
    auto *column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnlToolBarTop = namedPanel("pnlToolBarTop", client);
    pnlTabSetFileName = namedPanel("pnlTabSetFileName", client);
    auto *tabRow = new QVBoxLayout(pnlTabSetFileName);
    tabRow->setContentsMargins(0, 0, 0, 0);
    TabSetFileName = new QTabBar(pnlTabSetFileName);
    TabSetFileName->setObjectName(QStringLiteral("TabSetFileName"));
    TabSetFileName->setDocumentMode(true);
    TabSetFileName->setExpanding(false);
    // The strip never takes keyboard focus, so keys keep going to the current view.
    TabSetFileName->setFocusPolicy(Qt::NoFocus);
    tabRow->addWidget(TabSetFileName);
    // The strip starts hidden. UpdateTabBar shows it according to the FileTabType option, the tab
    // count and full screen.
    pnlTabSetFileName->hide();

    pnlMainBack = namedPanel("pnlMainBack", client);
    pnlMainBack->setAutoFillBackground(true);
    // Each document view is a page of this stacked layout, and the default view is its first page.
    m_pMainStack = new QStackedLayout(pnlMainBack);
    m_pMainStack->setContentsMargins(0, 0, 0, 0);
    // The han library is created here and handed to the default view as a raw pointer, then moved
    // into the window state, which owns it from then on. Moving the unique_ptr does not move the
    // object, so the view's pointer stays valid.
    auto hanLib = std::make_unique<TMuHanLib>();
    auto *viewDef = new TMuViewText(pnlMainBack);
    viewDef->setObjectName(QStringLiteral("MuViewDef"));
    viewDef->SetHanLib(hanLib.get());
    m_pMainStack->addWidget(viewDef);
    // The window state keeps the default view, which is read back later through ViewDef().
    m_pState = std::make_unique<TMuWindowState>(m_context, viewDef, std::move(hanLib));
    // Each change of the tab list decides again whether the strip shows. Each change of the
    // current view refreshes the status bar.
    connect(m_pState.get(), &TMuWindowState::TabListChanged, this, [this] { UpdateTabBar(); });
    connect(m_pState.get(), &TMuWindowState::CurViewChanged, this, [this] { MuViewDefInfo(this); });

    pnlStatusBar = namedPanel("pnlStatusBar", client);

    // One column: the tool bar, the tab strip, the main panel (stretch 1, taking the spare height)
    // and the status bar.
    column->addWidget(pnlToolBarTop);
    column->addWidget(pnlTabSetFileName);
    column->addWidget(pnlMainBack, 1);
    column->addWidget(pnlStatusBar);
    setCentralWidget(client);

    // Overlays above the documents, shown by their commands.
    pnlMsg = namedPanel("pnlMsg", pnlMainBack);
    pnlQuickMenu = namedPanel("pnlQuickMenu", pnlMainBack);
    pnlEncodeTypeMenu = namedPanel("pnlEncodeTypeMenu", pnlMainBack);
    // The overlays are children of the main panel but not pages of its stacked layout, so they
    // float above the current view. They start hidden.
    for (QWidget *overlay : {pnlMsg, pnlQuickMenu, pnlEncodeTypeMenu})
        overlay->hide();
    // The status bar writes its messages into pnlMsg.
    StatusBar = new TMuStatusBar(m_settings, pnlStatusBar, pnlMsg, this);

    smStart = new TMuThreadTimer(this);
    smStart->setObjectName(QStringLiteral("smStart"));
    // FormCreate enables this timer. smStartTimer switches it off itself, but only once the start
    // actually proceeds.
    smStart->OneExec = true;
    smStart->SyncExec = true;
    smStart->SetInterval(kStartDelayMs);
    smStart->OnTimer = [this](QObject *sender) { smStartTimer(sender); };

    tmAutoFileOpen = new QTimer(this);
    tmAutoFileOpen->setObjectName(QStringLiteral("tmAutoFileOpen"));
    // tmAutoFileOpen is started at the end of the start and stops on its first timeout, so the
    // open dialog appears once.
    tmAutoFileOpen->setInterval(kOpenDialogDelayMs);
    connect(tmAutoFileOpen, &QTimer::timeout, this, &TMarlune::tmAutoFileOpenTimer);

    FileDrag = new TFileDrag(this);
    FileDrag->setObjectName(QStringLiteral("FileDrag"));

    FindFile = new TFindFile(this);
    FindFile->setObjectName(QStringLiteral("FindFile"));

    sSkinManager = std::make_unique<TMuSkinManager>();
}

void TMarlune::CreateHelpers()
{
    // Made before TDocTabs, which holds a reference to it. Its progress goes to the status bar.
    m_pLoadWait = std::make_unique<TLoadWait>(TabSetFileName);
    connect(m_pLoadWait.get(), &TLoadWait::ProgressChanged, StatusBar, &TMuStatusBar::ShowProgress);
    // m_pWholeText was made in CreateCommands and learns of the load wait here, which is why the
    // helpers come after the commands.
    m_pWholeText->SetLoad(*m_pLoadWait);
    m_pDocTabs =
        std::make_unique<TDocTabs>(*m_pState, m_settings, m_context.Lists(), *m_pLoadWait, *m_pWholeText,
                                   *TabSetFileName, *pnlMainBack, *this, m_sBaseTitle);
    TDocTabs *tabs = m_pDocTabs.get();
    connect(&tabs->Saver(), &TDocSave::ProgressChanged, StatusBar, &TMuStatusBar::ShowSaveProgress);
    connect(&tabs->Saver(), &TDocSave::MessageRequested, this, &TMarlune::ShowMessagePanel);
    // The whole-text wait asks the saver for the view being saved at each check, through this
    // callback, rather than keeping a stored value.
    m_pWholeText->SetSaving([tabs] { return tabs->Saver().SavingView(); });
    // When a save ends, the whole-text wait hears of it.
    connect(&tabs->Saver(), &TDocSave::Ended, m_pWholeText.get(), &TWholeTextWait::SaveEnded);
    connect(tabs, &TDocTabs::FocusRequested, this, &TMarlune::FocusView);
    connect(tabs, &TDocTabs::ApplySettingsRequested, this,
            [this] { m_pViewSettings->ApplyToCurrent(false); });
    connect(tabs, &TDocTabs::ViewCreated, this, &TMarlune::WireView);
    connect(tabs, &TDocTabs::StatusRequested, this, [this](TMuViewText *view) { MuViewDefInfo(view); });
    connect(tabs, &TDocTabs::HideOverlaysRequested, this, &TMarlune::HideOverlays);
    connect(tabs, &TDocTabs::TitleChanged, this, [this](const QString &caption, const QString &appTitle) {
        setWindowTitle(caption);
        m_sAppTitle = appTitle;
    });
    connect(tabs, &TDocTabs::HintChanged, this, &TMarlune::SetTrayHint);
    connect(tabs, &TDocTabs::DocumentLoaded, this, [this] { m_pTitleListCommands->DocumentLoaded(); });
    // A document that is not its whole file says so until the reader has read it: at
    // once in front, else when its tab comes forward.
    connect(tabs, &TDocTabs::DocumentLoaded, this, [this](TMuViewText *view) {
        m_loadNotices.Keep(view, LoadNotice_For(*view));
        ShowLoadNotice();
    });
    connect(m_pState.get(), &TMuWindowState::CurViewChanged, this, [this] {
        // Another document's notice does not stay over this one; it is not read yet.
        if (m_loadNotices.OnScreen() && m_loadNotices.OnScreen() != m_pState->CurView()) {
            m_loadNotices.Ended(TKeptLoadNotices::TEnd::Covered);
            HideMessagePanel();
        }
        ShowLoadNotice();
    });
    connect(StatusBar, &TMuStatusBar::MessagePanelEnded, this,
            [this](TMuStatusBar *, TMuStatusBar::TMsgEnd how) {
                using TEnd = TKeptLoadNotices::TEnd;
                // The message panel's end maps onto the notice's end: a timeout becomes RanOut, a
                // close becomes Closed, and any other end becomes Covered.
                m_loadNotices.Ended(how == TMuStatusBar::TMsgEnd::TimedOut ? TEnd::RanOut
                                    : how == TMuStatusBar::TMsgEnd::Closed ? TEnd::Closed
                                                                           : TEnd::Covered);
            });
    // A change of the selected tab goes to TDocTabs, which makes that tab's view the current one.
    connect(TabSetFileName, &QTabBar::currentChanged, this, [this] { m_pDocTabs->TabSetFileNameChange(); });

    // The view settings get two callbacks. One runs on a view's change; the other connects the
    // Changed signal of the default view and the current view (ConnectViewChanges).
    m_pViewSettings = std::make_unique<TViewSettings>(
        *m_pState, m_settings, *m_pDocTabs, *pnlMainBack, *m_pModes, *m_pWholeText, m_context.Paths().Font,
        [this](TMuViewText *sender) { MuViewDefChange(sender); },
        [this](TMuViewText *defView, TMuViewText *view) { ConnectViewChanges(defView, view); });
    connect(m_pViewSettings.get(), &TViewSettings::Applied, this, [this] { m_pViewMode->SyncChecks(); });

    m_pDocFiles = std::make_unique<TDocFiles>(*m_pDocTabs, m_settings, m_context.Lists(), m_context.Config(),
                                              &TAppPaths::OpenFilter, *this);
    TDocFiles *files = m_pDocFiles.get();
    connect(files, &TDocFiles::HideOverlaysRequested, this, &TMarlune::HideOverlays);
    connect(files, &TDocFiles::MessageRequested, this, &TMarlune::ShowMessagePanel);
    connect(files, &TDocFiles::ExitRequested, this, &TMarlune::actExitExecute);

    // Made after the command table is complete: it looks its commands up once.
    m_pKeyActions = std::make_unique<TMuKeyActions>(*m_pState, *m_pCommands, m_context.HotKeys(), *this,
                                                    *pnlQuickMenu, *pnlEncodeTypeMenu, *pnlToolBarTop);
    // A move on a loading document that goes past what is loaded waits for the whole
    // text, as do the moves after a waiting command: every key then acts in its turn.
    m_pKeyActions->SetMoveWait([this](TMuViewText &view, bool pastLoaded, std::function<void()> move) {
        // A move runs at once when it stays within what is loaded and no command is kept for this
        // view. Otherwise the answer is Ready's, which takes the move under the key "viewMove".
        return (!pastLoaded && !m_pWholeText->KeepsFor(&view)) ||
               m_pWholeText->Ready(&view, "viewMove", std::move(move));
    });
    m_pImagePages = std::make_unique<TMuImagePages>(*m_pState);
    // The view client gets the default view and a callback that looks up a document's saved
    // position in the recent-file list.
    m_pViewClient =
        std::make_unique<TViewClient>(*m_pKeyActions, *m_pImagePages, m_pState->ViewDef(),
                                      [this](TMuViewText *sender, const QString &fileInfo, int &pos) {
                                          MuViewDefGetPos(sender, fileInfo, pos);
                                      });
    m_pViewClient->SetSettingStep(
        [this](TMuSettingStep step, int value) { return m_pViewMode->StepSetting(step, value); });
    // The default view uses the same client that WireView gives every document view.
    m_pState->ViewDef()->SetClient(m_pViewClient.get());
    // The quick-menu hot spot is drawn over every view after its pictures.
    connect(m_pImagePages.get(), &TMuImagePages::PaintingOver, m_pViewMode.get(),
            &TViewModeCommands::MuViewDefPaint);

    // Setup runs here, after the menus exist; CreateMenus already used m_pWindowMode to add its
    // own menus.
    m_pWindowMode->Setup();
    m_pViewMode->Setup();
    // The right button's menu; every document's view takes it when it is made.
    m_pState->ViewDef()->SetPopupMenu(m_pWindowMode->PopupMenuMain);
    // The block-copy button is enabled only while the status bar reports a selection.
    connect(StatusBar, &TMuStatusBar::SelectionShown, m_pWindowMode->btnBlockCopy, &QWidget::setEnabled);
}

// Wires a newly made document view: the shared client and popup menu, status and link handling,
// previous and next file, window-mode requests, keys, and text-job progress.
void TMarlune::WireView(TMuViewText *view)
{
    view->SetClient(m_pViewClient.get());
    view->SetPopupMenu(m_pWindowMode->PopupMenuMain);
    connect(view, &TMuViewText::Drawn, this, [this](TMuViewText *sender) { MuViewDefInfo(sender); });
    connect(view, &TMuViewText::UrlClicked, this,
            [this](TMuViewText *sender, const QString &address) { MuViewDefUrlExecute(sender, address); });
    // UniqueConnection is needed because ConnectViewChanges connects the same signal again when
    // this view becomes current. Without it, a second connection would call MuViewDefChange twice.
    connect(view, &TMuViewText::Changed, this, &TMarlune::MuViewDefChange, Qt::UniqueConnection);
    connect(view, &TMuViewText::PreviousFileRequested, this, &TMarlune::MuViewDefFileFirst);
    connect(view, &TMuViewText::NextFileRequested, this, &TMarlune::MuViewDefFileLast);
    connect(view, &TMuViewText::FullScreenRequested, this,
            [this] { m_pModes->Toggle(TWindowModes::Mode::FullScreen); });
    connect(view, &TMuViewText::MaximizeRequested, this, [this] { m_pWindowMode->actMaximizeExecute(); });
    connect(view, &TMuViewText::MinimizeRequested, this, [this] { m_pWindowMode->actMinimizeExecute(); });
    m_pKeyActions->AttachView(view);
    // A large document is re-flowed and read again on another thread, the status bar
    // saying how far.
    view->SetTextJobUnits(TLoadWait::kTextJobUnits);
    m_pWholeText->Follow(view);
    const auto showJob = [this](TMuViewText *sender, int percent) {
        // Progress of a view that is not in front is not shown. The status bar gets the running
        // arrange mode of the sender, or Paragraph when it has none.
        if (sender != m_pState->CurView())
            return;
        const auto arrange = m_pTextArrangeCommands->RunningMode(sender);
        StatusBar->ShowTextJobProgress(sender->TextJobKind(), percent,
                                       arrange.value_or(TTextArrangeMode::Paragraph));
    };
    // A start is shown as 0 percent.
    connect(view, &TMuViewText::TextJobStarted, this, [showJob](TMuViewText *sender) { showJob(sender, 0); });
    connect(view, &TMuViewText::TextJobProgressed, this, showJob);
    connect(view, &TMuViewText::TextJobFinished, this, [this](TMuViewText *, TMuTextJobEnd end) {
        // Every end, whatever its kind, sends -1 with the Layout kind to the status bar's job
        // progress.
        StatusBar->ShowTextJobProgress(TMuTextJobKind::Layout, -1);
        // The document stays as it was; the reader learns why nothing changed.
        if (end == TMuTextJobEnd::NoMemory)
            ShowMessagePanel(Lang_GetString(QStringLiteral("TextJobNoMemory")), kNoMemoryMessageMs);
    });
}

void TMarlune::CreateModeCommands()
{
    // Made inside CreateCommands, before CreateMenus and CreateHelpers, which both use these two
    // groups.
    m_pViewMode = std::make_unique<TViewModeCommands>(*m_pState, *this, *m_pModes, *m_pCommands,
                                                      *pnlQuickMenu, *pnlEncodeTypeMenu);
    // Adding a group's rows lets the table look up its actions by name later.
    m_pCommands->AddGroup(TViewModeCommands::Rows(), *m_pViewMode);
    TViewModeCommands *view = m_pViewMode.get();
    connect(view, &TViewModeCommands::MessageRequested, this, &TMarlune::ShowMessagePanel);
    connect(view, &TViewModeCommands::EncodeMenuShown, this, [this] { m_pWindowMode->PlaceOverlayPanels(); });
    connect(view, &TViewModeCommands::QuickSpotChanged, this,
            [this](const QRect &spot) { m_pKeyActions->SetQuickSpot(spot); });

    m_pWindowMode = std::make_unique<TWindowModeCommands>(
        *m_pState, m_settings, m_context.Config(), *m_pModes, *this, *m_pCommands, *this, *pnlToolBarTop,
        *TabSetFileName, *pnlStatusBar, *StatusBar->lblStatusBar_Grip, *pnlQuickMenu, *pnlEncodeTypeMenu);
    m_pCommands->AddGroup(TWindowModeCommands::Rows(), *m_pWindowMode);
    TWindowModeCommands *modes = m_pWindowMode.get();
    connect(modes, &TWindowModeCommands::TabBarUpdateRequested, this, &TMarlune::UpdateTabBar);
    connect(modes, &TWindowModeCommands::DropTargetNeeded, this, &TMarlune::AttachDropTarget);
    connect(modes, &TWindowModeCommands::LanguageRequested, this,
            [this] { Lang_Load(Option().AppLang, this, true); });
    connect(modes, &TWindowModeCommands::OpenRequested, this,
            [this](const QString &path) { Open(TOpenRequest::of(path)); });
    // Parented to the window. The destructor and FormClose both call LetGo on it, so no box opens
    // on a closing window.
    m_pDesktopOpener = new TDesktopOpener(this);
    connect(modes, &TWindowModeCommands::UrlRequested, this, [this](const QString &address) {
        // The reader asked for this page: say so when no browser takes it.
        Url_Open(
            address, *m_pDesktopOpener,
            [this, address] {
                // The missing-browser box is Url_Open's failure callback; the address fills the
                // text's placeholder.
                const QString text = Lang_GetString(QStringLiteral("BrowserMissing"));
                Lang_MsgBox(Lang_GetMsg(mlMsgCaution), text.arg(address), MB_ICONWARNING);
            },
            m_urlOpener);
    });
    connect(modes, &TWindowModeCommands::ActionRequested, this, [this](int code) {
        // The key that RunAction gives back through its reference is not used here.
        int key = 0;
        RunAction(code, key);
    });
    connect(modes, &TWindowModeCommands::ResamplerStepRequested, this,
            [this] { m_pImagePages->StepImageResampler(); });

    // Clicks on the parts of the status bar run the same commands as their menu items.
    connect(StatusBar, &TMuStatusBar::EncodeClicked, m_pViewMode.get(),
            &TViewModeCommands::btnStatus_EncodeClick);
    connect(StatusBar, &TMuStatusBar::HanjaClicked, this,
            [this] { m_pModes->Toggle(TWindowModes::Mode::HanjaInHangul); });
    connect(StatusBar, &TMuStatusBar::JapanClicked, this,
            [this] { m_pModes->Toggle(TWindowModes::Mode::KanaInHangul); });
    connect(StatusBar, &TMuStatusBar::AutoScrollClicked, m_pViewMode.get(),
            &TViewModeCommands::actAutoScrollExecute);
    connect(StatusBar, &TMuStatusBar::HomeClicked, m_pWindowMode.get(),
            &TWindowModeCommands::actUpdateExecute);
}

void TMarlune::CreateReadingCommands()
{
    m_pReading =
        std::make_unique<TReadingCommands>(*m_pState, *this, m_context, m_OptWindow, *this, *m_pWholeText);
    m_pCommands->AddGroup(TReadingCommands::Rows(), *m_pReading);
    TReadingCommands *reading = m_pReading.get();
    connect(reading, &TReadingCommands::HideOverlaysRequested, this, &TMarlune::HideOverlays);
    connect(reading, &TReadingCommands::MessageRequested, this, &TMarlune::ShowMessagePanel);
    // The reading commands learn through the bool reference whether Open showed anything.
    connect(reading, &TReadingCommands::OpenRequested, this,
            [this](const QString &line, int position, bool &opened) {
                opened = Open(TOpenRequest::of(line, ttAuto, position));
            });
    connect(reading, &TReadingCommands::FocusViewRequested, this, &TMarlune::FocusView);
    // The document-file helper is told while a message box of the reading commands is up.
    connect(reading, &TReadingCommands::MsgBoxUpChanged, this,
            [this](bool up) { m_pDocFiles->SetMsgBoxUp(up); });
    connect(reading, &TReadingCommands::KeyPreviewChanged, this,
            [this](bool on) { m_pKeyActions->SetKeyPreview(on); });
    connect(reading, &TReadingCommands::TextChanged, this,
            [this] { m_pTitleListCommands->RefreshTitleList(true); });
    connect(reading, &TReadingCommands::CloseAllRequested, this, &TMarlune::actFileCloseAllExecute);
    // Whether saving the options succeeded goes back through the reference.
    connect(reading, &TReadingCommands::SaveRequested, this, [this](bool &saved) { saved = SaveOptions(); });
    connect(reading, &TReadingCommands::DropTargetNeeded, this, &TMarlune::AttachDropTarget);
    connect(StatusBar, &TMuStatusBar::GotoClicked, this, [this] { m_pReading->actLineMoveExecute(); });
}

void TMarlune::ConnectSettings()
{
    // Remembered so that WindowChanged reloads the language only when it has really changed.
    m_sAppliedLang = Option().AppLang;
    connect(&m_settings, &TMuSettings::WindowChanged, this, [this] {
        SetTheme(Option().AppTheme);
        if (m_sAppliedLang != Option().AppLang) {
            m_sAppliedLang = Option().AppLang;
            // Translate is on for every language except "korean", which is compared ignoring case.
            m_settings.Set(&TMuOption::Translate,
                           Option().AppLang.compare(QLatin1String("korean"), Qt::CaseInsensitive) != 0);
            Lang_Load(Option().AppLang, this, true);
            m_pTitleListCommands->ApplyLanguage();
        }
        // The tab strip, its position, the titles and the checks follow the new settings even when
        // the language stayed the same.
        UpdateTabBar();
        SetTabPosition();
        // Without a document tab, the titles go back to the base title.
        if (HasView())
            m_pDocTabs->UpdateTitle(m_pState->CurView()->Address());
        else
            m_pDocTabs->ResetTitle();
        m_pWindowMode->SyncChecks();
        m_pTitleListCommands->PlaceTitleList();
    });
    connect(&m_settings, &TMuSettings::PanelChanged, this, &TMarlune::DressMainPanel);
    connect(&m_settings, &TMuSettings::StatusBarChanged, this, [this] {
        StatusBar->ApplyOptions();
        MuViewDefInfo(this);
    });
    connect(&m_settings, &TMuSettings::TrayChanged, this, [this] { ApplyTray(); });
    connect(&m_settings, &TMuSettings::HotKeysChanged, this,
            [this] { m_pKeyActions->LoadHotKeys(Option().UserHotKey); });
}

void TMarlune::CreateCommands()
{
    // The command table, the window modes and the whole-text wait come first, because the groups
    // added below use them.
    m_pCommands = std::make_unique<TMuCommandTable>(*this);
    m_pModes = std::make_unique<TWindowModes>();
    m_pWholeText = std::make_unique<TWholeTextWait>(
        [this] { return HasView() ? m_pState->CurView() : nullptr; }, &m_settings);
    connect(m_pWholeText.get(), &TWholeTextWait::MessageRequested, this, &TMarlune::ShowMessagePanel);
    connect(m_pWholeText.get(), &TWholeTextWait::NoticeEnded, this,
            [this](const QString &text) { StatusBar->EndMessage(text); });
    // The stopped job's view takes the record again: what a key changed meanwhile stays.
    connect(m_pWholeText.get(), &TWholeTextWait::TextJobStopped, this,
            [this] { m_pViewSettings->ApplyToCurrent(false); });
    // Every command of the table first passes the whole-text wait, keyed by its name; the wait
    // kind comes from CommandWaitKind.
    m_pCommands->SetWholeTextWait([this](const QString &key, std::function<void()> command) {
        return m_pWholeText->Ready(key.toStdString(), std::move(command), CommandWaitKind(key));
    });
    // Commands also go through the wait's Leaving, under the same name key.
    m_pCommands->SetLeavingWait([this](const QString &key, std::function<void()> command) {
        return m_pWholeText->Leaving(key.toStdString(), std::move(command));
    });
    // The window itself implements the file, window and list commands; each static_cast picks the
    // interface that group calls.
    m_pCommands->AddGroup(FileCommandRows(), static_cast<TFileCommands &>(*this));
    m_pCommands->AddGroup(WindowCommandRows(), static_cast<TWindowCommands &>(*this));
    m_pCommands->AddGroup(ViewCommandRows(), *m_pModes);
    m_pCommands->AddGroup(ListCommandRows(), static_cast<TListCommands &>(*this));
    CreateTitleListCommands();
    CreateTextArrangeCommands();
    CreateModeCommands();
    CreateReadingCommands();

    // The window's action members are looked up once, after every group has been added;
    // CreateMenus and the message handlers use them.
    const auto bind = [this](QAction *&action, const char *name) {
        action = m_pCommands->Find(QLatin1String(name));
    };
    bind(actFileOpen, "actFileOpen");
    bind(actFileClose, "actFileClose");
    bind(actFileCloseAll, "actFileCloseAll");
    bind(actFileDel, "actFileDel");
    bind(actFileSave, "actFileSave");
    bind(actFileSaveAs, "actFileSaveAs");
    bind(actFileSaveWordWrap, "actFileSaveWordWrap");
    bind(actFileReload, "actFileReload");
    bind(actFileOpenPrev, "actFileOpenPrev");
    bind(actFileOpenNext, "actFileOpenNext");
    bind(actFileEdit, "actFileEdit");
    bind(actTabPrev, "actTabPrev");
    bind(actTabNext, "actTabNext");
    bind(actExit, "actExit");
    bind(actAppTheme, "actAppTheme");
    bind(actAppTransparent, "actAppTransparent");
    bind(actChangeHanja, "actChangeHanja");
    bind(actChangeJapan, "actChangeJapan");
    bind(actFolderAdd, "actFolderAdd");
    bind(actFileOpenHistory, "actFileOpenHistory");
    bind(actFolderOpen, "actFolderOpen");
    bind(mnuHistoryClear, "mnuHistoryClear");
    bind(mnuFavorClear, "mnuFavorClear");
    m_pModes->Bind(actAppTransparent, TWindowModes::Mode::SeeThrough);
    m_pModes->Bind(actChangeHanja, TWindowModes::Mode::HanjaInHangul);
    m_pModes->Bind(actChangeJapan, TWindowModes::Mode::KanaInHangul);
    ConnectModes();
}

void TMarlune::ConnectModes()
{
    connect(m_pModes.get(), &TWindowModes::SeeThroughChanged, this, [this](bool on) {
        // The views take the mode with the other view settings (services/ApplySettings.h).
        m_settings.Set(&TMuOption::AppTransparent, on);
        // The window's see-through state and the current view then take the new mode.
        ApplyTransparency();
    });
    connect(m_pModes.get(), &TWindowModes::StayOnTopChanged, this, [this] {
        // After the flag change, the title list is placed again and kept on top with the window,
        // and the drop target is attached again.
        ApplyStayOnTop();
        m_pTitleListCommands->PlaceTitleList();
        m_pTitleListCommands->UpdateTitleListTopMost();
        AttachDropTarget();
    });
    connect(m_pModes.get(), &TWindowModes::HanjaInHangulChanged, this,
            [this](bool on) { ApplyReadingMode(TWindowModes::Mode::HanjaInHangul, on); });
    connect(m_pModes.get(), &TWindowModes::KanaInHangulChanged, this,
            [this](bool on) { ApplyReadingMode(TWindowModes::Mode::KanaInHangul, on); });
}

void TMarlune::ApplyReadingMode(TWindowModes::Mode mode, bool on)
{
    const bool hanja = mode == TWindowModes::Mode::HanjaInHangul;
    // Kept as a toggle: pressed twice while the text loads, the mode ends as it began.
    const char *key = hanja ? "actChangeHanja" : "actChangeJapan";
    // While the text is not yet whole, Ready keeps a toggle of the mode for later and the check
    // just made is undone at once. For example, when the mode is switched on during a load, it
    // goes back to off, and the kept toggle turns it on once the text is whole. m_bRevertingMode
    // stops that undo, which re-enters here through the change signal, from counting as a new
    // request.
    if (!m_bRevertingMode &&
        !m_pWholeText->Ready(
            key, [this, mode] { m_pModes->Toggle(mode); }, CommandWaitKind(QString::fromLatin1(key)))) {
        // The rollback clears the flag when this scope ends, after Set has re-entered this method.
        const QScopedValueRollback reverting(m_bRevertingMode, true);
        m_pModes->Set(mode, !on);
        return;
    }
    // On the undo pass, the view is left as it is, because it never took the mode.
    if (!m_bRevertingMode && m_pState->CurView()) {
        if (hanja)
            m_pState->CurView()->SetHanjaMode(on);
        else
            m_pState->CurView()->SetJapanMode(on);
    }
    // The status bar shows the modes in every case, including the undo.
    MuViewDefInfo(this);
}

bool TMarlune::ClosingAll() const
{
    // Answers TDocumentViews from TDocTabs.
    return m_pDocTabs->CloseAllRunning();
}

void TMarlune::CreateTitleListCommands()
{
    m_pTitleListCommands = std::make_unique<TTitleListCommands>(*m_pState, m_context.TitleList(), m_settings,
                                                                *this, *m_pModes, *this, *pnlMainBack);
    m_pCommands->AddGroup(TTitleListCommands::Rows(), *m_pTitleListCommands);
    TTitleListCommands *list = m_pTitleListCommands.get();
    connect(list, &TTitleListCommands::OpenEntryRequested, this, [this](const QString &entry) {
        TOpenRequest request = TOpenRequest::of(entry);
        // An entry picked in the title list loads into the current view instead of a tab of its
        // own.
        request.inCurrentView = true;
        Open(request);
    });
    // The close key is pressed in the title list: the document goes after that key is done.
    connect(
        list, &TTitleListCommands::CloseDocumentRequested, this, [this] { actFileClose->trigger(); },
        Qt::QueuedConnection);
    connect(list, &TTitleListCommands::ShowMainRequested, this, &TMarlune::BringToFront);
    connect(list, &TTitleListCommands::HideOverlaysRequested, this, &TMarlune::HideOverlays);
    connect(list, &TTitleListCommands::DropTargetNeeded, this, &TMarlune::AttachDropTarget);
}

void TMarlune::CreateTextArrangeCommands()
{
    m_pTextArrangeCommands = std::make_unique<TTextArrangeCommands>(*m_pState, *this, *this);
    m_pCommands->AddGroup(TTextArrangeCommands::Rows(), *m_pTextArrangeCommands);
    connect(m_pTextArrangeCommands.get(), &TTextArrangeCommands::MessageRequested, this,
            &TMarlune::ShowMessagePanel);
}

void TMarlune::CreateMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);
    new TMenuMnemonics(*MainMenu, *m_pCommands);

    mnuFile = MainMenu->addMenu(QStringLiteral("파일(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // The file menu takes the actions bound in CreateCommands, so CreateMenus must run after it.
    mnuFile->addActions({actFileOpen, actFileClose, actFileCloseAll, actFileSave, actFileSaveAs,
                         actFileSaveWordWrap, actFileReload});
    mnuFile->addSeparator();
    mnuFile->addActions({actFileOpenPrev, actFileOpenNext, actFileDel, actFileEdit});
    mnuFile->addSeparator();
    // The bookmark actions belong to another group and are looked up by name.
    for (const char *name : {"actBookMarkAdd", "actBookMarkView"})
        mnuFile->addAction(m_pCommands->Find(QLatin1String(name)));
    mnuFile->addSeparator();
    mnuFile->addAction(actExit);

    m_pWindowMode->AddMenus(MainMenu);

    mnuLang = new QMenu(QStringLiteral("언어(Language)"), this);
    mnuLang->setObjectName(QStringLiteral("mnuLang"));
    // The settings dialog may have changed the language since the last look.
    connect(mnuLang, &QMenu::aboutToShow, this, &TMarlune::MarkLanguage);
    MainMenu->addMenu(mnuLang);

    // The drop-down lists of recent files and favourite folders; CreateListMenus sets them up and
    // they are rebuilt each time they open.
    pmFile = new QMenu(this);
    pmFile->setObjectName(QStringLiteral("pmFile"));
    pmFolder = new QMenu(this);
    pmFolder->setObjectName(QStringLiteral("pmFolder"));

    PopupMenuTray = new QMenu(this);
    PopupMenuTray->setObjectName(QStringLiteral("PopupMenuTray"));
    // The tray menu holds only the exit command.
    PopupMenuTray->addAction(actExit);
}

void TMarlune::FormCreate()
{
    // The titles and the tray hint start as the base title until a document is loaded.
    m_sAppTitle = m_sBaseTitle;
    setWindowTitle(m_sBaseTitle);
    m_sTrayHint = m_sBaseTitle;

    // The default view shows no status and reacts to no click (its client knows it); its
    // changes are heard once the settings were applied to it.
    disconnect(m_pState->ViewDef(), &TMuViewText::Changed, this, &TMarlune::MuViewDefChange);

    // The strip is emptied with its signals blocked, so no currentChanged reaches TDocTabs during
    // the start.
    TabSetFileName->blockSignals(true);
    while (TabSetFileName->count() > 0)
        TabSetFileName->removeTab(0);
    TabSetFileName->blockSignals(false);

    MuUtils::initTempFiles(kMaxTempFiles);
    // The options load before the tray, the language and the menu bar, all of which read them.
    LoadOptions();
    ApplyTray();

    // The menu bar is hidden while the language loads, then shown only when ShowMenu says so.
    MainMenu->hide();
    Lang_Load(Option().AppLang, this, Option().Translate);
    MainMenu->setVisible(Option().ShowMenu);
    MuViewDefInfo(this);

    AttachDropTarget();
    Instance_SetReceiver(this);
    // Once enabled, the start timer runs smStartTimer after kStartDelayMs.
    smStart->SetEnabled(true);
}

void TMarlune::FormShow()
{
    // Runs on the first show only; later shows, such as coming back from the tray, change nothing.
    if (m_bFormShown)
        return;
    m_bFormShown = true;
    // The frame is known once the window is shown: its title bar too goes on the screen.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        FitToScreen(geometry());
    DressMainPanel();
    FocusView();
}

void TMarlune::LoadOptions()
{
    // The default view is laid out once, with all the settings read.
    TMuViewText *viewDef = m_pState->ViewDef();
    viewDef->beginUpdate();
    // endUpdate(true) runs however the function is left, closing the beginUpdate above.
    const auto batchEnd = qScopeGuard([viewDef] { viewDef->endUpdate(true); });
    TMuOptionEnv env;
    // The options are read knowing the window's present state and the bounds of every screen.
    env.WindowState = windowStateValue(windowState());
    for (const TMuScreenArea &screen : DesktopScreens())
        env.Monitors << screen.bounds;
    m_context.LoadOptions(m_OptWindow, env);
    m_pKeyActions->LoadHotKeys(Option().UserHotKey);
    m_pViewSettings->LoadBitmapFonts();
    DressMainPanel();
    pnlToolBarTop->setVisible(Option().ShowToolBar);
    SetTheme(Option().AppTheme);
    pnlStatusBar->setVisible(Option().ShowStatusBar);
    StatusBar->ApplyOptions();
    // Both reading modes are cleared before ApplyOptions and set to their stored values after it.
    // A mode stored as on is therefore set again from off once the settings are in place.
    m_pModes->SetHanjaInHangul(false);
    m_pModes->SetKanaInHangul(false);
    ApplyOptions();
    m_pModes->SetHanjaInHangul(m_OptWindow.ChangeHanja);
    m_pModes->SetKanaInHangul(m_OptWindow.ChangeJapan);
    PlaceWindow();
    m_pModes->SetStayOnTop(m_OptWindow.TopWindow);
    ApplyStayOnTop();
    m_pViewMode->SyncChecks();
    m_pWindowMode->SyncChecks();
    UpdateTabBar();
    SetTabPosition();
    BuildLanguageMenu();
}

void TMarlune::ApplyStayOnTop()
{
    const bool onTop = m_pModes->StayOnTop();
    // Nothing happens when the flag already matches, so the window is not hidden and shown for
    // nothing.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a flag hides a shown window.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        show();
}

bool TMarlune::SaveOptions()
{
    // After FormClose the window is already reset and hidden, so the state FormClose recorded in
    // the options is used instead of the live one.
    m_OptWindow.State = m_bClosed ? Option().WindowState : windowStateValue(windowState());
    m_OptWindow.FullScreen = m_pModes->FullScreen();
    m_OptWindow.TopWindow = m_pModes->StayOnTop();
    // normalGeometry gives the unmaximized bounds; they are stored only once the window has been
    // shown.
    if (m_bFormShown)
        m_OptWindow.Bounds = normalGeometry();
    m_OptWindow.FileTabs = OpenTabLines();
    m_OptWindow.ChangeHanja = m_pModes->HanjaInHangul();
    m_OptWindow.ChangeJapan = m_pModes->KanaInHangul();
    TMuOptionWindow::OpenDialogSize openDialog;
    // The open dialog's size is stored only when DialogOpen_GetSize reports one.
    if (DialogOpen_GetSize(this, openDialog.Width, openDialog.Height, openDialog.Preview))
        m_OptWindow.OpenDialog = openDialog;
    return m_context.SaveOptions(m_OptWindow);
}

QStringList TMarlune::OpenTabLines() const
{
    return m_pDocTabs->FileTabLines();
}

void TMarlune::DressMainPanel()
{
    QFont font = pnlMainBack->font();
    // An empty font name, or a size of zero or less, keeps the panel's current family or size.
    if (!Option().FontName.isEmpty())
        font.setFamily(Option().FontName);
    if (Option().FontSize > 0)
        font.setPointSize(Option().FontSize);
    // For example, a FontStyle of 5 (1 + 4) gives bold and underline, without italic or
    // strike-out.
    font.setBold(Option().FontStyle & kFontBold);
    font.setItalic(Option().FontStyle & kFontItalic);
    font.setUnderline(Option().FontStyle & kFontUnderline);
    font.setStrikeOut(Option().FontStyle & kFontStrikeOut);
    pnlMainBack->setFont(font);

    QPalette palette = pnlMainBack->palette();
    const QPalette system = QApplication::palette();
    // With SystemColor on, the system text and base colours are used. Otherwise the stored colours
    // are used, and each falls back to the system colour when it is stored as a system colour.
    const QColor text = Option().SystemColor ? system.color(QPalette::Text)
                                             : colorOf(Option().FontColor, system.color(QPalette::Text));
    const QColor back = Option().SystemColor ? system.color(QPalette::Base)
                                             : colorOf(Option().MemoColor, system.color(QPalette::Base));
    // Both text roles and both background roles take the same colours.
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, text);
    for (const auto role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, back);
    pnlMainBack->setPalette(palette);
    pnlMainBack->update();
}

void TMarlune::PlaceWindow()
{
    QRect bounds = geometry();
    // Position and size are taken separately. A stored width or height of zero or less keeps the
    // current size.
    if (Option().SavePosition)
        bounds.moveTopLeft(QPoint(Option().AppLeft, Option().AppTop));
    if (Option().SaveSize && Option().AppWidth > 0 && Option().AppHeight > 0)
        bounds.setSize(QSize(Option().AppWidth, Option().AppHeight));
    // Whatever the file says, the window fits the screen it opens on.
    FitToScreen(bounds);
    // Maximizing comes after the fit, so the normal bounds stay the fitted ones.
    if (Option().WindowState == kWindowStateMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMarlune::FitToScreen(const QRect &bounds)
{
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // These are the frame's margins, the reach of the title bar and borders past the client area
    // on each side. For example, a frame top of 100 and an inner top of 130 give a top margin of
    // 30.
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QRect fitted = FitWindowToScreens(bounds, DesktopScreens(), margins);
    // The window is moved only when the fitted rectangle differs from the current one.
    if (fitted != inner)
        setGeometry(fitted);
}

QList<TMuScreenArea> TMarlune::DesktopScreens() const
{
    const auto &screens = m_context.Desktop().Screens;
    // A screen source set in the context is used instead of the system's.
    return screens ? screens->screens() : TMuScreenSource::system()->screens();
}

void TMarlune::BuildLanguageMenu()
{
    // Each item of the language menu calls actLangKorExecute with itself as the sender.
    Lang_BuildMenu(mnuLang, *FindFile, [this](QAction *item) { actLangKorExecute(item); });
    MarkLanguage();
}

void TMarlune::MarkLanguage()
{
    // The items whose language name matches AppLang, ignoring case, are checked; all others are
    // unchecked.
    for (QAction *item : mnuLang->actions()) {
        item->setCheckable(true);
        item->setChecked(Lang_NameOf(item).compare(Option().AppLang, Qt::CaseInsensitive) == 0);
    }
}

void TMarlune::actLangKorExecute(QObject *sender)
{
    // The window takes the language here; the settings' change only records it.
    TMuOption chosen = Option();
    // take sets m_sAppliedLang before committing, so the WindowChanged handler sees no change and
    // does not load the language a second time.
    const auto take = [this, &chosen] {
        m_sAppliedLang = chosen.AppLang;
        m_settings.Commit(Option(), chosen);
    };
    // Lang_Choose gets the chosen language and Translate by reference; its callback takes the
    // choice and saves the options.
    Lang_Choose(Lang_NameOf(sender), this, chosen.AppLang, chosen.Translate, [this, &take] {
        take();
        SaveOptions();
    });
    // take runs here too, whether or not Lang_Choose called back.
    take();
    MarkLanguage();
    // The other open windows (title list, find) switch at the same moment, and the
    // status bar's words follow at once, not at its next refresh.
    if (const TMuHash *table = Lang_Table()) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // This window and any menus are skipped; only visible windows are switched here.
            if (top != this && top->isVisible() && !top->inherits("QMenu"))
                Lang_ApplyControl(table, top);
        }
    }
    // A title list hidden now is shown later as it is: it takes the language too.
    m_pTitleListCommands->ApplyLanguage();
    // With a null sender, the status bar is refreshed for the current view.
    MuViewDefInfo(nullptr);
}

void TMarlune::ApplyTray()
{
    const TAppDesktop &desktop = m_context.Desktop();
    // An unset TrayAvailable callback counts as having no tray.
    m_Tray = TrayStateFor(Option(), desktop.TrayAvailable && desktop.TrayAvailable());
    // The icon itself only where Qt has a tray to put it in (a test's desktop may say
    // there is one).
    if (m_Tray.Enabled && !TrayIcon && QSystemTrayIcon::isSystemTrayAvailable()) {
        // The icon is made once and kept. A later setting that turns the tray off only hides it.
        TrayIcon = new QSystemTrayIcon(windowIcon(), this);
        TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
        TrayIcon->setContextMenu(PopupMenuTray);
        connect(TrayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                        TrayIconClick();
                });
    }
    if (TrayIcon) {
        TrayIcon->setToolTip(m_sTrayHint);
        TrayIcon->setVisible(m_Tray.Enabled);
    }
    // Back from the tray when it no longer holds the window.
    if (m_Tray.TaskBarButton && m_bFormShown && !isVisible() && !m_bClosed)
        show();
}

void TMarlune::SetTheme(int value)
{
    // The theme is recorded in the settings first, and the menu check follows it.
    m_settings.Set(&TMuOption::AppTheme, value);
    actAppTheme->setChecked(value != 0);
    // The tool bar stays as it is: the panel the dark skin once hid holds it here.
    if (value != 0 && !sSkinManager->Active()) {
        // Turning the skin on also loads the language into the window again.
        sSkinManager->SetActive(true);
        Lang_Load(Option().AppLang, this, true);
    } else if (value == 0 && sSkinManager->Active()) {
        sSkinManager->SetActive(false);
    }
}

void TMarlune::actAppThemeExecute()
{
    // Any non-zero theme counts as on, so a toggle goes from 0 to 1 and from any other value to 0.
    SetTheme(Option().AppTheme == 0 ? 1 : 0);
}

void TMarlune::ApplyOptions(bool announce)
{
    m_pViewSettings->ApplyToCurrent(announce);
}

void TMarlune::ConnectViewChanges(TMuViewText *defView, TMuViewText *current)
{
    for (TMuViewText *view : {defView, current}) {
        if (view)
            connect(view, &TMuViewText::Changed, this, &TMarlune::MuViewDefChange, Qt::UniqueConnection);
    }
}

void TMarlune::ApplyTransparency()
{
    TMuViewText *view = m_pState->CurView();
    // Each property is set only when it differs, so repeated calls from MuViewDefChange change
    // nothing.
    if (view->GetTransparent() != Option().AppTransparent)
        view->SetTransparent(Option().AppTransparent);
    if (TransparentColor != Option().AppTransparent) {
        TransparentColor = Option().AppTransparent;
        // TransparentColor remembers what was last applied to the window, so the window's
        // see-through state changes only on a real switch.
        SetWindowSeeThrough(this, centralWidget(), TransparentColor);
    }
    if (TransparentColorValue != view->GetColor())
        TransparentColorValue = view->GetColor();
}

void TMarlune::MuViewDefChange(TMuViewText *)
{
    TMuViewText *current = m_pState->CurView();
    // A change of any connected view refreshes the quick-menu labels of the current view, not
    // those of the sender.
    m_pViewMode->UpdateQuickLabels(*current);
    // See-through is applied again only while it is on.
    if (Option().AppTransparent)
        ApplyTransparency();
}

void TMarlune::UpdateTabBar()
{
    // The strip shows as TabBar_IsVisible decides from the FileTabType option, the tab count and
    // full screen.
    pnlTabSetFileName->setVisible(
        TabBar_IsVisible(Option().FileTabType, TabSetFileName->count(), m_pModes->FullScreen()));
}

void TMarlune::SetTabPosition()
{
    PlaceTabStrip(pnlTabSetFileName, pnlMainBack, Option().FileTabPosition != 0);
}

void TMarlune::SetTrayHint(const QString &hint)
{
    m_sTrayHint = hint;
    if (TrayIcon)
        TrayIcon->setToolTip(hint);
}

void TMarlune::HideToTrayWhenAsked()
{
    // Without a task-bar button a minimised window is reached through the tray icon
    // alone; a window brought back from the tray stays shown.
    if (m_Tray.MinimizeToTray && isMinimized())
        hide();
}

void TMarlune::smStartTimer(QObject *)
{
    // A document opened before the start had its turn is still loading, or its end is
    // still on its way to the tab: the start's own documents and tab choice wait until
    // it is in place, so that the most recent document is the one the reader opened.
    if (m_pDocTabs->Loading()) {
        // Retried every kStartDelayMs (10 ms) by a one-shot timer until no load runs or waits.
        QTimer::singleShot(kStartDelayMs, this, [this] { smStartTimer(smStart); });
        return;
    }
    // The start timer is switched off only once the start really goes ahead.
    smStart->SetEnabled(false);
    if (Option().DrawFullScreen)
        m_pModes->SetFullScreen(true);
    FocusView();
    if (!m_slCommandLine.isEmpty()) {
        // The list is copied and cleared before opening, so nothing opens it a second time.
        const QStringList files = m_slCommandLine;
        m_slCommandLine.clear();
        for (const QString &file : files) {
            TOpenRequest request = TOpenRequest::handed(Instance_AbsolutePath(file));
            // With two or more files, every request sets onThread; a single file leaves it at its
            // default.
            request.onThread = files.size() > 1;
            Open(request);
        }
        // Command-line files take the place of both the start documents and the automatic open
        // dialog.
        return;
    }
    OpenStartDocuments();
    // The open dialog follows kOpenDialogDelayMs after the start documents were asked for.
    if (Option().FileOpenDialog)
        tmAutoFileOpen->start();
}

void TMarlune::OpenStartDocuments()
{
    // With FileOpenAuto off, nothing reopens.
    if (!Option().FileOpenAuto)
        return;
    if (Option().FileTabSave) {
        // Each load moves its document to the top of the recent-file list: the tab
        // to select is the one that was most recent before.
        const TDocAddress recent = TDocAddress::parse(FileList_First(m_context.Lists()));
        // Each saved tab reopens at its whole address and place, not as its container.
        const QString memo = m_context.Config().getMemo(QStringLiteral("@FileTab"));
        for (QStringView entry : QStringView(memo).split(u'\n')) {
            const QString line = entry.trimmed().toString();
            if (line.isEmpty())
                continue;
            // Each line of the @FileTab memo is one tab's address. Its stored position becomes the
            // start row, and reload is set.
            TOpenRequest request;
            request.address = TDocAddress::parse(line);
            request.row = request.address.position();
            request.reload = true;
            // A line that parses to an empty address is skipped.
            if (!request.address.isEmpty())
                Open(request);
        }
        // For example, with tabs A, B and C saved and B the most recent before the start, the
        // loads leave C first in the list, but B, read before them, is the tab selected.
        m_pDocTabs->SelectTabOf(recent);
        return;
    }
    // Without saved tabs, only the most recent file reopens.
    if (!m_context.Lists().Files.isEmpty())
        Open(TOpenRequest::of(m_context.Lists().Files.first()));
}

void TMarlune::tmAutoFileOpenTimer()
{
    // Stopped first, so the dialog opens once per start of the timer.
    tmAutoFileOpen->stop();
    actFileOpenExecute();
}

bool TMarlune::event(QEvent *event)
{
    const int type = static_cast<int>(event->type());
    // Program messages are consumed here whether handled or not; every other event goes to
    // QMainWindow.
    if (TMuMessageEvent::IsProgramMessage(type)) {
        const auto *message = static_cast<TMuMessageEvent *>(event);
        bool handled = false;
        AppMessage(type, message->WParam, message->LParam, handled);
        return true;
    }
    return QMainWindow::event(event);
}

void TMarlune::AppMessage(int message, int wParam, int, bool &handled)
{
    switch (message) {
    case UM_OPENFILE: {
        // A second start's message brings the window forward even when no file is read.
        BringToFront();
        QString file;
        // Only a path the second start made absolute is opened.
        if (wParam == 1 && Instance_ReadFile(file) && file.startsWith(QLatin1Char('/')))
            Open(TOpenRequest::handed(file));
        break;
    }
    case UM_FILECLOSE:
        handled = true;
        // Close and delete run through their actions, the same path as the menu items.
        actFileClose->trigger();
        break;
    case UM_FILEDELETE:
        handled = true;
        actFileDel->trigger();
        break;
    default:
        break;
    }
}

void TMarlune::BringToFront()
{
    // Clears minimized while keeping the other state flags, such as maximized.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TMarlune::FocusView()
{
    // Nothing takes focus before the first show.
    if (!m_bFormShown)
        return;
    if (m_pState->CurView())
        m_pState->CurView()->setFocus(Qt::OtherFocusReason);
}

bool TMarlune::Open(const TOpenRequest &request)
{
    // Every open request of the window goes through TDocTabs::Open.
    return m_pDocTabs->Open(request);
}

const QStringList &TMarlune::RequestedFiles() const
{
    return m_pDocTabs->RequestedFiles();
}

bool TMarlune::HasView() const
{
    return m_pDocTabs->HasView();
}

void TMarlune::RunAction(int code, int &key)
{
    m_pKeyActions->RunAction(code, key);
}

void TMarlune::MuViewDefInfo(QObject *)
{
    // Without a document tab, the status bar is refreshed with no view, showing only the two
    // reading modes.
    StatusBar->Refresh(HasView() ? m_pState->CurView() : nullptr, m_pModes->HanjaInHangul(),
                       m_pModes->KanaInHangul());
}

void TMarlune::ShowMessagePanel(const QString &text, int ms)
{
    StatusBar->ShowMessagePanel(text, ms);
}

void TMarlune::HideMessagePanel()
{
    StatusBar->HideMessagePanel();
}

void TMarlune::ShowLoadNotice()
{
    // Returns quietly until both the window state and the status bar exist.
    if (!m_pState || !StatusBar)
        return;
    TMuViewText *view = m_pState->CurView();
    const QString notice = m_loadNotices.ToShow(view);
    if (notice.isEmpty())
        return;
    ShowMessagePanel(notice, kLoadNoticeMs);
    // When the window is inactive, the notice is marked as not yet read, so it comes again once
    // the window is active.
    m_loadNotices.Shown(view, !isActiveWindow());
}

void TMarlune::MuViewDefUrlExecute(QObject *, const QString &address)
{
    // A link that is refused or cannot be opened is not reported.
    Url_Execute(address, m_urlOpener);
}

void TMarlune::HideOverlays()
{
    pnlQuickMenu->hide();
    pnlEncodeTypeMenu->hide();
}

void TMarlune::SelectTab(int index)
{
    // An index outside the tab range is ignored.
    if (index >= 0 && index < TabSetFileName->count())
        TabSetFileName->setCurrentIndex(index);
}

void TMarlune::actFileOpenExecute()
{
    m_pDocFiles->Open();
}

void TMarlune::actFileCloseExecute()
{
    m_pDocTabs->CloseView();
}

void TMarlune::actFileCloseAllExecute()
{
    m_pDocTabs->CloseAll();
}

void TMarlune::actFileDelExecute()
{
    m_pDocFiles->Delete();
}

void TMarlune::actTabPrevExecute()
{
    const int count = TabSetFileName->count();
    // With fewer than two tabs there is nothing to switch to.
    if (count < 2)
        return;
    // Wraps around. With 3 tabs and tab 0 selected, (0 + 3 - 1) % 3 = 2 selects the last tab.
    SelectTab((TabSetFileName->currentIndex() + count - 1) % count);
}

void TMarlune::actTabNextExecute()
{
    const int count = TabSetFileName->count();
    if (count < 2)
        return;
    // From the last of 3 tabs, (2 + 1) % 3 = 0 selects the first.
    SelectTab((TabSetFileName->currentIndex() + 1) % count);
}

void TMarlune::actExitExecute()
{
    // The flag makes FormCloseQuery end the program instead of sending the window to the tray.
    m_bExitRequest = true;
    close();
}

void TMarlune::AttachDropTarget()
{
    // The drop target is switched off, given its handler and target again; the window, mode and
    // list commands ask for this after their changes.
    FileDrag->SetEnabled(false);
    FileDrag->OnDrop = [this](QObject *sender) { FileDragDrop(sender); };
    FileDrag->SetTarget(this);
}

void TMarlune::FileDragDrop(QObject *)
{
    const QStringList files = FileDrag->Files();
    if (files.isEmpty())
        return;
    // A font dropped while debugging becomes the current view's font, for this run only.
    if (Option().AppDebug && files.first().toLower().endsWith(QStringLiteral(".ttf"))) {
        const int id = QFontDatabase::addApplicationFont(files.first());
        // A font file that cannot be added gives no family, and the view's font is left as it is.
        const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
        if (!family.isEmpty() && m_pState->CurView()) {
            QFont font = m_pState->CurView()->font();
            font.setFamily(family);
            m_pState->CurView()->setFont(font);
        }
        return;
    }
    // Any other drop opens each file as a request of its own.
    for (const QString &path : files)
        Open(TOpenRequest::handed(path));
}

void TMarlune::TrayIconClick()
{
    // HideToTrayWhenAsked then hides the window only if it is still minimized.
    BringToFront();
    HideToTrayWhenAsked();
}

void TMarlune::WMSysCommandMinimize()
{
    HideToTrayWhenAsked();
}

bool TMarlune::FormCloseQuery()
{
    // Closing without the exit command while the tray is enabled only minimizes the window,
    // sending it to the tray when asked.
    if (!m_bExitRequest && m_Tray.Enabled) {
        showMinimized();
        HideToTrayWhenAsked();
        return false;
    }
    // No change is lost by ending the program, and a save running ends whole first.
    if (!m_pWholeText->After(m_pDocTabs->Saver().SavingView(), [this] { close(); }, "close"))
        return false;
    // A document said yes to is written first; the end is asked for again after it.
    return m_pDocTabs->AskSaveAll([this] { close(); });
}

void TMarlune::closeEvent(QCloseEvent *event)
{
    // Once FormClose has run, a later close is accepted at once without asking again.
    if (m_bClosed) {
        event->accept();
        return;
    }
    // A refused query keeps the window open; the waits it set up call close() again later.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

void TMarlune::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TMarlune::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // A minimize by any means goes through the tray check.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        WMSysCommandMinimize();
    // A load notice is read only in an active window: one shown meanwhile comes again.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            ShowLoadNotice();
        else
            m_loadNotices.Covered();
    }
}

void TMarlune::FormClose()
{
    // Set first, because SaveOptions, ApplyTray and closeEvent all read it.
    m_bClosed = true;
    m_pDesktopOpener->LetGo();
    if (m_pState->CurView())
        m_pState->CurView()->SetAutoScroll(false);
    // The tab places go into the recent-file list before the options are saved.
    m_pDocTabs->SaveViewsToList();
    // The real window state is recorded before the window is reset and hidden; SaveOptions uses
    // this value because m_bClosed is set.
    m_settings.Set(&TMuOption::WindowState, windowStateValue(windowState()));
    setWindowState(Qt::WindowNoState);
    hide();
    m_pTitleListCommands->CloseTitleList();
    SaveOptions();
    Instance_Free();
    DialogOpen_Free(this);
    MuView_Font_Clear();
    MuUtils::clearTempFiles();
    NodeMan.clearTempFiles();
    // The end of the process is signalled last, after the temporary files are cleared.
    emit EndProcess(0);
}

// ---- Recent files and favourite folders -----------------------------------------------

void TMarlune::CreateListMenus()
{
    // Set up before connecting, so each menu already has its clear item and separator as its two
    // fixed items.
    ListMenu_Setup(pmFile, mnuHistoryClear);
    ListMenu_Setup(pmFolder, mnuFavorClear);
    connect(pmFile, &QMenu::aboutToShow, this, &TMarlune::pmFilePopup);
    connect(pmFolder, &QMenu::aboutToShow, this, &TMarlune::pmFolderPopup);
    // Only generated items open anything; the clear item runs through its own action.
    connect(pmFile, &QMenu::triggered, this, [this](QAction *item) {
        if (!ListMenu_ChosenEntry(pmFile, item).isEmpty())
            FileMenuItemClick(item);
    });
    connect(pmFolder, &QMenu::triggered, this, [this](QAction *item) {
        if (!ListMenu_ChosenEntry(pmFolder, item).isEmpty())
            FolderMenuItemClick(item);
    });
}

void TMarlune::MuViewDefGetPos(TMuViewText *sender, const QString &fileInfo, int &pos)
{
    FileList_ViewGetPos(m_context.Lists(), sender, fileInfo, pos);
}

void TMarlune::actFolderAddExecute()
{
    // Nothing is added without a document that has at least one line.
    if (!HasView() || !m_pState->CurView() || m_pState->CurView()->GetLineCount() < 1)
        return;
    // The folder of the current document's disk file is added, and a message confirms it for 1000
    // ms.
    FolderList_Add(m_context.Lists(), MuUtils::extractFilePath(m_pState->CurView()->Address().file()));
    ShowMessagePanel(Lang_GetMsg(mlFolderAdd), 1000);
}

void TMarlune::actFileOpenHistoryExecute()
{
    HideOverlays();
    // The drop-down opens under its tool-bar button when the tool bar is shown.
    ListMenu_DropDown(pmFile, centralWidget(), pnlToolBarTop,
                      findChild<QAbstractButton *>(QStringLiteral("btnFileOpenHistory")));
}

void TMarlune::actFolderOpenExecute()
{
    ListMenu_DropDown(pmFolder, centralWidget(), pnlToolBarTop,
                      findChild<QAbstractButton *>(QStringLiteral("btnFolderOpen")));
}

void TMarlune::pmFilePopup()
{
    // Rebuilt at every opening, so the menu shows the list as it is at that moment.
    FileListMenu_Rebuild(pmFile, &m_context.Lists().Files);
}

void TMarlune::pmFolderPopup()
{
    FolderListMenu_Rebuild(pmFolder, &m_context.Lists().Folders);
}

void TMarlune::mnuHistoryClearClick()
{
    FileList_Clear(m_context.Lists());
}

void TMarlune::mnuFavorClearClick()
{
    FolderList_Clear(m_context.Lists());
}

void TMarlune::FileMenuItemClick(QObject *sender)
{
    if (!qobject_cast<QAction *>(sender))
        return;
    // The entry read back from the item's tool tip is the whole recent-file line.
    Open(TOpenRequest::of(ListMenu_ItemEntry(sender)));
}

void TMarlune::FolderMenuItemClick(QObject *sender)
{
    if (!qobject_cast<QAction *>(sender))
        return;
    HideOverlays();
    const QString folder = ListMenu_ItemEntry(sender);
    // Only one file is opened.
    QString file;
    // Either the tablet open dialog or the system file dialog starts in the chosen folder.
    if (Option().DialogOpenTablet) {
        DialogOpen_Create(this, SystemVolumes,
                          {&m_context.Config(), &m_context.Lists(), TAppPaths::OpenFilter()});
        DialogOpen_SetPath(this, folder);
        file = DialogOpen_GetFile(this);
    } else {
        file = MuDialogs::getOpenFileName(this, Lang_GetMsg(mlMsgFileOpen), folder,
                                          MuDialogs::qtFilter(TAppPaths::OpenFilter()));
    }
    // A cancelled dialog gives an empty name, and nothing opens.
    if (!file.isEmpty())
        Open(TOpenRequest::handed(file));
}

// ---- Saving, reloading and neighbouring files -----------------------------------------

void TMarlune::actFileSaveExecute()
{
    m_pDocFiles->Save();
}

void TMarlune::actFileSaveAsExecute()
{
    m_pDocFiles->SaveAs();
}

void TMarlune::actFileSaveWordWrapExecute()
{
    m_pDocFiles->SaveWordWrap();
}

void TMarlune::actFileReloadExecute()
{
    m_pDocFiles->Reload();
}

void TMarlune::actFileOpenPrevExecute()
{
    OpenNeighbour(false);
}

void TMarlune::actFileOpenNextExecute()
{
    OpenNeighbour(true);
}

void TMarlune::actFileEditExecute()
{
    m_pDocFiles->Edit();
}

QString TMarlune::OpenSiblingFile(bool next)
{
    return m_pDocFiles->OpenSiblingFile(next);
}

bool TMarlune::OpenNeighbour(bool next)
{
    return m_pDocFiles->OpenNeighbour(next);
}

void TMarlune::MuViewDefFileFirst(TMuViewText *)
{
    // The view's request for the previous file calls FileEnd with false; the request for the next
    // file calls it with true.
    m_pDocFiles->FileEnd(false);
}

void TMarlune::MuViewDefFileLast(TMuViewText *)
{
    m_pDocFiles->FileEnd(true);
}
