// The moment a save lands and the moments around it: what another program, or a program
// the reader starts, does then never passes for the save's own work.
#include "platform/SafeFile.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using SafeFile::TCopyStep;

QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

// What the descriptors of a program started now lead to, as it lists them itself.
QString descriptorsOfAChild()
{
    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ls -l /proc/$$/fd")});
    if (!child.waitForFinished(60000))
        return {};
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

// A program the reader starts while a copy into a file runs (a web page opened from it)
// holds none of the save's files: a copy's lock held there would keep its save running in
// the eyes of every later save, for as long as that program lives.
TEST(SafeFileLanding, AProgramStartedDuringACopyHoldsNoneOfItsFiles)
{
    for (const TCopyStep step : {TCopyStep::AfterBackup, TCopyStep::Copying, TCopyStep::Copied}) {
        SCOPED_TRACE(int(step));
        const QString dir = TestEnv::freshDir(QStringLiteral("child"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, "the old text\n");
        ASSERT_EQ(::link(bytesOf(path).constData(), bytesOf(dir + "/link.txt").constData()), 0);
        QString held;
        SafeFile::Writer writer(path, {.onCopyStep = [&](TCopyStep at) {
                                    if (at == step && held.isEmpty())
                                        held = descriptorsOfAChild();
                                }});
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("the new text\n"));
        ASSERT_TRUE(writer.commit());
        ASSERT_FALSE(held.isEmpty());
        EXPECT_FALSE(held.contains(QStringLiteral(".marlune-"))) << held.toStdString();
        EXPECT_FALSE(held.contains(dir)) << held.toStdString();
    }
}

} // namespace
