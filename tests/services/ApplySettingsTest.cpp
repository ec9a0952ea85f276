/*
 * Tests how the settings record TMuOption reaches the text views and the main window. A fixture
 * builds a panel with two views that borrow one TMuHanLib and logs every Changed signal, so tests
 * can check which view reported a change and in what order. The display settings are checked two
 * ways: field by field against a record that differs everywhere, and row by row through the
 * settings table, with member pointers held in std::variant. A compile-time count of
 * TMuViewSettings' fields makes sure every field is tied to a setting or named as not coming from
 * one. The rest are table-driven checks of stepping, bitmap fonts, skin, transparency, tray,
 * window placement and tab strip.
 */
#include "services/ApplySettings.h"
#include "services/MuOption.h"

#include "controls/MuIndicatorStyle.h"
#include "core/Muutil.h"
#include "core/MuutilHtml.h"
#include "tests/support/TestEnv.h"
#include "view/MuHanLib.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTabBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <variant>

namespace {

// A panel holding the default view and one document view, the way the main
// window's back panel holds them.
class ApplyViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears data kept by MuUtils, so nothing a previous test loaded reaches this one.
        MuUtils::MuLib_clearRubyData();
        MuUtils::MuLib_clearImgData();
        panel = std::make_unique<QWidget>();
        panel->resize(640, 480);
        // The views take their font and colours from this panel; the inheritance test expects the
        // 14-point size and the colours derived from this palette.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(14);
        panel->setFont(font);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Base, QColor(0x30, 0x48, 0x78));
        palette.setColor(QPalette::Text, Qt::white);
        panel->setPalette(palette);
        // Both views are children of the panel, which owns them and passes down its font and
        // palette.
        defView = new TMuViewText(panel.get());
        docView = new TMuViewText(panel.get());
        for (TMuViewText *view : {defView, docView}) {
            // Both views borrow the fixture's hanLib, which must outlive them.
            view->SetHanLib(&hanLib);
            view->resize(600, 400);
            // As the window does: every change of a view goes back into the settings.
            QObject::connect(view, &TMuViewText::Changed,
                             [this](TMuViewText *sender) { changedBy.append(sender); });
        }
    }

    void TearDown() override
    {
        // The views go before the library they borrow.
        panel.reset();
    }

    // Does what the Changed connection does, so the handler's calls and the signals end up in one
    // sequence in changedBy.
    std::function<void(TMuViewText *)> counting()
    {
        return [this](TMuViewText *sender) { changedBy.append(sender); };
    }

    TMuHanLib hanLib;
    std::unique_ptr<QWidget> panel;
    TMuViewText *defView = nullptr;
    TMuViewText *docView = nullptr;
    // Filled both by the Changed connections and by the handler from counting().
    QList<TMuViewText *> changedBy;
};

// Settings that differ from both the record's and the view's defaults.
TMuOption changedOptions()
{
    // Every value differs from the defaults, so a setting that is not copied shows up as a
    // mismatch.
    TMuOption o;
    o.MarginLeft = 12;
    o.MarginTop = 7;
    o.MarginLeftFull = 40;
    o.MarginTopFull = 41;
    o.DrawType = dtDraw32;
    o.FontRender = fstAntiAlias;
    o.TrimLine = true;
    o.IndentUse = true;
    o.IndentSize = 3;
    o.WordWrapMode = wtAll;
    o.WordWrapSize = 55;
    o.WordWrapType = wrUser;
    o.WordWrapUse = true;
    o.WordWrapAlign = true;
    o.SpacingLine = 17;
    o.SpacingChar = 2;
    o.HanjaColor = 0x0000FF;
    o.HanjaHelp = false;
    o.JapanHelp = true;
    o.TextTabSize = 8;
    o.ScrollStop = true;
    o.ScrollType = smPage;
    o.ScrollTime = 123;
    o.MouseLeft = mmBlock;
    o.MouseMiddle = mmPageDown;
    o.MouseRight = mmNone;
    o.MouseMouseWheel = wwHalfPage;
    o.MouseAccelRatio = 4;
    o.MouseScrollHorz = true;
    o.TextUrlUse = false;
    o.PageClipping = false;
    o.ShowLastLine = true;
    o.ReplaceQuot = false;
    o.ReplaceWideChar = true;
    o.MarginSplit = 60;
    o.SplitScreenUse = true;
    o.SplitScreenLineStyle = 1;
    o.SplitScreenLineThick = 3;
    o.SplitScreenLineColorUse = true;
    o.SplitScreenLineColor = 0x00FF00;
    o.IgnoreNULL = true;
    o.EbookFontUse = false;
    o.BlockCopyAuto = true;
    o.BlockFreeAuto = true;
    o.BlockPopupAuto = true;
    o.ShowScrollBar = false;
    o.ShowScrollBarFull = true;
    return o;
}

// Compares every view getter with its record field; SCOPED_TRACE names the view whenever a check
// fails.
void expectSettingsOf(const TMuViewText &v, const TMuOption &o, const char *which)
{
    SCOPED_TRACE(which);
    EXPECT_EQ(v.GetViewMargin().left(), o.MarginLeft);
    EXPECT_EQ(v.GetViewMargin().top(), o.MarginTop);
    EXPECT_EQ(v.GetViewMarginFull().left(), o.MarginLeftFull);
    EXPECT_EQ(v.GetViewMarginFull().top(), o.MarginTopFull);
    EXPECT_EQ(v.GetDrawType(), o.DrawType);
    EXPECT_EQ(v.GetFontSmoothType(), o.FontRender);
    EXPECT_EQ(v.GetTrimLine(), o.TrimLine);
    EXPECT_EQ(v.GetIndent(), o.IndentUse);
    EXPECT_EQ(v.GetIndentSize(), o.IndentSize);
    EXPECT_EQ(v.GetWordWrapMode(), o.WordWrapMode);
    EXPECT_EQ(v.GetWordWrapSize(), o.WordWrapSize);
    EXPECT_EQ(v.GetWordWrapType(), o.WordWrapType);
    EXPECT_EQ(v.GetWordWrap(), o.WordWrapUse);
    EXPECT_EQ(v.GetWordWrapAlign(), o.WordWrapAlign);
    EXPECT_EQ(v.GetLineSpace(), o.SpacingLine);
    EXPECT_EQ(v.GetCharSpace(), o.SpacingChar);
    EXPECT_EQ(v.HanjaColor, o.HanjaColor);
    EXPECT_EQ(v.GetHanjaHelp(), o.HanjaHelp);
    EXPECT_EQ(v.GetJapanHelp(), o.JapanHelp);
    EXPECT_EQ(v.GetTabSize(), o.TextTabSize);
    EXPECT_EQ(v.GetAutoScrollStop(), o.ScrollStop);
    EXPECT_EQ(v.GetAutoScrollType(), o.ScrollType);
    EXPECT_EQ(v.GetAutoScrollTime(), o.ScrollTime);
    EXPECT_EQ(v.MouseLeft, o.MouseLeft);
    EXPECT_EQ(v.MouseMiddle, o.MouseMiddle);
    EXPECT_EQ(v.MouseRight, o.MouseRight);
    EXPECT_EQ(v.MouseWheel, o.MouseMouseWheel);
    EXPECT_EQ(v.GetAccelRatio(), o.MouseAccelRatio);
    EXPECT_FALSE(v.TurboScroll) << "the record never turns turbo scrolling on";
    EXPECT_EQ(v.GetScrollHorz(), o.MouseScrollHorz);
    EXPECT_EQ(v.UrlEnable, o.TextUrlUse);
    EXPECT_EQ(v.GetPageClipping(), o.PageClipping);
    EXPECT_EQ(v.GetPageLastLine(), o.ShowLastLine);
    EXPECT_EQ(v.GetReplaceQuot(), o.ReplaceQuot);
    EXPECT_EQ(v.GetReplaceWideChar(), o.ReplaceWideChar);
    EXPECT_EQ(v.GetSplitMargin(), o.MarginSplit);
    EXPECT_EQ(v.GetSplitScreen(), o.SplitScreenUse);
    EXPECT_EQ(v.GetSplitLineThick(), o.SplitScreenLineThick);
    EXPECT_EQ(v.GetSplitLineColorUser(), o.SplitScreenLineColorUse);
    EXPECT_EQ(v.GetSplitLineColor(), o.SplitScreenLineColor);
    EXPECT_EQ(v.GetIgnoreNULL(), o.IgnoreNULL);
    EXPECT_EQ(v.GetEpubFontUse(), o.EbookFontUse);
    EXPECT_EQ(v.BlockCopyAuto, o.BlockCopyAuto);
    EXPECT_EQ(v.BlockCopyFree, o.BlockFreeAuto);
    EXPECT_EQ(v.BlockPopup, o.BlockPopupAuto);
    EXPECT_EQ(v.GetShowScrollBar(), o.ShowScrollBar);
    EXPECT_EQ(v.GetShowScrollBar_Full(), o.ShowScrollBarFull);
    // changedOptions leaves AppTransparent at its default, so this checks that the default also
    // passes through.
    EXPECT_EQ(v.GetTransparent(), o.AppTransparent);
}

TEST_F(ApplyViews, SettingsReachTheDefaultViewAndTheDocumentView)
{
    const TMuOption o = changedOptions();
    TMuApplyChecks checks;
    // FullScreen and ChangeHanja concern only the document view; docView is disabled first, to see
    // the application enable it again.
    checks.FullScreen = true;
    checks.ChangeHanja = true;
    docView->setEnabled(false);

    // true says a document is open, so docView is a separate view that receives the settings too.
    ApplyOptionsToViews(*defView, docView, true, o, checks, counting());

    expectSettingsOf(*defView, o, "default view");
    expectSettingsOf(*docView, o, "document view");
    // A stored style of 1 is drawn as a dashed line, as in the table of split-line styles.
    EXPECT_EQ(docView->GetSplitLineStyle(), Qt::DashLine);
    EXPECT_TRUE(docView->GetHanjaMode());
    EXPECT_FALSE(docView->GetJapanMode());
    EXPECT_TRUE(docView->isEnabled());
    EXPECT_TRUE(docView->GetFullScreen());
    EXPECT_FALSE(defView->GetFullScreen()) << "full screen belongs to the document view";

    // The handler runs for the document, then for the default view as its batch ends.
    EXPECT_EQ(changedBy, QList<TMuViewText *>({docView, defView}));
    // A count of 0 means the batch of updates opened during the application was closed.
    EXPECT_EQ(defView->updateCount(), 0);
    // A change made after the application reports at once, which gives the third entry.
    docView->SetLineSpace(docView->GetLineSpace() + 1);
    EXPECT_EQ(changedBy.size(), 3) << "the document view's signal is not held after the application";
}

TEST_F(ApplyViews, WithoutADocumentOnlyTheDefaultViewChanges)
{
    const TMuOption o = changedOptions();
    TMuApplyChecks checks;
    checks.FullScreen = true;

    // With no document, defView stands in for the document view and docView is never touched.
    ApplyOptionsToViews(*defView, defView, false, o, checks, counting());

    expectSettingsOf(*defView, o, "default view");
    EXPECT_FALSE(defView->GetFullScreen());
    EXPECT_EQ(changedBy, QList<TMuViewText *>({defView})) << "only the end of the batch";
    // Compared with a freshly built view, so docView keeps the default line spacing.
    EXPECT_EQ(docView->GetLineSpace(), TMuViewText().GetLineSpace());
    defView->SetLineSpace(defView->GetLineSpace() + 1);
    EXPECT_EQ(changedBy.size(), 2) << "the signal is not held after the application";
}

TEST_F(ApplyViews, SplitLineStylesAndBitmapFontKind)
{
    const struct {
        int stored;
        Qt::PenStyle style;
        bool line;
    } cases[] = {
        {0, Qt::SolidLine, true},   {1, Qt::DashLine, true},       {2, Qt::DotLine, true},
        {3, Qt::DashDotLine, true}, {4, Qt::DashDotDotLine, true}, {5, Qt::NoPen, false},
        {-1, Qt::DotLine, true},    {99, Qt::DotLine, true},
    };
    for (const auto &c : cases) {
        TMuOption o;
        o.SplitScreenLineStyle = c.stored;
        // Empty checks: only the settings of one view are applied.
        ApplyViewOptions(*defView, o, {});
        EXPECT_EQ(defView->GetSplitLineStyle(), c.style) << c.stored;
        EXPECT_EQ(defView->GetSplitLine(), c.line) << c.stored;
    }

    // Bitmap fonts switched on: the document view takes the new kind before the copy.
    TMuOption o;
    // The font kind reaches both views, and switching back to TTF reaches the document view as
    // well.
    o.BitmapFontUse = ftBitmap;
    ApplyOptionsToViews(*defView, docView, true, o, {}, counting());
    EXPECT_EQ(defView->GetFontType(), ftBitmap);
    EXPECT_EQ(docView->GetFontType(), ftBitmap);
    o.BitmapFontUse = ftTTF;
    ApplyOptionsToViews(*defView, docView, true, o, {}, counting());
    EXPECT_EQ(docView->GetFontType(), ftTTF);
}

TEST_F(ApplyViews, ViewsInheritThePanelsFontAndColours)
{
    // A view that was given its own colours and font takes the panel's again.
    docView->SetColor(0x112233);
    docView->SetFontColor(0x445566);
    QFont own = docView->font();
    own.setPointSize(40);
    docView->setFont(own);

    TMuOption o;
    o.FontRender = fstNone;
    // fstNone is expected to give NoAntialias, while the family and size still come from the
    // panel.
    ApplyOptionsToViews(*defView, docView, true, o, {}, counting());

    for (TMuViewText *v : {defView, docView}) {
        EXPECT_EQ(v->font().family(), panel->font().family());
        EXPECT_EQ(v->font().pointSize(), 14);
        EXPECT_EQ(v->font().styleStrategy(), QFont::NoAntialias) << "the smoothing stays the view's own";
        // The panel's Base colour (0x30, 0x48, 0x78) reads as 0x784830: red is the low byte and
        // blue the high byte of the number; white text gives 0xFFFFFF.
        EXPECT_EQ(v->GetColor(), 0x784830);
        EXPECT_EQ(v->GetFontColor(), 0xFFFFFF);
    }

    // Later changes of the panel reach both views.
    QFont bigger = panel->font();
    bigger.setPointSize(20);
    panel->setFont(bigger);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    panel->setPalette(palette);
    for (TMuViewText *v : {defView, docView}) {
        EXPECT_EQ(v->font().pointSize(), 20);
        EXPECT_EQ(v->GetColor(), 0x030201);
    }
}

TEST_F(ApplyViews, AFailingChangeHandlerStillLeavesTheViewsWired)
{
    int calls = 0;
    // The handler throws on its first call, and ApplyOptionsToViews must let the exception
    // through.
    const std::function<void(TMuViewText *)> failing = [&](TMuViewText *) {
        ++calls;
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(ApplyOptionsToViews(*defView, docView, true, changedOptions(), {}, failing),
                 std::runtime_error);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(defView->updateCount(), 0) << "the batch is closed";
    // After the throw a change on each view still reaches changedBy directly, one entry each.
    const qsizetype before = changedBy.size();
    docView->SetLineSpace(docView->GetLineSpace() + 1);
    defView->SetLineSpace(defView->GetLineSpace() + 1);
    EXPECT_EQ(changedBy.size(), before + 2) << "neither view's signal stays held";
}

TEST_F(ApplyViews, QuotesStayWhileWideLettersAreReplaced)
{
    // The quote replacement is off and the wide-letter replacement is on, so the two must act
    // independently.
    TMuOption o;
    o.ReplaceQuot = false;
    o.ReplaceWideChar = true;
    ApplyOptionsToViews(*defView, docView, true, o, {}, counting());

    const QString path = TestEnv::freshDir(QStringLiteral("quot")) + QStringLiteral("/q.txt");
    // Curly quotes around fullwidth A, B and 1, written as UTF-8.
    TestEnv::writeBytes(path, QStringLiteral("\u201CＡＢ１\u201D").toUtf8());
    ASSERT_TRUE(docView->LoadFromFile(TDocAddress::parse(path), ttUtf8, -888, -1));
    // The fullwidth letters and digit become ASCII while the curly quotes stay as they are.
    EXPECT_EQ(docView->GetText(), QStringLiteral("\u201CAB1\u201D"));
}

// The stored number of a split-line style as the views draw it.
int storedLineStyle(const TMuViewSettings &s)
{
    // A style's index in this array is its stored number, in the same order as the style cases
    // above; a style not in the array gives -1.
    const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,      Qt::DotLine,
                                   Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    for (int stored = 0; stored < int(std::size(styles)); ++stored)
        if (styles[stored] == s.SplitLineStyle)
            return stored;
    return -1;
}

// The settings the views do not copy one to one: the field of the views' settings each
// is worked out into, and the number that field shows of it.
struct WorkedOut {
    // The member of the record whose value is worked out.
    TSettingField record;
    // The name of the views' field it ends up in, matched by name in the tie test.
    const char *field;
    // Reads that field back as the number the record would hold.
    int (*shown)(const TMuViewSettings &);
};
// MarginLeft and MarginTop both feed ViewMargin, and SplitScreenLineStyle feeds both
// SplitLineStyle and SplitLine; with the line off, SplitLine shows 5, the stored number that turns
// the line off.
const WorkedOut kWorkedOut[] = {
    {&TMuOption::MarginLeft, "ViewMargin", [](const TMuViewSettings &s) { return s.ViewMargin.left(); }},
    {&TMuOption::MarginTop, "ViewMargin", [](const TMuViewSettings &s) { return s.ViewMargin.top(); }},
    {&TMuOption::MarginLeftFull, "ViewMarginFull",
     [](const TMuViewSettings &s) { return s.ViewMarginFull.left(); }},
    {&TMuOption::MarginTopFull, "ViewMarginFull", [](const TMuViewSettings &s) { return s.ViewMarginFull.top(); }},
    {&TMuOption::SplitScreenLineStyle, "SplitLineStyle", storedLineStyle},
    {&TMuOption::SplitScreenLineStyle, "SplitLine",
     [](const TMuViewSettings &s) { return s.SplitLine ? storedLineStyle(s) : 5; }},
};

// The number the views' settings show of a row: its own field, or what it is worked into.
std::optional<int> shownOf(const TSettingRow &row, const TMuViewSettings &s)
{
    // Takes the row's own view field when it has one; a row with monostate falls through to
    // kWorkedOut, and a row found in neither gives nothing.
    std::optional<int> shown;
    std::visit(
        [&](auto into) {
            // The monostate alternative has no member to read, so if constexpr leaves it out of
            // the instantiation.
            if constexpr (!std::is_same_v<decltype(into), std::monostate>)
                shown = int(s.*into);
        },
        row.viewField);
    // Only the first matching entry is used, so for SplitScreenLineStyle the SplitLineStyle
    // reading wins over SplitLine.
    for (const WorkedOut &w : kWorkedOut)
        if (!shown && w.record == row.field)
            shown = w.shown(s);
    return shown;
}

// Every display setting of the record reaches a view, each into the field its row names:
// a row the views forgot, or one that went into another field, leaves that field as it was.
TEST_F(ApplyViews, EveryViewSettingOfTheRecordReachesTheView)
{
    // Applying the defaults first makes before the record's defaults rather than the view's own.
    const TMuOption defaults;
    ApplyViewOptions(*defView, defaults, {});
    const TMuViewSettings before = defView->Settings();
    for (const TSettingRow &row : SettingRows()) {
        if (row.group != TSettingGroup::View)
            continue;
        // Rows without a key are traced as unstored.
        SCOPED_TRACE(row.key ? row.Key().toStdString() : std::string("unstored"));
        TMuOption changed = defaults;
        std::visit(
            [&](auto field) {
                using T = std::remove_reference_t<decltype(changed.*field)>;
                if constexpr (std::is_same_v<T, bool>) {
                    // A bool is simply flipped.
                    changed.*field = !(changed.*field);
                } else if constexpr (std::is_same_v<T, QString>) {
                    FAIL() << "no text reaches the views";
                } else {
                    // Another value the row accepts: its lowest, or its highest, or the next one.
                    const int now = int(changed.*field);
                    // Without a lower bound (lo is INT_MIN) the next value is taken; otherwise lo,
                    // or hi when the value is already lo. With lo 0 and hi 10, a value of 4
                    // becomes 0 and a value of 0 becomes 10.
                    const int other = row.lo == INT_MIN ? now + 1 : (now != row.lo ? row.lo : row.hi);
                    changed.*field = static_cast<T>(other);
                }
            },
            row.field);
        ApplyViewOptions(*defView, changed, {});
        const std::optional<int> shown = shownOf(row, defView->Settings());
        ASSERT_TRUE(shown.has_value()) << "a display setting no field of the views shows";
        // The view must show the changed record's number and not the default's, so the row reached
        // its own field.
        EXPECT_EQ(*shown, SettingNumber(changed, row));
        EXPECT_NE(*shown, SettingNumber(defaults, row));
        ApplyViewOptions(*defView, defaults, {});
        // Applying the defaults again must restore every field, which catches a change that went
        // into another field or stuck.
        EXPECT_TRUE(defView->Settings() == before) << "and back";
    }
}

// Stands for any value in a brace list: counts the fields of an aggregate.
struct AnyValue {
    // Only declared: it is used in unevaluated requires-expressions alone, where it converts to
    // any field type.
    template <typename T> operator T() const;
};
// Adds one AnyValue at a time while T can still be brace-initialised from them, and stops at the
// first count that fails; an aggregate of three fields accepts three and refuses four, which gives
// 3.
template <typename T, typename... Fields> constexpr int fieldCount()
{
    if constexpr (requires { T{Fields{}..., AnyValue{}}; })
        return fieldCount<T, Fields..., AnyValue>();
    else
        return int(sizeof...(Fields));
}

// Each field of the views' settings and the setting of the record it comes from: copied
// through the row's view field, worked out of the row (kWorkedOut), or not from the record
// at all (the window's reading modes, the auto-scroll thread's priority).
TEST(ViewSettingsFields, EachFieldIsTiedToItsRowOfTheSettings)
{
    using S = TMuViewSettings;
    using O = TMuOption;
    // An empty into means the field is not copied directly; an empty record means the field comes
    // from no setting.
    const struct {
        const char *field;
        TViewSettingField into;
        std::optional<TSettingField> record;
    } ties[] = {
        {"ViewMargin", {}, &O::MarginLeft},
        {"ViewMarginFull", {}, &O::MarginLeftFull},
        {"DrawType", &S::DrawType, &O::DrawType},
        {"FontSmoothType", &S::FontSmoothType, &O::FontRender},
        {"FontType", &S::FontType, &O::BitmapFontUse},
        {"Transparent", &S::Transparent, &O::AppTransparent},
        {"ShowScrollBar", &S::ShowScrollBar, &O::ShowScrollBar},
        {"ShowScrollBar_Full", &S::ShowScrollBar_Full, &O::ShowScrollBarFull},
        {"PageClipping", &S::PageClipping, &O::PageClipping},
        {"PageLastLine", &S::PageLastLine, &O::ShowLastLine},
        {"TrimLine", &S::TrimLine, &O::TrimLine},
        {"IndentSize", &S::IndentSize, &O::IndentSize},
        {"Indent", &S::Indent, &O::IndentUse},
        {"WordWrapMode", &S::WordWrapMode, &O::WordWrapMode},
        {"WordWrapSize", &S::WordWrapSize, &O::WordWrapSize},
        {"WordWrapType", &S::WordWrapType, &O::WordWrapType},
        {"WordWrap", &S::WordWrap, &O::WordWrapUse},
        {"WordWrapAlign", &S::WordWrapAlign, &O::WordWrapAlign},
        {"LineSpace", &S::LineSpace, &O::SpacingLine},
        {"CharSpace", &S::CharSpace, &O::SpacingChar},
        {"TabSize", &S::TabSize, &O::TextTabSize},
        {"ReplaceQuot", &S::ReplaceQuot, &O::ReplaceQuot},
        {"ReplaceWideChar", &S::ReplaceWideChar, &O::ReplaceWideChar},
        {"IgnoreNULL", &S::IgnoreNULL, &O::IgnoreNULL},
        {"EpubFontUse", &S::EpubFontUse, &O::EbookFontUse},
        {"UrlEnable", &S::UrlEnable, &O::TextUrlUse},
        {"HanjaMode", {}, {}},
        {"JapanMode", {}, {}},
        {"HanjaColor", &S::HanjaColor, &O::HanjaColor},
        {"HanjaHelp", &S::HanjaHelp, &O::HanjaHelp},
        {"JapanHelp", &S::JapanHelp, &O::JapanHelp},
        {"SplitMargin", &S::SplitMargin, &O::MarginSplit},
        {"SplitScreen", &S::SplitScreen, &O::SplitScreenUse},
        {"SplitLineStyle", {}, &O::SplitScreenLineStyle},
        {"SplitLine", {}, &O::SplitScreenLineStyle},
        {"SplitLineThick", &S::SplitLineThick, &O::SplitScreenLineThick},
        {"SplitLineColorUser", &S::SplitLineColorUser, &O::SplitScreenLineColorUse},
        {"SplitLineColor", &S::SplitLineColor, &O::SplitScreenLineColor},
        {"AutoScrollStop", &S::AutoScrollStop, &O::ScrollStop},
        {"AutoScrollType", &S::AutoScrollType, &O::ScrollType},
        {"AutoScrollTime", &S::AutoScrollTime, &O::ScrollTime},
        {"AutoScrollThreadPriority", {}, {}},
        {"MouseLeft", &S::MouseLeft, &O::MouseLeft},
        {"MouseMiddle", &S::MouseMiddle, &O::MouseMiddle},
        {"MouseRight", &S::MouseRight, &O::MouseRight},
        {"MouseWheel", &S::MouseWheel, &O::MouseMouseWheel},
        {"AccelRatio", &S::AccelRatio, &O::MouseAccelRatio},
        {"TurboScroll", &S::TurboScroll, &O::TurboScroll},
        {"ScrollHorz", &S::ScrollHorz, &O::MouseScrollHorz},
        {"BlockCopyAuto", &S::BlockCopyAuto, &O::BlockCopyAuto},
        {"BlockCopyFree", &S::BlockCopyFree, &O::BlockFreeAuto},
        {"BlockPopup", &S::BlockPopup, &O::BlockPopupAuto},
    };
    // A field added to TMuViewSettings without a tie here changes the count and fails this check.
    EXPECT_EQ(int(std::size(ties)), fieldCount<S>()) << "a field of the views' settings tied to no setting";

    int copied = 0;
    for (const auto &tie : ties) {
        SCOPED_TRACE(tie.field);
        if (!tie.record)
            continue;
        const TSettingRow *row = SettingRowOf(*tie.record);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->group, TSettingGroup::View);
        // The row must name exactly the views' field this tie gives, or monostate where the tie
        // has none.
        EXPECT_TRUE(row->viewField == tie.into) << "the row goes into another field";
        if (std::holds_alternative<std::monostate>(tie.into)) {
            // A field that is not copied directly must be in kWorkedOut under the same record
            // member and field name.
            const bool workedOut = std::ranges::any_of(kWorkedOut, [&](const WorkedOut &w) {
                return w.record == *tie.record && tie.field == std::string_view(w.field);
            });
            EXPECT_TRUE(workedOut);
        } else {
            ++copied;
        }
    }
    const auto intoAField = [](const TSettingRow &row) {
        return !std::holds_alternative<std::monostate>(row.viewField);
    };
    // If two rows named one field, more rows would go into a field than there are copied ties.
    EXPECT_EQ(std::ranges::count_if(SettingRows(), intoAField), copied) << "two rows go into one field";
}

// A key, the wheel or a command steps a setting within the bounds the keys keep to; a
// value beyond them (set in the dialog) may only come back towards them.
TEST(StepDisplaySetting, StepsWithinTheKeysBounds)
{
    // from is the starting value and value the step given; taken tells whether StepDisplaySetting
    // accepts it, and to is the result.
    const struct {
        TMuSettingStep step;
        int TMuOption::*field;
        int from;
        int value;
        bool taken;
        int to;
    } cases[] = {
        {TMuSettingStep::FontSize, &TMuOption::FontSize, 22, 1, true, 23},
        {TMuSettingStep::FontSize, &TMuOption::FontSize, 8, -1, false, 8},
        {TMuSettingStep::FontSize, &TMuOption::FontSize, 96, 1, false, 96},
        {TMuSettingStep::FontSize, &TMuOption::FontSize, 200, -1, true, 199},
        {TMuSettingStep::LineSpace, &TMuOption::SpacingLine, 5, -5, true, 0},
        {TMuSettingStep::LineSpace, &TMuOption::SpacingLine, 0, -1, false, 0},
        {TMuSettingStep::LineSpace, &TMuOption::SpacingLine, 198, 5, false, 198},
        {TMuSettingStep::LineSpace, &TMuOption::SpacingLine, 500, -5, true, 495},
        {TMuSettingStep::CharSpace, &TMuOption::SpacingChar, 9, 1, true, 10},
        {TMuSettingStep::CharSpace, &TMuOption::SpacingChar, 10, 1, false, 10},
        {TMuSettingStep::CharSpace, &TMuOption::SpacingChar, 0, -1, false, 0},
        {TMuSettingStep::TabSize, &TMuOption::TextTabSize, 4, 7, true, 7},
        {TMuSettingStep::TabSize, &TMuOption::TextTabSize, 4, 0, false, 4},
        {TMuSettingStep::TabSize, &TMuOption::TextTabSize, 4, 100, false, 4},
    };
    for (const auto &c : cases) {
        TMuOption option;
        // The field is set again after stepping, so comparing whole records shows that no other
        // field changed.
        option.*c.field = c.from;
        const TMuOption before = option;
        EXPECT_EQ(StepDisplaySetting(option, c.step, c.value), c.taken) << int(c.step) << " from " << c.from;
        EXPECT_EQ(option.*c.field, c.to) << int(c.step) << " from " << c.from;
        option.*c.field = c.from;
        EXPECT_TRUE(option == before) << "nothing else changes";
    }
}

TEST(BitmapFonts, NamesBecomePathsInTheFontFolder)
{
    const struct {
        const char *folder;
        const char *name;
        const char *path;
    } cases[] = {
        {"/f/", "MY.HAN", "/f/MY.HAN"},
        {"/f", "my.eng", "/f/my.eng"},
        {"/f/", "old/dir/x.ksg", "/f/x.ksg"},
        {"/f/", "../../etc/x.spc", "/f/x.spc"},
        {"/f/", "Default", "Default"},
        {"/f/", "DEFAULT", "Default"},
        {"/f/", "", "Default"},
        {"/f/", "c:/fonts/default", "Default"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BitmapFontPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.path))
            << c.name;
}

TEST(BitmapFonts, LoadThroughTheSharedLibrary)
{
    const QString folder = TestEnv::freshDir(QStringLiteral("font"));
    // Each byte is seed plus seven times its index, so files with different seeds differ.
    const auto pattern = [](int size, char seed) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(seed + i * 7);
        return bytes;
    };
    // The HAN, ENG and KSG files are loaded at these sizes, as their names show below, while the
    // 100-byte SPC file is refused.
    const QByteArray eng = pattern(4096, 3);
    const QByteArray ksg = pattern(33696, 5);
    TestEnv::writeBytes(folder + QStringLiteral("/MINE.HAN"), pattern(11520, 1));
    TestEnv::writeBytes(folder + QStringLiteral("/MINE.ENG"), eng);
    TestEnv::writeBytes(folder + QStringLiteral("/MINE.KSG"), ksg);
    TestEnv::writeBytes(folder + QStringLiteral("/SHORT.SPC"), pattern(100, 9));

    TMuHanLib lib;
    // Both views borrow one library, so fonts loaded through loader are the ones other draws with.
    TMuViewText loader;
    TMuViewText other;
    loader.SetHanLib(&lib);
    other.SetHanLib(&lib);

    TMuOption names;
    names.BitmapFontHan = QStringLiteral("MINE.HAN");
    names.BitmapFontEng = QStringLiteral("MINE.ENG");
    names.BitmapFontKgr = QStringLiteral("MINE.KSG");
    names.BitmapFontSpc = QStringLiteral("SHORT.SPC");
    LoadBitmapFontsInto(loader, names, folder);

    EXPECT_EQ(lib.HanFontName(), folder + QStringLiteral("/MINE.HAN"));
    EXPECT_EQ(lib.EngFontName(), folder + QStringLiteral("/MINE.ENG"));
    EXPECT_EQ(lib.KsgFontName(), folder + QStringLiteral("/MINE.KSG"));
    EXPECT_TRUE(lib.SpcFontName().isEmpty()) << "a file of the wrong size gives the built-in font";
    // The loaded ENG and KSG fonts hold exactly the bytes of their files.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(lib.EngFont().data()), int(lib.EngFont().size())),
              eng);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(lib.KsgFont().data()), int(lib.KsgFont().size())),
              ksg);
    EXPECT_EQ(other.GetHanLib(), &lib) << "every view draws with the fonts loaded through one of them";

    // "Default" brings the built-in fonts back, also with a file of that name present.
    TestEnv::writeBytes(folder + QStringLiteral("/Default"), pattern(4096, 1));
    // A fresh record's font names bring the built-in fonts back, so the names are empty and the
    // ENG bytes differ from the file's.
    LoadBitmapFontsInto(loader, TMuOption(), folder);
    EXPECT_TRUE(lib.HanFontName().isEmpty());
    EXPECT_TRUE(lib.EngFontName().isEmpty());
    EXPECT_TRUE(lib.KsgFontName().isEmpty());
    EXPECT_NE(QByteArray(reinterpret_cast<const char *>(lib.EngFont().data()), int(lib.EngFont().size())),
              eng);
}

TEST(DarkSkin, FusionWithADarkPaletteAndBack)
{
    // Taken before any skin exists, so the end of the test can check that the application was left
    // as it was found.
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    {
        TMuSkinManager skin;
        // Off, the style found draws readable indicators and selection.
        EXPECT_EQ(TMuIndicatorStyle::CurrentName(), styleBefore);
        // Turning the skin off gives back this readable variant of the starting palette, not the
        // starting palette itself.
        const QPalette lightPalette = TMuIndicatorStyle::ReadableSelection(paletteBefore);
        EXPECT_EQ(skin.objectName(), QStringLiteral("sSkinManager"));
        EXPECT_FALSE(skin.Active());
        skin.SetActive(true);
        EXPECT_TRUE(skin.Active());
        EXPECT_EQ(TMuIndicatorStyle::CurrentName().toLower(), QStringLiteral("fusion"));
        EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
        EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 200);
        // A widget made while the skin is on takes the dark palette.
        QWidget widget;
        EXPECT_EQ(widget.palette().color(QPalette::Base),
                  TMuSkinManager::DarkPalette().color(QPalette::Base));

        // Switching on twice and then off must still give back the starting style.
        skin.SetActive(true);
        skin.SetActive(false);
        EXPECT_FALSE(skin.Active());
        EXPECT_EQ(TMuIndicatorStyle::CurrentName(), styleBefore);
        EXPECT_EQ(QApplication::palette(), lightPalette);
        // Left on, so leaving the block shows that the destructor restores the style and the
        // original palette.
        skin.SetActive(true);
    }
    // A skin still active when its owner goes away leaves the application as it found it.
    EXPECT_EQ(QApplication::style()->name(), styleBefore);
    EXPECT_EQ(QApplication::palette(), paletteBefore);
}

// The alpha of the view's background after rendering it over an opaque fill.
int backgroundAlpha(TMuViewText &view)
{
    // The image starts fully transparent; the alpha at the viewport's centre shows whether the
    // view painted an opaque background there.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.viewport()->render(&image);
    return qAlpha(image.pixel(view.viewport()->width() / 2, view.viewport()->height() / 2));
}

// The alpha of a point of the window as it renders into a transparent image.
int windowAlpha(QWidget &window, QPoint at)
{
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window.render(&image);
    return qAlpha(image.pixel(at));
}

TEST(SeeThrough, OnlyTheViewBackgroundTurnsTransparent)
{
    // A window holds a client widget, which holds the view above a 40-pixel status strip.
    QWidget window;
    auto *outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *client = new QWidget(&window);
    outer->addWidget(client);
    auto *column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    auto *view = new TMuViewText(client);
    auto *status = new QWidget(client);
    status->setFixedHeight(40);
    column->addWidget(view, 1);
    column->addWidget(status);
    window.resize(300, 200);
    // Shown so that the window has a native handle.
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    // Both sample points are mapped into window coordinates for windowAlpha.
    const QPoint inView = view->viewport()->mapTo(&window, view->viewport()->rect().center());
    const QPoint inStatus = status->mapTo(&window, status->rect().center());
    EXPECT_EQ(backgroundAlpha(*view), 255);

    // The window and the view are both switched, and the client fills its own background, which
    // keeps the status strip opaque.
    SetWindowSeeThrough(&window, client, true);
    view->SetTransparent(true);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(client->autoFillBackground());
    EXPECT_TRUE(window.isVisible()) << "a shown window stays shown";
    EXPECT_EQ(backgroundAlpha(*view), 0);
    EXPECT_EQ(windowAlpha(window, inView), 0);
    EXPECT_EQ(windowAlpha(window, inStatus), 255) << "the rest of the window stays opaque";

    // Switching off must clear the window's translucency attributes and the client's fill.
    SetWindowSeeThrough(&window, client, false);
    view->SetTransparent(false);
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(window.testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_FALSE(client->autoFillBackground());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(backgroundAlpha(*view), 255);
    EXPECT_EQ(windowAlpha(window, inView), 255);
}

TEST(Tray, StateFromTheTwoSwitchesAndTheDesktopsTray)
{
    const struct {
        bool tray, taskBar, available;
        bool enabled, toTray, button;
    } cases[] = {
        {false, false, true, false, false, true},
        {false, true, true, false, false, true},
        {true, false, true, true, true, false},
        {true, true, true, true, false, true},
        // No tray on the desktop: the window behaves as without the option.
        {true, false, false, false, false, true},
        {true, true, false, false, false, true},
    };
    for (const auto &c : cases) {
        TMuOption o;
        o.AppTray = c.tray;
        o.AppTaskBar = c.taskBar;
        const TMuTrayState s = TrayStateFor(o, c.available);
        SCOPED_TRACE(testing::Message() << c.tray << c.taskBar << c.available);
        EXPECT_EQ(s.Enabled, c.enabled);
        EXPECT_EQ(s.MinimizeToTray, c.toTray);
        EXPECT_EQ(s.TaskBarButton, c.button);
    }
}

// A stored place and size that the screens cannot hold: the window opens within the
// work area of the monitor that holds most of it, its frame (title bar first) inside.
TEST(WindowPlace, StoredBoundsFitTheWorkArea)
{
    // Two monitors side by side; the second's work area starts 24 pixels down.
    const QList<TMuScreenArea> two = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
                                      {QRect(1920, 0, 1280, 1024), QRect(1920, 24, 1280, 1000)}};
    // 4 pixels of frame on the left, right and bottom, and 30 above for the title bar.
    const QMargins frame(4, 30, 4, 4);
    const struct {
        const char *what;
        QRect stored;
        QMargins frame;
        QRect fitted;
    } cases[] = {
        {"fits as it is", QRect(100, 100, 800, 600), frame, QRect(100, 100, 800, 600)},
        {"larger than the screen", QRect(50, 10, 100000, 100000), frame, QRect(4, 30, 1912, 1006)},
        {"without a frame", QRect(50, 10, 100000, 100000), QMargins(), QRect(0, 0, 1920, 1040)},
        {"past the right and bottom", QRect(1500, 900, 800, 600), frame, QRect(1116, 436, 800, 600)},
        {"title bar above the top", QRect(100, 0, 800, 600), frame, QRect(100, 30, 800, 600)},
        {"on no monitor", QRect(-5000, -5000, 800, 600), frame, QRect(4, 30, 800, 600)},
        {"mostly on the second", QRect(2000, 500, 800, 800), frame, QRect(2000, 220, 800, 800)},
        {"a sliver", QRect(10, 10, 1, 1), frame, QRect(10, 30, 240, 160)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FitWindowToScreens(c.stored, two, c.frame), c.fitted);
    }
    // With no monitors known the stored bounds are kept as they are.
    EXPECT_EQ(FitWindowToScreens(QRect(1, 2, 3, 4), {}, frame), QRect(1, 2, 3, 4)) << "no monitors known";
    const QList<TMuScreenArea> small = {{QRect(0, 0, 200, 100), QRect(0, 0, 200, 100)}};
    // On a screen smaller than the smallest window, the screen wins over the minimum size.
    EXPECT_EQ(FitWindowToScreens(QRect(0, 0, 800, 600), small, QMargins()), QRect(0, 0, 200, 100))
        << "a screen smaller than the smallest window";
}

TEST(TabStrip, DocksAboveOrBelowTheDocuments)
{
    // The column holds top, tabs, main and status in that order.
    QWidget client;
    auto *column = new QVBoxLayout(&client);
    QWidget *top = new QWidget(&client);
    QWidget *tabs = new QWidget(&client);
    auto *bar = new QTabBar(tabs);
    QWidget *main = new QWidget(&client);
    QWidget *status = new QWidget(&client);
    for (QWidget *w : {top, tabs, main, status})
        column->addWidget(w);

    // false puts the tabs below the documents with south-facing tabs; true puts them above with
    // north-facing tabs.
    PlaceTabStrip(tabs, main, false);
    EXPECT_EQ(column->indexOf(main), 1);
    EXPECT_EQ(column->indexOf(tabs), 2);
    EXPECT_EQ(column->indexOf(status), 3);
    EXPECT_EQ(bar->shape(), QTabBar::RoundedSouth);

    PlaceTabStrip(tabs, main, true);
    EXPECT_EQ(column->indexOf(tabs), 1);
    EXPECT_EQ(column->indexOf(main), 2);
    EXPECT_EQ(bar->shape(), QTabBar::RoundedNorth);
    // Placing again in the same position leaves the column at four widgets.
    PlaceTabStrip(tabs, main, true);
    EXPECT_EQ(column->count(), 4);
}

} // namespace
