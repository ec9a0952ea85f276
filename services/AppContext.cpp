#include "services/AppContext.h"

#include "platform/ProgramFolder.h"

#include <QSystemTrayIcon>

namespace {

const char *const kOpenFilter =
    "All supported format|*.txt;*.cap;*.doc;*.now;*.hwp;*.cpp;*.c;*.pas;*.java;*.for;*.bas;*.cob;*.ini;*.htm;"
    "*.html;*.inf;*.iss;*.quen;*.epub;*.zip;*.cbz|All files(*.*)|*.*|Text files (*.txt)|*.txt|Capture files "
    "(*.cap)|*.cap;*.now;*.gal|Document files(*.doc)|*.doc|Hwp files(*.hwp)|*.hwp|Source "
    "files|*.c;*.cpp;*.pas;*.for;*.bas;*.cob;*.java;*.sin;*.pl;*.py;*.kt;*.kts|HTML "
    "files(*.htm)|*.htm;*.html;*.php;*.php3;*.php4|ISS files(*.iss)|*.iss|EBook "
    "files(*.epub)|*.epub;*.cbz;*.cbr|ZIP "
    "files(*.zip)|*.zip;*.bz2;*.rar;*.arj;*.z;*.lzh;*.7z;*.cab;*.wim;*.iso;*.bkf;*.chm;*.tar;*.gzip;*.epub;*."
    "cbz;*.cbr|Quen 문서 꾸러미|*.quen";

} // namespace

TAppPaths TAppPaths::OfProgramFolder()
{
    TAppPaths paths;
    paths.OpenFilter = QString::fromUtf8(kOpenFilter);
    paths.App = ProgramFolder::folder() + QLatin1Char('/');
    paths.Font = ProgramFolder::shippedSubFolder(QStringLiteral("font"));
    paths.BookMarkFile = ProgramFolder::dataFile(QStringLiteral(".bmk"));
    return paths;
}

TAppDesktop TAppDesktop::System()
{
    return {TMuScreenSource::system(), [] { return QSystemTrayIcon::isSystemTrayAvailable(); }};
}

TAppContext::TAppContext(TAppPaths paths) : m_paths(std::move(paths)) {}

TBookMarkStore TAppContext::BookMarkStore() const
{
    return TBookMarkStore::Program(m_paths.BookMarkFile, Option().RegSave, &m_config);
}

void TAppContext::LoadConfig(const QString &path)
{
    Config_Load(m_config, m_record, path);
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
    FileList_Load(m_config, m_lists);
}

bool TAppContext::SaveOptions(const TMuOptionWindow &window)
{
    // A store never loaded has nothing to write back to.
    if (!m_configLoaded)
        return false;
    return ::SaveOptions(m_config, m_record, m_lists.Files, m_lists.Folders, window);
}
