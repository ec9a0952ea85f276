#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace ProgramFolder {

QString baseName() { return QStringLiteral("marlune"); }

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
    if (::access(QFile::encodeName(own).constData(), W_OK) == 0)
        return own;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString fallback = QDir::cleanPath(config + QStringLiteral("/marlune"));
    QDir().mkpath(fallback);
    return fallback;
}

QString dataFile(const QString &suffix) { return writableFolder() + QLatin1Char('/') + baseName() + suffix; }

QString subFolder(const QString &name) { return folder() + QLatin1Char('/') + name + QLatin1Char('/'); }

} // namespace ProgramFolder
