// What a save keeps of the file it wrote and where its text goes when the file changed:
// the fingerprint is of the very file written, never of one another program put at the
// name afterwards; a text kept beside a file reached through a relative link is named by
// its folder's own path; a file a layered file system copies up as it is opened for
// writing is still the file read.
#include "view/MuTextWriter.h"

#include "core/FileFingerprint.h"
#include "core/FileNameBytes.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

// The fingerprint of the file at path as a load would take it.
TFileFingerprint readPrint(const QString &path)
{
    const QByteArray bytes = TestEnv::readBytes(path);
    return FileFingerprint_Of(bytes.constData(), bytes.size(),
                              FileNameBytes::factsOf(FileNameBytes::SystemPath(path)));
}

TSaveOrder orderOf(const QString &path, const std::u16string &text)
{
    TSaveOrder order;
    order.path = path;
    order.format = {ttUtf8, false, false};
    order.text = text;
    order.unchanged = readPrint(path);
    return order;
}

// Another program renames its own file, as long as the one written and one character
// different in the middle, over the name just after the text went into the file: the
// fingerprint the save gives is none (a later write asks), never one of that file.
TEST(MuTextWriterLastLook, TheFingerprintIsOfTheFileWrittenNotOfWhatTookTheNameSince)
{
    const std::u16string text(3000, u'a');
    const QByteArray written(3000, 'a');
    const struct {
        const char *what;
        bool renameOver;
    } cases[] = {
        {"nothing else happens", false},
        {"a file of the same size renamed over the name", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::freshDir(QStringLiteral("print"));
        const QString path = dir + "/doc.txt";
        TestEnv::writeBytes(path, "the old text\n");
        ASSERT_EQ(::link(bytesOf(path).constData(), bytesOf(dir + "/link.txt").constData()), 0);
        const QString theirs = dir + "/theirs.txt";
        TestEnv::writeBytes(theirs, QByteArray(written).replace(1500, 1, "b"));
        const TSaveCopyStepHold hold([&](SafeFile::TCopyStep at) {
            if (at == SafeFile::TCopyStep::Copied && c.renameOver) {
                ASSERT_EQ(::rename(bytesOf(theirs).constData(), bytesOf(path).constData()), 0);
            }
        });
        const TSaveResult result = MuTextWriter_Save(orderOf(path, text));
        ASSERT_TRUE(result.written);
        EXPECT_EQ(TestEnv::readBytes(dir + "/link.txt"), written);
        if (c.renameOver) {
            EXPECT_FALSE(result.fingerprint.taken());
        } else {
            ASSERT_TRUE(result.fingerprint.taken());
            EXPECT_EQ(FileFingerprint_Compare(path, result.fingerprint).kind, TFileChange::Kind::None);
        }
    }
}

// The file, reached through a relative link from another folder, changed while it was
// saved: the text goes beside it, named by its folder's own path, with no "a/../b" in it.
TEST(MuTextWriterLastLook, TheTextKeptBesideAFileBehindARelativeLinkIsNamedByItsOwnFolder)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("rel"));
    ASSERT_TRUE(QDir().mkpath(dir + "/a"));
    TestEnv::writeBytes(dir + "/b/doc.txt", "the old text\n");
    ASSERT_EQ(::symlink("../b/doc.txt", bytesOf(dir + "/a/doc.txt").constData()), 0);
    const TSaveLastLookHold hold([&] {
        QFile file(dir + "/b/doc.txt");
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("a line another program added\n");
    });
    const TSaveResult result = MuTextWriter_Save(orderOf(dir + "/a/doc.txt", u"the new text\n"));
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.changeFound.kind, TFileChange::Kind::Grew);
    EXPECT_EQ(result.freeName, QFileInfo(dir + "/b").canonicalFilePath() + "/doc (2).txt");
    EXPECT_EQ(TestEnv::readBytes(result.freeName), "the new text\n");
}

// A layered file system of a lower and an upper tmpfs over a fresh folder; mounted() is
// false where this process may not mount.
class LayeredMount {
public:
    explicit LayeredMount(const QString &dir)
        : m_lower(bytesOf(dir + "/lower")), m_upper(bytesOf(dir + "/upper")), m_merged(bytesOf(dir + "/merged"))
    {
        for (const QByteArray &folder : {m_lower, m_upper, m_merged})
            QDir().mkpath(QFile::decodeName(folder));
        m_lowerMounted = ::mount("marlune-test", m_lower.constData(), "tmpfs", 0, "size=8m") == 0;
        m_upperMounted = m_lowerMounted && ::mount("marlune-test", m_upper.constData(), "tmpfs", 0, "size=8m") == 0;
    }
    ~LayeredMount()
    {
        if (m_mergedMounted)
            ::umount2(m_merged.constData(), MNT_DETACH);
        if (m_upperMounted)
            ::umount2(m_upper.constData(), MNT_DETACH);
        if (m_lowerMounted)
            ::umount2(m_lower.constData(), MNT_DETACH);
    }
    LayeredMount(const LayeredMount &) = delete;
    LayeredMount &operator=(const LayeredMount &) = delete;

    QString lower() const { return QFile::decodeName(m_lower); }
    QString merged() const { return QFile::decodeName(m_merged); }
    // Lays the upper layer over what the lower one holds now.
    bool mount()
    {
        if (!m_upperMounted || !QDir().mkpath(QFile::decodeName(m_upper + "/u")) ||
            !QDir().mkpath(QFile::decodeName(m_upper + "/w")))
            return false;
        const QByteArray options = "lowerdir=" + m_lower + ",upperdir=" + m_upper + "/u,workdir=" + m_upper + "/w";
        m_mergedMounted = ::mount("marlune-test", m_merged.constData(), "overlay", 0, options.constData()) == 0;
        return m_mergedMounted;
    }

private:
    QByteArray m_lower;
    QByteArray m_upper;
    QByteArray m_merged;
    bool m_lowerMounted = false;
    bool m_upperMounted = false;
    bool m_mergedMounted = false;
};

// A hard-linked file of the lower layer is copied up, with another device and inode, when
// the save opens it to copy the text in: it is still the file read, and the save writes it.
TEST(MuTextWriterLastLook, AFileCopiedUpAsItIsOpenedForWritingIsTheFileRead)
{
    LayeredMount layers(TestEnv::freshDir(QStringLiteral("layers")));
    TestEnv::writeBytes(layers.lower() + "/doc.txt", "the old text\n");
    ASSERT_EQ(::link(bytesOf(layers.lower() + "/doc.txt").constData(),
                     bytesOf(layers.lower() + "/link.txt").constData()),
              0);
    if (!layers.mount())
        GTEST_SKIP() << "no right to mount a layered file system here";
    const QString path = layers.merged() + "/doc.txt";
    const TSaveResult result = MuTextWriter_Save(orderOf(path, u"the new text\n"));
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.failure, SafeFile::TWriteFailure::None);
    EXPECT_TRUE(result.freeName.isEmpty()) << result.freeName.toStdString();
    EXPECT_EQ(TestEnv::readBytes(path), "the new text\n");
    ASSERT_TRUE(result.fingerprint.taken());
    EXPECT_EQ(FileFingerprint_Compare(path, result.fingerprint).kind, TFileChange::Kind::None);
    EXPECT_EQ(QDir(layers.merged()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no copy is left";
}

} // namespace
