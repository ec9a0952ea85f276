/*
 * Registers the program as the per-user handler of file extensions by writing freedesktop files,
 * and edits mimeapps.list as plain lines so that comments and other groups survive. Register and
 * Unregister follow the same path: each extension becomes a MIME type through MimeTypeFor. The
 * type list kept in the program's own desktop entry is read back through registeredTypes, changed
 * and rewritten together with the package of the program's own types. The desktop id is then put
 * first in, or taken out of, the type's lines in mimeapps.list, and the database tools run through
 * RunTool. MimeOf and RunTool are set in the constructor and can be replaced before any call.
 */
#include "forms/FileAssoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Group names as they stand between the brackets of mimeapps.list headers; findKey compares them
// with the text groupName extracts.
const QString kDefaultGroup = QStringLiteral("Default Applications");
const QString kAddedGroup = QStringLiteral("Added Associations");
const QString kRemovedGroup = QStringLiteral("Removed Associations");
// Name of the hidden "open with" entry that ShellMenuReg writes.
const QString kViewName = QStringLiteral("Marlune로 보기");

// A folder given by the caller wins. Otherwise the environment variable is used, but only when it
// holds an absolute path; else the home folder plus fallback, e.g. XDG_CONFIG_HOME unset or set to
// "cfg" gives home + "/.config".
QString homeOr(const QString &given, const char *variable, const QString &fallback)
{
    if (!given.isEmpty())
        return given;
    const QString env = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(env) ? env : QDir::homePath() + fallback;
}

// A missing or unreadable file reads as empty text, so a user without a mimeapps.list starts from
// nothing and MimeApps_Prepend creates the groups.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Parent folders are created first. QSaveFile writes to a temporary file and replaces the target
// only on commit, so a failed write leaves the old file whole. Any failure puts the path in error.
bool writeText(const QString &path, const QString &text, QString &error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = path;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = path;
        return false;
    }
    return true;
}

// A file that is already absent counts as removed.
bool removeFile(const QString &path, QString &error)
{
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return true;
    error = path;
    return false;
}

// Trims each item and drops empty ones, e.g. " a.desktop;;b.desktop; " gives a.desktop and
// b.desktop.
QStringList splitList(const QString &value)
{
    QStringList items;
    for (const QString &item : value.split(QLatin1Char(';'))) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

// Always ends with ";" as keyfile lists do: a and b give "a;b;". An empty list would give ";", so
// callers that can end with no items drop the line first (MimeApps_Remove, desktopEntryText).
QString joinList(const QStringList &items)
{
    return items.join(QLatin1Char(';')) + QLatin1Char(';');
}

// Any line whose trimmed form starts with "[" and ends with "]"; groupName strips those two
// characters, e.g. "[Added Associations]" gives "Added Associations".
bool isGroupHeader(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

QString groupName(const QString &line)
{
    const QString t = line.trimmed();
    return t.mid(1, t.size() - 2);
}

// The key of a "key=value" line; empty for other lines.
QString keyOf(const QString &line)
{
    // eq <= 0 rejects lines without "=" and lines starting with "=", which have no key.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0 || line.trimmed().startsWith(QLatin1Char('#')))
        return QString();
    return line.left(eq).trimmed();
}

struct KeyPlace {
    qsizetype groupEnd = -1; // index after the group's last non-empty line; -1 without the group
    qsizetype line = -1;     // index of the key's line; -1 without it
};

KeyPlace findKey(const QStringList &lines, const QString &group, const QString &key)
{
    KeyPlace place;
    bool inGroup = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isGroupHeader(lines[i])) {
            if (inGroup)
                break;
            inGroup = groupName(lines[i]) == group;
            if (inGroup)
                place.groupEnd = i + 1;
            continue;
        }
        if (!inGroup)
            continue;
        if (!lines[i].trimmed().isEmpty())
            place.groupEnd = i + 1;
        if (place.line < 0 && keyOf(lines[i]) == key)
            place.line = i;
    }
    return place;
}

// Everything after the first "="; it is only called on lines findKey matched by key, which always
// hold one.
QString valueOf(const QString &line)
{
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// Keeps a final line break where the text had one.
QStringList linesOf(const QString &text)
{
    // After a final "\n" split leaves an empty last item, and join puts that break back.
    return text.split(QLatin1Char('\n'));
}

// With hidden the entry is meant for "open with": NoDisplay keeps it out of application menus, and
// it gets no GenericName, Comment or Categories. The MimeType line is left out when there are no
// types.
QString desktopEntryText(const QString &name, const QString &exec, const QStringList &types, bool hidden)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n");
    text += QStringLiteral("Name=") + name + QLatin1Char('\n');
    if (!hidden)
        text += QStringLiteral("GenericName=Text Reader\n"
                               "Comment=Read Korean and Japanese text documents and e-books\n");
    text += QStringLiteral("Exec=") + exec + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (hidden)
        text += QStringLiteral("NoDisplay=true\n");
    else
        text += QStringLiteral("Categories=Utility;Viewer;\n");
    if (!types.isEmpty())
        text += QStringLiteral("MimeType=") + joinList(types) + QLatin1Char('\n');
    return text;
}

QString xmlEscape(const QString &text)
{
    // toHtmlEscaped replaces <, >, & and the double quote, which covers both the attribute values
    // and the element text of the package.
    return text.toHtmlEscaped();
}

} // namespace

QString FileAssoc_NormalizeExt(const QString &typed)
{
    // Example: " .TXT " gives "txt", "t,xt" gives "txt", and "..txt" keeps its second dot and
    // fails the check, giving empty.
    QString ext = typed.trimmed().toLower();
    ext.remove(QLatin1Char(','));
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9_+-]{1,16}$"));
    return valid.match(ext).hasMatch() ? ext : QString();
}

QString FileAssoc_ExecLine(const QString &program)
{
    // A relative path gives empty; writeDesktopEntry and ShellMenuReg then report the program path
    // as the error.
    if (!QDir::isAbsolutePath(program))
        return QString();
    QString quoted;
    // Each character is appended after its escape; "%" is doubled because an Exec value reads "%"
    // plus a letter as a field code.
    for (const QChar ch : program) {
        // A control character rejects the whole path rather than being escaped.
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return QString();
        // Quoting escapes ("\" before " ` $ \) are themselves string values, whose
        // backslash doubles once more in the file.
        if (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");
        else if (ch == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");
        else if (ch == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += ch;
    }
    // Example: "/opt/a$b%c" gives "/opt/a\\$b%%c" in double quotes followed by %F, and a single
    // backslash in the path becomes four.
    return QLatin1Char('"') + quoted + QStringLiteral("\" %F");
}

QString MimeApps_Prepend(const QString &text, const QString &group, const QString &key,
                         const QString &desktopId)
{
    // Three cases: key found, group found without key, neither.
    QStringList lines = linesOf(text);
    const KeyPlace place = findKey(lines, group, key);
    // The id moves to the front and any earlier copy of it is removed: "a;b;" with b gives "b;a;".
    if (place.line >= 0) {
        QStringList ids = splitList(valueOf(lines[place.line]));
        ids.removeAll(desktopId);
        ids.prepend(desktopId);
        lines[place.line] = key + QLatin1Char('=') + joinList(ids);
        return lines.join(QLatin1Char('\n'));
    }
    const QString line = key + QLatin1Char('=') + joinList({desktopId});
    // The new line goes at groupEnd, after the group's last non-empty line.
    if (place.groupEnd >= 0) {
        lines.insert(place.groupEnd, line);
        return lines.join(QLatin1Char('\n'));
    }
    // Without the group, it is appended at the end. The text is given a final line break and, when
    // it has content, a blank line before the header; empty text gives "[group]\nkey=id;\n".
    QString result = text;
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('\n')))
        result += QLatin1Char('\n');
    if (!result.trimmed().isEmpty())
        result += QLatin1Char('\n');
    return result + QLatin1Char('[') + group + QStringLiteral("]\n") + line + QLatin1Char('\n');
}

QString MimeApps_Remove(const QString &text, const QString &group, const QString &key,
                        const QString &desktopId)
{
    QStringList lines = linesOf(text);
    const KeyPlace place = findKey(lines, group, key);
    // Nothing to remove returns the text unchanged, which lets Unregister tell whether
    // mimeapps.list needs writing.
    if (place.line < 0)
        return text;
    QStringList ids = splitList(valueOf(lines[place.line]));
    if (!ids.contains(desktopId))
        return text;
    ids.removeAll(desktopId);
    // A list left empty drops the line rather than leaving "key=;".
    if (ids.isEmpty())
        lines.removeAt(place.line);
    else
        lines[place.line] = key + QLatin1Char('=') + joinList(ids);
    return lines.join(QLatin1Char('\n'));
}

QStringList MimeApps_Get(const QString &text, const QString &group, const QString &key)
{
    const QStringList lines = linesOf(text);
    const KeyPlace place = findKey(lines, group, key);
    return place.line < 0 ? QStringList() : splitList(valueOf(lines[place.line]));
}

TXdgFileAssoc::TXdgFileAssoc(QString program, QString dataHome, QString configHome)
    : m_program(std::move(program)),
      m_dataHome(homeOr(dataHome, "XDG_DATA_HOME", QStringLiteral("/.local/share"))),
      m_configHome(homeOr(configHome, "XDG_CONFIG_HOME", QStringLiteral("/.config")))
{
    MimeOf = [](const QString &ext) {
        // Asks about a made-up file name "x.<ext>" matching by extension only, so no file is read;
        // the database's default type counts as unknown and gives empty.
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
        return type.isValid() && !type.isDefault() ? type.name() : QString();
    };
    RunTool = [](const QString &tool, const QStringList &args) {
        // A tool not found on the path is skipped without error; QProcess::execute waits for the
        // tool to finish.
        const QString path = QStandardPaths::findExecutable(tool);
        if (!path.isEmpty())
            QProcess::execute(path, args);
    };
}

QString TXdgFileAssoc::DesktopFile() const
{
    return m_dataHome + QStringLiteral("/applications/") + QLatin1String(kDesktopId);
}

QString TXdgFileAssoc::ViewDesktopFile() const
{
    return m_dataHome + QStringLiteral("/applications/") + QLatin1String(kViewDesktopId);
}

QString TXdgFileAssoc::MimePackageFile() const
{
    return m_dataHome + QStringLiteral("/mime/packages/marlune.xml");
}

QString TXdgFileAssoc::MimeAppsFile() const
{
    return m_configHome + QStringLiteral("/mimeapps.list");
}

QString TXdgFileAssoc::MimeTypeFor(const QString &ext) const
{
    // Example: an unknown "abc" gives "application/x-marlune-abc"; application/octet-stream from a
    // replaced MimeOf is treated as unknown too.
    const QString own = QLatin1String(kOwnMimePrefix) + ext;
    const QString known = MimeOf ? MimeOf(ext) : QString();
    if (known.isEmpty() || known == QLatin1String("application/octet-stream"))
        return own;
    return known;
}

bool TXdgFileAssoc::IsFileExtReg(const QString &ext) const
{
    // Only the user's mimeapps.list is read, and only the first id under Default Applications
    // counts, so an Added Associations line alone, or another id first, gives false.
    const QStringList ids = MimeApps_Get(readText(MimeAppsFile()), kDefaultGroup, MimeTypeFor(ext));
    return !ids.isEmpty() && ids.first() == QLatin1String(kDesktopId);
}

QStringList TXdgFileAssoc::registeredTypes() const
{
    // The program's own desktop entry doubles as the record of its types; its MimeType list is
    // read like a mimeapps line, under the group "Desktop Entry".
    return MimeApps_Get(readText(DesktopFile()), QStringLiteral("Desktop Entry"), QStringLiteral("MimeType"));
}

bool TXdgFileAssoc::writeDesktopEntry(const QStringList &types, QString &error)
{
    const QString exec = FileAssoc_ExecLine(m_program);
    if (exec.isEmpty()) {
        error = m_program;
        return false;
    }
    return writeText(DesktopFile(), desktopEntryText(QStringLiteral("Marlune"), exec, types, false), error);
}

bool TXdgFileAssoc::writeMimePackage(const QStringList &ownTypes, QString &error)
{
    // With no own types the package file is removed (an absent file counts as success) rather than
    // written empty.
    if (ownTypes.isEmpty())
        return removeFile(MimePackageFile(), error);
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const QString &type : ownTypes) {
        // Every type passed here carries kOwnMimePrefix (see ownOf), so the rest is the extension:
        // "application/x-marlune-abc" gives "abc" and the glob "*.abc".
        const QString ext = type.mid(int(qstrlen(kOwnMimePrefix)));
        xml += QStringLiteral("  <mime-type type=\"") + xmlEscape(type) + QStringLiteral("\">\n");
        xml += QStringLiteral("    <comment>") + xmlEscape(ext) + QStringLiteral(" document</comment>\n");
        xml += QStringLiteral("    <sub-class-of type=\"text/plain\"/>\n");
        xml += QStringLiteral("    <glob pattern=\"*.") + xmlEscape(ext) + QStringLiteral("\"/>\n");
        xml += QStringLiteral("  </mime-type>\n");
    }
    xml += QStringLiteral("</mime-info>\n");
    return writeText(MimePackageFile(), xml, error);
}

void TXdgFileAssoc::updateMimeDatabase()
{
    if (RunTool) {
        // Both tools get folders under m_dataHome, so only the user's databases are rebuilt.
        RunTool(QStringLiteral("update-mime-database"), {m_dataHome + QStringLiteral("/mime")});
        RunTool(QStringLiteral("update-desktop-database"), {m_dataHome + QStringLiteral("/applications")});
    }
}

static QStringList ownOf(const QStringList &types)
{
    QStringList own;
    for (const QString &type : types)
        if (type.startsWith(QLatin1String(TXdgFileAssoc::kOwnMimePrefix)))
            own << type;
    return own;
}

bool TXdgFileAssoc::Register(const QStringList &exts, QString &error)
{
    if (exts.isEmpty())
        return true;
    // Types already in the entry stay, so registrations add up across calls; added holds only this
    // call's types, and a repeat does no harm because MimeApps_Prepend removes duplicates.
    QStringList types = registeredTypes();
    QStringList added;
    for (const QString &ext : exts) {
        const QString type = MimeTypeFor(ext);
        added << type;
        if (!types.contains(type))
            types << type;
    }
    // The entry and package are written before mimeapps.list; a failure in either returns with
    // mimeapps.list untouched.
    if (!writeDesktopEntry(types, error) || !writeMimePackage(ownOf(types), error))
        return false;
    QString apps = readText(MimeAppsFile());
    const QString id = QLatin1String(kDesktopId);
    // For each type the id goes first under Default and Added Associations and leaves Removed
    // Associations, where it would cancel the association.
    for (const QString &type : added) {
        apps = MimeApps_Prepend(apps, kDefaultGroup, type, id);
        apps = MimeApps_Prepend(apps, kAddedGroup, type, id);
        apps = MimeApps_Remove(apps, kRemovedGroup, type, id);
    }
    if (!writeText(MimeAppsFile(), apps, error))
        return false;
    updateMimeDatabase();
    return true;
}

bool TXdgFileAssoc::Unregister(const QStringList &exts, QString &error)
{
    if (exts.isEmpty())
        return true;
    const QStringList before = registeredTypes();
    QStringList types = before;
    QString apps = readText(MimeAppsFile());
    const QString appsBefore = apps;
    const QString id = QLatin1String(kDesktopId);
    for (const QString &ext : exts) {
        const QString type = MimeTypeFor(ext);
        types.removeAll(type);
        // Only the program's own id leaves the lines; other ids, and Removed Associations, stay as
        // they were.
        apps = MimeApps_Remove(apps, kDefaultGroup, type, id);
        apps = MimeApps_Remove(apps, kAddedGroup, type, id);
    }
    // mimeapps.list is written only when its text changed, and before the entry.
    if (apps != appsBefore && !writeText(MimeAppsFile(), apps, error))
        return false;
    // The entry and package are rewritten and the tools run only when a type actually left the
    // entry; an entry left with no types gets no MimeType line, and the package file is removed.
    if (types != before) {
        if (!writeDesktopEntry(types, error) || !writeMimePackage(ownOf(types), error))
            return false;
        updateMimeDatabase();
    }
    return true;
}

bool TXdgFileAssoc::ShellMenuReg(QString &error)
{
    const QString exec = FileAssoc_ExecLine(m_program);
    if (exec.isEmpty()) {
        error = m_program;
        return false;
    }
    // The hidden entry lists these two types but is not written into mimeapps.list, so no default
    // changes.
    const QStringList types{QStringLiteral("text/plain"), QStringLiteral("application/octet-stream")};
    if (!writeText(ViewDesktopFile(), desktopEntryText(kViewName, exec, types, true), error))
        return false;
    updateMimeDatabase();
    return true;
}

bool TXdgFileAssoc::ShellMenuDel(QString &error)
{
    // When there is nothing to remove, no tool runs.
    if (!QFileInfo::exists(ViewDesktopFile()))
        return true;
    if (!removeFile(ViewDesktopFile(), error))
        return false;
    updateMimeDatabase();
    return true;
}
