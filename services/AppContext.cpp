/*
 * Builds the program's paths and the open chooser's filter text, and wraps the settings store for
 * the main window. TAppContext loads the settings file lazily: LoadEntryOptions and LoadOptions
 * each load the default file first when LoadConfig has not run yet. SaveOptions refuses until some
 * load has set m_configLoaded. The bookmark store is made anew on each call, from the record's
 * current registry mode.
 */
#include "services/AppContext.h"

#include "platform/ProgramFolder.h"
#include "services/MuLang.h"

#include <QStringList>
#include <QSystemTrayIcon>

namespace {

// Each kind of document the choosers offer: the "String" line of its caption and its
// masks.
struct FilterRow {
    // A key handed to Lang_GetString, not the text the chooser shows.
    const char *caption;
    // The masks, separated by ";", go into the filter as they stand.
    const char *masks;
};

// The order of the rows is the order of the caption and mask pairs in OpenFilter's text.
constexpr FilterRow kOpenFilterRows[] = {
    {"FilterSupported", "*.txt;*.cap;*.doc;*.now;*.hwp;*.cpp;*.c;*.pas;*.java;*.for;*.bas;*.cob;*.ini;*.htm;*.html;"
                        "*.inf;*.iss;*.quen;*.epub;*.zip;*.cbz"},
    {"FilterAll", "*.*"},
    {"FilterText", "*.txt"},
    {"FilterCapture", "*.cap;*.now;*.gal"},
    {"FilterDocument", "*.doc"},
    {"FilterHwp", "*.hwp"},
    {"FilterSource", "*.c;*.cpp;*.pas;*.for;*.bas;*.cob;*.java;*.sin;*.pl;*.py;*.kt;*.kts"},
    {"FilterHtml", "*.htm;*.html;*.php;*.php3;*.php4"},
    {"FilterIss", "*.iss"},
    {"FilterEbook", "*.epub;*.cbz;*.cbr"},
    {"FilterArchive", "*.zip;*.bz2;*.rar;*.arj;*.z;*.lzh;*.7z;*.cab;*.wim;*.iso;*.bkf;*.chm;*.tar;*.gzip;*.epub;*.cbz;"
                      "*.cbr"},
    {"FilterQuen", "*.quen"},
};

} // namespace

TAppPaths TAppPaths::OfProgramFolder()
{
    TAppPaths paths;
    // App gets its "/" appended here; the other two take what ProgramFolder returns.
    paths.App = ProgramFolder::folder() + QLatin1Char('/');
    paths.Font = ProgramFolder::shippedSubFolder(QStringLiteral("font"));
    paths.BookMarkFile = ProgramFolder::dataFile(QStringLiteral(".bmk"));
    return paths;
}

QString TAppPaths::OpenFilter()
{
    QStringList parts;
    // Each row adds two parts, so the joined text alternates caption and masks, as in
    // "<caption>|*.*|<caption>|*.txt".
    for (const FilterRow &row : kOpenFilterRows)
        parts << Lang_GetString(QLatin1String(row.caption)) << QLatin1String(row.masks);
    return parts.join(QLatin1Char('|'));
}

TAppDesktop TAppDesktop::System()
{
    return {TMuScreenSource::system(), [] { return QSystemTrayIcon::isSystemTrayAvailable(); }};
}

TAppContext::TAppContext(TAppPaths paths) : m_paths(std::move(paths)) {}

TBookMarkStore TAppContext::BookMarkStore() const
{
    // RegSave is read from the settings at each call, so a store made after that setting changed
    // follows the new value.
    return TBookMarkStore::Program(m_paths.BookMarkFile, Option().RegSave, &m_config);
}

void TAppContext::LoadConfig(const QString &path)
{
    Config_Load(m_config, m_record, path);
    // Set whatever Config_Load found, so the lazy loads below do not read the file a second time.
    m_configLoaded = true;
}

void TAppContext::LoadEntryOptions()
{
    if (!m_configLoaded)
        LoadConfig();
    ::LoadEntryOptions(m_config, m_record);
}

void TAppContext::LoadOptions(TMuOptionWindow &window, const TMuOptionEnv &env)
{
    if (!m_configLoaded)
        LoadConfig();
    ::LoadOptions(m_config, m_record, window, env);
    // The lists come after the options, from the same loaded store.
    FileList_Load(m_config, m_lists);
}

bool TAppContext::SaveOptions(const TMuOptionWindow &window)
{
    // A store never loaded has nothing to write back to.
    if (!m_configLoaded)
        return false;
    // The recent files and favourite folders go in from m_lists, beside the record and the
    // window's state.
    return ::SaveOptions(m_config, m_record, m_lists.Files, m_lists.Folders, window);
}
