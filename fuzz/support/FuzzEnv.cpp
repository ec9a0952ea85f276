/*
 * Gives each fuzz process a private root folder before main runs: a static object makes a unique
 * folder under the inherited $TMPDIR, creates its subfolders, points the temp, home and XDG
 * variables into them and selects Qt's offscreen platform, then removes the whole tree when static
 * objects are destroyed at exit. The helpers build on that root: writeInput puts files in its
 * input folder, and the byte readers turn raw input into text or peel off option bytes.
 */
#include "fuzz/support/FuzzEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// Made before main (a static object), so that no unit has read the environment yet.
class PrivateRoot {
public:
    PrivateRoot()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string base = (tmp && *tmp) ? tmp : "/tmp";
        std::string templ = base + "/marlune-fuzz-XXXXXX";
        // mkdtemp replaces the six X's in place with a unique name and creates the folder;
        // aborting here keeps a target from ever running against the user's real folders.
        if (!mkdtemp(templ.data()))
            std::abort();
        m_root = QString::fromStdString(templ);
        const QByteArray root = templ.c_str();
        for (const char *sub : {"tmp", "home", "config", "data", "cache", "state", "runtime", "input"})
            QDir().mkpath(m_root + QLatin1Char('/') + QLatin1String(sub));
        // TMPDIR was read before this point, so the root itself sits in the caller's temp folder
        // and only later units see the private one.
        setenv("TMPDIR", root + "/tmp", 1);
        setenv("HOME", root + "/home", 1);
        setenv("MARLUNE_HOME", root + "/home", 1);
        setenv("XDG_CONFIG_HOME", root + "/config", 1);
        setenv("XDG_DATA_HOME", root + "/data", 1);
        setenv("XDG_CACHE_HOME", root + "/cache", 1);
        setenv("XDG_STATE_HOME", root + "/state", 1);
        setenv("XDG_RUNTIME_DIR", root + "/runtime", 1);
        ::chmod((root + "/runtime").constData(), 0700);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ~PrivateRoot()
    {
        if (!m_root.isEmpty())
            QDir(m_root).removeRecursively();
    }
    const QString &path() const { return m_root; }

private:
    QString m_root;
};

// Built during static initialization and destroyed after the targets return, which is what makes
// the removal in the destructor happen at exit.
PrivateRoot g_root;

} // namespace

namespace FuzzEnv {

QString root()
{
    return g_root.path();
}

QString writeInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = root() + QStringLiteral("/input/") + name;
    QFile file(path);
    // Truncate drops any earlier file of that name, so each run reads only its own bytes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    if (file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return QString();
    return path;
}

void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv for its whole life, so they and the
    // application are statics that last until exit.
    static int argc = 1;
    static char name[] = "marlune-fuzz";
    static char *argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);
}

QString utf16(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    // Copies the bytes in host order, unlike decode; an odd size loses its last byte (5 bytes give
    // 2 units, 4 bytes copied).
    std::memcpy(text.data(), data, size_t(text.size()) * 2);
    return text;
}

QString decode(const uint8_t *data, size_t size, bool utf16)
{
    if (!utf16)
        return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    // Low byte first: the pair 0x00 0xAC gives U+AC00.
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return text;
}

uint8_t takeByte(const uint8_t *&data, size_t &size)
{
    // An empty input leaves data and size as they are, so option bytes can be taken without
    // checking the length.
    if (size == 0)
        return 0;
    const uint8_t b = data[0];
    ++data;
    --size;
    return b;
}

} // namespace FuzzEnv

// Leaks inside system libraries that the program cannot free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libdbus\nleak:7z.so\n";
}
