// Whose are the two whole texts a copy into a file leaves beside it when the copy is cut
// short: the file's, to be named when it is opened and removed by its next save that ends,
// or another's, never to be named or removed for it.
#include "platform/SafeFile.h"
#include "platform/TempFolder.h"
#include "tests/support/FileBirth.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SafeFile::TCopyStep;
using SafeFile::TWriteFailure;

QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

void linkTo(const QString &path, const QString &link)
{
    ASSERT_EQ(::link(bytesOf(path).constData(), bytesOf(link).constData()), 0) << link.toStdString();
}

// Saves into path, which has another hard link, and stops the copy into the file with
// another program's append after its first block: the file is torn, and the two copies
// it keeps (old text, new text) are returned by their names.
QStringList stoppedCopy(const QString &path, SafeFile::Options options = {})
{
    int blocks = 0;
    options.onCopyStep = [&](TCopyStep at) {
        if (at != TCopyStep::Copying || blocks++ != 0)
            return;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append));
        file.write("appended by another program\n");
    };
    SafeFile::Writer writer(path, options);
    EXPECT_TRUE(writer.open());
    EXPECT_TRUE(writer.write("the new text\n"));
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(writer.failure(), TWriteFailure::ChangedWhileCopying);
    return {QFileInfo(QFile::decodeName(writer.keptOldText())).fileName(),
            QFileInfo(QFile::decodeName(writer.keptNewText())).fileName()};
}

// A hard-linked file torn by a stopped copy, both its names removed, and a new file made
// under the same name on its inode number, with a second hard link of its own: the new
// file is born after the copies, so they are the removed file's, whatever the name says.
// Its open names none of them, and its save, a copy into it, leaves both.
TEST(SaveCopiesOwner, ANewFileOnAFreedNumberUnderTheSameNameIsNotToldOfTheRemovedFilesCopies)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("reborn"));
    const QString path = dir + "/doc.txt";
    TestEnv::writeBytes(path, "the old text\n");
    linkTo(path, dir + "/link.txt");
    const QByteArray key = TestEnv::fileKey(path);
    QStringList copies = stoppedCopy(path);
    ASSERT_EQ(copies.size(), 2);
    ASSERT_TRUE(TestEnv::waitUntilBornAfter(dir + '/' + copies[1]))
        << "the file system keeps when files were made";
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::remove(dir + "/link.txt"));

    QString reborn = TestEnv::makeFileOnKey(dir, key, QStringLiteral("doc.txt"));
    if (reborn.isEmpty()) {
        std::cout << "(the inode number did not come back: the copies take the new file's)\n";
        reborn = path;
        TestEnv::writeBytes(reborn, "made\n");
        for (QString &copy : copies) {
            const QString renamed = QString(copy).replace(QString::fromLatin1(key),
                                                          QString::fromLatin1(TestEnv::fileKey(reborn)));
            ASSERT_TRUE(QFile::rename(dir + '/' + copy, dir + '/' + renamed));
            copy = renamed;
        }
    }
    linkTo(reborn, dir + "/second.txt");

    EXPECT_FALSE(SafeFile::cutShortCopiesBeside(reborn).any());
    EXPECT_FALSE(SafeFile::cutShortCopiesBeside(dir + "/second.txt").any());
    ASSERT_TRUE(SafeFile::writeWhole(reborn, "the new file, saved\n"));
    EXPECT_EQ(TestEnv::readBytes(dir + "/second.txt"), "the new file, saved\n") << "copied into";
    for (const QString &copy : copies)
        EXPECT_TRUE(QFile::exists(dir + '/' + copy)) << copy.toStdString();
}

} // namespace
