// The names a save proposes beside a document's file: free ones, made from the
// document's name by its bytes.

#include "app/DocSave.h"
#include "core/FileNameBytes.h"
#include "tests/support/ByteNamedFiles.h"
#include "tests/support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

// Each case's expected name fits in 255 bytes. For example, 251 x's plus ".txt" makes 255 bytes,
// so adding " (2)" cuts the stem to 247 bytes.
TEST(DocSaveNamesTest, TheFreeNameBesideAFileNamesNothingYet)
{
    // Each "가" is 3 bytes in UTF-8, so the name is 249 bytes plus ".txt". Only 247 stem bytes fit
    // beside " (2).txt", so the expected stem is 246 bytes, which keeps whole characters.
    const QByteArray hangul83 = QStringLiteral("가").repeated(83).toUtf8();
    // "가" in CP949: a name of 254 bytes, cut whole characters at a time.
    const QByteArray cp949 = QByteArray("\xB0\xA1").repeated(125);
    // A name of the form "name -> target" in present becomes a symlink; any other entry becomes a
    // file.
    const struct {
        const char *name;
        QList<QByteArray> present;
        QByteArray wanted;
        QByteArray free;
    } cases[] = {
        {"free already", {}, "doc.txt", "doc.txt"},
        {"taken", {"doc.txt"}, "doc.txt", "doc (2).txt"},
        {"the next taken too", {"doc.txt", "doc (2).txt"}, "doc.txt", "doc (3).txt"},
        {"a number counted on", {"doc (7).txt"}, "doc (7).txt", "doc (8).txt"},
        {"no extension", {"README"}, "README", "README (2)"},
        {"a dot first", {".notes"}, ".notes", ".notes (2)"},
        {"not UTF-8", {"doc\xFF.txt"}, "doc\xFF.txt", "doc\xFF (2).txt"},
        {"a dangling link", {"gone.txt -> nowhere"}, "gone.txt", "gone (2).txt"},
        {"too long", {QByteArray(251, 'x') + ".txt"}, QByteArray(251, 'x') + ".txt", QByteArray(247, 'x') + " (2).txt"},
        {"too long in Hangul", {hangul83 + ".txt"}, hangul83 + ".txt", hangul83.left(246) + " (2).txt"},
        {"too long in CP949", {cp949 + ".txt"}, cp949 + ".txt", cp949.left(246) + " (2).txt"},
        {"too long in CP949 after two letters", {"ab" + cp949.left(248) + ".txt"}, "ab" + cp949.left(248) + ".txt",
         "ab" + cp949.left(244) + " (2).txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so no earlier case's files take its names.
        const QString dir = TestEnv::freshDir(QStringLiteral("names"));
        const QByteArray folder = QFile::encodeName(dir) + "/";
        for (const QByteArray &entry : c.present) {
            // A dangling link must still count as taken, so links are made with symlink() rather
            // than written as files.
            if (const qsizetype arrow = entry.indexOf(" -> "); arrow > 0)
                ASSERT_EQ(::symlink(entry.mid(arrow + 4).constData(), (folder + entry.left(arrow)).constData()), 0);
            else
                TestFiles::writeAt(folder + entry, "x");
        }
        // The result is compared as bytes, so names that are not UTF-8 are checked exactly.
        const QString free = DocSave_FreeName(FileNameBytes::decode(folder), FileNameBytes::decode(c.wanted));
        EXPECT_EQ(FileNameBytes::encode(free), c.free);
    }
}
