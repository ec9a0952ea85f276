#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>

// A small tmpfs of its own on a fresh folder: a second file system for a test (or a
// ramfs, which keeps no birth times of files). Mounting
// needs the right to (a test run as root has it); without it mounted() is false and
// the test skips. The file system goes when the object does, also when the test fails.
class ScratchMount {
public:
    explicit ScratchMount(const QString &folder, const char *type = "tmpfs")
        : m_folder(folder), m_bytes(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        m_mounted =
            ::mount("marlune-test", m_bytes.constData(), type, MS_NOSUID | MS_NODEV, "size=8m,mode=755") == 0;
    }
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(m_bytes.constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &folder() const { return m_folder; }

private:
    QString m_folder;
    QByteArray m_bytes;
    bool m_mounted = false;
};
