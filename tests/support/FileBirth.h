#pragma once

// When a file was made, as its file system keeps it (statx's birth time), and a wait until
// a file made now is born later than a given one: file systems keep birth times in coarse
// steps, and a file a test makes "later" must be born later. And a new file on the inode
// number of a removed one, as ext4 gives a freed number out again at once.
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <QByteArray>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <tuple>

namespace TestEnv {

inline std::optional<timespec> bornAt(const QString &path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st) != 0 ||
        !(st.stx_mask & STATX_BTIME))
        return std::nullopt;
    return timespec{time_t(st.stx_btime.tv_sec), long(st.stx_btime.tv_nsec)};
}

// Waits, 60 s at most, until a file made beside path is born after it; false when the
// file system keeps no birth times or the time ran out.
inline bool waitUntilBornAfter(const QString &path)
{
    const std::optional<timespec> born = bornAt(path);
    if (!born)
        return false;
    const QString probe = QFileInfo(path).path() + QStringLiteral("/.born-later");
    return QTest::qWaitFor(
        [&] {
            writeBytes(probe, {});
            const std::optional<timespec> now = bornAt(probe);
            QFile::remove(probe);
            return now && std::tie(now->tv_sec, now->tv_nsec) > std::tie(born->tv_sec, born->tv_nsec);
        },
        60000);
}

// The file's device and inode as the key of its copies and notes: "<device>_<inode>" in
// base 36; empty when nothing is there.
inline QByteArray fileKey(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(quint64(st.st_dev), 36) + '_' + QByteArray::number(quint64(st.st_ino), 36);
}

// Makes files in folder until one gets the device and inode key names, and calls it
// name; its path, or empty when the number did not come back within 200 files.
inline QString makeFileOnKey(const QString &folder, const QByteArray &key, const QString &name)
{
    for (int i = 0; i < 200; ++i) {
        const QString made = folder + QStringLiteral("/made-%1").arg(i);
        writeBytes(made, "made\n");
        if (fileKey(made) == key)
            return QFile::rename(made, folder + u'/' + name) ? folder + u'/' + name : QString();
    }
    return {};
}

} // namespace TestEnv
