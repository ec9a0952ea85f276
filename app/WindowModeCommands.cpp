/*
 * Arranges the main window's panels and modes. Setup looks each action up by name in the shared
 * command table and skips names it cannot find. It uses them to build the tool bar, the tab popup
 * menu and the help rows, and to hand the full-screen, frame and on-top toggles to TWindowModes.
 * When TWindowModes signals a full-screen or borderless change, SwitchFullScreen hides or restores
 * the panels while holding the view's position. Event filters on the window, tab strip, button row
 * and size grip send resizes, right clicks, double clicks and grip presses to their handlers. Work
 * for other parts leaves through signals.
 */
#include "app/WindowModeCommands.h"

#include "app/DocumentViews.h"
#include "app/StatusBar.h"
#include "core/MuConfig.h"
#include "platform/ProgramFolder.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"
#include "services/MuWindowState.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QToolButton>
#include <QWindow>

#include <array>
#include <utility>

namespace {

// The reading position kept while the window switches in or out of full screen.
constexpr int kSwitchPosSlot = 9;
// The address WindowMode_UpdateUrl hands to the update command.
const QString kUpdateAddress = QStringLiteral("https://marlune.github.io/update.html");

// One tool button. BuildToolBar uses the name as the object name, so both fit() and the give-way
// order find the button by it.
struct ToolButtonSpec {
    const char *name;
    const char16_t *caption;
    const char16_t *hint;
    const char *action; // run on click; null: the button has its own handler
};

// Buttons in left-to-right order. Only btnBlockStart has no action; BuildToolBar makes it
// checkable and wires it to btnBlockStartClick.
constexpr std::array<ToolButtonSpec, 15> kToolButtons{{
    {"btnFileOpen", u"열기", u"파일 열기", "actFileOpen"},
    {"btnFileOpenHistory", u"최근", u"최근 작업문서", "actFileOpenHistory"},
    {"btnFolderOpen", u"폴더", u"즐겨찾기 열기", "actFolderOpen"},
    {"btnFileClose", u"닫기", u"파일 닫기", "actFileClose"},
    {"btnBlockStart", u"블럭", u"블럭 지정", nullptr},
    {"btnBlockCopy", u"복사", u"복사 하기", "actBlockCopy"},
    {"btnTextFind", u"찾기", u"문자열 찾기", "actTextFind"},
    {"btnLineMove", u"이동", u"줄 이동", "actLineMove"},
    {"btnBookMarkAdd", u"추가", u"책갈피 추가", "actBookMarkAdd"},
    {"btnBookMarkList", u"책갈피", u"책갈피 보기", "actBookMarkView"},
    {"btnListTitle", u"제목", u"제목 리스트", "actListTitle"},
    {"btnSplitScreen", u"분할", u"화면 분할", "actSplitScreen"},
    {"btnAutoScroll", u"자동", u"자동 스크롤", "actAutoScroll"},
    {"btnFullScreen", u"전체", u"전체 화면", "actFullScreen"},
    {"btnOption", u"설정", u"환경 설정", "actOption"},
}};

// When the window is too narrow for the whole tool bar, buttons give way whole in this
// order: the ones a reader can best reach elsewhere first, opening and settings last.
constexpr std::array<const char *, 15> kToolBarGiveWay{{
    "btnSplitScreen",
    "btnBlockStart",
    "btnBlockCopy",
    "btnAutoScroll",
    "btnBookMarkAdd",
    "btnLineMove",
    "btnFullScreen",
    "btnFolderOpen",
    "btnListTitle",
    "btnTextFind",
    "btnBookMarkList",
    "btnFileClose",
    "btnFileOpenHistory",
    "btnOption",
    "btnFileOpen",
}};

// Keeps the tool buttons that fit the bar whole and hides the others, in their give-way
// order, whenever the bar's width or the buttons' captions (another language) change.
class TToolBarFit : public QObject {
public:
    // Parented to the bar, so it is deleted with the bar. The width hint of keep is always
    // reserved ahead of the buttons.
    TToolBarFit(QWidget *bar, QWidget *keep) : QObject(bar), m_bar(bar), m_keep(keep)
    {
        // Filtering the bar's own events lets fit() run on each resize or layout request without a
        // subclass of the bar.
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // LayoutRequest covers changed size hints, such as new captions; Resize covers a change in
        // width.
        if (watched == m_bar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            fit();
        // The event is never consumed, so the bar still lays itself out.
        return QObject::eventFilter(watched, event);
    }

private:
    // Hides buttons in give-way order until the rest, each counted with one spacing, fit the room
    // left after the margins and the kept widget.
    void fit()
    {
        auto *row = qobject_cast<QBoxLayout *>(m_bar->layout());
        // With no box layout nothing is fitted. m_fitting stops a nested call while a fit is
        // running.
        if (!row || m_fitting)
            return;
        m_fitting = true;
        const QMargins margins = row->contentsMargins();
        // A negative spacing counts as 0, so it cannot shrink the sum.
        const int spacing = std::max(row->spacing(), 0);
        // Example: a bar 400 wide with margins 2 and 2 and a check box hint of 50 leaves room 346.
        const int room = m_bar->width() - margins.left() - margins.right() - m_keep->sizeHint().width();
        // Hidden buttons are counted too, so each fit starts from the full set.
        int needed = 0;
        for (QToolButton *button : m_bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            needed += button->sizeHint().width() + spacing;
        QSet<QObject *> hidden;
        // Example: needed 420 against room 346. Dropping the split button (hint 40, spacing 1)
        // gives 379, still too wide, so the block button goes next, and so on.
        for (const char *name : kToolBarGiveWay) {
            if (needed <= room)
                break;
            // A name with no matching button is passed over and leaves needed unchanged.
            if (auto *button = m_bar->findChild<QToolButton *>(QLatin1String(name))) {
                hidden.insert(button);
                needed -= button->sizeHint().width() + spacing;
            }
        }
        // Every button not chosen is shown again, so a bar that has grown wider brings back
        // buttons dropped earlier.
        for (QToolButton *button : m_bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            button->setVisible(!hidden.contains(button));
        m_fitting = false;
    }

    // The row holding the buttons, and also this object's parent.
    QWidget *m_bar;
    QWidget *m_keep;
    // Set only while fit() runs.
    bool m_fitting = false;
};

// The help rows in the order of TWindowModeCommands::HelpDocument.
struct HelpSpec {
    const char *action;
    // A bare file name. Setup stores it as the action's tooltip, and OpenHelp reads it back from
    // there.
    const char *file;
};

// Setup indexes this array for each of kHelpDocuments entries.
constexpr std::array<HelpSpec, 4> kHelpFiles{{
    {"actMuHelp", "MuHelp.txt"},
    {"actMarlune", "Marlune.txt"},
    {"actUpdateText", "Mu-Up.txt"},
    {"actUpdateHistory", "History.txt"},
}};

// Gives the box layout of the bar's parent, where the tool bar sits as a row. It returns null when
// the bar has no parent or that layout is not a box layout.
QBoxLayout *columnOf(QWidget *bar)
{
    QWidget *parent = bar->parentWidget();
    return parent ? qobject_cast<QBoxLayout *>(parent->layout()) : nullptr;
}

} // namespace

// Joins a bare file name to the help folder. Example: " MuHelp.txt " gives "help/MuHelp.txt",
// while "../x", "a/b", "a..b.txt" and an empty name all give an empty string.
QString WindowMode_HelpPath(const QString &helpFolder, const QString &hint)
{
    // Trimming makes surrounding whitespace in the tooltip harmless.
    const QString name = hint.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral("..")))
        return QString();
    // QDir::filePath joins the folder and the name with a separator.
    return QDir(helpFolder).filePath(name);
}

// Wraps the fixed update address in a URL.
QUrl WindowMode_UpdateUrl()
{
    return QUrl(kUpdateAddress);
}

// Keeps references to every collaborator, so each must outlive this object; only owner becomes the
// QObject parent.
TWindowModeCommands::TWindowModeCommands(TMuWindowState &state, TMuSettings &settings, TMuConfig &config,
                                         TWindowModes &modes, const TDocumentViews &documents,
                                         const TMuCommandTable &commands, QMainWindow &window,
                                         QWidget &toolBar, QTabBar &tabs, QWidget &statusBar, QLabel &grip,
                                         QWidget &quickMenu, QWidget &encodeMenu, QObject *owner)
    : QObject(owner), m_state(state), m_settings(settings), m_config(config), m_modes(modes),
      m_documents(documents), m_commands(commands), m_window(window), m_toolBar(toolBar), m_tabs(tabs),
      m_statusBar(statusBar), m_grip(grip), m_quickMenu(quickMenu), m_encodeMenu(encodeMenu)
{
    // The name lets this object be found among the owner's children.
    setObjectName(QStringLiteral("WindowModeCommands"));
    // TWindowModes decides when a mode changes, and this object only follows it by rearranging the
    // panels.
    connect(&m_modes, &TWindowModes::FullScreenChanged, this, &TWindowModeCommands::FollowFullScreen);
    connect(&m_modes, &TWindowModes::BorderlessChanged, this, &TWindowModeCommands::FollowBorderless);
}

// Rows for the commands handled here. The three rows with a null handler are the ones Setup binds
// to TWindowModes.
std::vector<TMuCommandRow<TWindowModeCommands>> TWindowModeCommands::Rows()
{
    using C = TWindowModeCommands;
    using K = QKeySequence;
    // F belongs to the key table: the caption only shows it.
    return {
        {"actTopWindow", u"최상단 윈도우로...", {K(Qt::CTRL | Qt::Key_W)}, true, nullptr},
        {"actShowMenu", u"메인 메뉴 보이기", {K(Qt::CTRL | Qt::Key_F5)}, true, &C::actShowMenuExecute},
        {"actShowToolBar", u"아이콘메뉴 보이기", {K(Qt::CTRL | Qt::Key_F6)}, true, &C::actShowToolBarExecute},
        {"actShowStatusBar",
         u"상태표시줄 보이기",
         {K(Qt::CTRL | Qt::Key_F7)},
         true,
         &C::actShowStatusBarExecute},
        {"actFullScreen", u"전체 화면(&F)\tF", {K(Qt::CTRL | Qt::Key_L)}, true, nullptr},
        {"actWindowFrame", u"창 테두리 변경", {K(Qt::CTRL | Qt::Key_F11)}, true, nullptr},
        {"actMaximize", u"", {}, false, &C::actMaximizeExecute},
        {"actMinimize", u"", {}, false, &C::actMinimizeExecute},
        {"actMinMax", u"", {}, false, &C::actMinMaxExecute},
        {"actEsc", u"Esc", {}, false, &C::actEscExecute},
        {"actMuHelp", u"Marlune 도움말(&H)", {K(Qt::SHIFT | Qt::Key_F1)}, false, &C::actMuHelpExecute},
        {"actMarlune", u"Marlune란?", {K(Qt::Key_F1)}, false, &C::actMarluneExecute},
        {"actUpdateText", u"업데이트 내용(&U)", {K(Qt::SHIFT | Qt::Key_F2)}, false, &C::actUpdateTextExecute},
        {"actUpdateHistory",
         u"Marlune 역사",
         {K(Qt::SHIFT | Qt::Key_F3)},
         false,
         &C::actUpdateHistoryExecute},
        {"actUpdate", u"Marlune 업데이트", {K(Qt::ALT | Qt::Key_U)}, false, &C::actUpdateExecute},
        {"actAbout", u"Marlune는(&A)", {K(Qt::ALT | Qt::Key_F1)}, false, &C::actNothingExecute},
        {"actFilePrint", u"인쇄(&P)", {K(Qt::CTRL | Qt::Key_P)}, false, &C::actNothingExecute},
        {"actIndentSize", u"", {}, false, &C::actNothingExecute},
    };
}

// Needs the command table filled first, because every lookup below skips actions it cannot find.
void TWindowModeCommands::Setup()
{
    // These three toggles have no handler of their own; TWindowModes takes them over through Bind.
    m_modes.Bind(Action("actFullScreen"), TWindowModes::Mode::FullScreen);
    m_modes.Bind(Action("actWindowFrame"), TWindowModes::Mode::Borderless);
    m_modes.Bind(Action("actTopWindow"), TWindowModes::Mode::StayOnTop);
    // Cached for the toggles and SyncChecks; each stays null if the table lacks it.
    m_showMenu = Action("actShowMenu");
    m_showToolBar = Action("actShowToolBar");
    m_showStatusBar = Action("actShowStatusBar");
    // The help file name is parked on the action's tooltip, and OpenHelp reads it back from there.
    for (int document = 0; document < kHelpDocuments; ++document) {
        m_helpActions[document] = Action(kHelpFiles[document].action);
        if (QAction *action = m_helpActions[document])
            action->setToolTip(QLatin1String(kHelpFiles[document].file));
    }
    BuildToolBar();
    BuildPopupMenu();
    // The window filter catches resizes, the tab filter catches right clicks and the grip filter
    // catches presses.
    m_window.installEventFilter(this);
    m_tabs.installEventFilter(this);
    // The grip is a label with a diagonal resize cursor; pressing it starts a system resize.
    m_grip.setText(QStringLiteral("◢"));
    m_grip.setCursor(Qt::SizeFDiagCursor);
    m_grip.installEventFilter(this);
    // The grip is added as the status bar layout's last widget, and only if that layout exists.
    if (QLayout *row = m_statusBar.layout())
        row->addWidget(&m_grip);
    m_grip.show();
}

// Brings the three check marks and the check box in line with the stored settings. It only ever
// hides the tool bar, never shows it.
void TWindowModeCommands::SyncChecks()
{
    // A missing action is skipped.
    const auto check = [](QAction *action, bool on) {
        if (action)
            action->setChecked(on);
    };
    check(m_showMenu, m_settings.Get().ShowMenu);
    check(m_showToolBar, m_settings.Get().ShowToolBar);
    check(m_showStatusBar, m_settings.Get().ShowStatusBar);
    chkToolBarFix->setChecked(m_settings.Get().ShowToolBar);
    // A hidden tool bar leaves the layout, so that it slides in at the top edge; the
    // window shows it (or not, under the dark skin).
    if (!m_settings.Get().ShowToolBar)
        ShowToolBar(false);
}

// Looks an action up by object name in the command table; the result is null when absent.
QAction *TWindowModeCommands::Action(const char *name) const
{
    return m_commands.Find(QLatin1String(name));
}

// True when a document is open, which block marking needs.
bool TWindowModeCommands::HasView() const
{
    return m_documents.HasDocument();
}

// Closes both overlay panels. The window repaints only when the quick menu was up, so the area
// under it is drawn again.
void TWindowModeCommands::HideMenus()
{
    if (m_quickMenu.isVisible()) {
        m_quickMenu.hide();
        m_window.update();
    }
    m_encodeMenu.hide();
}

// ---- Tool bar and menus -------------------------------------------------------------------

void TWindowModeCommands::BuildToolBar()
{
    // Nests three layers: the bar, ToolBarPanel and ToolBarPanel2. ToolBarPanel2 holds the
    // buttons, a stretch and the check box, and TToolBarFit hides whatever does not fit.
    auto *outer = new QHBoxLayout(&m_toolBar);
    outer->setContentsMargins(0, 0, 0, 0);
    ToolBarPanel = new QWidget(&m_toolBar);
    ToolBarPanel->setObjectName(QStringLiteral("ToolBarPanel"));
    // A narrow window clips the buttons rather than being held wide by them.
    ToolBarPanel->setSizePolicy(QSizePolicy::Ignored, ToolBarPanel->sizePolicy().verticalPolicy());
    outer->addWidget(ToolBarPanel);
    // The bar paints its own background, so it is opaque wherever it is placed.
    m_toolBar.setAutoFillBackground(true);
    auto *strip = new QHBoxLayout(ToolBarPanel);
    strip->setContentsMargins(0, 0, 0, 0);
    ToolBarPanel2 = new QWidget(ToolBarPanel);
    ToolBarPanel2->setObjectName(QStringLiteral("ToolBarPanel2"));
    // Filtered for left double clicks, which become ResamplerStepRequested.
    ToolBarPanel2->installEventFilter(this);
    // Stretch factor 1 lets the row take the panel's full width.
    strip->addWidget(ToolBarPanel2, 1);
    auto *row = new QHBoxLayout(ToolBarPanel2);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    // NoFocus keeps keyboard focus wherever it was when a button is clicked.
    for (const ToolButtonSpec &spec : kToolButtons) {
        auto *button = new QToolButton(ToolBarPanel2);
        button->setObjectName(QLatin1String(spec.name));
        button->setText(QString::fromUtf16(spec.caption));
        button->setToolTip(QString::fromUtf16(spec.hint));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        row->addWidget(button);
        // A click triggers the table action, so button, menu entry and shortcut share one handler.
        // An action missing from the table leaves the button inert.
        if (spec.action) {
            if (QAction *action = Action(spec.action))
                connect(button, &QToolButton::clicked, action, &QAction::trigger);
        }
    }
    // Kept for btnBlockStartClick, which reads and resets its check state.
    btnBlockStart = ToolBarPanel2->findChild<QToolButton *>(QStringLiteral("btnBlockStart"));
    btnBlockStart->setCheckable(true);
    connect(btnBlockStart, &QToolButton::clicked, this, [this] { btnBlockStartClick(); });
    btnBlockCopy = ToolBarPanel2->findChild<QToolButton *>(QStringLiteral("btnBlockCopy"));
    // The stretch pushes the check box to the right end.
    row->addStretch(1);
    chkToolBarFix = new QCheckBox(QStringLiteral("고정"), ToolBarPanel2);
    chkToolBarFix->setObjectName(QStringLiteral("chkToolBarFix"));
    chkToolBarFix->setFocusPolicy(Qt::NoFocus);
    // A checked box mirrors the ShowToolBar setting, which keeps the bar in the layout.
    chkToolBarFix->setChecked(m_settings.Get().ShowToolBar);
    connect(chkToolBarFix, &QCheckBox::clicked, this, [this] { chkToolBarFixClick(); });
    row->addWidget(chkToolBarFix);
    // Owned by ToolBarPanel2 through its QObject parent, so no pointer is kept.
    new TToolBarFit(ToolBarPanel2, chkToolBarFix);
}

// Builds the menu TabSetFileNameRightUp opens over the tab strip.
void TWindowModeCommands::BuildPopupMenu()
{
    PopupMenuMain = new QMenu(&m_window);
    PopupMenuMain->setObjectName(QStringLiteral("PopupMenuMain"));
    for (const char *name : {"actFileClose", "actFileReload", "", "actFullScreen", "actShowMenu",
                             "actShowToolBar", "actShowStatusBar", "actTopWindow"}) {
        // An empty name marks a separator, and actions missing from the table are skipped.
        if (!*name)
            PopupMenuMain->addSeparator();
        else if (QAction *action = Action(name))
            PopupMenuMain->addAction(action);
    }
}

// Appends View, Window and Help menus. The actions are the same objects the tool bar and popup
// use, so a check mark shows the same state everywhere.
void TWindowModeCommands::AddMenus(QMenuBar *menu)
{
    // An empty name marks a separator, and missing actions are skipped.
    const auto fill = [this](QMenu *target, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (!*name)
                target->addSeparator();
            else if (QAction *action = Action(name))
                target->addAction(action);
        }
    };
    QMenu *view = menu->addMenu(QStringLiteral("보기(&V)"));
    view->setObjectName(QStringLiteral("mnuView"));
    fill(view, {"actChangeHangul",
                "actChangeFontType",
                "",
                "actFontSizeInc",
                "actFontSizeDec",
                "actLineSpaceInc",
                "actLineSpaceDec",
                "actCharSpaceInc",
                "actCharSpaceDec",
                "",
                "actWordWrap",
                "actWordWrapMode",
                "actWordWrapAlign",
                "actIndent",
                "actTrimLine",
                "actReplaceQuot",
                "actViewHtml",
                "",
                "actTextArrange",
                "",
                "actSplitScreen",
                "actAutoScroll",
                "actAutoScrollFast",
                "actAutoScrollSlow",
                "",
                "actViewPosLeft",
                "actViewPosRight",
                "actViewPosUp",
                "actViewPosDown"});
    QMenu *window = menu->addMenu(QStringLiteral("창(&W)"));
    window->setObjectName(QStringLiteral("mnuWindow"));
    fill(window, {"actShowMenu", "actShowToolBar", "actShowStatusBar", "", "actFullScreen", "actWindowFrame",
                  "actTopWindow"});
    QMenu *help = menu->addMenu(QStringLiteral("도움말(&H)"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    fill(help, {"actMuHelp", "actMarlune", "actUpdateText", "actUpdateHistory", "", "actUpdate"});
}

// Showing puts the bar back at the top of the parent's column if it was taken out; hiding takes it
// out so the column closes the gap. indexOf keeps repeated calls from inserting or removing twice.
void TWindowModeCommands::ShowToolBar(bool on)
{
    QWidget *bar = &m_toolBar;
    QBoxLayout *column = columnOf(bar);
    if (on) {
        // Index 0 makes it the topmost row.
        if (column && column->indexOf(bar) < 0)
            column->insertWidget(0, bar);
        bar->show();
        return;
    }
    bar->hide();
    if (column && column->indexOf(bar) >= 0)
        column->removeWidget(bar);
}

// Stores the box's new state as ShowToolBar and mirrors it on the menu check. In full screen the
// bar stays hidden until SwitchFullScreen applies the setting on leaving.
void TWindowModeCommands::chkToolBarFixClick()
{
    HideMenus();
    const bool on = chkToolBarFix->isChecked();
    // Nothing changes when the box already matches the setting.
    if (on == m_settings.Get().ShowToolBar)
        return;
    m_settings.Set(&TMuOption::ShowToolBar, on);
    if (m_showToolBar)
        m_showToolBar->setChecked(on);
    if (!InFullScreen())
        ShowToolBar(on);
}

// Only emits the signal; its receiver decides what happens.
void TWindowModeCommands::ToolBarPanel2DblClick()
{
    emit ResamplerStepRequested();
}

// With no open document the button springs back unchecked. Otherwise checking it begins a block in
// the current view, and unchecking does nothing here.
void TWindowModeCommands::btnBlockStartClick()
{
    HideMenus();
    if (!HasView()) {
        btnBlockStart->setChecked(false);
        return;
    }
    if (btnBlockStart->isChecked())
        m_state.CurView()->BlockBegin();
}

// ---- Window modes -------------------------------------------------------------------------

void TWindowModeCommands::actShowMenuExecute()
{
    // The stored flag is toggled first and then read back for the check mark and the bar. In full
    // screen only the setting changes, and leaving full screen applies it.
    m_settings.Set(&TMuOption::ShowMenu, !m_settings.Get().ShowMenu);
    m_showMenu->setChecked(m_settings.Get().ShowMenu);
    if (InFullScreen())
        return;
    QMenuBar *menu = m_window.menuBar();
    menu->setVisible(m_settings.Get().ShowMenu);
    // A menu bar shown while AppTheme is above 0 also raises LanguageRequested.
    if (m_settings.Get().ShowMenu && m_settings.Get().AppTheme > 0)
        emit LanguageRequested();
}

void TWindowModeCommands::actShowToolBarExecute()
{
    // Turning the bar on only updates the checks here; it is not shown by this method.
    m_settings.Set(&TMuOption::ShowToolBar, !m_settings.Get().ShowToolBar);
    m_showToolBar->setChecked(m_settings.Get().ShowToolBar);
    chkToolBarFix->setChecked(m_settings.Get().ShowToolBar);
    // A hidden tool bar leaves the layout, so that it slides in at the top edge; the
    // window shows it (or not, under the dark skin).
    if (!m_settings.Get().ShowToolBar)
        ShowToolBar(false);
}

void TWindowModeCommands::actShowStatusBarExecute()
{
    // In full screen only the setting changes, and leaving full screen applies it.
    m_settings.Set(&TMuOption::ShowStatusBar, !m_settings.Get().ShowStatusBar);
    m_showStatusBar->setChecked(m_settings.Get().ShowStatusBar);
    if (!InFullScreen())
        m_statusBar.setVisible(m_settings.Get().ShowStatusBar);
}

void TWindowModeCommands::FollowFullScreen(bool on)
{
    HideMenus();
    // maximise=true switches the window state to full screen.
    SwitchFullScreen(on, true);
}

void TWindowModeCommands::FollowBorderless(bool on)
{
    // Full screen, when it comes, ends the borderless window first (TWindowModes).
    HideMenus();
    // maximise=false only removes the frame and keeps the geometry.
    SwitchFullScreen(on, false);
}

void TWindowModeCommands::SetFrameless(bool on)
{
    QMainWindow *window = &m_window;
    // Returns early when the flag already matches, because changing window flags hides a visible
    // Qt window.
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) == on)
        return;
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::FramelessWindowHint, on);
    // The window is shown again after the flag change, since setting flags hid it.
    if (shown)
        window->show();
}

// on=true enters the mode. maximise chooses the full-screen state (true) or a frameless window
// (false). Panels coming and going would move the text, so the reading position is saved and
// change and draw notifications are held until the end.
void TWindowModeCommands::SwitchFullScreen(bool on, bool maximise)
{
    QMainWindow *window = &m_window;
    TMuViewText *view = m_state.CurView();
    view->ViewPos_Save(kSwitchPosSlot);
    // While this is set, FormResize does not record the resizes caused here as the window's place.
    m_bSwitching = true;
    // The returned hold states are passed back at the end, which restores whatever holding was in
    // force before.
    const bool changeHeld = view->HoldChanged(true);
    const bool drawHeld = view->HoldDrawn(true);
    view->beginUpdateBuf();
    if (on) {
        // Kept so that leaving can re-maximise a window that was maximised before.
        m_nStateBeforeFull = window->windowState();
        if (maximise) {
            // For a maximised window geometry() is the maximised size, so its normal geometry is
            // kept to return to.
            m_rcBeforeFull = window->isMaximized() ? window->normalGeometry() : window->geometry();
            // Only a window that is neither maximised nor minimised has its place written to the
            // settings and the config.
            if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
                m_settings.SetPlace(m_rcBeforeFull);
                SaveWindowPos(m_config, m_settings.Get(), 0);
                SaveWindowSize(m_config, m_settings.Get(), 0);
            }
        }
        // Every panel is hidden no matter what the settings say; the settings stay untouched for
        // restoring.
        ShowToolBar(false);
        if (QWidget *strip = m_tabs.parentWidget())
            strip->hide();
        m_statusBar.hide();
        view->SetFullScreen(true);
        window->menuBar()->hide();
        // Clears the min and max bits and then adds full screen. Example: Maximized becomes
        // FullScreen.
        if (maximise)
            window->setWindowState((window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) |
                                   Qt::WindowFullScreen);
        else
            SetFrameless(true);
    } else {
        // Panels come back from the settings, not from what was visible before, so toggles made
        // during full screen take effect now.
        ShowToolBar(m_settings.Get().ShowToolBar);
        // The tab strip, hidden through its parent above, is brought back by the receiver.
        emit TabBarUpdateRequested();
        m_statusBar.setVisible(m_settings.Get().ShowStatusBar);
        view->SetFullScreen(false);
        if (maximise) {
            // Returning to no state first makes setGeometry apply to the normal window, and the
            // window is then re-maximised if it was maximised before.
            window->setWindowState(Qt::WindowNoState);
            // The saved rectangle is invalid until a full-screen entry stores one.
            if (m_rcBeforeFull.isValid())
                window->setGeometry(m_rcBeforeFull);
            if (m_nStateBeforeFull & Qt::WindowMaximized)
                window->setWindowState(Qt::WindowMaximized);
        } else {
            SetFrameless(false);
        }
        window->menuBar()->setVisible(m_settings.Get().ShowMenu);
    }
    // The buffer update ends before the position is restored, so the restore works on the final
    // layout.
    view->endUpdateBuf();
    view->ViewPos_Restore(kSwitchPosSlot);
    view->HoldChanged(changeHeld);
    view->HoldDrawn(drawHeld);
    m_bSwitching = false;
    emit DropTargetNeeded();
}

void TWindowModeCommands::actMaximizeExecute()
{
    QMainWindow *window = &m_window;
    // Clears minimised and full screen first. Example: FullScreen becomes NoState and then
    // Maximized.
    if (!window->isMaximized())
        window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen));
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void TWindowModeCommands::actMinimizeExecute()
{
    // Minimising sends the window to the tray where the settings ask for it
    // (the window's own minimise handling).
    m_window.setWindowState(m_window.windowState() | Qt::WindowMinimized);
}

void TWindowModeCommands::actMinMaxExecute()
{
    QMainWindow *window = &m_window;
    // Toggles between maximised and normal; maximising goes through actMaximizeExecute.
    if (window->isMaximized())
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
    else
        actMaximizeExecute();
}

void TWindowModeCommands::actEscExecute()
{
    // Passes the MouseEsc setting on; the receiver performs the action it names.
    emit ActionRequested(m_settings.Get().MouseEsc);
}

void TWindowModeCommands::OpenHelp(HelpDocument document)
{
    // Nothing is emitted for a missing action or for a tooltip name that WindowMode_HelpPath
    // rejects.
    const QAction *action = m_helpActions[document];
    if (!action)
        return;
    // Each document is looked for on its own among the shipped data, so a help/
    // folder in the program folder that lacks one still finds the shipped one.
    const QString relative = WindowMode_HelpPath(QStringLiteral("help"), action->toolTip());
    if (!relative.isEmpty())
        emit OpenRequested(ProgramFolder::shippedFile(relative));
}

void TWindowModeCommands::actUpdateExecute()
{
    // The URL goes out as a string.
    emit UrlRequested(WindowMode_UpdateUrl().toString());
}

// ---- Placing, grip and tab strip -------------------------------------------------------------

void TWindowModeCommands::PlaceOverlayPanels()
{
    QMainWindow *window = &m_window;
    // Recorded so FormResize can tell a move to another monitor; indexOf gives -1 for an unlisted
    // screen.
    m_nLastMonitor = int(QGuiApplication::screens().indexOf(window->screen()));
    m_nLastLeft = window->x();
    // Both overlays are placed in the quick menu parent's coordinates. Without that parent nothing
    // is placed, although the monitor is still recorded.
    QWidget *host = m_quickMenu.parentWidget();
    if (!host)
        return;
    if (TMuViewText *view = m_state.CurView()) {
        QWidget *quick = &m_quickMenu;
        const QPoint topLeft = view->mapTo(host, QPoint(0, 0));
        // The quick menu is aligned to the view's top-right corner. Example: a view at (0,30) that
        // is 800 wide and a menu 120 wide put the menu at (680,30).
        quick->move(topLeft.x() + view->width() - quick->width(), topLeft.y());
        if (quick->isVisible())
            quick->raise();
    }
    QWidget *encode = &m_encodeMenu;
    // The status bar is the main panel's neighbour, not its child.
    QWidget *status = &m_statusBar;
    // A hidden status bar is replaced by the host's bottom edge.
    const QPoint statusTopLeft = status->isVisible() ? host->mapFromGlobal(status->mapToGlobal(QPoint(0, 0)))
                                                     : QPoint(0, host->height());
    const int left = statusTopLeft.x();
    // The panel lies inside the main panel: a tab strip docked below it must not cover it.
    const int bottom = std::min(statusTopLeft.y(), host->height());
    // Example: a status top at y 570, a host 600 high and a panel 24 high put the panel at y 546,
    // left-aligned with the status bar.
    encode->move(left, bottom - encode->height());
    if (encode->isVisible())
        encode->raise();
}

void TWindowModeCommands::FormResize()
{
    // Without a view nothing runs, not even the overlay placement.
    if (!m_state.CurView())
        return;
    QMainWindow *window = &m_window;
    // Window places are tracked only when AppTheme is nonzero and no full-screen switch is
    // running.
    if (m_settings.Get().AppTheme != 0 && !m_bSwitching) {
        const int monitor = int(QGuiApplication::screens().indexOf(window->screen()));
        // All of these must hold: the window is maximised, and both its monitor index and its x
        // changed since the last placement.
        if (window->isMaximized() && monitor != m_nLastMonitor && window->x() != m_nLastLeft &&
            window->screen()) {
            // A maximised window moved to a monitor of another size fills that one.
            window->setGeometry(window->screen()->geometry());
        } else if (window->windowState() == Qt::WindowNoState && !InFullScreen()) {
            // Only a normal window outside full screen is recorded, so a maximised or full-screen
            // size never becomes the remembered place.
            const QRect bounds = window->geometry();
            m_settings.SetPlace(bounds);
        }
    }
    PlaceOverlayPanels();
}

void TWindowModeCommands::lblStatusBar_GripMouseDown()
{
    // The press on the label grabs the mouse, so the grab is released before the window system
    // takes over the resize.
    QWidget *grabber = QWidget::mouseGrabber();
    if (grabber)
        grabber->releaseMouse();
    // The window system resizes from the bottom-right corner.
    if (QWindow *handle = m_window.windowHandle())
        handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
}

void TWindowModeCommands::TabSetFileNameRightUp(const QPoint &pos)
{
    // A click on a tab makes it current before the popup opens; a click on empty strip keeps the
    // current tab.
    const int index = m_tabs.tabAt(pos);
    if (index >= 0)
        m_tabs.setCurrentIndex(index);
    // The popup opens at the click point in screen coordinates.
    PopupMenuMain->popup(m_tabs.mapToGlobal(pos));
}

bool TWindowModeCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Returns true only for the events handled in full: a right release on the tabs, a left double
    // click on the row and a press on the grip. Those never reach their widgets.
    if (watched == &m_window) {
        // Resizes are handled and still passed through to the window.
        if (event->type() == QEvent::Resize)
            FormResize();
    } else if (watched == &m_tabs) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton) {
                TabSetFileNameRightUp(mouse->position().toPoint());
                return true;
            }
        }
    } else if (watched == ToolBarPanel2 && event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            ToolBarPanel2DblClick();
            return true;
        }
    } else if (watched == &m_grip && event->type() == QEvent::MouseButtonPress) {
        lblStatusBar_GripMouseDown();
        return true;
    }
    return false;
}
