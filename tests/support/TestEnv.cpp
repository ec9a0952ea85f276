/*
 * Sets up a private environment for a test process. setUp makes a unique root under TMPDIR with
 * mkdtemp and points the XDG folders, TMPDIR, MARLUNE_HOME and HOME at folders inside it. It also
 * fixes the Qt platform, the language, the DPI and the scale. freshDir hands out numbered folders
 * under root/work, and tearDown deletes the whole root. root() and freshDir give paths under the
 * root only after setUp has run.
 */
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {
QString g_root;
// Atomic, so that freshDir calls from several threads still get distinct numbers.
std::atomic<int> g_counter{0};

void setEnvPath(const char *name, const QString &path)
{
    QDir().mkpath(path);
    // Owner-only, as Qt expects of XDG_RUNTIME_DIR.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(name, QFile::encodeName(path));
}
} // namespace

namespace TestEnv {

QString root() { return g_root; }

QString freshDir(const QString &hint)
{
    // With hint "font" and a counter that reaches 3, the path is root/work/font3.
    const QString path = g_root + QStringLiteral("/work/") + hint + QString::number(++g_counter);
    QDir().mkpath(path);
    return path;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT returns from writeBytes only; the test itself goes on and fails later.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void setUp()
{
    // The caller's TMPDIR is read here, before setEnvPath below points it into the root.
    const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray templ = base + "/marlune-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place; without a root no test can run, hence abort.
    if (!mkdtemp(templ.data()))
        std::abort();
    g_root = QFile::decodeName(templ);
    setEnvPath("XDG_RUNTIME_DIR", g_root + QStringLiteral("/runtime"));
    setEnvPath("XDG_CONFIG_HOME", g_root + QStringLiteral("/config"));
    setEnvPath("XDG_DATA_HOME", g_root + QStringLiteral("/data"));
    setEnvPath("XDG_CACHE_HOME", g_root + QStringLiteral("/cache"));
    setEnvPath("XDG_STATE_HOME", g_root + QStringLiteral("/state"));
    setEnvPath("TMPDIR", g_root + QStringLiteral("/tmp"));
    setEnvPath("MARLUNE_HOME", g_root + QStringLiteral("/home"));
    setEnvPath("HOME", g_root + QStringLiteral("/userhome"));
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The designed Korean interface unless a test chooses a language: the shipped
    // English file beside the test programs would otherwise translate every window.
    qputenv("LANGUAGE", "ko_KR");
    // A fixed DPI and scale keep pixel sizes the same on every machine.
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_SCALE_FACTOR", "1");
    QStandardPaths::setTestModeEnabled(true);
}

void tearDown()
{
    // An empty root would make QDir name the current folder, so nothing is removed before setUp
    // has run.
    if (!g_root.isEmpty())
        QDir(g_root).removeRecursively();
}

} // namespace TestEnv
