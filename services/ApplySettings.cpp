/*
 * Turns the settings record into what the screen shows: view settings built from the setting rows
 * plus a few derived fields, display steps kept within bounds, bitmap-font paths, the dark skin,
 * the see-through switch, the tray state, a stored window rectangle fitted to the monitors, and
 * the tab strip's place. ApplyOptionsToViews applies a whole record. It holds back both views'
 * change signals, applies the settings to the default view and then to the current one, and a
 * scope guard lets the signals go even when a step throws. TMuSkinManager keeps the style and
 * palette it found when made, plus those in use before each switch-on, and gives each back in
 * turn.
 */
#include "services/ApplySettings.h"

#include "controls/MuIndicatorStyle.h"
#include "core/Muutil.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QScopeGuard>
#include <QBoxLayout>
#include <QStyle>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

namespace {

// The stored split-line style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot,
// 5 clear) as a pen style; an unknown number gives the dotted line.
Qt::PenStyle penStyleOf(int stored)
{
    // A stored 2 has no case of its own: like any unknown number it falls to the default and gives
    // DotLine.
    switch (stored) {
    case 0:
        return Qt::SolidLine;
    case 1:
        return Qt::DashLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::DotLine;
    }
}

QMargins withLeftTop(QMargins margins, int left, int top)
{
    // Only left and top come from the record; right and bottom stay as the base had them.
    margins.setLeft(left);
    margins.setTop(top);
    return margins;
}

// The bounds a stepped setting keeps to: a step is refused only where it would go
// further out.
bool stepWithin(int &value, int delta, int lo, int hi)
{
    // Example with bounds 8..96: 94 stepped by +5 gives 99, above 96 and above 94, so it is
    // refused. A stored 120 stepped by -5 gives 115, still above 96 but lower than before, so it
    // is taken. A delta of 0 is always taken.
    const int next = value + delta;
    if ((next < lo && next < value) || (next > hi && next > value))
        return false;
    value = next;
    return true;
}

constexpr int kStepFontSizeMin = 8;
constexpr int kStepFontSizeMax = 96;
constexpr int kStepLineSpaceMax = 200;
constexpr int kStepCharSpaceMax = 10;

} // namespace

TMuViewSettings ViewSettingsFor(const TMuOption &option, const TMuApplyChecks &checks, TMuViewSettings base)
{
    // The rows go first, so the lines below override whatever a row set in the same fields.
    for (const TSettingRow &row : SettingRows())
        SettingToView(option, row, base);
    // What the rows do not carry one to one.
    base.ViewMargin = withLeftTop(base.ViewMargin, option.MarginLeft, option.MarginTop);
    base.ViewMarginFull = withLeftTop(base.ViewMarginFull, option.MarginLeftFull, option.MarginTopFull);
    base.SplitLineStyle = penStyleOf(option.SplitScreenLineStyle);
    // A stored 5 gives NoPen, which switches the split line off altogether.
    base.SplitLine = base.SplitLineStyle != Qt::NoPen;
    base.HanjaMode = checks.ChangeHanja;
    base.JapanMode = checks.ChangeJapan;
    return base;
}

void ApplyViewOptions(TMuViewText &view, const TMuOption &option, const TMuApplyChecks &checks)
{
    // The settings are built over the view's current ones, so the fields the record does not hold
    // are kept.
    view.SetSettings(ViewSettingsFor(option, checks, view.Settings()));
    InheritParentLook(view);
}

void InheritParentLook(TMuViewText &view)
{
    // A font that sets nothing but the smoothing leaves every other property to the parent.
    QFont own;
    TMuViewText::Font_ClearType(&own, nullptr, view.GetFontSmoothType());
    view.setFont(own);
    // An empty palette sets no roles of its own, so the view takes its parent's colours.
    view.setPalette(QPalette());
}

void ApplyOptionsToViews(TMuViewText &defView, TMuViewText *current, bool documentOpen,
                         const TMuOption &option, const TMuApplyChecks &checks,
                         const std::function<void(TMuViewText *)> &onChange)
{
    // The signals wait for the whole application: the document view reports through
    // onChange, the default view once as its batch ends, also when a step throws.
    defView.beginUpdate();
    // HoldChanged answers the earlier hold state, and the guard puts that state back, so a hold a
    // caller already had stays in place.
    const bool defHeld = defView.HoldChanged(true);
    const bool held = current ? current->HoldChanged(true) : false;
    // The guard releases current first, then defView, and defView's endUpdate(true) closes the
    // batch opened above.
    const auto release = qScopeGuard([&] {
        if (current)
            current->HoldChanged(held);
        defView.HoldChanged(defHeld);
        defView.endUpdate(true);
    });
    // Enabling the view and setting full screen come before any settings are applied.
    if (documentOpen && current) {
        current->setEnabled(true);
        current->SetFullScreen(checks.FullScreen);
    }
    ApplyViewOptions(defView, option, checks);
    // When current is null or is defView itself, the default view already has everything and
    // onChange is not called.
    if (!current || current == &defView)
        return;
    // current takes defView's ZipLib before its own settings are applied.
    current->ZipLib = defView.ZipLib;
    ApplyViewOptions(*current, option, checks);
    if (onChange)
        onChange(current);
}

bool StepDisplaySetting(TMuOption &option, TMuSettingStep step, int value)
{
    switch (step) {
    case TMuSettingStep::FontSize:
        return stepWithin(option.FontSize, value, kStepFontSizeMin, kStepFontSizeMax);
    case TMuSettingStep::LineSpace:
        return stepWithin(option.SpacingLine, value, 0, kStepLineSpaceMax);
    case TMuSettingStep::CharSpace:
        return stepWithin(option.SpacingChar, value, 0, kStepCharSpaceMax);
    case TMuSettingStep::TabSize:
        // The tab size has no fixed bounds here: the TextTabSize row decides, and when no row is
        // found every value is refused.
        if (const TSettingRow *row = SettingRowOf(&TMuOption::TextTabSize); !row || !row->Accepts(value))
            return false;
        option.TextTabSize = value;
        return true;
    }
    // Reached only for a step value outside the enumerators handled above.
    return false;
}

QString BitmapFontPath(const QString &fontFolder, const QString &name)
{
    // A font is a file of the font folder; a Windows path of earlier settings names it
    // by its last part.
    const QString file = MuUtils::extractMemberName(name.trimmed());
    // Only the word itself stands for the built-in font, never a file of that name.
    if (file.isEmpty() || file.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Default");
    QString folder = fontFolder;
    // Example: folder "/opt/fonts" and name "han.fnt" give "/opt/fonts/han.fnt"; an empty folder
    // gives the bare file name.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + file;
}

void LoadBitmapFontsInto(TMuViewText &view, const TMuOption &names, const QString &fontFolder)
{
    view.FontLoad_Han(BitmapFontPath(fontFolder, names.BitmapFontHan));
    view.FontLoad_Eng(BitmapFontPath(fontFolder, names.BitmapFontEng));
    view.FontLoad_Ksg(BitmapFontPath(fontFolder, names.BitmapFontKgr));
    view.FontLoad_Spc(BitmapFontPath(fontFolder, names.BitmapFontSpc));
}

// ---- Dark skin -----------------------------------------------------------------------

TMuSkinManager::TMuSkinManager(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("sSkinManager"));
    // Without a QApplication the manager changes nothing and m_foundStyle stays empty, which also
    // keeps the destructor from restoring anything.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_foundStyle = TMuIndicatorStyle::CurrentName();
    m_foundPalette = QApplication::palette();
    TMuIndicatorStyle::Install();
    // m_foundPalette keeps the palette as found; only the installed copy gets the readable
    // selection.
    QApplication::setPalette(TMuIndicatorStyle::ReadableSelection(m_foundPalette));
}

TMuSkinManager::~TMuSkinManager()
{
    // The application outlives the window that owns the skin.
    SetActive(false);
    if (!m_foundStyle.isEmpty() && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setStyle(m_foundStyle);
        QApplication::setPalette(m_foundPalette);
    }
}

void TMuSkinManager::SetActive(bool on)
{
    // A call with the state already in place does nothing, so m_saved* is captured only on a real
    // switch-on; without a QApplication m_active never changes.
    if (m_active == on || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (on) {
        m_savedStyle = TMuIndicatorStyle::CurrentName();
        m_savedPalette = QApplication::palette();
        TMuIndicatorStyle::Install(QStringLiteral("Fusion"));
        QApplication::setPalette(TMuIndicatorStyle::ReadableSelection(DarkPalette()));
    } else {
        // An empty saved name leaves the style as it is, but the palette is restored anyway.
        if (!m_savedStyle.isEmpty())
            TMuIndicatorStyle::Install(m_savedStyle);
        QApplication::setPalette(m_savedPalette);
    }
    m_active = on;
}

QPalette TMuSkinManager::DarkPalette()
{
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    const QColor dimmed(127, 127, 127);
    const QColor accent(42, 130, 218);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dimmed);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(150));
    p.setColor(QPalette::Dark, window.darker(200));
    p.setColor(QPalette::Shadow, Qt::black);
    // Disabled text in all three text roles is the dimmed grey, and a disabled highlight is a
    // lighter shade of the window colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Highlight, window.lighter(120));
    return p;
}

// ---- See-through mode --------------------------------------------------------------------

void SetWindowSeeThrough(QWidget *window, QWidget *clientArea, bool on)
{
    if (clientArea)
        clientArea->setAutoFillBackground(on);
    // clientArea is updated even when the window already has the mode or is null.
    if (!window || window->testAttribute(Qt::WA_TranslucentBackground) == on)
        return;
    // Visibility and window state are read before the change, because setting the window flags
    // below hides the widget.
    const bool shown = window->isVisible();
    const Qt::WindowStates states = window->windowState();
    window->setAttribute(Qt::WA_TranslucentBackground, on);
    if (!on)
        window->setAttribute(Qt::WA_NoSystemBackground, false);
    // The surface's alpha channel is chosen when the platform window is made.
    if (window->windowHandle()) {
        // Setting the flags to their own value makes Qt create the platform window anew, with a
        // surface that matches the new translucency.
        window->setWindowFlags(window->windowFlags());
        window->setWindowState(states);
        if (shown)
            window->show();
    }
}

// ---- Tray --------------------------------------------------------------------------------

TMuTrayState TrayStateFor(const TMuOption &option, bool trayAvailable)
{
    TMuTrayState state;
    const bool tray = option.AppTray && trayAvailable;
    state.Enabled = tray;
    // Example: tray wanted and available with App.TaskBar off gives Enabled and MinimizeToTray
    // with no task-bar button; with App.TaskBar on, the window keeps its button and is not sent to
    // the tray.
    const bool keepTaskBar = !tray || option.AppTaskBar;
    state.MinimizeToTray = !keepTaskBar;
    state.TaskBarButton = keepTaskBar;
    return state;
}

// ---- Window place --------------------------------------------------------------------------

QRect FitWindowToScreens(const QRect &bounds, const QList<TMuScreenArea> &screens, const QMargins &frame,
                         const QSize &minimum)
{
    if (screens.isEmpty())
        return bounds;
    QRect area = screens.first().available;
    // The monitor whose work area overlaps the bounds most wins, and a tie keeps the earlier one;
    // with no overlap at all, the first monitor's area stays.
    qint64 covered = 0;
    for (const TMuScreenArea &screen : screens) {
        const QRect common = screen.available.intersected(bounds);
        const qint64 size = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (size > covered) {
            covered = size;
            area = screen.available;
        }
    }
    // max(1, ...) keeps the room positive when the frame is larger than the work area.
    const int roomX = std::max(1, area.width() - frame.left() - frame.right());
    const int roomY = std::max(1, area.height() - frame.top() - frame.bottom());
    // A minimum larger than the room is cut down to the room.
    const int width = std::min(std::max(bounds.width(), minimum.width()), roomX);
    const int height = std::min(std::max(bounds.height(), minimum.height()), roomY);
    // The frame's top-left corner first: the title bar stays reachable.
    const int left = std::max(std::min(bounds.left(), area.left() + frame.left() + roomX - width),
                              area.left() + frame.left());
    // Example: area (0,0) 1920x1040 with frame 8, 31, 8, 8 gives room 1904x1001. Bounds at x 1800,
    // width 400 give left min(1800, 8+1904-400=1512)=1512. y 100 with height 300 stays 100, as 100
    // lies between 31 and 732.
    const int top =
        std::max(std::min(bounds.top(), area.top() + frame.top() + roomY - height), area.top() + frame.top());
    return QRect(left, top, width, height);
}

// ---- Tab strip -----------------------------------------------------------------------------

void PlaceTabStrip(QWidget *tabPanel, QWidget *mainPanel, bool top)
{
    if (!tabPanel || !mainPanel || !tabPanel->parentWidget())
        return;
    auto *column = qobject_cast<QBoxLayout *>(tabPanel->parentWidget()->layout());
    // The move needs a box layout on the tab panel's parent with mainPanel in it; otherwise
    // nothing moves.
    if (!column || column->indexOf(mainPanel) < 0)
        return;
    column->removeWidget(tabPanel);
    // The index is read after removal, because removing a tab panel that came first shifts
    // mainPanel: [tab, main, status] becomes [main, status], at is 0, and the panel goes to 0
    // (top) or 1 (below).
    const int at = column->indexOf(mainPanel);
    column->insertWidget(top ? at : at + 1, tabPanel);
    // Every tab bar inside the panel takes the shape, nested ones included.
    for (QTabBar *bar : tabPanel->findChildren<QTabBar *>())
        bar->setShape(top ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
}
