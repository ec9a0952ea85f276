/*
 * Drives every stored setting from one table of rows, each joining a section and key, a member of
 * TMuOption, a default, a range, a group, flags and sometimes the matching member of the views'
 * settings. The TMuOption constructor takes its defaults from the rows, readRow and writeRow move
 * one row between the record and TMuConfig, and SettingToView copies a row into the views.
 * Config_Load fills the config from the file and must come before LoadOptions. LoadOptions reads
 * in a fixed order (hot keys, App, language, Font, window place and size, Option) because later
 * steps use values read earlier. SaveOptions writes the sections in the same order, then the keys
 * outside the table and the memo lists.
 */
#include "services/MuOption.h"

#include "core/Mufileinfo.h"
#include "core/Muutil.h"
#include "platform/ProgramFolder.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>
#include <type_traits>
#include <variant>

namespace {

// Section names for direct config calls on keys that have no row in the table.
const QString kApp = QStringLiteral("App");
const QString kFont = QStringLiteral("Font");
const QString kOption = QStringLiteral("Option");

using G = TSettingGroup;
using R = TSettingRow;
using O = TMuOption;
using S = TMuViewSettings;

// The same section names as the rows hold them; inSection compares them by content, not by
// address.
constexpr const char16_t *sApp = u"App";
constexpr const char16_t *sFont = u"Font";
constexpr const char16_t *sOpt = u"Option";

// A number, flag or enum setting with no text default and no view field.
R row(const char16_t *section, const char16_t *key, TSettingField field, int def, G group, int flags = 0)
{
    return R{section, key, field, def, nullptr, group, flags};
}

// A display setting the views take one to one: into is its field of the views' settings.
template <typename T>
R viewRow(const char16_t *section, const char16_t *key, T O::*field, T S::*into, int def, int flags = 0)
{
    // Every view row belongs to the View group, so callers can treat that group as the settings
    // the views take.
    R r = row(section, key, field, def, G::View, flags);
    r.viewField = into;
    return r;
}

// A text setting; its range's upper bound is the longest stored text readRow accepts, not a
// numeric limit.
R text(const char16_t *section, const char16_t *key, QString O::*field, const char16_t *def, G group)
{
    return R{section, key, field, 0, def, group, 0};
}

// A field with neither section nor key: it is never read from or written to the file, and
// SettingRowOfKey cannot find it. It still takes its default (empty, 0 or false) in the
// constructor.
R unstored(TSettingField field, G group)
{
    return R{nullptr, nullptr, field, 0, nullptr, group, R::Unstored};
}

R unstoredView(bool O::*field, bool S::*into)
{
    R r = unstored(field, G::View);
    r.viewField = into;
    return r;
}

// Ranges of the stored values. Colours are 0x00BBGGRR or a system colour (top byte
// 0xFF), which as a signed number is the one range below.
constexpr int kColorMin = -0x1000000;
// For example, a system colour stored as 0xFF000005 reads as -16777211, which lies inside this
// range.
constexpr int kColorMax = 0xFFFFFF;
// The spin boxes of spacing, margins and indent.
constexpr int kSpinMax = 2000;
// Points; the view's own keys stay within 8..96.
constexpr int kFontSizeMin = 4;
// Fonts outside 4..400 points fall back to the default of 22.
constexpr int kFontSizeMax = 400;
// Window places and sizes in pixels: what a window system's 16-bit coordinates hold.
// The window fits them to the screen it opens on.
constexpr int kPlaceMin = -32768;
// Widths and heights use 1 as their lower bound, so a stored 0 or negative size reads as the
// default.
constexpr int kPlaceMax = 32767;
// The digit keys choose tab sizes up to 9; a wider one is still readable.
constexpr int kTabSizeMax = 99;
// The key and mouse action codes (app/KeyActions.h), "nothing" to "minimise or maximise".
constexpr int kActionCodeMax = 13;
// A font or language name; a program path or an extension list.
constexpr int kNameLength = 255;
// Used as the longest accepted text length for paths and extension lists.
constexpr int kPathLength = 4095;

// The settings, section by section in the order they are written.
const std::vector<R> &rows()
{
    // Built once, on first use. Lookups by field or key return the first matching row, and
    // SaveOptions writes rows in table order, so reordering rows changes the file's key order.
    static const std::vector<R> table = {
        viewRow(sFont, u"FontRender", &O::FontRender, &S::FontSmoothType, fstDefault)
            .Within(fstNone, fstClearType),
        text(sFont, u"FontName", &O::FontName, u"바탕", G::Panel).Within(0, kNameLength),
        row(sFont, u"FontSize", &O::FontSize, 22, G::Panel).Within(kFontSizeMin, kFontSizeMax),
        row(sFont, u"FontStyle", &O::FontStyle, 0, G::Panel).Within(0, 15),
        row(sFont, u"FontColor", &O::FontColor, 0xFFFFFF, G::Panel).Within(kColorMin, kColorMax),
        row(sFont, u"MemoColor", &O::MemoColor, 7882800, G::Panel).Within(kColorMin, kColorMax),
        row(sFont, u"SystemColor", &O::SystemColor, 0, G::Panel),
        viewRow(sFont, u"HanjaColor", &O::HanjaColor, &S::HanjaColor, 0xFFFF00)
            .Within(kColorMin, kColorMax), // aqua
        viewRow(sFont, u"BitmapFont.Use", &O::BitmapFontUse, &S::FontType, ftTTF),
        // A folder in front of the name is dropped when loading: the fonts live in the font folder.
        text(sFont, u"BitmapFont.Han", &O::BitmapFontHan, u"Default", G::BitmapFonts).Within(0, kPathLength),
        text(sFont, u"BitmapFont.Eng", &O::BitmapFontEng, u"Default", G::BitmapFonts).Within(0, kPathLength),
        text(sFont, u"BitmapFont.Kgr", &O::BitmapFontKgr, u"Default", G::BitmapFonts).Within(0, kPathLength),
        text(sFont, u"BitmapFont.Spc", &O::BitmapFontSpc, u"Default", G::BitmapFonts).Within(0, kPathLength),

        row(sApp, u"App.Date", &O::AppDate, 0, G::Store).Within(0, 99991231),
        row(sApp, u"App.Theme", &O::AppTheme, 0, G::Window).Within(0, 1),
        row(sApp, u"App.Title.Type", &O::AppTitleType, 0, G::Window).Within(0, 2),
        text(sApp, u"App.Lang", &O::AppLang, u"", G::Window).Within(0, kNameLength),
        row(sApp, u"WindowState", &O::WindowState, 0, G::Window).Within(0, 2),
        row(sApp, u"Save.Position", &O::SavePosition, 1, G::Window),
        row(sApp, u"Save.Size", &O::SaveSize, 1, G::Window),
        row(sApp, u"App.Execute", &O::AppExecute, 1, G::Entry, R::Entry),
        row(sApp, u"App.Tray", &O::AppTray, 0, G::Tray, R::Entry),
        row(sApp, u"App.TaskBar", &O::AppTaskBar, 0, G::Tray, R::Entry),
        row(sApp, u"App.Debug", &O::AppDebug, 0, G::Entry, R::Entry | R::ReadOnly),
        row(sApp, u"App.Left", &O::AppLeft, 50, G::Window, R::Place).Within(kPlaceMin, kPlaceMax),
        row(sApp, u"App.Top", &O::AppTop, 10, G::Window, R::Place).Within(kPlaceMin, kPlaceMax),
        row(sApp, u"App.Width", &O::AppWidth, 700, G::Window, R::Place).Within(1, kPlaceMax),
        row(sApp, u"App.Height", &O::AppHeight, 500, G::Window, R::Place).Within(1, kPlaceMax),

        row(sOpt, u"File.Max", &O::FileMax, 30, G::Documents).Within(0, 999),
        row(sOpt, u"Folder.Max", &O::FolderMax, 30, G::Documents).Within(0, 999),
        row(sOpt, u"Show.Menu", &O::ShowMenu, 1, G::Window),
        row(sOpt, u"Show.ToolBar", &O::ShowToolBar, 1, G::Window),
        row(sOpt, u"Show.StatusBar", &O::ShowStatusBar, 1, G::Window),
        row(sOpt, u"Show.StatusBar.PageInfo", &O::ShowStatusBarPageInfo, 0, G::StatusBar),
        row(sOpt, u"Show.StatusBar.FileSize", &O::ShowStatusBarFileSize, 0, G::StatusBar).Within(0, 2),
        // Without a stored value: 1 when "Show.StatusBar.PageInfo" is set.
        row(sOpt, u"Goto.Type", &O::GotoType, 0, G::StatusBar).Within(0, 2),
        row(sOpt, u"File.Delete", &O::FileDelete, 0, G::Documents),
        text(sOpt, u"Editor", &O::Editor, u"", G::Documents).Within(0, kPathLength),
        viewRow(sOpt, u"Spacing.Line", &O::SpacingLine, &S::LineSpace, 5).Within(0, kSpinMax),
        viewRow(sOpt, u"Spacing.Char", &O::SpacingChar, &S::CharSpace, 0).Within(0, kSpinMax),
        row(sOpt, u"View.EncodeMix", &O::ViewEncodeMix, 0, G::Documents),
        row(sOpt, u"View.Html", &O::ViewHtml, 0, G::Documents),
        row(sOpt, u"View.Hwp", &O::ViewHwp, 1, G::Documents),
        row(sOpt, u"Margin.Left", &O::MarginLeft, 30, G::View).Within(0, kSpinMax),
        row(sOpt, u"Margin.Top", &O::MarginTop, 30, G::View).Within(0, kSpinMax),
        row(sOpt, u"Margin.Left.Full", &O::MarginLeftFull, 100, G::View).Within(0, kSpinMax),
        row(sOpt, u"Margin.Top.Full", &O::MarginTopFull, 100, G::View).Within(0, kSpinMax),
        viewRow(sOpt, u"Margin.Split", &O::MarginSplit, &S::SplitMargin, 100).Within(10, 100),
        viewRow(sOpt, u"PageClipping", &O::PageClipping, &S::PageClipping, 1),
        viewRow(sOpt, u"SplitScreen.Use", &O::SplitScreenUse, &S::SplitScreen, 0),
        row(sOpt, u"SplitScreen.Line.Style", &O::SplitScreenLineStyle, 2, G::View).Within(0, 5),
        viewRow(sOpt, u"SplitScreen.Line.Thick", &O::SplitScreenLineThick, &S::SplitLineThick, 1)
            .Within(1, 10),
        viewRow(sOpt, u"SplitScreen.Line.Color.Use", &O::SplitScreenLineColorUse, &S::SplitLineColorUser, 0),
        viewRow(sOpt, u"SplitScreen.Line.Color", &O::SplitScreenLineColor, &S::SplitLineColor, 0xFFFFFF)
            .Within(kColorMin, kColorMax),
        row(sOpt, u"FileTab.Save", &O::FileTabSave, 1, G::Documents),
        row(sOpt, u"FileTab.Type", &O::FileTabType, 2, G::Window).Within(0, 2),
        row(sOpt, u"FileTab.Position", &O::FileTabPosition, 0, G::Window),
        row(sOpt, u"QuickMenu.Use", &O::QuickMenuUse, 1, G::Window),
        row(sOpt, u"QuickMenu.Button", &O::QuickMenuButton, 0, G::Window),
        viewRow(sOpt, u"Scroll.Time", &O::ScrollTime, &S::AutoScrollTime, 10).Within(1, 3600000),
        viewRow(sOpt, u"Scroll.Type", &O::ScrollType, &S::AutoScrollType, smPixel).Within(smPixel, smPage),
        row(sOpt, u"Editor.Execute", &O::EditorExecute, 0, G::Documents),
        viewRow(sOpt, u"Mouse.Left", &O::MouseLeft, &S::MouseLeft, mmScrollHorzRev)
            .Within(mmNone, mmMaximize),
        viewRow(sOpt, u"Mouse.Middle", &O::MouseMiddle, &S::MouseMiddle, mmFullScreen)
            .Within(mmNone, mmMaximize),
        viewRow(sOpt, u"Mouse.Right", &O::MouseRight, &S::MouseRight, mmPopup).Within(mmNone, mmMaximize),
        row(sOpt, u"Mouse.DoubleClick", &O::MouseDoubleClick, 2, G::Input).Within(0, kActionCodeMax),
        row(sOpt, u"Mouse.Esc", &O::MouseEsc, 0, G::Input).Within(0, kActionCodeMax),
        row(sOpt, u"Mouse.Enter", &O::MouseEnter, 4, G::Input).Within(0, kActionCodeMax),
        row(sOpt, u"Mouse.Space", &O::MouseSpace, 1, G::Input).Within(0, kActionCodeMax),
        row(sOpt, u"Mouse.Back", &O::MouseBack, 0, G::Input).Within(0, kActionCodeMax),
        viewRow(sOpt, u"Mouse.MouseWheel", &O::MouseMouseWheel, &S::MouseWheel, wwScroll)
            .Within(wwNone, wwHalfPage),
        viewRow(sOpt, u"Mouse.AccelRatio", &O::MouseAccelRatio, &S::AccelRatio, 1).Within(1, 10),
        viewRow(sOpt, u"Mouse.ScrollHorz", &O::MouseScrollHorz, &S::ScrollHorz, 0),
        row(sOpt, u"Mouse.Exit", &O::MouseExit, 0, G::Input),
        viewRow(sOpt, u"Block.Copy.Auto", &O::BlockCopyAuto, &S::BlockCopyAuto, 0),
        viewRow(sOpt, u"Block.Popup.Auto", &O::BlockPopupAuto, &S::BlockPopup, 0),
        viewRow(sOpt, u"Block.Free.Auto", &O::BlockFreeAuto, &S::BlockCopyFree, 0),
        viewRow(sOpt, u"Scroll.Stop", &O::ScrollStop, &S::AutoScrollStop, 0),
        row(sOpt, u"File.Open.Multi", &O::FileOpenMulti, 1, G::Documents),
        row(sOpt, u"Folder.Add.Auto", &O::FolderAddAuto, 1, G::Documents),
        row(sOpt, u"File.Open.Dialog", &O::FileOpenDialog, 0, G::Documents),
        viewRow(sOpt, u"Text.Url.Use", &O::TextUrlUse, &S::UrlEnable, 1),
        row(sOpt, u"Draw.FullScreen", &O::DrawFullScreen, 0, G::Window),
        row(sOpt, u"File.Open.Auto", &O::FileOpenAuto, 1, G::Documents),
        row(sOpt, u"File.Open.NextFile", &O::FileOpenNextFile, 0, G::Documents),
        viewRow(sOpt, u"Show.ScrollBar", &O::ShowScrollBar, &S::ShowScrollBar, 1),
        viewRow(sOpt, u"Show.ScrollBar.Full", &O::ShowScrollBarFull, &S::ShowScrollBar_Full, 0),
        row(sOpt, u"BookMark.Close", &O::BookMarkClose, 0, G::Documents),
        viewRow(sOpt, u"Show.LastLine", &O::ShowLastLine, &S::PageLastLine, 0),
        viewRow(sOpt, u"WordWrap.Use", &O::WordWrapUse, &S::WordWrap, 0),
        viewRow(sOpt, u"WordWrap.Type", &O::WordWrapType, &S::WordWrapType, wrWindow)
            .Within(wrWindow, wrUser),
        viewRow(sOpt, u"WordWrap.Size", &O::WordWrapSize, &S::WordWrapSize, 70).Within(10, 1000),
        viewRow(sOpt, u"WordWrap.Mode", &O::WordWrapMode, &S::WordWrapMode, wtNone).Within(wtNone, wtAll),
        viewRow(sOpt, u"WordWrap.Align", &O::WordWrapAlign, &S::WordWrapAlign, 0),
        viewRow(sOpt, u"Indent.Use", &O::IndentUse, &S::Indent, 0),
        viewRow(sOpt, u"Indent.Size", &O::IndentSize, &S::IndentSize, 1).Within(0, kSpinMax),
        viewRow(sOpt, u"Replace.Quot", &O::ReplaceQuot, &S::ReplaceQuot, 1),
        viewRow(sOpt, u"Replace.WideChar", &O::ReplaceWideChar, &S::ReplaceWideChar, 1),
        viewRow(sOpt, u"Trim.Line", &O::TrimLine, &S::TrimLine, 0),
        row(sOpt, u"File.Open.AI", &O::FileOpenAI, 1, G::Documents),
        row(sOpt, u"File.Open.Next", &O::FileOpenNext, 0, G::Documents),
        viewRow(sOpt, u"Ignore.NULL", &O::IgnoreNULL, &S::IgnoreNULL, 0),
        row(sOpt, u"Dialog.Open.Tablet", &O::DialogOpenTablet, 1, G::Documents),
        viewRow(sOpt, u"Text.Tab.Size", &O::TextTabSize, &S::TabSize, 4).Within(1, kTabSizeMax),
        viewRow(sOpt, u"HanjaHelp", &O::HanjaHelp, &S::HanjaHelp, 1),
        viewRow(sOpt, u"JapanHelp", &O::JapanHelp, &S::JapanHelp, 0),
        viewRow(sOpt, u"Draw.Type", &O::DrawType, &S::DrawType, dtAuto).Within(dtAuto, dtDevice),
        viewRow(sOpt, u"Ebook.Font.Use", &O::EbookFontUse, &S::EpubFontUse, 1),
        row(sOpt, u"IME.Change", &O::IMEChange, 0, G::Input),
        text(sOpt, u"File.Ext.User", &O::FileExtUser, u"", G::Documents).Within(0, kPathLength),
        row(sOpt, u"File.ReadPos", &O::FileReadPos, 1, G::Documents, R::ReadOnly),

        R{nullptr, u"@UserHotKey", &O::UserHotKey, 0, u"", G::HotKeys, R::Memo},

        unstored(&O::RegSave, G::Store),
        unstored(&O::FirstRun, G::Store),
        unstored(&O::Translate, G::Window),
        unstored(&O::KoreanUi, G::Window),
        unstoredView(&O::TurboScroll, &S::TurboScroll),
        unstoredView(&O::AppTransparent, &S::Transparent),
    };
    return table;
}

// Rows without a section (the memo and the unstored fields) never match any section.
bool inSection(const R &r, const char16_t *section)
{
    return r.section && QStringView(r.section) == QStringView(section);
}

// The stored rows of a section that LoadOptions reads (without the program entry's and
// the window place's).
template <typename F> void forSection(const char16_t *section, F &&f)
{
    // Entry and Place rows are left out here; LoadEntryOptions, LoadWindowPos and LoadWindowSize
    // read them, and SaveOptions writes them separately.
    for (const R &r : rows())
        if (inSection(r, section) && !(r.flags & (R::Entry | R::Place)))
            f(r);
}

const R &rowOfKey(const char16_t *key)
{
    // Callers pass only keys that are in the table; the assertion checks this in debug builds.
    const R *found = SettingRowOfKey(QStringView(key));
    Q_ASSERT(found);
    return *found;
}

// A stored number: blanks, a sign and at least one digit lead, and reading stops at the
// first character that is no digit (a number past the int range saturates). Nothing when
// no number leads.
std::optional<int> storedNumber(const QString &value)
{
    // Skips spaces and the control characters tab through carriage return.
    qsizetype at = 0;
    while (at < value.size() && (value[at] == u' ' || (value[at] >= u'\t' && value[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == u'+' || value[at] == u'-'))
        negative = value[at++] == u'-';
    // A lone sign, or text such as "abc", gives no number.
    if (at >= value.size() || value[at] < u'0' || value[at] > u'9')
        return std::nullopt;
    // Examples: "  -12px" gives -12 and "+7" gives 7. "99999999999" stops growing at INT_MAX+1 and
    // clamps to INT_MAX. "-99999999999" gives -(INT_MAX+1), which is exactly INT_MIN.
    int64_t n = 0;
    for (; at < value.size() && value[at] >= u'0' && value[at] <= u'9'; ++at)
        n = std::min<int64_t>(n * 10 + (value[at].unicode() - u'0'), int64_t(INT_MAX) + 1);
    return int(std::clamp<int64_t>(negative ? -n : n, INT_MIN, INT_MAX));
}

// A missing value, one of the wrong type or one outside the row's range reads as the
// default's value.
void readRow(const TMuConfig &config, const R &r, const TMuOption &defaults, TMuOption &option)
{
    // The memo row is looked up by its key alone in the config's memo store.
    const QString stored = (r.flags & R::Memo) ? config.getMemo(r.Key()) : config.get(r.Section(), r.Key());
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(option.*member)>;
            if constexpr (std::is_same_v<T, QString>) {
                // An empty stored text counts as missing, so FontName falls back to its default
                // rather than becoming empty. Longer texts than the row's bound also fall back.
                const bool fits = !stored.isEmpty() && stored.size() <= r.hi;
                option.*member = fits ? stored : defaults.*member;
            } else {
                const std::optional<int> number = storedNumber(stored);
                // The number must parse and satisfy the row's range. Stored text that is no
                // number, such as "yes", reads as the default.
                const bool fits = number && r.Accepts(*number);
                if constexpr (std::is_same_v<T, bool>)
                    option.*member = fits ? *number != 0 : defaults.*member;
                else
                    option.*member = fits ? static_cast<T>(*number) : defaults.*member;
            }
        },
        r.field);
}

// ReadOnly rows (App.Debug, File.ReadPos) are loaded but never written back, and Unstored rows
// have no key to write.
void writeRow(TMuConfig &config, const R &r, const TMuOption &option)
{
    if (r.flags & (R::ReadOnly | R::Unstored))
        return;
    const QString section = r.Section();
    const QString name = r.Key();
    if (r.flags & R::Memo)
        config.setMemo(name, SettingText(option, r));
    else if (std::holds_alternative<QString TMuOption::*>(r.field))
        config.set(section, name, SettingText(option, r));
    else
        config.set(section, name, SettingNumber(option, r));
}

// Reads a flag that has no row in the table; any nonzero stored number is true.
bool readFlag(const TMuConfig &config, const QString &section, const QString &key, bool def)
{
    return config.getInt(section, key, def ? 1 : 0) != 0;
}

// The record's defaults, with those that the window and the default view give.
TMuOption defaultsFrom(const TMuOptionEnv &env)
{
    // Starts from the table's defaults through the constructor, then lets the environment replace
    // the font, the colours, the help switches and the window state.
    TMuOption d;
    d.FontName = env.FontName;
    d.FontSize = env.FontSize;
    d.FontColor = env.FontColor;
    d.MemoColor = env.MemoColor;
    d.HanjaColor = env.HanjaColor;
    d.HanjaHelp = env.HanjaHelp;
    d.JapanHelp = env.JapanHelp;
    d.WindowState = env.WindowState;
    return d;
}

// A list's lines as a memo text: joined by line ends, trimmed, one final line feed.
QString memoText(const QStringList *list)
{
    // No list, or an empty one, gives an empty memo.
    if (!list || list->isEmpty())
        return QString();
    // For example, "a", "b " and " " join to "a\nb \n ", which trims to "a\nb" and becomes
    // "a\nb\n". Only leading and trailing blanks of the whole text go.
    return list->join(QLatin1Char('\n')).trimmed() + QLatin1Char('\n');
}

// Files of an earlier date stored the wheel mode one lower.
TMouseWheelMode convertOldWheelMode(int stored)
{
    // Widened so that INT_MAX + 1 cannot overflow. Stored -1, 0 and 1 become 0, 1 and 2; anything
    // else becomes wwScroll.
    const int64_t converted = int64_t(stored) + 1;
    return (converted < 0 || converted > 2) ? wwScroll : TMouseWheelMode(converted);
}

void loadLanguage(const TMuOptionEnv &env, TMuOption &option)
{
    // "App.Lang" itself is read with its section.
    if (option.AppLang.isEmpty()) {
        option.KoreanUi = env.KoreanSystem;
        if (!env.KoreanSystem)
            option.AppLang = QStringLiteral("English");
    }
    if (option.AppLang.isEmpty())
        option.AppLang = QStringLiteral("korean");
    // For example, "Korean" or "KOREAN" turns translation off, and "English" turns it on.
    option.Translate = option.AppLang.compare(QStringLiteral("korean"), Qt::CaseInsensitive) != 0;
}

void loadFonts(TMuConfig &config, const TMuOption &defaults, TMuOption &option)
{
    // Font rows are read with the environment's defaults, so a missing FontName takes
    // env.FontName.
    forSection(sFont, [&](const R &r) { readRow(config, r, defaults, option); });
    // The 24-dot switch of older files is folded into "BitmapFont.Use".
    config.Delete(kFont, QStringLiteral("BitmapFont.Use24"));
    // Any stored value other than ftTTF, for example an older bitmap variant, becomes ftBitmap.
    option.BitmapFontUse = option.BitmapFontUse != ftTTF ? ftBitmap : ftTTF;
    // Files of earlier versions named the fonts by Windows paths: only the file name
    // counts, after either separator.
    for (QString O::*name : {&O::BitmapFontHan, &O::BitmapFontEng, &O::BitmapFontKgr, &O::BitmapFontSpc})
        option.*name = MuUtils::extractMemberName(option.*name);
}

QList<QRect> monitorsOf(const TMuOptionEnv &env)
{
    // A monitor list given by the caller takes precedence over the screens Qt reports.
    if (!env.Monitors.isEmpty())
        return env.Monitors;
    QList<QRect> monitors;
    for (const QScreen *screen : QGuiApplication::screens())
        monitors << screen->geometry();
    return monitors;
}

// A stored top-left corner that lies on no monitor (edges included) moves to 0, 0.
void keepOnMonitors(const QList<QRect> &monitors, TMuOption &option)
{
    // With no monitors known, the stored place is kept as it is.
    if (monitors.isEmpty())
        return;
    for (const QRect &m : monitors) {
        // For a 1920-wide monitor at x 0, a left of 1920 still counts as on it and 1921 does not,
        // since the right end is taken as left plus width.
        const bool inX = m.left() <= option.AppLeft && option.AppLeft <= m.left() + m.width();
        const bool inY = m.top() <= option.AppTop && option.AppTop <= m.top() + m.height();
        if (inX && inY)
            return;
    }
    option.AppLeft = 0;
    option.AppTop = 0;
}

void loadOptionSection(const TMuConfig &config, const TMuOption &base, TMuOption &option)
{
    // A copy, so that GotoType's default can change without touching the caller's defaults.
    TMuOption defaults = base;
    // Read before the rest of the section so that GotoType's default can follow it. forSection
    // reads this key again, with the same result.
    readRow(config, rowOfKey(u"Show.StatusBar.PageInfo"), defaults, option);
    defaults.GotoType = option.ShowStatusBarPageInfo ? 1 : 0;
    forSection(sOpt, [&](const R &r) { readRow(config, r, defaults, option); });

    // Only a stored wheel mode is converted: the default of a missing key is already current.
    const std::optional<int> wheel = storedNumber(config.get(kOption, QStringLiteral("Mouse.MouseWheel")));
    if (wheel && option.AppDate < kWheelModeDate)
        option.MouseMouseWheel = convertOldWheelMode(*wheel);
    // Older files kept tab sizes below 1, which mean the narrowest.
    const std::optional<int> tabSize = storedNumber(config.get(kOption, QStringLiteral("Text.Tab.Size")));
    // A stored 0 fails the 1..99 range, and readRow gives the default of 4; this step turns it
    // into 1 instead.
    if (tabSize && *tabSize < 1)
        option.TextTabSize = 1;
    // Surrounding blanks of the extension list are dropped on every load.
    option.FileExtUser = option.FileExtUser.trimmed();
}

} // namespace

std::span<const TSettingRow> SettingRows()
{
    // A view over the static table, valid for the rest of the program.
    return rows();
}

const TSettingRow *SettingRowOf(const TSettingField &field)
{
    // The variants are equal only when they hold the same alternative and the same member, so each
    // field finds its own row.
    for (const R &r : rows())
        if (r.field == field)
            return &r;
    return nullptr;
}

const TSettingRow *SettingRowOfKey(QStringView key)
{
    // Rows without a key are skipped; the comparison is exact and case-sensitive.
    for (const R &r : rows())
        if (r.key && QStringView(r.key) == key)
            return &r;
    return nullptr;
}

TMuOption::TMuOption()
{
    // Text defaults come from the rows' UTF-16 literals, with none giving an empty string; numbers
    // are cast to the field's type, and for flags any nonzero default is true.
    for (const R &r : rows())
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<T, QString>)
                    this->*member = r.text ? QString::fromUtf16(r.text) : QString();
                else if constexpr (std::is_same_v<T, bool>)
                    this->*member = r.number != 0;
                else
                    this->*member = static_cast<T>(r.number);
            },
            r.field);
}

int SettingNumber(const TMuOption &option, const TSettingRow &row)
{
    return std::visit(
        [&](auto member) -> int {
            using T = std::remove_cvref_t<decltype(option.*member)>;
            // A text field reads as 0 unless it holds a whole number.
            if constexpr (std::is_same_v<T, QString>)
                return (option.*member).toInt();
            else if constexpr (std::is_same_v<T, bool>)
                return option.*member ? 1 : 0;
            else
                return static_cast<int>(option.*member);
        },
        row.field);
}

QString SettingText(const TMuOption &option, const TSettingRow &row)
{
    // Text fields are returned unchanged; every other field becomes its decimal number.
    if (const auto *member = std::get_if<QString TMuOption::*>(&row.field))
        return option.**member;
    return QString::number(SettingNumber(option, row));
}

bool SettingEqual(const TMuOption &a, const TMuOption &b, const TSettingRow &row)
{
    // Compares or copies one row's field, whatever its type, without knowing the row's kind.
    return std::visit([&](auto member) { return a.*member == b.*member; }, row.field);
}

void SettingCopy(TMuOption &target, const TMuOption &source, const TSettingRow &row)
{
    std::visit([&](auto member) { target.*member = source.*member; }, row.field);
}

namespace {

// Runs copy(optionField, viewField) when row has a view field of the same type.
template <typename Copy> void withViewField(const TSettingRow &row, Copy &&copy)
{
    // std::visit instantiates the lambda for every pair of alternatives in the two variants, so
    // pairs without a view field, or with different types, must compile to nothing. At run time
    // they simply copy nothing.
    std::visit(
        [&](auto from, auto into) {
            if constexpr (!std::is_same_v<decltype(into), std::monostate>) {
                using From = std::remove_reference_t<decltype(std::declval<O &>().*from)>;
                using Into = std::remove_reference_t<decltype(std::declval<S &>().*into)>;
                if constexpr (std::is_same_v<From, Into>)
                    copy(from, into);
            }
        },
        row.field, row.viewField);
}

} // namespace

void SettingToView(const TMuOption &option, const TSettingRow &row, TMuViewSettings &view)
{
    // Rows without a view field leave the view untouched, so callers may pass every row.
    withViewField(row, [&](auto from, auto into) { view.*into = option.*from; });
}

bool TMuOptionEnv::UserUiLanguageIsKorean()
{
    // The first preferred interface language decides; with an empty list, the system locale
    // decides instead.
    const QStringList languages = QLocale::system().uiLanguages();
    const QLocale first = languages.isEmpty() ? QLocale::system() : QLocale(languages.first());
    return first.language() == QLocale::Korean;
}

void Config_Load(TMuConfig &config, TMuOption &option, const QString &path)
{
    // An empty path means the ".ini" data file that ProgramFolder names.
    const QString file = path.isEmpty() ? ProgramFolder::dataFile(QStringLiteral(".ini")) : path;
    // Taken before the config is cleared and reloaded.
    option.RegSave = config.regSave;
    config.clear();
    config.LoadFromFile(file);
    // A file with three or fewer entries is treated as a first run.
    if (config.count <= 3)
        option.FirstRun = true;
}

void LoadEntryOptions(const TMuConfig &config, TMuOption &option)
{
    // Uses the table's own defaults, not the environment's, so it can run before an environment is
    // known.
    const TMuOption defaults;
    for (const R &r : rows())
        if (r.flags & R::Entry)
            readRow(config, r, defaults, option);
}

void LoadWindowPos(const TMuConfig &config, TMuOption &option)
{
    // Both corners are range-checked here; staying on a monitor is checked only in LoadOptions.
    const TMuOption defaults;
    readRow(config, rowOfKey(u"App.Left"), defaults, option);
    readRow(config, rowOfKey(u"App.Top"), defaults, option);
}

void LoadWindowSize(const TMuConfig &config, TMuOption &option)
{
    const TMuOption defaults;
    readRow(config, rowOfKey(u"App.Width"), defaults, option);
    readRow(config, rowOfKey(u"App.Height"), defaults, option);
}

void SaveWindowPos(TMuConfig &config, const TMuOption &option, int windowState)
{
    // Window state 2 leaves the stored place untouched; SaveWindowSize does the same for the size.
    if (windowState == 2)
        return;
    writeRow(config, rowOfKey(u"App.Left"), option);
    writeRow(config, rowOfKey(u"App.Top"), option);
}

void SaveWindowSize(TMuConfig &config, const TMuOption &option, int windowState)
{
    if (windowState == 2)
        return;
    writeRow(config, rowOfKey(u"App.Width"), option);
    writeRow(config, rowOfKey(u"App.Height"), option);
}

void LoadOptions(TMuConfig &config, TMuOption &option, TMuOptionWindow &window, const TMuOptionEnv &env)
{
    // The defaults come from the environment, so missing font, colour, help or state keys follow
    // the current system.
    const TMuOption defaults = defaultsFrom(env);

    // The hot keys live in the memo store rather than in a section.
    readRow(config, rowOfKey(u"@UserHotKey"), defaults, option);

    // App comes first: loadLanguage needs App.Lang, and loadOptionSection needs App.Date.
    forSection(sApp, [&](const R &r) { readRow(config, r, defaults, option); });
    loadLanguage(env, option);
    loadFonts(config, defaults, option);

    // The place is read, and only then moved onto a monitor; the size is not checked against the
    // screens.
    LoadWindowPos(config, option);
    LoadWindowSize(config, option);
    keepOnMonitors(monitorsOf(env), option);
    window.TopWindow = readFlag(config, kApp, QStringLiteral("TopWindow"), false);

    loadOptionSection(config, defaults, option);
    window.ChangeHanja = readFlag(config, kOption, QStringLiteral("Change.Hanja_Hangul"), false);
    window.ChangeJapan = readFlag(config, kOption, QStringLiteral("Change.Japan_Hangul"), false);

    // Stamped after everything is read, so the next save records the current date and the old
    // wheel conversion does not run again on that file.
    option.AppDate = kSettingsDate;
}

bool SaveOptions(TMuConfig &config, TMuOption &option, const QStringList &files, const QStringList &folders,
                 const TMuOptionWindow &window)
{
    // Hands the store choice back to the config before anything is written.
    config.regSave = option.RegSave;

    // Only a normal window that is not full screen updates the place and size; otherwise the last
    // values in the record are saved.
    if (window.Bounds && window.State == 0 && !window.FullScreen) {
        option.AppLeft = window.Bounds->left();
        option.AppTop = window.Bounds->top();
        option.AppWidth = window.Bounds->width();
        option.AppHeight = window.Bounds->height();
    }

    forSection(sFont, [&](const R &r) { writeRow(config, r, option); });

    forSection(sApp, [&](const R &r) { writeRow(config, r, option); });
    // Entry rows are written here whatever their section, since forSection skips them.
    for (const R &r : rows())
        if (r.flags & R::Entry)
            writeRow(config, r, option);
    // With SavePosition or SaveSize off, the file keeps whatever place or size it held before.
    if (option.SavePosition)
        SaveWindowPos(config, option, window.State);
    if (option.SaveSize)
        SaveWindowSize(config, option, window.State);
    config.set(kApp, QStringLiteral("TopWindow"), window.TopWindow ? 1 : 0);

    forSection(sOpt, [&](const R &r) { writeRow(config, r, option); });
    // Keys that have no row in the table. Scroll.Button.Both mirrors MouseScrollHorz, and
    // Show.ToolBar.Fix is always written as 0.
    config.set(kOption, QStringLiteral("Show.ToolBar.Fix"), 0);
    config.set(kOption, QStringLiteral("Scroll.Button.Both"), option.MouseScrollHorz ? 1 : 0);
    config.set(kOption, QStringLiteral("Draw.Mode"), window.DrawMode ? 1 : 0);
    config.set(kOption, QStringLiteral("Change.Hanja_Hangul"), window.ChangeHanja ? 1 : 0);
    config.set(kOption, QStringLiteral("Change.Japan_Hangul"), window.ChangeJapan ? 1 : 0);
    // The open dialog's size and preview are written only when the caller passes them.
    if (window.OpenDialog) {
        config.set(kOption, QStringLiteral("Dialog.Open.Tablet.Width"), window.OpenDialog->Width);
        config.set(kOption, QStringLiteral("Dialog.Open.Tablet.Height"), window.OpenDialog->Height);
        config.set(kOption, QStringLiteral("Dialog.Open.Tablet.Preview"), window.OpenDialog->Preview);
    }

    writeRow(config, rowOfKey(u"@UserHotKey"), option);
    config.setMemo(QStringLiteral("@FileList"), memoText(&files));
    QStringList storedFolders;
    for (const QString &folder : folders)
        storedFolders << getStoredPath(folder);
    config.setMemo(QStringLiteral("@FolderList"), memoText(&storedFolders));
    // With FileTabSave off, the tab list is written as an empty memo.
    config.setMemo(QStringLiteral("@FileTab"), option.FileTabSave ? memoText(&window.FileTabs) : QString());

    // An empty path is passed to SaveToFile, and its nonzero result means success.
    return config.SaveToFile(QString()) != 0;
}

bool TabBar_IsVisible(int fileTabType, int tabCount, bool fullScreen)
{
    // Type 0 never shows the bar, type 1 shows it even with zero or one tab, and any other type
    // needs at least two tabs. Full screen hides it in every case; for example, type 2 with one
    // tab gives false.
    if (fileTabType == 0)
        return false;
    if (fileTabType != 1 && tabCount < 2)
        return false;
    return !fullScreen;
}
