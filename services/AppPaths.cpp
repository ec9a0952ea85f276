/*
 * Fills the program-wide path globals from ProgramFolder and holds the open chooser's fixed filter
 * text. AppPaths_Set must run before anything reads the globals; until then they are empty
 * strings.
 */
#include "services/AppPaths.h"

#include "platform/ProgramFolder.h"

QString g_sAppPath;
QString g_sLangPath;
QString g_sFontPath;
QString g_sBookMarkFile;
QString g_sListFile;
QString g_sListFileDef;
QString g_sOpenFilter;

namespace {

// Caption and masks alternate, separated by "|"; the masks within a pair are separated by ";".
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

void AppPaths_Set()
{
    // Read as UTF-8 because the last caption holds non-ASCII text.
    g_sOpenFilter = QString::fromUtf8(kOpenFilter);
    g_sAppPath = ProgramFolder::folder() + QLatin1Char('/');
    g_sLangPath = ProgramFolder::shippedSubFolder(QStringLiteral("lang"));
    g_sFontPath = ProgramFolder::shippedSubFolder(QStringLiteral("font"));
    g_sBookMarkFile = ProgramFolder::dataFile(QStringLiteral(".bmk"));
    g_sListFile = ProgramFolder::dataFile(QStringLiteral(".lst"));
    // The defaults are looked up among the shipped files by the base name plus ".lst.def", while
    // the user's list is a data file.
    g_sListFileDef = ProgramFolder::shippedFile(ProgramFolder::baseName() + QStringLiteral(".lst.def"));
}
