#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>

// A named block of memory shared between the program's processes of one user.
//
// The block is a POSIX shared-memory object named from the program's base name,
// the user id, a kind ("exec", "mutex") and a key, created with mode 0600. A block
// made by another user, or open to other users, is refused. Every process that
// has the block open holds a shared lock on it; the kernel drops the lock when the
// process ends, however it ends. So a block that nobody holds any more was left
// behind by processes that are gone: opening it starts it over as zeros, and the
// last process that closes a block removes its name.
class SharedMemory {
public:
    enum class Mode {
        CreateOrAttach, // make the block when nobody holds it
        AttachExisting, // only join a block that a live process holds
    };

    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;

    // Opens (after closing what is open) the block of that kind and key with room
    // for size bytes and maps it for reading and writing. False, with errorString()
    // set, when the block cannot be made or is not ours.
    bool open(QByteArrayView kind, const QString &key, std::size_t size, Mode mode = Mode::CreateOrAttach);

    // Unmaps the block; the last holder also removes its name.
    void close();

    bool isOpen() const { return m_data != nullptr; }
    void *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    QString errorString() const { return m_error; }

    // The object name handed to shm_open: "/marlune.<uid>.<kind>.<key>", the key
    // kept to letters, digits, "_", "-" and "$" (others written as %XX) and, when
    // too long for a name, cut and ended with "~" and a hash of the whole key.
    static QByteArray systemName(QByteArrayView kind, const QString &key);

    // True when pid names a running process of this user (not a zombie). A value
    // stored in a block by another instance is trusted only after this check.
    static bool isProcessAlive(qint64 pid);

    // When the process started, in clock ticks after boot; 0 when pid names no
    // running process. A process id comes back after its process ends: the pair
    // of id and start time names one process for good.
    static quint64 processStartTime(qint64 pid);

private:
    bool fail(const QString &what, int error);
    bool attach(const QByteArray &name, std::size_t size, Mode mode, bool &retry);

    QByteArray m_name;
    int m_fd = -1;
    void *m_data = nullptr;
    std::size_t m_size = 0;
    QString m_error;
};
