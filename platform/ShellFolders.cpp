/*
 * Turns Windows folder numbers into the user's folders on this desktop through QStandardPaths.
 * path returns the folder for a known number, and startFolder picks the first folder that exists
 * from a short list for a file chooser.
 */
#include "platform/ShellFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString location(QStandardPaths::StandardLocation where)
{
    const QString found = QStandardPaths::writableLocation(where);
    // An unknown location gives an empty text. cleanPath takes off any trailing "/".
    return found.isEmpty() ? QString() : QDir::cleanPath(found);
}

} // namespace

namespace ShellFolders {

QString path(int csidl)
{
    switch (csidl) {
    case Desktop:
    case DesktopDirectory:
        return location(QStandardPaths::DesktopLocation);
    case Programs:
        return location(QStandardPaths::ApplicationsLocation);
    case Documents:
        return location(QStandardPaths::DocumentsLocation);
    case Startup: {
        const QString config = location(QStandardPaths::GenericConfigLocation);
        // The autostart folder sits under the generic config folder, and there is none when no
        // config folder is known.
        return config.isEmpty() ? QString() : config + QStringLiteral("/autostart");
    }
    case Music:
        return location(QStandardPaths::MusicLocation);
    case Videos:
        return location(QStandardPaths::MoviesLocation);
    case Fonts:
        return location(QStandardPaths::FontsLocation);
    case AppData:
        return location(QStandardPaths::GenericConfigLocation);
    case LocalAppData:
        return location(QStandardPaths::GenericDataLocation);
    case InternetCache:
        return location(QStandardPaths::GenericCacheLocation);
    case Pictures:
        return location(QStandardPaths::PicturesLocation);
    case Profile:
        return location(QStandardPaths::HomeLocation);
    case Downloads:
        return location(QStandardPaths::DownloadLocation);
    // A number with no case here, such as 0x03, gives an empty text.
    default:
        return {};
    }
}

QString startFolder(const QString &wanted)
{
    // Tried in order: wanted, then the documents folder, then home. An entry counts only when it
    // is not empty and is an existing folder.
    for (const QString &folder : {wanted, path(Documents), QDir::homePath()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QStringLiteral("/");
}

} // namespace ShellFolders
