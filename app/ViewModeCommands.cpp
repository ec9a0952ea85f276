/*
 * Builds the two floating panels and runs the reading-mode commands. The constructor fills the
 * encoding panel with one checkable button per encoding. It fills the quick menu with tabs of step
 * buttons, value labels and command buttons. Command buttons are only recorded until Setup
 * connects them to actions found by name, so Setup must run once those actions exist. Toggle
 * commands flip the action's check and apply the change to the default view, then to the current
 * view; a scope guard stores the setting last, even on an early return. Display steps go through
 * StepSetting, which edits a copy of the options and commits it.
 */
#include "app/ViewModeCommands.h"

#include "app/DocumentViews.h"
#include "app/QuickSpot.h"
#include "app/WindowModes.h"
#include "controls/MuIndicatorStyle.h"
#include "controls/MuSpeedButtonS.h"
#include "services/AppContext.h"
#include "services/ApplySettings.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuWindowState.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// Display time of the on/off notices of the toggles.
constexpr int kMessageMs = 1000;
// Long enough to read a sentence that asks for something; two take longer.
constexpr int kRefusedMessageMs = 4000;
constexpr int kTextChangedMessageMs = 7000;

int refusedMs(TEncodingRefusal why)
{
    // A text-changed refusal is shown for 7000 ms, and any other refusal for 4000 ms.
    return why == TEncodingRefusal::TextChanged ? kTextChangedMessageMs : kRefusedMessageMs;
}
// The reading position kept while wrapping changes.
constexpr int kWrapPosSlot = 8;
// The slot the top row is saved in while margin alignment changes.
constexpr int kAlignRowSlot = 0;

// A button of the encoding panel. The style marks the checked one with a sunken face a
// shade off the panel, which hardly shows: it gets a plain face and a frame that stands
// out from the panel instead.
class TEncodeButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Unchecked buttons keep the style's own look.
        if (!isChecked()) {
            QToolButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // The checked button is drawn raised rather than on or sunken, and the frame below marks
        // it instead.
        option.state &= ~(QStyle::State_On | QStyle::State_Sunken);
        option.state |= QStyle::State_Raised;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        // Inside the button's own border, on its face.
        constexpr int kBorder = 1;
        constexpr int kFrame = 2;
        painter.setPen(QPen(TMuIndicatorStyle::OutlineColor(palette()), kFrame));
        painter.setBrush(Qt::NoBrush);
        // The 2-pixel pen is centred on the rectangle's edge. An inset of 1 + 2/2 = 2 therefore
        // puts the pen's outer side right at the inner edge of the 1-pixel border.
        constexpr double kInset = kBorder + kFrame / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset));
    }
};

struct EncodeButtonSpec {
    const char *name;
    const char *caption;
    TMuEncodeType type;
};

// Buttons appear in this order in the panel. EncodeButton finds them again by these object names,
// and the Tag property holds the encoding as an int.
constexpr std::array<EncodeButtonSpec, 10> kEncodeButtons{{
    {"btnEncode_Auto", "자동", ttAuto},
    {"btnEncode_Ks", "KS", ttKs},
    {"btnEncode_Kssm", "KSSM", ttKssm},
    {"btnEncode_Ascii", "ASCII", ttAscii},
    {"btnEncode_Jis", "S-JIS", ttJis},
    {"btnEncode_EucJp", "EUC-JP", ttEucJp},
    {"btnEncode_Utf8", "UTF8", ttUtf8},
    {"btnEncode_Unicode", "UNICODE", ttUnicode},
    {"btnEncode_UnicodeBE", "UNICODE(BE)", ttUnicode_Big},
    {"btnEncode_Mix", "MIX", ttMix},
}};

QToolButton *quickButton(QWidget *parent, const char *name, const char16_t *caption)
{
    // NoFocus leaves keyboard focus where it was when the button is pressed.
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QString::fromUtf16(caption));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(64, 40);
    return button;
}

// A button that steps once at the press and again every repeatMs while held.
TsMuSpeedButton *stepButton(QWidget *parent, const char *name, const char16_t *caption, int repeatMs,
                            std::function<void()> step)
{
    // The button owns the step function, so the lambda's captures must outlive the button.
    auto *button = new TsMuSpeedButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QString::fromUtf16(caption));
    button->setMinimumSize(40, 40);
    button->Repeat = true;
    button->SetRepeatTime(repeatMs);
    button->OnClick = [step = std::move(step)](QObject *) { step(); };
    return button;
}

QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(48);
    return label;
}

QLabel *captionLabel(QWidget *parent, const char *name, const char16_t *caption)
{
    auto *label = new QLabel(QString::fromUtf16(caption), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Gives a panel the application's colours and font as its own, not those of the text it
// lies over, and gives them again whenever the application's colours change (the theme).
class TInterfaceColours : public QObject {
public:
    // Parented to the panel, so it is deleted with it. The filter sits on the panel itself, which
    // receives ApplicationPaletteChange when the application palette changes.
    explicit TInterfaceColours(QWidget *panel) : QObject(panel), m_panel(panel)
    {
        apply();
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_panel && event->type() == QEvent::ApplicationPaletteChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        // Nothing is done when the panel already holds an explicit palette equal to the
        // application's and an explicit font. This is the case for a change event that altered
        // nothing.
        const QPalette system = QApplication::palette();
        if (m_panel->testAttribute(Qt::WA_SetPalette) && m_panel->palette() == system &&
            m_panel->testAttribute(Qt::WA_SetFont))
            return;
        QPalette own(system);
        // Every brush is set role by role because setBrush marks each role as the panel's own. The
        // panel then keeps these colours instead of inheriting those of the text widget it floats
        // over.
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                const auto g = QPalette::ColorGroup(group);
                const auto r = QPalette::ColorRole(role);
                if (r == QPalette::NoRole)
                    continue;
                own.setBrush(g, r, system.brush(g, r));
            }
        }
        m_panel->setPalette(own);
        // Nor the reading font, which may be many times the size the buttons are made for.
        m_panel->setFont(QApplication::font());
    }

    QWidget *m_panel;
};

} // namespace

TMuEncodeType ViewMode_NextEncoding(TMuEncodeType current)
{
    // Values below ttKs are treated as ttKs, so they step to the value after ttKs. Past ttMix the
    // cycle wraps to ttKs; for example, ttMix + 1 exceeds ttMix and gives ttKs.
    int next = std::max(int(current), int(ttKs)) + 1;
    if (next > ttMix)
        next = ttKs;
    return TMuEncodeType(next);
}

TViewModeCommands::TViewModeCommands(TMuWindowState &state, const TDocumentViews &documents,
                                     const TWindowModes &modes, const TMuCommandTable &commands,
                                     QWidget &quickMenu, QWidget &encodeMenu, QObject *owner)
    : QObject(owner), m_state(state), m_documents(documents), m_modes(modes), m_commands(commands),
      m_quickMenu(quickMenu), m_encodeMenu(encodeMenu)
{
    setObjectName(QStringLiteral("ViewModeCommands"));
    // The panels are built here, but their command buttons stay unconnected until Setup.
    BuildEncodeMenu();
    BuildQuickMenu();
    // The panels float over the text, whose colours the reader chooses: they keep the
    // interface's colours instead, and follow them when the theme changes.
    for (QWidget *panel : {&m_quickMenu, &m_encodeMenu})
        new TInterfaceColours(panel);
}

void TViewModeCommands::Setup()
{
    // Each recorded button is connected to the action of its name when one is found. The list is
    // then cleared, so a second Setup connects nothing, and a button whose action is missing stays
    // inert.
    for (const auto &[button, name] : m_commandButtons) {
        if (QAction *action = Action(name))
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
    }
    m_commandButtons.clear();
}

std::vector<TMuCommandRow<TViewModeCommands>> TViewModeCommands::Rows()
{
    using C = TViewModeCommands;
    using K = QKeySequence;
    // Single keys (*, /, +, -, H) belong to the key table: the captions only show them.
    return {
        {"actAutoScroll", u"자동 스크롤", {}, false, &C::actAutoScrollExecute},
        {"actAutoScrollFast", u"스크롤 속도 빠르게\t*", {}, false, &C::actAutoScrollFastExecute},
        {"actAutoScrollSlow", u"스크롤 속도 느리게\t/", {}, false, &C::actAutoScrollSlowExecute},
        {"actChangeHangul", u"문서코드 변경", {K(Qt::Key_F2)}, false, &C::actChangeHangulExecute},
        {"actChangeFontType", u"비트맵<->윈도우즈", {K(Qt::Key_F9)}, false, &C::actChangeFontTypeExecute},
        {"actWordWrap", u"자동 줄바꿈", {K(Qt::ALT | Qt::Key_W)}, true, &C::actWordWrapExecute},
        {"actWordWrapMode", u"영문단위 줄바꿈", {}, true, &C::actWordWrapModeExecute},
        {"actWordWrapAlign",
         u"줄바꿈시 여백정렬",
         {K(Qt::CTRL | Qt::Key_I)},
         true,
         &C::actWordWrapAlignExecute},
        {"actIndent", u"들여쓰기", {K(Qt::CTRL | Qt::Key_D)}, true, &C::actIndentExecute},
        {"actTrimLine", u"라인공백 제거", {K(Qt::CTRL | Qt::Key_T)}, true, &C::actTrimLineExecute},
        {"actReplaceQuot",
         u"따옴표·전각문자 바꾸기",
         {K(Qt::CTRL | Qt::Key_Q)},
         true,
         &C::actReplaceQuotExecute},
        {"actViewHtml", u"HTML문서 보기\tH", {}, false, &C::actViewHtmlExecute},
        {"actSplitScreen", u"화면 분할(&S)", {K(Qt::ALT | Qt::Key_1)}, true, &C::actSplitScreenExecute},
        {"actFontSizeInc",
         u"글자 크게\tShift+Ctrl +",
         {K(Qt::SHIFT | Qt::CTRL | Qt::Key_Plus)},
         false,
         &C::actFontSizeIncExecute},
        {"actFontSizeDec",
         u"글자 작게\tShift+Ctrl -",
         {K(Qt::SHIFT | Qt::CTRL | Qt::Key_Minus), K(Qt::SHIFT | Qt::CTRL | Qt::Key_Underscore)},
         false,
         &C::actFontSizeDecExecute},
        {"actLineSpaceInc", u"줄간 늘리기\t+", {}, false, &C::actLineSpaceIncExecute},
        {"actLineSpaceDec", u"줄간 줄이기\t-", {}, false, &C::actLineSpaceDecExecute},
        {"actCharSpaceInc",
         u"자간 늘리기\tCtrl +",
         {K(Qt::CTRL | Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Equal)},
         false,
         &C::actCharSpaceIncExecute},
        {"actCharSpaceDec",
         u"자간 줄이기\tCtrl -",
         {K(Qt::CTRL | Qt::Key_Minus)},
         false,
         &C::actCharSpaceDecExecute},
        {"actViewPosLeft",
         u"왼쪽으로 이동\tCtrl+Left",
         {K(Qt::CTRL | Qt::Key_Left)},
         false,
         &C::actViewPosLeftExecute},
        {"actViewPosRight",
         u"오른쪽으로 이동\tCtrl+Right",
         {K(Qt::CTRL | Qt::Key_Right)},
         false,
         &C::actViewPosRightExecute},
        {"actViewPosUp", u"위로 이동\tCtrl+Up", {K(Qt::CTRL | Qt::Key_Up)}, false, &C::actViewPosUpExecute},
        {"actViewPosDown",
         u"아래로 이동\tCtrl+Down",
         {K(Qt::CTRL | Qt::Key_Down)},
         false,
         &C::actViewPosDownExecute},
        {"actViewPosPixelLeft",
         u"왼쪽으로 이동(1px)\tShift+Ctrl+Left",
         {K(Qt::SHIFT | Qt::CTRL | Qt::Key_Left)},
         false,
         &C::actViewPosPixelLeftExecute},
        {"actViewPosPixelRight",
         u"오른쪽으로 이동(1px)\tShift+Ctrl+Right",
         {K(Qt::SHIFT | Qt::CTRL | Qt::Key_Right)},
         false,
         &C::actViewPosPixelRightExecute},
        {"actViewPosPixelUp",
         u"위로 이동(1px)\tShift+Ctrl+Up",
         {K(Qt::SHIFT | Qt::CTRL | Qt::Key_Up)},
         false,
         &C::actViewPosPixelUpExecute},
        {"actViewPosPixelDown",
         u"아래로 이동(1px)\tShift+Ctrl+Down",
         {K(Qt::SHIFT | Qt::CTRL | Qt::Key_Down)},
         false,
         &C::actViewPosPixelDownExecute},
    };
}

void TViewModeCommands::SyncChecks()
{
    const auto check = [this](const char *name, bool on) {
        if (QAction *action = Action(name))
            action->setChecked(on);
    };
    check("actWordWrap", m_state.Option().WordWrapUse);
    check("actWordWrapMode", m_state.Option().WordWrapMode != 0);
    check("actWordWrapAlign", m_state.Option().WordWrapAlign);
    check("actIndent", m_state.Option().IndentUse);
    check("actTrimLine", m_state.Option().TrimLine);
    check("actReplaceQuot", m_state.Option().ReplaceQuot);
    check("actSplitScreen", m_state.Option().SplitScreenUse);
}

QAction *TViewModeCommands::Action(const char *name) const
{
    return m_commands.Find(QLatin1String(name));
}

TMuViewText *TViewModeCommands::Current() const
{
    return m_state.CurView();
}

bool TViewModeCommands::HasView() const
{
    return m_documents.HasDocument();
}

bool TViewModeCommands::Toggle(const char *name, bool setting) const
{
    // Returns the opposite of the stored setting and sets the action's check to match. The caller
    // stores the returned value.
    const bool on = !setting;
    if (QAction *action = Action(name))
        action->setChecked(on);
    return on;
}

// ---- Overlay panels ---------------------------------------------------------------------

void TViewModeCommands::BuildEncodeMenu()
{
    QWidget *menu = &m_encodeMenu;
    auto *row = new QHBoxLayout(menu);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    // The background is filled so that the text under the panel does not show through.
    menu->setAutoFillBackground(true);
    for (const EncodeButtonSpec &spec : kEncodeButtons) {
        auto *button = new TEncodeButton(menu);
        button->setObjectName(QLatin1String(spec.name));
        button->setText(QString::fromUtf8(spec.caption));
        button->setProperty("Tag", int(spec.type));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The type is copied into the lambda, since spec refers to the static table entry only
        // during the loop.
        const TMuEncodeType type = spec.type;
        // A press flips the check whichever way it comes (a click, or the accessibility
        // tree's Toggle, which emits no click); the checks the panel sets are silent.
        connect(button, &QToolButton::toggled, this, [this, type] { btnEncodeClick(type); });
        row->addWidget(button);
    }
}

QToolButton *TViewModeCommands::EncodeButton(TMuEncodeType type) const
{
    for (const EncodeButtonSpec &spec : kEncodeButtons) {
        if (spec.type == type)
            return m_encodeMenu.findChild<QToolButton *>(QLatin1String(spec.name));
    }
    return nullptr;
}

void TViewModeCommands::BuildQuickMenu()
{
    QWidget *menu = &m_quickMenu;
    menu->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(4, 4, 4, 4);
    auto *close = quickButton(menu, "btnQuickMenu_Close", u"X");
    close->setMinimumSize(24, 24);
    connect(close, &QToolButton::clicked, this, [this] { btnQuickMenu_CloseClick(); });
    column->addWidget(close, 0, Qt::AlignRight);

    pgQuickMenu = new QTabWidget(menu);
    pgQuickMenu->setObjectName(QStringLiteral("pgQuickMenu"));
    pgQuickMenu->setFocusPolicy(Qt::NoFocus);
    column->addWidget(pgQuickMenu);

    const auto commandButton = [this](QWidget *page, const char *name, const char16_t *caption,
                                      const char *action) {
        QToolButton *button = quickButton(page, name, caption);
        m_commandButtons.emplace_back(button, action);
        return button;
    };

    auto *text = new QWidget(pgQuickMenu);
    text->setObjectName(QStringLiteral("tsQuickMenu_Text"));
    auto *grid = new QGridLayout(text);
    grid->addWidget(commandButton(text, "btnQuickAutoScroll", u"자동스크롤", "actAutoScroll"), 0, 0);
    // A larger scroll time means slower scrolling. The minus button steps the time by +1, the same
    // direction as actAutoScrollSlowExecute.
    grid->addWidget(stepButton(text, "btnAutoScrollSlow", u"-", 200, [this] { StepScrollTime(1); }), 0, 1);
    lblAutoScrollTimeCur = valueLabel(text, "lblAutoScrollTimeCur");
    grid->addWidget(lblAutoScrollTimeCur, 0, 2);
    grid->addWidget(stepButton(text, "btnAutoScrollFast", u"+", 200, [this] { StepScrollTime(-1); }), 0, 3);

    grid->addWidget(captionLabel(text, "lblQuickLineSpace", u"줄간격"), 1, 0);
    // The plain line-space buttons step by 5 through the actions. The -1 and +1 buttons step by
    // one through StepLineSpace, which first asks WholeTextFirst.
    grid->addWidget(stepButton(text, "btnLineSpaceDec", u"-", 100, [this] { actLineSpaceDecExecute(); }), 1,
                    1);
    lblLineSpaceCur = valueLabel(text, "lblLineSpaceCur");
    grid->addWidget(lblLineSpaceCur, 1, 2);
    grid->addWidget(stepButton(text, "btnLineSpaceInc", u"+", 200, [this] { actLineSpaceIncExecute(); }), 1,
                    3);
    // Fine steps of one, quick to repeat.
    grid->addWidget(stepButton(text, "btnLineSpaceDec1", u"-1", 50, [this] { StepLineSpace(-1); }), 1, 4);
    grid->addWidget(stepButton(text, "btnLineSpaceInc1", u"+1", 50, [this] { StepLineSpace(1); }), 1, 5);

    grid->addWidget(captionLabel(text, "lblQuickFontSize", u"글자크기"), 2, 0);
    grid->addWidget(stepButton(text, "btnFontSizeDec", u"-", 200, [this] { btnFontSizeStep(-1); }), 2, 1);
    lblFontSizeCur = valueLabel(text, "lblFontSizeCur");
    grid->addWidget(lblFontSizeCur, 2, 2);
    grid->addWidget(stepButton(text, "btnFontSizeInc", u"+", 200, [this] { btnFontSizeStep(1); }), 2, 3);

    grid->addWidget(captionLabel(text, "lblQuickCharSpace", u"글자간격"), 3, 0);
    grid->addWidget(stepButton(text, "btnCharSpaceDec", u"-", 200, [this] { actCharSpaceDecExecute(); }), 3,
                    1);
    lblCharSpaceCur = valueLabel(text, "lblCharSpaceCur");
    grid->addWidget(lblCharSpaceCur, 3, 2);
    grid->addWidget(stepButton(text, "btnCharSpaceInc", u"+", 200, [this] { actCharSpaceIncExecute(); }), 3,
                    3);

    // These buttons are only recorded here, with the action names Setup later connects them to.
    grid->addWidget(commandButton(text, "btnQuickFileOpen", u"파일 열기", "actFileOpen"), 4, 0);
    grid->addWidget(commandButton(text, "btnQuickMenu_Find", u"검색", "actTextFind"), 4, 1);
    grid->addWidget(commandButton(text, "btnQuickFullScreen", u"전체화면", "actFullScreen"), 4, 2);
    grid->addWidget(commandButton(text, "btnQuickLineMove", u"줄 이동", "actLineMove"), 4, 3);
    grid->addWidget(commandButton(text, "btnQuickOption", u"설정", "actOption"), 5, 0);
    pgQuickMenu->addTab(text, QStringLiteral("텍스트"));

    auto *image = new QWidget(pgQuickMenu);
    image->setObjectName(QStringLiteral("tsQuickMenu_Image"));
    auto *imageGrid = new QGridLayout(image);
    imageGrid->addWidget(commandButton(image, "btnQuickImageOpen", u"파일 열기", "actFileOpen"), 0, 0);
    imageGrid->addWidget(commandButton(image, "btnQuickImageFullScreen", u"전체화면", "actFullScreen"), 0, 1);
    imageGrid->addWidget(commandButton(image, "btnQuickImagePrev", u"이전 파일", "actFileOpenPrev"), 1, 0);
    imageGrid->addWidget(commandButton(image, "btnQuickImageNext", u"다음 파일", "actFileOpenNext"), 1, 1);
    imageGrid->addWidget(commandButton(image, "btnQuickImageOption", u"설정", "actOption"), 2, 0);
    pgQuickMenu->addTab(image, QStringLiteral("이미지"));
    pgQuickMenu->setObjectName(QStringLiteral("pgQuickMenu"));
    // The labels start from the default view's values, before any document is open.
    UpdateQuickLabels(*m_state.ViewDef());
}

void TViewModeCommands::btnQuickMenu_CloseClick()
{
    if (!m_quickMenu.isVisible())
        return;
    m_quickMenu.hide();
    // The top-level window is repainted after hiding, so the area the panel covered is redrawn.
    if (QWidget *window = m_quickMenu.window())
        window->update();
}

void TViewModeCommands::HideEncodeMenu()
{
    m_encodeMenu.hide();
}

void TViewModeCommands::ShowEncodeMenu()
{
    // The quick menu is hidden first, so only one panel is up at a time.
    m_quickMenu.hide();
    // The document's encoding is the one checked.
    const TMuEncodeType current = HasView() ? Current()->GetEncodeType() : ttKeep;
    for (const EncodeButtonSpec &spec : kEncodeButtons) {
        if (QToolButton *button = EncodeButton(spec.type)) {
            // The blocker stops setChecked from emitting toggled. Otherwise toggled would run
            // btnEncodeClick and change the encoding just by opening the panel.
            const QSignalBlocker quiet(button);
            button->setChecked(spec.type == current);
        }
    }
    m_encodeMenu.adjustSize();
    m_encodeMenu.show();
    emit EncodeMenuShown();
    m_encodeMenu.raise();
}

void TViewModeCommands::btnStatus_EncodeClick()
{
    if (m_encodeMenu.isVisible())
        HideEncodeMenu();
    else
        ShowEncodeMenu();
}

void TViewModeCommands::HideOverlays()
{
    btnQuickMenu_CloseClick();
    HideEncodeMenu();
}

void TViewModeCommands::UpdateQuickLabels(const TMuViewText &view)
{
    const QFont font = view.font();
    // A font set in pixels reports a non-positive point size, so the pixel size is shown then. For
    // example, a 12-point font shows 12 and a 16-pixel font shows 16.
    const int size = font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
    lblFontSizeCur->setText(QString::number(std::abs(size)));
    lblLineSpaceCur->setText(QString::number(view.GetLineSpace()));
    lblCharSpaceCur->setText(QString::number(view.GetCharSpace()));
    lblAutoScrollTimeCur->setText(QString::number(view.GetAutoScrollTime()));
}

// ---- Commands ---------------------------------------------------------------------------

void TViewModeCommands::actAutoScrollExecute()
{
    HideOverlays();
    if (!HasView())
        return;
    // Flips the current view's auto scroll. The setting is not stored.
    Current()->SetAutoScroll(!Current()->GetAutoScroll());
}

void TViewModeCommands::StepScrollTime(int delta)
{
    if (!HasView())
        return;
    // The view, the label and the stored ScrollTime all get the clamped value. For example, a slow
    // step at kScrollTimeMax stays at kScrollTimeMax.
    const int time = std::clamp(Current()->GetAutoScrollTime() + delta, kScrollTimeMin, kScrollTimeMax);
    Current()->SetAutoScrollTime(time);
    UpdateQuickLabels(*Current());
    m_state.Settings().Set(&TMuOption::ScrollTime, time);
}

void TViewModeCommands::actAutoScrollFastExecute()
{
    StepScrollTime(-1);
}

void TViewModeCommands::actAutoScrollSlowExecute()
{
    StepScrollTime(1);
}

void TViewModeCommands::actChangeHangulExecute()
{
    // m_bChangingEncoding drops a call that arrives while SetEncodeType is still running.
    if (!HasView() || m_bChangingEncoding)
        return;
    m_bChangingEncoding = true;
    // Steps through ViewMode_NextEncoding, so F2 never lands on any value below ttKs.
    Current()->SetEncodeType(ViewMode_NextEncoding(Current()->GetEncodeType()));
    m_bChangingEncoding = false;
    TellIfEncodingRefused(*Current());
}

void TViewModeCommands::btnEncodeClick(TMuEncodeType type)
{
    HideEncodeMenu();
    // When WholeTextFirst answers false, nothing changes here. It is handed this same call, with
    // the same type, as its callback.
    if (!HasView() ||
        !m_commands.WholeTextFirst(QStringLiteral("btnEncode"), [this, type] { btnEncodeClick(type); }))
        return;
    Current()->SetEncodeType(type);
    TellIfEncodingRefused(*Current());
}

void TViewModeCommands::TellIfEncodingRefused(TMuViewText &view)
{
    // With no update pending, the refusal can be read now. Otherwise the check waits for one pass
    // through the event loop.
    if (view.updateCount() == 0) {
        if (view.EncodingRefused())
            emit MessageRequested(EncodingRefusedText(view.EncodingRefusal()),
                                  refusedMs(view.EncodingRefusal()));
        return;
    }
    // Only one queued check runs at a time. Calls made before it runs add no second check.
    if (m_bRefusalCheckPending)
        return;
    m_bRefusalCheckPending = true;
    QMetaObject::invokeMethod(
        this,
        [this, guard = QPointer<TMuViewText>(&view)] {
            m_bRefusalCheckPending = false;
            if (guard && guard->EncodingRefused())
                emit MessageRequested(EncodingRefusedText(guard->EncodingRefusal()),
                                      refusedMs(guard->EncodingRefusal()));
        },
        Qt::QueuedConnection);
}

QString TViewModeCommands::EncodingRefusedText(TEncodingRefusal why)
{
    if (why == TEncodingRefusal::TextChanged)
        return Lang_GetString(QStringLiteral("EncodingRefusedTextChanged"));
    return Lang_GetString(QStringLiteral("EncodingRefused"));
}

void TViewModeCommands::actChangeFontTypeExecute()
{
    // A re-entrant call made while the setting is being stored is dropped.
    if (m_bChangingFont)
        return;
    m_bChangingFont = true;
    // Any stored value other than ftTTF switches to ftTTF.
    const TMuFontType type = m_state.Option().BitmapFontUse == ftTTF ? ftBitmap : ftTTF;
    m_state.Settings().Set(&TMuOption::BitmapFontUse, type);
    m_bChangingFont = false;
}

void TViewModeCommands::actWordWrapExecute()
{
    const bool on = Toggle("actWordWrap", m_state.Option().WordWrapUse);
    // The views take the change first, each keeping its place; the others then follow.
    const auto keep = qScopeGuard([this, on] { m_state.Settings().Set(&TMuOption::WordWrapUse, on); });
    if (!HasView())
        return;
    const TMuOption &option = m_state.Option();
    // Wrap size and type are set before wrapping is switched, so the view wraps with the current
    // options.
    const auto wrap = [&option, on](TMuViewText &view) {
        view.SetWordWrapSize(option.WordWrapSize);
        view.SetWordWrapType(option.WordWrapType);
        view.SetWordWrap(on);
    };
    // The default view always takes the change. A document view is also updated between
    // beginUpdateBuf and endUpdateBuf, with its reading position saved in kWrapPosSlot before and
    // restored after.
    wrap(*m_state.ViewDef());
    TMuViewText *view = Current();
    if (view == m_state.ViewDef())
        return;
    view->ViewPos_Save(kWrapPosSlot);
    view->beginUpdateBuf();
    wrap(*view);
    view->endUpdateBuf();
    view->ViewPos_Restore(kWrapPosSlot);
}

void TViewModeCommands::actWordWrapModeExecute()
{
    // A stored mode of 0 counts as off. Turning the mode on always sets wtEng.
    const TWordWrapMode mode = Toggle("actWordWrapMode", m_state.Option().WordWrapMode != 0) ? wtEng : wtNone;
    if (HasView())
        Current()->SetWordWrapMode(mode);
    // Stored directly rather than by a scope guard, with or without a view.
    m_state.Settings().Set(&TMuOption::WordWrapMode, mode);
}

void TViewModeCommands::actWordWrapAlignExecute()
{
    const bool on = Toggle("actWordWrapAlign", m_state.Option().WordWrapAlign);
    const auto keep = qScopeGuard([this, on] { m_state.Settings().Set(&TMuOption::WordWrapAlign, on); });
    if (!HasView())
        return;
    // The notice is shown only when a document is open, though the setting is stored either way.
    emit MessageRequested(Lang_GetMsg(on ? mlTextAlignOn : mlTextAlignOff), kMessageMs);
    m_state.ViewDef()->SetWordWrapAlign(on);
    TMuViewText *view = Current();
    if (view == m_state.ViewDef())
        return;
    // The top row is saved and restored around the alignment change, so the reader keeps the same
    // row.
    view->ViewRow_Save(kAlignRowSlot);
    view->SetWordWrapAlign(on);
    view->ViewRow_Restore(kAlignRowSlot);
}

void TViewModeCommands::actIndentExecute()
{
    const bool on = Toggle("actIndent", m_state.Option().IndentUse);
    const auto keep = qScopeGuard([this, on] { m_state.Settings().Set(&TMuOption::IndentUse, on); });
    if (!HasView())
        return;
    emit MessageRequested(Lang_GetMsg(on ? mlIndentOn : mlIndentOff), kMessageMs);
    // The default view gets the indent size before indent is switched. The current view gets both
    // in one call.
    m_state.ViewDef()->SetIndentSize(m_state.Option().IndentSize);
    m_state.ViewDef()->SetIndent(on);
    if (Current() != m_state.ViewDef())
        Current()->SetIndentInfo(on, m_state.Option().IndentSize);
}

void TViewModeCommands::actTrimLineExecute()
{
    const bool on = Toggle("actTrimLine", m_state.Option().TrimLine);
    const auto keep = qScopeGuard([this, on] { m_state.Settings().Set(&TMuOption::TrimLine, on); });
    if (!HasView())
        return;
    emit MessageRequested(Lang_GetMsg(on ? mlTrimLineOn : mlTrimLineOff), kMessageMs);
    m_state.ViewDef()->SetTrimLine(on);
    if (Current() != m_state.ViewDef())
        Current()->SetTrimLine(on);
}

void TViewModeCommands::actReplaceQuotExecute()
{
    const bool on = Toggle("actReplaceQuot", m_state.Option().ReplaceQuot);
    // One toggle drives both quote and wide-character replacement. Commit gets the old and the
    // edited options together, so both fields change in one step.
    const auto keep = qScopeGuard([this, on] {
        TMuOption edited = m_state.Option();
        edited.ReplaceQuot = on;
        edited.ReplaceWideChar = on;
        m_state.Settings().Commit(m_state.Option(), edited);
    });
    if (!HasView())
        return;
    m_state.ViewDef()->SetReplaceQuot(on);
    m_state.ViewDef()->SetReplaceWideChar(on);
    TMuViewText *view = Current();
    if (view == m_state.ViewDef())
        return;
    // Both replacements are applied inside one update bracket.
    view->beginUpdateBuf();
    view->SetReplaceQuot(on);
    view->SetReplaceWideChar(on);
    view->endUpdateBuf();
}

void TViewModeCommands::actViewHtmlExecute()
{
    if (!HasView())
        return;
    TMuViewText *view = Current();
    // The notice is chosen before flipping, so it names the mode being switched to.
    emit MessageRequested(Lang_GetMsg(view->GetViewHtml() ? mlViewText : mlViewHtml), kMessageMs);
    const bool on = !view->GetViewHtml();
    view->SetViewHtml(on);
    // The default view follows the current view's new HTML mode.
    if (view != m_state.ViewDef())
        m_state.ViewDef()->SetViewHtml(on);
}

void TViewModeCommands::actSplitScreenExecute()
{
    // Needs no view; the setting is stored and the check set directly.
    const bool on = !m_state.Option().SplitScreenUse;
    m_state.Settings().Set(&TMuOption::SplitScreenUse, on);
    if (QAction *action = Action("actSplitScreen"))
        action->setChecked(on);
}

bool TViewModeCommands::StepSetting(TMuSettingStep step, int value)
{
    TMuOption edited = m_state.Option();
    // StepDisplaySetting edits the copy and returns false when refused at a limit. In that case
    // nothing is committed.
    if (!StepDisplaySetting(edited, step, value))
        return false;
    m_state.Settings().Commit(m_state.Option(), edited);
    return true;
}

void TViewModeCommands::actFontSizeIncExecute()
{
    // Only the font-size steps wait for a document. The line-space and char-space steps commit
    // even without one.
    if (HasView())
        StepSetting(TMuSettingStep::FontSize, 1);
}

void TViewModeCommands::actFontSizeDecExecute()
{
    if (HasView())
        StepSetting(TMuSettingStep::FontSize, -1);
}

void TViewModeCommands::btnFontSizeStep(int delta)
{
    if (!m_commands.WholeTextFirst(QStringLiteral("btnFontSize"), [this, delta] { btnFontSizeStep(delta); }))
        return;
    // The quick-menu buttons keep to their own range. For example, with FontSize already at
    // kQuickFontSizeMax, the plus button does nothing, while the font-size action still goes
    // through StepSetting.
    const int size = m_state.Option().FontSize + delta;
    if (size < kQuickFontSizeMin || size > kQuickFontSizeMax)
        return;
    StepSetting(TMuSettingStep::FontSize, delta);
}

void TViewModeCommands::actLineSpaceIncExecute()
{
    // The line-space actions step by 5. The fine buttons step by 1.
    StepSetting(TMuSettingStep::LineSpace, 5);
}

void TViewModeCommands::actLineSpaceDecExecute()
{
    StepSetting(TMuSettingStep::LineSpace, -5);
}

void TViewModeCommands::StepLineSpace(int delta)
{
    if (!m_commands.WholeTextFirst(QStringLiteral("btnLineSpace"), [this, delta] { StepLineSpace(delta); }))
        return;
    StepSetting(TMuSettingStep::LineSpace, delta);
}

void TViewModeCommands::actCharSpaceIncExecute()
{
    StepSetting(TMuSettingStep::CharSpace, 1);
}

void TViewModeCommands::actCharSpaceDecExecute()
{
    StepSetting(TMuSettingStep::CharSpace, -1);
}

void TViewModeCommands::MoveMargin(int dx, int dy)
{
    TMuOption edited = m_state.Option();
    // Full-screen and windowed margins are kept apart, and the references point into the edited
    // copy. It reads the current view's full-screen state, so a current view is expected.
    const bool full = Current()->GetFullScreen();
    int &left = full ? edited.MarginLeftFull : edited.MarginLeft;
    int &top = full ? edited.MarginTopFull : edited.MarginTop;
    // Margins never go below zero. For example, a left margin of 3 moved by dx -5 becomes 0.
    left = std::max(0, left + dx);
    top = std::max(0, top + dy);
    m_state.Settings().Commit(m_state.Option(), edited);
}

void TViewModeCommands::MuViewDefPaint(TMuViewText *sender, QPainter *canvas)
{
    // No quick spot is reported or drawn while the view auto-scrolls.
    if (!sender || sender->GetAutoScroll())
        return;
    const QPixmap icon = QuickSpot_Icon();
    const QRect spot = QuickSpot_Rect(sender->viewport()->width(), icon.size());
    // The spot is reported for the current view even when it is not painted.
    if (sender == Current())
        emit QuickSpotChanged(spot);
    // Nothing is painted without a canvas, with QuickMenuUse off, with QuickMenuButton set, or in
    // see-through mode.
    if (!canvas || !m_state.Option().QuickMenuUse || m_state.Option().QuickMenuButton || m_modes.SeeThrough())
        return;
    QuickSpot_Paint(*canvas, spot, sender->GetColor());
}
