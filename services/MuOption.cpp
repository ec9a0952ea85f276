#include "services/MuOption.h"

#include "core/Muutil.h"
#include "platform/ProgramFolder.h"
#include "services/FileList.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <span>
#include <variant>

TMuOption g_Option;
std::unique_ptr<TMuConfig> g_Config;
std::unique_ptr<QStringList> g_slFileList;
std::unique_ptr<QStringList> g_slFolderList;

namespace {

const QString kApp = QStringLiteral("App");
const QString kFont = QStringLiteral("Font");
const QString kOption = QStringLiteral("Option");

using Field =
    std::variant<bool TMuOption::*, int TMuOption::*, QString TMuOption::*, TMuFontSmoothType TMuOption::*,
                 TMuFontType TMuOption::*, TAutoScrollType TMuOption::*, TMouseButtonMode TMuOption::*,
                 TMouseWheelMode TMuOption::*, TWordWrapType TMuOption::*, TWordWrapMode TMuOption::*,
                 TMuDrawType TMuOption::*>;

struct Key {
    const char16_t *name;
    Field field;
};

// Read and written by LoadOptions and SaveOptions, section by section.
const Key kFontKeys[] = {
    {u"FontRender", &TMuOption::FontRender},
    {u"FontName", &TMuOption::FontName},
    {u"FontSize", &TMuOption::FontSize},
    {u"FontStyle", &TMuOption::FontStyle},
    {u"FontColor", &TMuOption::FontColor},
    {u"MemoColor", &TMuOption::MemoColor},
    {u"SystemColor", &TMuOption::SystemColor},
    {u"HanjaColor", &TMuOption::HanjaColor},
    {u"BitmapFont.Use", &TMuOption::BitmapFontUse},
};

const Key kAppKeys[] = {
    {u"App.Date", &TMuOption::AppDate},
    {u"App.Theme", &TMuOption::AppTheme},
    {u"App.Title.Type", &TMuOption::AppTitleType},
    {u"App.Lang", &TMuOption::AppLang},
    {u"WindowState", &TMuOption::WindowState},
    {u"Save.Position", &TMuOption::SavePosition},
    {u"Save.Size", &TMuOption::SaveSize},
};

// The program entry's keys; "App.Debug" is never written.
const Key kEntryKeys[] = {
    {u"App.Execute", &TMuOption::AppExecute},
    {u"App.Tray", &TMuOption::AppTray},
    {u"App.TaskBar", &TMuOption::AppTaskBar},
};
const Key kDebugKey = {u"App.Debug", &TMuOption::AppDebug};

// Read before the stored lists, whose rules use them.
const Key kFileMaxKey = {u"File.Max", &TMuOption::FileMax};
const Key kFolderMaxKey = {u"Folder.Max", &TMuOption::FolderMax};
const Key kFolderAddAutoKey = {u"Folder.Add.Auto", &TMuOption::FolderAddAuto};

// "File.ReadPos" is read but never written.
const Key kReadPosKey = {u"File.ReadPos", &TMuOption::FileReadPos};

const Key kOptionKeys[] = {
    {u"File.Max", &TMuOption::FileMax},
    {u"Folder.Max", &TMuOption::FolderMax},
    {u"Show.Menu", &TMuOption::ShowMenu},
    {u"Show.ToolBar", &TMuOption::ShowToolBar},
    {u"Show.StatusBar", &TMuOption::ShowStatusBar},
    {u"Show.StatusBar.PageInfo", &TMuOption::ShowStatusBarPageInfo},
    {u"Show.StatusBar.FileSize", &TMuOption::ShowStatusBarFileSize},
    {u"Goto.Type", &TMuOption::GotoType},
    {u"File.Delete", &TMuOption::FileDelete},
    {u"Editor", &TMuOption::Editor},
    {u"Spacing.Line", &TMuOption::SpacingLine},
    {u"Spacing.Char", &TMuOption::SpacingChar},
    {u"View.EncodeMix", &TMuOption::ViewEncodeMix},
    {u"View.Html", &TMuOption::ViewHtml},
    {u"View.Hwp", &TMuOption::ViewHwp},
    {u"Margin.Left", &TMuOption::MarginLeft},
    {u"Margin.Top", &TMuOption::MarginTop},
    {u"Margin.Left.Full", &TMuOption::MarginLeftFull},
    {u"Margin.Top.Full", &TMuOption::MarginTopFull},
    {u"Margin.Split", &TMuOption::MarginSplit},
    {u"PageClipping", &TMuOption::PageClipping},
    {u"SplitScreen.Use", &TMuOption::SplitScreenUse},
    {u"SplitScreen.Line.Style", &TMuOption::SplitScreenLineStyle},
    {u"SplitScreen.Line.Thick", &TMuOption::SplitScreenLineThick},
    {u"SplitScreen.Line.Color.Use", &TMuOption::SplitScreenLineColorUse},
    {u"SplitScreen.Line.Color", &TMuOption::SplitScreenLineColor},
    {u"FileTab.Save", &TMuOption::FileTabSave},
    {u"FileTab.Type", &TMuOption::FileTabType},
    {u"FileTab.Position", &TMuOption::FileTabPosition},
    {u"QuickMenu.Use", &TMuOption::QuickMenuUse},
    {u"QuickMenu.Button", &TMuOption::QuickMenuButton},
    {u"Scroll.Time", &TMuOption::ScrollTime},
    {u"Scroll.Type", &TMuOption::ScrollType},
    {u"Editor.Execute", &TMuOption::EditorExecute},
    {u"Mouse.Left", &TMuOption::MouseLeft},
    {u"Mouse.Middle", &TMuOption::MouseMiddle},
    {u"Mouse.Right", &TMuOption::MouseRight},
    {u"Mouse.DoubleClick", &TMuOption::MouseDoubleClick},
    {u"Mouse.Esc", &TMuOption::MouseEsc},
    {u"Mouse.Enter", &TMuOption::MouseEnter},
    {u"Mouse.Space", &TMuOption::MouseSpace},
    {u"Mouse.Back", &TMuOption::MouseBack},
    {u"Mouse.MouseWheel", &TMuOption::MouseMouseWheel},
    {u"Mouse.AccelRatio", &TMuOption::MouseAccelRatio},
    {u"Mouse.ScrollHorz", &TMuOption::MouseScrollHorz},
    {u"Mouse.Exit", &TMuOption::MouseExit},
    {u"Block.Copy.Auto", &TMuOption::BlockCopyAuto},
    {u"Block.Popup.Auto", &TMuOption::BlockPopupAuto},
    {u"Block.Free.Auto", &TMuOption::BlockFreeAuto},
    {u"Scroll.Stop", &TMuOption::ScrollStop},
    {u"File.Open.Multi", &TMuOption::FileOpenMulti},
    {u"Folder.Add.Auto", &TMuOption::FolderAddAuto},
    {u"File.Open.Dialog", &TMuOption::FileOpenDialog},
    {u"Text.Url.Use", &TMuOption::TextUrlUse},
    {u"Draw.FullScreen", &TMuOption::DrawFullScreen},
    {u"File.Open.Auto", &TMuOption::FileOpenAuto},
    {u"File.Open.NextFile", &TMuOption::FileOpenNextFile},
    {u"Show.ScrollBar", &TMuOption::ShowScrollBar},
    {u"Show.ScrollBar.Full", &TMuOption::ShowScrollBarFull},
    {u"BookMark.Close", &TMuOption::BookMarkClose},
    {u"Show.LastLine", &TMuOption::ShowLastLine},
    {u"WordWrap.Use", &TMuOption::WordWrapUse},
    {u"WordWrap.Type", &TMuOption::WordWrapType},
    {u"WordWrap.Size", &TMuOption::WordWrapSize},
    {u"WordWrap.Mode", &TMuOption::WordWrapMode},
    {u"WordWrap.Align", &TMuOption::WordWrapAlign},
    {u"Indent.Use", &TMuOption::IndentUse},
    {u"Indent.Size", &TMuOption::IndentSize},
    {u"Replace.Quot", &TMuOption::ReplaceQuot},
    {u"Replace.WideChar", &TMuOption::ReplaceWideChar},
    {u"Trim.Line", &TMuOption::TrimLine},
    {u"File.Open.AI", &TMuOption::FileOpenAI},
    {u"File.Open.Next", &TMuOption::FileOpenNext},
    {u"Ignore.NULL", &TMuOption::IgnoreNULL},
    {u"Dialog.Open.Tablet", &TMuOption::DialogOpenTablet},
    {u"Text.Tab.Size", &TMuOption::TextTabSize},
    {u"HanjaHelp", &TMuOption::HanjaHelp},
    {u"JapanHelp", &TMuOption::JapanHelp},
    {u"Draw.Type", &TMuOption::DrawType},
    {u"Ebook.Font.Use", &TMuOption::EbookFontUse},
    {u"IME.Change", &TMuOption::IMEChange},
    {u"File.Ext.User", &TMuOption::FileExtUser},
};

QString keyName(const Key &key)
{
    return QString::fromUtf16(key.name);
}

void readKey(const TMuConfig &config, const QString &section, const Key &key, const TMuOption &defaults,
             TMuOption &option)
{
    const QString name = keyName(key);
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(option.*member)>;
            if constexpr (std::is_same_v<T, bool>)
                option.*member = config.getInt(section, name, defaults.*member ? 1 : 0) != 0;
            else if constexpr (std::is_same_v<T, int>)
                option.*member = config.getInt(section, name, defaults.*member);
            else if constexpr (std::is_enum_v<T>)
                option.*member = static_cast<T>(config.getInt(section, name, int(defaults.*member)));
            else
                option.*member = config.get(section, name, defaults.*member);
        },
        key.field);
}

void writeKey(TMuConfig &config, const QString &section, const Key &key, const TMuOption &option)
{
    const QString name = keyName(key);
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(option.*member)>;
            if constexpr (std::is_same_v<T, bool>)
                config.set(section, name, option.*member ? 1 : 0);
            else if constexpr (std::is_enum_v<T>)
                config.set(section, name, int(option.*member));
            else
                config.set(section, name, option.*member);
        },
        key.field);
}

void readKeys(const TMuConfig &config, const QString &section, std::span<const Key> keys,
              const TMuOption &defaults, TMuOption &option)
{
    for (const Key &key : keys)
        readKey(config, section, key, defaults, option);
}

void writeKeys(TMuConfig &config, const QString &section, std::span<const Key> keys, const TMuOption &option)
{
    for (const Key &key : keys)
        writeKey(config, section, key, option);
}

bool readFlag(const TMuConfig &config, const QString &section, const QString &key, bool def)
{
    return config.getInt(section, key, def ? 1 : 0) != 0;
}

// The record's defaults, with those that the window and the default view give.
TMuOption defaultsFrom(const TMuOptionEnv &env)
{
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

// The trimmed, non-empty lines of a memo in stored order.
QStringList memoLines(const QString &memo)
{
    QStringList lines;
    for (QStringView line : QStringView(memo).split(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines << line.toString();
    }
    return lines;
}

// A list's lines as a memo text: joined by line ends, trimmed, one final line feed.
QString memoText(const QStringList *list)
{
    if (!list || list->isEmpty())
        return QString();
    return list->join(QLatin1Char('\n')).trimmed() + QLatin1Char('\n');
}

// Files of an earlier date stored the wheel mode one lower.
TMouseWheelMode convertOldWheelMode(TMouseWheelMode mode)
{
    const int converted = int(mode) + 1;
    return (converted < 0 || converted > 2) ? wwScroll : TMouseWheelMode(converted);
}

void loadLanguage(const TMuConfig &config, const TMuOptionEnv &env, TMuOption &option)
{
    option.AppLang = config.get(kApp, QStringLiteral("App.Lang"));
    if (option.AppLang.isEmpty()) {
        option.KoreanUi = env.KoreanSystem;
        if (!env.KoreanSystem)
            option.AppLang = QStringLiteral("English");
    }
    if (option.AppLang.isEmpty())
        option.AppLang = QStringLiteral("korean");
    option.Translate = option.AppLang.compare(QStringLiteral("korean"), Qt::CaseInsensitive) != 0;
}

// The folder part of a bitmap-font name is dropped: fonts live in the font folder.
QString bitmapFontName(const TMuConfig &config, const QString &key)
{
    return MuUtils::extractFileName(config.get(kFont, key, QStringLiteral("Default")));
}

void loadFonts(TMuConfig &config, const TMuOption &defaults, TMuOptionWindow &window, TMuOption &option)
{
    readKeys(config, kFont, kFontKeys, defaults, option);
    // The 24-dot switch of older files is folded into "BitmapFont.Use".
    config.Delete(kFont, QStringLiteral("BitmapFont.Use24"));
    option.BitmapFontUse = option.BitmapFontUse != ftTTF ? ftBitmap : ftTTF;
    window.BitmapFontHan = bitmapFontName(config, QStringLiteral("BitmapFont.Han"));
    window.BitmapFontEng = bitmapFontName(config, QStringLiteral("BitmapFont.Eng"));
    window.BitmapFontKgr = bitmapFontName(config, QStringLiteral("BitmapFont.Kgr"));
    window.BitmapFontSpc = bitmapFontName(config, QStringLiteral("BitmapFont.Spc"));
}

QList<QRect> monitorsOf(const TMuOptionEnv &env)
{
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
    if (monitors.isEmpty())
        return;
    for (const QRect &m : monitors) {
        const bool inX = m.left() <= option.AppLeft && option.AppLeft <= m.left() + m.width();
        const bool inY = m.top() <= option.AppTop && option.AppTop <= m.top() + m.height();
        if (inX && inY)
            return;
    }
    option.AppLeft = 0;
    option.AppTop = 0;
}

// The stored lists go in from the oldest entry to the newest through the lists' own
// rules, so the stored order is kept and old entry forms, limits and automatic
// favourites apply to them as to entries added while reading.
void loadLists(const TMuConfig &config, const TMuOption &defaults, TMuOption &option)
{
    // The rules need the limits and the automatic-favourite switch before the rest of
    // the "Option" section is read.
    readKey(config, kOption, kFileMaxKey, defaults, option);
    readKey(config, kOption, kFolderMaxKey, defaults, option);
    readKey(config, kOption, kFolderAddAutoKey, defaults, option);
    const QStringList files = memoLines(config.getMemo(QStringLiteral("@FileList")));
    for (auto line = files.crbegin(); line != files.crend(); ++line)
        StrList_AddFile(g_slFileList.get(), *line, QString(), 0);
    const QStringList folders = memoLines(config.getMemo(QStringLiteral("@FolderList")));
    for (auto line = folders.crbegin(); line != folders.crend(); ++line)
        StrList_AddFolder(g_slFolderList.get(), *line);
}

void loadOptionSection(const TMuConfig &config, const TMuOption &base, TMuOption &option)
{
    TMuOption defaults = base;
    option.ShowStatusBarPageInfo =
        readFlag(config, kOption, QStringLiteral("Show.StatusBar.PageInfo"), defaults.ShowStatusBarPageInfo);
    defaults.GotoType = option.ShowStatusBarPageInfo ? 1 : 0;
    readKeys(config, kOption, kOptionKeys, defaults, option);
    readKey(config, kOption, kReadPosKey, defaults, option);

    if (option.ShowStatusBarFileSize < 0 || option.ShowStatusBarFileSize > 2)
        option.ShowStatusBarFileSize = 0;
    // Only a stored wheel mode is converted: the default of a missing key is already current.
    const bool wheelStored = !config.get(kOption, QStringLiteral("Mouse.MouseWheel")).isEmpty();
    if (wheelStored && option.AppDate < kWheelModeDate)
        option.MouseMouseWheel = convertOldWheelMode(option.MouseMouseWheel);
    if (option.TextTabSize < 1)
        option.TextTabSize = 1;
    option.FileExtUser = option.FileExtUser.trimmed();
}

} // namespace

bool TMuOptionEnv::UserUiLanguageIsKorean()
{
    const QStringList languages = QLocale::system().uiLanguages();
    const QLocale first = languages.isEmpty() ? QLocale::system() : QLocale(languages.first());
    return first.language() == QLocale::Korean;
}

void Config_Load(const QString &path)
{
    const QString file = path.isEmpty() ? ProgramFolder::dataFile(QStringLiteral(".ini")) : path;
    if (!g_slFileList)
        g_slFileList = std::make_unique<QStringList>();
    if (!g_slFolderList)
        g_slFolderList = std::make_unique<QStringList>();
    if (!g_Config)
        g_Config = std::make_unique<TMuConfig>(1024);
    g_Option.RegSave = g_Config->regSave;
    g_Config->clear();
    g_Config->LoadFromFile(file);
    if (g_Config->count <= 3)
        g_Option.FirstRun = true;
}

void LoadEntryOptions(const TMuConfig &config, TMuOption &option)
{
    const TMuOption defaults;
    readKeys(config, kApp, kEntryKeys, defaults, option);
    readKey(config, kApp, kDebugKey, defaults, option);
}

void LoadWindowPos(const TMuConfig &config, TMuOption &option)
{
    option.AppLeft = config.getInt(kApp, QStringLiteral("App.Left"), 50);
    option.AppTop = config.getInt(kApp, QStringLiteral("App.Top"), 10);
}

void LoadWindowSize(const TMuConfig &config, TMuOption &option)
{
    option.AppWidth = config.getInt(kApp, QStringLiteral("App.Width"), 700);
    option.AppHeight = config.getInt(kApp, QStringLiteral("App.Height"), 500);
}

void SaveWindowPos(TMuConfig &config, const TMuOption &option, int windowState)
{
    if (windowState == 2)
        return;
    config.set(kApp, QStringLiteral("App.Left"), option.AppLeft);
    config.set(kApp, QStringLiteral("App.Top"), option.AppTop);
}

void SaveWindowSize(TMuConfig &config, const TMuOption &option, int windowState)
{
    if (windowState == 2)
        return;
    config.set(kApp, QStringLiteral("App.Width"), option.AppWidth);
    config.set(kApp, QStringLiteral("App.Height"), option.AppHeight);
}

void LoadOptions(TMuOptionWindow &window, const TMuOptionEnv &env)
{
    if (!g_Config)
        Config_Load();
    TMuConfig &config = *g_Config;
    TMuOption &option = g_Option;
    const TMuOption defaults = defaultsFrom(env);

    window.UserHotKey = config.getMemo(QStringLiteral("@UserHotKey"));
    loadLists(config, defaults, option);

    readKeys(config, kApp, kAppKeys, defaults, option);
    loadLanguage(config, env, option);
    loadFonts(config, defaults, window, option);

    LoadWindowPos(config, option);
    LoadWindowSize(config, option);
    keepOnMonitors(monitorsOf(env), option);
    window.TopWindow = readFlag(config, kApp, QStringLiteral("TopWindow"), false);

    loadOptionSection(config, defaults, option);
    window.ChangeHanja = readFlag(config, kOption, QStringLiteral("Change.Hanja_Hangul"), false);
    window.ChangeJapan = readFlag(config, kOption, QStringLiteral("Change.Japan_Hangul"), false);

    option.AppDate = kSettingsDate;
}

bool SaveOptions(const TMuOptionWindow &window)
{
    if (!g_Config)
        return false;
    TMuConfig &config = *g_Config;
    TMuOption &option = g_Option;
    config.regSave = option.RegSave;

    if (window.Bounds && window.State == 0 && !window.FullScreen) {
        option.AppLeft = window.Bounds->left();
        option.AppTop = window.Bounds->top();
        option.AppWidth = window.Bounds->width();
        option.AppHeight = window.Bounds->height();
    }

    writeKeys(config, kFont, kFontKeys, option);
    config.set(kFont, QStringLiteral("BitmapFont.Han"), window.BitmapFontHan);
    config.set(kFont, QStringLiteral("BitmapFont.Eng"), window.BitmapFontEng);
    config.set(kFont, QStringLiteral("BitmapFont.Kgr"), window.BitmapFontKgr);
    config.set(kFont, QStringLiteral("BitmapFont.Spc"), window.BitmapFontSpc);

    writeKeys(config, kApp, kAppKeys, option);
    writeKeys(config, kApp, kEntryKeys, option);
    if (option.SavePosition)
        SaveWindowPos(config, option, window.State);
    if (option.SaveSize)
        SaveWindowSize(config, option, window.State);
    config.set(kApp, QStringLiteral("TopWindow"), window.TopWindow ? 1 : 0);

    writeKeys(config, kOption, kOptionKeys, option);
    config.set(kOption, QStringLiteral("Show.ToolBar.Fix"), 0);
    config.set(kOption, QStringLiteral("Scroll.Button.Both"), option.MouseScrollHorz ? 1 : 0);
    config.set(kOption, QStringLiteral("Draw.Mode"), window.DrawMode ? 1 : 0);
    config.set(kOption, QStringLiteral("Change.Hanja_Hangul"), window.ChangeHanja ? 1 : 0);
    config.set(kOption, QStringLiteral("Change.Japan_Hangul"), window.ChangeJapan ? 1 : 0);
    if (window.OpenDialog) {
        config.set(kOption, QStringLiteral("Dialog.Open.Tablet.Width"), window.OpenDialog->Width);
        config.set(kOption, QStringLiteral("Dialog.Open.Tablet.Height"), window.OpenDialog->Height);
        config.set(kOption, QStringLiteral("Dialog.Open.Tablet.Preview"), window.OpenDialog->Preview);
    }

    config.setMemo(QStringLiteral("@UserHotKey"), window.UserHotKey);
    config.setMemo(QStringLiteral("@FileList"), memoText(g_slFileList.get()));
    config.setMemo(QStringLiteral("@FolderList"), memoText(g_slFolderList.get()));
    config.setMemo(QStringLiteral("@FileTab"), option.FileTabSave ? memoText(&window.FileTabs) : QString());

    return config.SaveToFile(QString()) != 0;
}

bool TabBar_IsVisible(int fileTabType, int tabCount, bool fullScreen)
{
    if (fileTabType == 0)
        return false;
    if (fileTabType != 1 && tabCount < 2)
        return false;
    return !fullScreen;
}
