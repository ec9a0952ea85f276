#pragma once

// A small ext4 disk in an image file, mounted at a folder through a loop device, that can
// be mounted again through another loop device: the same disk back under another device
// number. Needs mkfs.ext4, losetup and the right to mount (a test run as root has it);
// without them mounted() is false and the test skips. The mount and every loop device go
// when the object does, also when the test fails.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/mount.h>
#include <vector>

namespace TestEnv {

class LoopDisk {
public:
    // inodeSize: 256 keeps when files were made, 128 does not.
    LoopDisk(const QString &image, const QString &folder, int inodeSize = 256)
        : m_image(image), m_folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(16 * 1024 * 1024))
            return;
        file.close();
        if (run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"),
                                              QStringLiteral("-I"), QString::number(inodeSize), image}))
            mountAnew();
    }
    ~LoopDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
        for (const QString &device : m_devices)
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), device});
    }
    LoopDisk(const LoopDisk &) = delete;
    LoopDisk &operator=(const LoopDisk &) = delete;

    bool mounted() const { return m_mounted; }

    // Unmounts the disk and mounts it again through a loop device of its own; the one
    // before stays attached until the end, so the number is another.
    bool remount()
    {
        if (!m_mounted || ::umount(m_folder.constData()) != 0)
            return false;
        m_mounted = false;
        return mountAnew();
    }

private:
    static bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return false;
        if (output)
            *output = process.readAllStandardOutput().trimmed();
        return true;
    }

    bool mountAnew()
    {
        QByteArray device;
        if (!run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), m_image},
                 &device) ||
            device.isEmpty())
            return false;
        m_devices.push_back(QString::fromLocal8Bit(device));
        m_mounted =
            ::mount(device.constData(), m_folder.constData(), "ext4", MS_NOSUID | MS_NODEV, nullptr) == 0;
        return m_mounted;
    }

    QString m_image;
    QByteArray m_folder;
    std::vector<QString> m_devices;
    bool m_mounted = false;
};

} // namespace TestEnv
