#include "app/KeyActions.h"

#include "app/CommandTable.h"
#include "core/MuHash.h"
#include "core/MulibHotKey.h"
#include "platform/KeyCodes.h"
#include "services/AppContext.h"
#include "services/Instance.h"
#include "services/MainText.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include <array>
#include <cstdlib>
#include <memory>

namespace {

using namespace KeyCodes;

constexpr int kShift = 0x2000;
constexpr int kCtrl = 0x4000;
constexpr int kAlt = 0x8000;
// A key whose presses during one hold came with different modifiers.
constexpr int kMixedPress = -1;

// A page turn bound to a key reads on into the neighbouring document at either
// end, as the view's own page keys do.
void turnPageOrLeave(TMuViewText &view, bool down)
{
    const bool moved = down ? view.Text_PageDown() : view.Text_PageUp();
    if (moved)
        return;
    view.RequestNeighbour(down);
}

const char16_t *const kActionLabels[kActionCodeCount] = {
    u"사용안함",          u"자동스크롤", u"전체화면",   u"이전 페이지",
    u"다음 페이지",       u"파일열기",   u"파일닫기",   u"최소화",
    u"프로그램종료",      u"설정",       u"제목리스트", u"이전 페이지(절반)",
    u"다음 페이지(절반)", u"최대화",
};

// The command an action code runs; null where the code acts on the view itself.
const char *const kCodeCommands[kActionCodeCount] = {
    nullptr,       "actAutoScroll", "actFullScreen", nullptr,        nullptr, "actFileOpen", "actFileClose",
    "actMinimize", "actExit",       "actOption",     "actListTitle", nullptr, nullptr,       "actMinMax",
};

// The commands of typed characters.
struct KeyPressRow {
    char16_t key;
    const char *action;
};
constexpr std::array<KeyPressRow, 3> kKeyPresses{{
    {u',', "actFileOpenPrev"},
    {u'.', "actFileOpenNext"},
    {u'`', "actListTitle"},
}};

// What a built-in shortcut does on key down or key up.
enum class Does {
    Nothing,
    Command,     // the window's action of that name
    Consume,     // only consumes the key
    SettingCode, // runs the action code of a setting; always consumes
    PostClose,   // UM_FILECLOSE to the window
    PostDelete   // UM_FILEDELETE to the window
};

struct Step {
    Does does = Does::Nothing;
    const char *action = nullptr;
    int TMuOption::*setting = nullptr;
};

struct ShortCutRow {
    int value;
    Step down;
    Step up;
};

constexpr Step command(const char *action)
{
    return {Does::Command, action, nullptr};
}

constexpr Step settingCode(int TMuOption::*setting)
{
    return {Does::SettingCode, nullptr, setting};
}

constexpr Step kNothing{};
constexpr Step kConsume{Does::Consume, nullptr, nullptr};

// The built-in shortcuts; the first row of a value is the one that acts.
const std::array<ShortCutRow, 35> kShortCuts{{
    {VkMultiply, command("actAutoScrollFast"), kConsume},
    {VkDivide, command("actAutoScrollSlow"), kConsume},
    {kCtrl + VkLeft, command("actViewPosLeft"), kNothing},
    {kCtrl + VkRight, command("actViewPosRight"), kNothing},
    {kCtrl + VkUp, command("actViewPosUp"), kNothing},
    {kCtrl + VkDown, command("actViewPosDown"), kNothing},
    {kShift + kCtrl + VkLeft, command("actViewPosPixelLeft"), kNothing},
    {kShift + kCtrl + VkRight, command("actViewPosPixelRight"), kNothing},
    {kShift + kCtrl + VkUp, command("actViewPosPixelUp"), kNothing},
    {kShift + kCtrl + VkDown, command("actViewPosPixelDown"), kNothing},
    {VkEscape, settingCode(&TMuOption::MouseEsc), kNothing},
    {VkReturn, settingCode(&TMuOption::MouseEnter), kNothing},
    {VkSpace, settingCode(&TMuOption::MouseSpace), kNothing},
    {VkBack, settingCode(&TMuOption::MouseBack), kNothing},
    {'C', {Does::PostClose, nullptr, nullptr}, kNothing},
    {VkDelete, {Does::PostDelete, nullptr, nullptr}, kNothing},
    {'W', command("actWordWrap"), kNothing},
    {'T', command("actListTitle"), kNothing},
    {VkNumpad0, command("actListTitle"), kNothing},
    {VkAdd, command("actLineSpaceInc"), kNothing},
    {VkSubtract, command("actLineSpaceDec"), kNothing},
    // Shift+Ctrl with "+" or "-", on the keypad or the main keyboard (which gives "=" and
    // "_" as well), is the font size, as the menu says. Taken here, it never reaches the
    // menu shortcuts, where a desktop offers Shift+Ctrl+"=" as Ctrl+"+" (letter spacing)
    // too; the view's own step on the release is consumed.
    {kShift + kCtrl + VkAdd, command("actFontSizeInc"), kConsume},
    {kShift + kCtrl + VkOemPlus, command("actFontSizeInc"), kConsume},
    {kShift + kCtrl + VkSubtract, command("actFontSizeDec"), kConsume},
    {kShift + kCtrl + VkOemMinus, command("actFontSizeDec"), kConsume},
    {kCtrl + 'R', kNothing, command("actFileReload")},
    {'F', kNothing, command("actFullScreen")},
    {'O', kNothing, command("actFileOpen")},
    {'H', kNothing, command("actViewHtml")},
    {'V', kNothing, command("actFileSaveAs")},
    {'Z', kNothing, command("actBookMarkView")},
    {kAlt + 'G', kNothing, command("actLineMove")},
    // Ctrl with a digit sets the indent size (see SetIndentByDigit).
    {kCtrl + '0', kNothing, kNothing},
    {kCtrl + '1', kNothing, kNothing},
    {kCtrl + '9', kNothing, kNothing},
}};

bool acts(const ShortCutRow *row)
{
    return row && (row->down.does != Does::Nothing || row->up.does != Does::Nothing);
}

bool isCtrlDigit(int vk, Qt::KeyboardModifiers shift)
{
    return vk >= Vk0 && vk <= Vk9 && shift.testFlag(Qt::ControlModifier);
}

} // namespace

QString MuActionCode_Label(int code)
{
    if (code < 0 || code >= kActionCodeCount)
        return QString();
    return QString::fromUtf16(kActionLabels[code]);
}

QStringList MuActionCode_Labels()
{
    QStringList labels;
    for (int code = 0; code < kActionCodeCount; ++code)
        labels << MuActionCode_Label(code);
    return labels;
}

void UserHotKey_Load(TMuHash &table, const QString &memo)
{
    table.clear();
    QString text = memo.trimmed();
    if (text.isEmpty())
        return;
    text.remove(QLatin1Char('\r'));
    table.parse(text, u'\n', false);
}

int UserHotKey_Code(const TMuHash &table, const QString &text)
{
    if (text.isEmpty())
        return 0;
    return table.getInt(text);
}

int MuShortCut(int vk, Qt::KeyboardModifiers shift)
{
    int value = vk;
    if (shift.testFlag(Qt::ShiftModifier))
        value += kShift;
    if (shift.testFlag(Qt::ControlModifier))
        value += kCtrl;
    if (shift.testFlag(Qt::AltModifier))
        value += kAlt;
    return value;
}

QStringList KeyActions_CommandNames()
{
    QStringList names;
    const auto add = [&names](const char *name) {
        if (name && !names.contains(QLatin1String(name)))
            names << QLatin1String(name);
    };
    for (const char *name : kCodeCommands)
        add(name);
    for (const ShortCutRow &row : kShortCuts) {
        for (const Step *step : {&row.down, &row.up}) {
            if (step->does == Does::Command)
                add(step->action);
        }
    }
    for (const KeyPressRow &row : kKeyPresses)
        add(row.action);
    return names;
}

// The key tables with their commands found in the command table.
struct TMuKeyActions::Resolved {
    struct ShortCut {
        const ShortCutRow *row = nullptr;
        QAction *down = nullptr;
        QAction *up = nullptr;
    };
    std::array<QAction *, kActionCodeCount> codes{};
    // By shortcut value; the first row of a value is the one that acts.
    QHash<int, ShortCut> shortCuts;
    std::array<QAction *, kKeyPresses.size()> keyPresses{};
    // The hot keys with a code other than 0, by their text.
    QHash<QString, int> hotKeys;
};

TMuKeyActions::TMuKeyActions(TMuWindowState &state, const TMuCommandTable &commands, TMuHash &hotKeys,
                             QWidget &window, QWidget &quickMenu, QWidget &encodeMenu, QWidget &toolBar)
    : m_state(state), m_commands(commands), m_hotKeys(hotKeys), m_window(window), m_quickMenu(quickMenu),
      m_encodeMenu(encodeMenu), m_toolBar(toolBar), m_resolved(std::make_unique<Resolved>()),
      m_clock(MuSteadyClockMs)
{
    setObjectName(QStringLiteral("KeyActions"));
    ResolveCommands();
    ResolveHotKeys();
    m_window.installEventFilter(this);
    m_toolBar.installEventFilter(this);
    AttachView(m_state.ViewDef());
}

TMuKeyActions::~TMuKeyActions() = default;

void TMuKeyActions::ResolveCommands()
{
    const auto find = [this](const char *name) {
        return name ? m_commands.Find(QLatin1String(name)) : nullptr;
    };
    for (int code = 0; code < kActionCodeCount; ++code)
        m_resolved->codes[code] = find(kCodeCommands[code]);
    m_resolved->shortCuts.clear();
    for (const ShortCutRow &row : kShortCuts) {
        if (m_resolved->shortCuts.contains(row.value))
            continue;
        Resolved::ShortCut shortCut;
        shortCut.row = &row;
        if (row.down.does == Does::Command)
            shortCut.down = find(row.down.action);
        if (row.up.does == Does::Command)
            shortCut.up = find(row.up.action);
        m_resolved->shortCuts.insert(row.value, shortCut);
    }
    for (size_t i = 0; i < kKeyPresses.size(); ++i)
        m_resolved->keyPresses[i] = find(kKeyPresses[i].action);
}

void TMuKeyActions::ResolveHotKeys()
{
    QHash<QString, int> &codes = m_resolved->hotKeys;
    codes.clear();
    for (int i = 0; i < m_hotKeys.count; ++i) {
        const QString text = QString::fromUtf16(m_hotKeys.getName(i));
        if (const int code = UserHotKey_Code(m_hotKeys, text))
            codes.insert(text, code);
    }
}

void TMuKeyActions::LoadHotKeys(const QString &memo)
{
    UserHotKey_Load(m_hotKeys, memo);
    ResolveHotKeys();
}

int TMuKeyActions::HotKeyCode(const QString &text) const
{
    return m_resolved->hotKeys.value(text, 0);
}

void TMuKeyActions::SetClock(TMuSteadyClock clock)
{
    m_clock = clock ? std::move(clock) : TMuSteadyClock(MuSteadyClockMs);
}

void TMuKeyActions::AttachView(TMuViewText *view)
{
    if (!view)
        return;
    connect(view, &TMuViewText::FocusEntered, this, &TMuKeyActions::MuViewDefEnter);
    connect(view, &TMuViewText::FocusLeft, this, &TMuKeyActions::MuViewDefExit);
    view->viewport()->installEventFilter(this);
}

bool TMuKeyActions::RunCommand(QAction *action)
{
    if (!action)
        return false;
    action->trigger();
    return true;
}

void TMuKeyActions::RunAction(int code, int &key)
{
    bool ran = false;
    switch (code) {
    case acPageUp:
    case acPageDown: {
        const bool down = code == acPageDown;
        const QPointer<TMuViewText> view = m_state.CurView();
        const auto turn = [view, down] {
            if (view)
                turnPageOrLeave(*view, down);
        };
        if (MoveNow(*view, down ? scPageDown : scPageUp, turn))
            turn();
        ran = true;
        break;
    }
    case acHalfPageUp:
        PostViewKey(VkHome);
        ran = true;
        break;
    case acHalfPageDown:
        PostViewKey(VkEnd);
        ran = true;
        break;
    default:
        if (code > acNone && code < kActionCodeCount)
            ran = RunCommand(m_resolved->codes[code]);
        break;
    }
    if (ran)
        key = 0;
}

void TMuKeyActions::PostViewKey(int vk)
{
    QPointer<TMuViewText> view = m_state.CurView();
    QMetaObject::invokeMethod(
        this,
        [this, view, vk] {
            if (!view)
                return;
            const std::optional<int> code = TMuViewText::MoveKeyCode(vk, Qt::NoModifier);
            const auto move = [this, view, vk] {
                if (view)
                    KeyToView(*view, vk, Qt::NoModifier);
            };
            if (!code || MoveNow(*view, *code, move))
                move();
        },
        Qt::QueuedConnection);
}

void TMuKeyActions::KeyToView(TMuViewText &view, int vk, Qt::KeyboardModifiers shift)
{
    // The view's own handling only: a hot key on Home or End must not run again.
    int key = vk;
    const bool was = m_bViewKey;
    m_bViewKey = true;
    view.KeyDown(key, shift);
    m_bViewKey = was;
}

bool TMuKeyActions::MoveNow(TMuViewText &view, int code, std::function<void()> move) const
{
    if (!m_moveWait || !view.IsLoading())
        return true;
    return m_moveWait(view, view.MovePassesLoaded(code), std::move(move));
}

bool TMuKeyActions::RunUserHotKey(int &key, Qt::KeyboardModifiers shift)
{
    if (m_resolved->hotKeys.isEmpty() || key == 0)
        return false;
    const QString text = HotKeyToString(shift, key, false);
    const int code = HotKeyCode(text);
    if (code == 0)
        return false;
    const int64_t now = m_clock();
    if (text == m_sLastHotKey && now - m_nLastHotKeyTime < kHotKeyRepeatMs)
        return true; // held down: the repeats go to the view as they are
    m_sLastHotKey = text;
    m_nLastHotKeyTime = now;
    RunAction(code, key);
    return key == 0;
}

void TMuKeyActions::RunShortCut(int &key, Qt::KeyboardModifiers shift, bool down)
{
    const auto found = m_resolved->shortCuts.constFind(MuShortCut(key, shift));
    if (found == m_resolved->shortCuts.cend())
        return;
    const ShortCutRow *row = found->row;
    const Step &step = down ? row->down : row->up;
    switch (step.does) {
    case Does::Nothing:
        break;
    case Does::Command:
        if (!down && !PressedAs(key, row->value))
            break;
        if (RunCommand(down ? found->down : found->up))
            key = 0;
        break;
    case Does::Consume:
        key = 0;
        break;
    case Does::SettingCode: {
        int code = m_state.Option().*step.setting;
        RunAction(code, key);
        key = 0;
        break;
    }
    case Does::PostClose:
        PostMessage(&m_window, UM_FILECLOSE);
        key = 0;
        break;
    case Does::PostDelete:
        PostMessage(&m_window, UM_FILEDELETE);
        key = 0;
        break;
    }
}

void TMuKeyActions::SetIndentByDigit(int &key, Qt::KeyboardModifiers shift)
{
    if (!isCtrlDigit(key, shift))
        return;
    const int size = key - Vk0;
    key = 0;
    SetIndentSize(size);
}

void TMuKeyActions::SetIndentSize(int size)
{
    if (!m_commands.WholeTextFirst(QStringLiteral("actIndentSize"), [this, size] { SetIndentSize(size); }))
        return;
    m_state.ViewDef()->SetIndentSize(size);
    if (m_state.CurView() != m_state.ViewDef())
        m_state.CurView()->SetIndentSize(size);
    m_state.Settings().Set(&TMuOption::IndentSize, size);
}

namespace {

// Hides the panels that lie over the text; false when none was shown.
bool closeOverlayPanels(std::initializer_list<QWidget *> panels)
{
    bool closed = false;
    for (QWidget *panel : panels) {
        if (panel && panel->isVisible()) {
            panel->hide();
            closed = true;
        }
    }
    return closed;
}

} // namespace

void TMuKeyActions::MuViewDefKeyDown(TMuViewText *sender, int &key, Qt::KeyboardModifiers shift)
{
    if (m_bViewKey)
        return;
    // Esc first closes a panel that lies over the text, and does nothing else then.
    if (key == VkEscape && !(shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
        closeOverlayPanels({&m_quickMenu, &m_encodeMenu})) {
        key = 0;
        return;
    }
    if (RunUserHotKey(key, shift))
        return;
    NotePress(key, shift);
    RunShortCut(key, shift, true);
    SetIndentByDigit(key, shift);
    KeepMoveInTurn(sender, key, shift);
}

void TMuKeyActions::KeepMoveInTurn(TMuViewText *view, int &key, Qt::KeyboardModifiers shift)
{
    const std::optional<int> code = key != 0 && view ? TMuViewText::MoveKeyCode(key, shift) : std::nullopt;
    if (!code)
        return;
    const QPointer<TMuViewText> guard(view);
    const int vk = key;
    if (!MoveNow(*view, *code, [this, guard, vk, shift] {
            if (!guard)
                return;
            KeyToView(*guard, vk, shift);
            // The key was let go before the next one came: no page jump grows from it.
            guard->ResetTurboScroll();
        }))
        key = 0;
}

void TMuKeyActions::MuViewDefKeyUp(TMuViewText *, int &key, Qt::KeyboardModifiers shift)
{
    const int vk = key;
    RunShortCut(key, shift, false);
    m_pressed.remove(vk);
}

void TMuKeyActions::NotePress(int vk, Qt::KeyboardModifiers shift)
{
    if (vk == 0)
        return;
    const int value = MuShortCut(vk, shift);
    const auto held = m_pressed.constFind(vk);
    m_pressed.insert(vk, held == m_pressed.cend() || *held == value ? value : kMixedPress);
}

bool TMuKeyActions::PressedAs(int vk, int value) const
{
    return m_pressed.value(vk, kMixedPress) == value;
}

void TMuKeyActions::MuViewDefKeyPress(TMuViewText *, QChar &key)
{
    for (size_t i = 0; i < kKeyPresses.size(); ++i) {
        if (key == QChar(kKeyPresses[i].key)) {
            if (RunCommand(m_resolved->keyPresses[i]))
                key = QChar();
            return;
        }
    }
}

void TMuKeyActions::MuViewDefEnter(TMuViewText *)
{
    // Single letters are commands here: Hangul input would swallow them.
    if (m_state.Option().IMEChange)
        SetImeMode(m_state.CurView(), 1);
}

void TMuKeyActions::MuViewDefExit(TMuViewText *)
{
    // A key let go elsewhere is no longer held here.
    m_pressed.clear();
}

void TMuKeyActions::MuViewDefClick(TMuViewText *sender)
{
    MuViewDefEnter(sender);
}

void TMuKeyActions::MuViewDefDblClick(TMuViewText *)
{
    int key = 0;
    RunAction(m_state.Option().MouseDoubleClick, key);
}

void TMuKeyActions::NotePressStamp(const QMouseEvent &event)
{
    m_stampButton = event.button();
    m_nStamp = static_cast<int64_t>(event.timestamp());
}

void TMuKeyActions::NoteButtonDown(Qt::MouseButton button)
{
    Press press;
    press.handled = m_clock();
    if (button == m_stampButton)
        press.stamp = m_nStamp;
    m_stampButton = Qt::NoButton;
    m_nStamp = 0;
    m_chordHeld.setFlag(button, false);
    if (button == Qt::LeftButton)
        m_leftDown = press;
    else if (button == Qt::RightButton)
        m_rightDown = press;
}

bool TMuKeyActions::ExitChordPressed() const
{
    if (!m_leftDown || !m_rightDown)
        return false;
    // When the reader pressed counts, not when a busy window got round to it; only a
    // press that came without a stamp (a synthetic one) is judged by the clock.
    const bool stamped = m_leftDown->stamp != 0 && m_rightDown->stamp != 0;
    const int64_t apart =
        stamped ? m_leftDown->stamp - m_rightDown->stamp : m_leftDown->handled - m_rightDown->handled;
    return std::abs(apart) < kExitChordMs;
}

void TMuKeyActions::ForgetChordPresses()
{
    m_leftDown.reset();
    m_rightDown.reset();
}

void TMuKeyActions::TakeExitChord(Qt::MouseButton released)
{
    // Should the exit be refused, the next release is no chord, and the other button's
    // release neither pages nor opens the pop-up menu.
    ForgetChordPresses();
    m_chordHeld = Qt::MouseButtons(Qt::LeftButton | Qt::RightButton);
    m_chordHeld.setFlag(released, false);
    int key = 0;
    RunAction(acExit, key);
}

void TMuKeyActions::MuViewDefMouseDown(TMuViewText *sender, Qt::MouseButton button,
                                       Qt::KeyboardModifiers shift, int, int)
{
    m_encodeMenu.hide();
    if (sender)
        sender->WindowMoveEnabled = !m_window.isMaximized();
    if (!(shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        NoteButtonDown(button);
    m_stampButton = Qt::NoButton;
}

bool TMuKeyActions::MuViewDefMouseUp(TMuViewText *sender, Qt::MouseButton button, Qt::KeyboardModifiers,
                                     int x, int y)
{
    if (m_chordHeld.testFlag(button)) {
        m_chordHeld.setFlag(button, false);
        return sender != nullptr;
    }
    if (m_state.Option().MouseExit) {
        if (ExitChordPressed()) {
            TakeExitChord(button);
            return sender != nullptr;
        }
    } else {
        ForgetChordPresses();
    }
    if (m_state.Option().QuickMenuUse && sender && QuickMenuHit(x, y)) {
        ShowQuickMenu(sender);
        return true;
    }
    CloseQuickMenu();
    return false;
}

bool TMuKeyActions::QuickMenuHit(int x, int y) const
{
    const QRect &spot = m_rcQuickSpot;
    return !spot.isNull() && y <= spot.bottom() && x >= spot.left();
}

void TMuKeyActions::ShowQuickMenu(TMuViewText *view)
{
    QWidget *menu = &m_quickMenu;
    QWidget *host = menu->parentWidget();
    menu->adjustSize();
    const QPoint topRight = view->mapTo(host, QPoint(view->width(), 0));
    menu->move(topRight.x() - menu->width(), topRight.y());
    menu->raise();
    menu->show();
}

void TMuKeyActions::CloseQuickMenu()
{
    if (m_quickMenu.isVisible())
        m_quickMenu.hide();
}

bool TMuKeyActions::ToolBarDocked() const
{
    // Docked is held by the window's layout; a tool bar taken out of it floats.
    const QWidget *bar = &m_toolBar;
    const QWidget *parent = bar->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(bar) >= 0;
}

void TMuKeyActions::MuViewDefMouseMove(TMuViewText *, Qt::KeyboardModifiers, int x, int y)
{
    if (!ToolBarDocked())
        SlideToolBar(x, y);
}

void TMuKeyActions::SlideToolBar(int x, int y)
{
    QWidget *bar = &m_toolBar;
    const int reach = bar->height() / 3;
    const int clientWidth = bar->parentWidget() ? bar->parentWidget()->width() : m_window.width();
    if (bar->isHidden()) {
        const int right = clientWidth - (m_state.Option().QuickMenuUse ? 50 : 0);
        if (y <= reach && x < right) {
            bar->setGeometry(0, 0, clientWidth, bar->height());
            bar->show();
            bar->raise();
        }
        return;
    }
    if (y > reach)
        bar->hide();
}

void TMuKeyActions::ToolBarMouseLeave()
{
    if (!ToolBarDocked())
        m_toolBar.hide();
}

void TMuKeyActions::FormMouseWheel(Qt::KeyboardModifiers shift, int delta, const QPoint &globalPos)
{
    TMuViewText *view = m_state.CurView();
    if (!view)
        return;
    view->DoMouseWheel(shift, delta, view->mapFromGlobal(globalPos));
}

TMuViewText *TMuKeyActions::ViewOf(QWidget *widget) const
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *view = qobject_cast<TMuViewText *>(w))
            return m_window.isAncestorOf(view) ? view : nullptr;
        if (w == &m_window)
            break;
    }
    return nullptr;
}

bool TMuKeyActions::OwnsKey(int vk, Qt::KeyboardModifiers shift) const
{
    if (vk == 0)
        return false;
    const int code = HotKeyCode(HotKeyToString(shift, vk, false));
    if (code > acNone && code < kActionCodeCount)
        return true;
    const auto found = m_resolved->shortCuts.constFind(MuShortCut(vk, shift));
    return (found != m_resolved->shortCuts.cend() && acts(found->row)) || isCtrlDigit(vk, shift);
}

bool TMuKeyActions::eventFilter(QObject *watched, QEvent *event)
{
    // Leave reaches the bar only when the pointer is off it, not when it moves onto a
    // button of the bar.
    if (watched == &m_toolBar && event->type() == QEvent::Leave)
        ToolBarMouseLeave();
    if (watched != &m_window) {
        // Only the views' viewports are watched besides.
        if (watched != &m_toolBar &&
            (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
            NotePressStamp(*static_cast<QMouseEvent *>(event));
        return false;
    }
    if (event->type() == QEvent::WindowActivate && !m_window.focusWidget()) {
        // The window's shortcuts act where its focus is: it is never left without one.
        if (TMuViewText *view = m_state.CurView())
            view->setFocus(Qt::ActiveWindowFocusReason);
    } else if (event->type() == QEvent::ShortcutOverride && m_bKeyPreview) {
        // A key the view's handlers own reaches the view, not a menu shortcut on the
        // same key; otherwise both would run, or the shortcut in place of a hot key.
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (ViewOf(QApplication::focusWidget())) {
            const int vk = KeyCodes::virtualKey(keyEvent->key(), keyEvent->modifiers());
            if (OwnsKey(vk, keyEvent->modifiers())) {
                keyEvent->accept();
                return true;
            }
            // The press goes to a menu shortcut, not to the view; its release still
            // reaches the view and must not pass for a press of the bare letter.
            NotePress(vk, keyEvent->modifiers());
        }
    } else if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint global = wheel->globalPosition().toPoint();
        // A turn over the current view is the view's own; this one came from elsewhere.
        if (!ViewOf(QApplication::widgetAt(global)) && wheel->angleDelta().y() != 0)
            FormMouseWheel(wheel->modifiers(), wheel->angleDelta().y(), global);
    }
    return false;
}
