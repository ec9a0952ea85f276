#pragma once

#include <QByteArray>
#include <QString>

#include <csignal>
#include <sys/resource.h>

// Process-wide test environment: every test binary runs with its own private
// root folder holding the XDG folders, the temporary folder and the program folder.
namespace TestEnv {

// The private root of this test process (created by the test main).
QString root();

// A fresh, empty folder under the root, unique for each call.
QString freshDir(const QString &hint = QStringLiteral("t"));

// Writes bytes to a file, creating folders as needed; fails the test on error.
void writeBytes(const QString &path, const QByteArray &bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readBytes(const QString &path);

// Prepares the environment; called by the test main before the application object exists.
void setUp();

// Removes the root; called by the test main at exit.
void tearDown();

// Lowers the largest file this process may write, so that a write stops half way;
// the old limit comes back when it goes.
struct FileSizeLimit {
    rlimit saved{};
    void (*savedHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        savedHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit low = saved;
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, savedHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
};

} // namespace TestEnv
