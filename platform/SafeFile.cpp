#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

constexpr qint64 kCopyBlock = 4 * 1024 * 1024;

bool writeAll(QSaveFile &file, QByteArrayView bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool write(const QString &path, QByteArrayView bytes, std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // On an open QSaveFile this acts on the temporary file, before any byte lands.
    if (permissions && !file.setPermissions(*permissions)) {
        file.cancelWriting();
        return false;
    }
    if (!writeAll(file, bytes)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

namespace SafeFile {

bool writeWhole(const QString &path, QByteArrayView bytes)
{
    return write(path, bytes, std::nullopt);
}

bool writeWhole(const QString &path, QByteArrayView bytes, QFileDevice::Permissions permissions)
{
    return write(path, bytes, permissions);
}

bool copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const bool destinationExists = QFileInfo::exists(to);
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    if (!destinationExists)
        target.setPermissions(source.permissions());
    QByteArray block;
    for (;;) {
        block = source.read(kCopyBlock);
        if (block.isEmpty()) {
            if (source.error() != QFileDevice::NoError) {
                target.cancelWriting();
                return false;
            }
            break;
        }
        if (!writeAll(target, block)) {
            target.cancelWriting();
            return false;
        }
    }
    return target.commit();
}

} // namespace SafeFile
