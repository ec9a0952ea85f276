/*
 * Decides where the program reads and writes its files. The program folder comes from MARLUNE_HOME
 * or else from the executable's folder. Writes go to a fallback under the user's config location
 * when the program folder is not writable. Shipped data is searched in an ordered list of folders,
 * with the program folder as the answer when nothing is found.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace ProgramFolder {

QString baseName()
{
    return QStringLiteral("marlune");
}

QString folder()
{
    const QString home = qEnvironmentVariable("MARLUNE_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(QDir::currentPath());
}

QString writableFolder()
{
    const QString own = folder();
    // When the folder itself is not writable, the fallback is created and returned, even if mkpath
    // fails.
    if (::access(QFile::encodeName(own).constData(), W_OK) == 0)
        return own;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString fallback = QDir::cleanPath(config + QStringLiteral("/marlune"));
    QDir().mkpath(fallback);
    return fallback;
}

// With suffix ".ini" this gives "<writable folder>/marlune.ini".
QString dataFile(const QString &suffix)
{
    return writableFolder() + QLatin1Char('/') + baseName() + suffix;
}

QString subFolder(const QString &name)
{
    return folder() + QLatin1Char('/') + name + QLatin1Char('/');
}

QStringList dataFolders()
{
    QStringList folders{folder()};
    if (QCoreApplication::instance()) {
        const QString beside = QDir::cleanPath(QCoreApplication::applicationDirPath());
        // QFileInfo equality asks whether both name the same file, so another spelling of the
        // program folder is not listed twice.
        if (QFileInfo(beside) != QFileInfo(folders.first()))
            folders << beside;
    }
    return folders;
}

QString shippedSubFolder(const QString &name)
{
    for (const QString &base : dataFolders()) {
        const QString path = base + QLatin1Char('/') + name;
        if (QFileInfo(path).isDir())
            return path + QLatin1Char('/');
    }
    return subFolder(name);
}

QString shippedFile(const QString &relative)
{
    for (const QString &base : dataFolders()) {
        const QString path = base + QLatin1Char('/') + relative;
        if (QFileInfo(path).isFile())
            return path;
    }
    return folder() + QLatin1Char('/') + relative;
}

} // namespace ProgramFolder
