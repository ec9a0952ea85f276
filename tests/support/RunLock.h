#pragma once

// Stands in for another run of the program in the temporary folder: its lock file, held
// (a live run, wherever its process is) or left unlocked (a run that crashed).
#include "platform/TempFolder.h"

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace TestEnv {

class RunLock {
public:
    RunLock(const QString &id, bool live) : m_path(QFile::encodeName(TempFolder::instanceLockPath(id)))
    {
        m_fd = ::open(m_path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        m_held = m_fd >= 0 && (!live || ::flock(m_fd, LOCK_EX | LOCK_NB) == 0);
        if (!live && m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RunLock()
    {
        ::unlink(m_path.constData());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    // Whether the lock file was made (and, for a live run, locked).
    bool ready() const { return m_held; }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_held = false;
};

} // namespace TestEnv
