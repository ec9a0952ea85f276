// Documents inside archives and books through the real window, offscreen, as a reader
// meets them: broken archives and books say why in the interface's language, leave the
// document shown before in front and change no file.
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/containers/EpubFixtures.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// The fixture adds nothing of its own; each test uses the base fixture's window, its files in the
// test folder and the message boxes it captures.
class ReaderArchivePathsTest : public AppTest::DocumentWindowTest {};

// Bytes no compressor makes smaller, so that a cut through the archive cuts its data.
QByteArray noise(int size)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QByteArray bytes(size, '\0');
    quint32 x = 12345;
    for (char &c : bytes) {
        // Each step is a linear congruential update modulo 2^32, and only its top 8 bits become a
        // byte, since the low bits of such a generator repeat in short cycles.
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return bytes;
}

TEST_F(ReaderArchivePathsTest, BrokenArchivesAndBooksSayWhyAndLeaveTheDocumentBefore)
{
    using namespace ArchiveFixtures;
    // The 20000 bytes of noise keep a.txt about that size inside the archive, so halving the
    // archive cuts into a.txt's data and drops the central directory that a zip keeps at its end.
    const QByteArray whole =
        zipBytes({utf8(QStringLiteral("a.txt"), noise(20000)), utf8(QStringLiteral("b.txt"), "b")});
    // A book whose package, named missing.opf, is absent, with one page; it is reused on its own
    // and nested in shelf.zip.
    const QByteArray noPackage = EpubFixtures::bookBytes(
        "missing.opf", "", {{QStringLiteral("c.xhtml"), EpubFixtures::page("<p>x</p>")}});
    const QString cannotOpen = QStringLiteral("파일을 열 수 없습니다.");
    const QString cannotRead = QStringLiteral("파일을 읽을 수 없습니다.");
    // A member is opened inside the file; the caption is the file name, with "#member" added when
    // a member is asked for.
    const struct {
        QString name;
        QByteArray bytes;
        QString member;  // a level inside the file, or none
        QString caption; // the message box's caption
        QString text;
    } cases[] = {
        {QStringLiteral("truncated.zip"),
         whole.left(whole.size() / 2),
         {},
         QStringLiteral("truncated.zip"),
         cannotOpen},
        {QStringLiteral("liar.zip"), patchSize(whole, "b.txt", 7000), QStringLiteral("b.txt"),
         QStringLiteral("liar.zip#b.txt"),
         QStringLiteral(
             "\"b.txt\" 파일을 풀 수 없습니다: 데이터가 손상되었거나 압축 파일의 기록과 맞지 않습니다")},
        {QStringLiteral("empty.zip"), zipBytes({}), {}, QStringLiteral("empty.zip"), cannotRead},
        {QStringLiteral("empty.cbz"), zipBytes({}), {}, QStringLiteral("empty.cbz"), cannotRead},
        {QStringLiteral("nopackage.epub"), noPackage, {}, QStringLiteral("nopackage.epub"), cannotRead},
        {QStringLiteral("junk.epub"), QByteArray(3000, '\x07'), {}, QStringLiteral("junk.epub"), cannotRead},
        {QStringLiteral("shelf.zip"), zipBytes({utf8(QStringLiteral("inner.epub"), noPackage)}),
         QStringLiteral("inner.epub"), QStringLiteral("shelf.zip#inner.epub"), cannotRead},
    };
    // Every broken case must leave this document as the only tab and the text shown.
    const QString before = file(QStringLiteral("before.txt"), "shown before");
    TMarlune &w = make();
    ASSERT_TRUE(openAndWait(w, before));
    // The window and its first document are kept across the cases, so each case also proves that
    // the ones before it left nothing behind.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = file(c.name, c.bytes);
        // Cleared each round, so that exactly one box per case is counted.
        messages.clear();
        // A member is asked for by joining it to the path with a tab.
        w.Open(TOpenRequest::of(c.member.isEmpty() ? path : path + u'\t' + c.member));
        ASSERT_TRUE(waitForLoads(w));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].caption, c.caption) << messages[0].caption.toStdString();
        EXPECT_EQ(messages[0].text, c.text) << messages[0].text.toStdString();
        EXPECT_EQ(w.DocTabs().TabCount(), 1) << "no tab of the broken file is left";
        EXPECT_EQ(currentText(), QStringLiteral("shown before"));
        // The broken file is compared byte for byte with what was written, so no open attempt may
        // repair or rewrite it.
        EXPECT_EQ(TestEnv::readBytes(path), c.bytes);
    }
}

TEST_F(ReaderArchivePathsTest, ABookWithoutItsPackageSaysSoInEnglish)
{
    const QByteArray noPackage = EpubFixtures::bookBytes(
        "missing.opf", "", {{QStringLiteral("c.xhtml"), EpubFixtures::page("<p>x</p>")}});
    const QString book = file(QStringLiteral("nopackage.epub"), noPackage);
    // The same book under an English interface gives the same failure in English.
    TMarlune &w = showWindowIn(QStringLiteral("English"));
    w.Open(TOpenRequest::of(book));
    ASSERT_TRUE(waitForLoads(w));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("The file cannot be read."));
    // No document was open before, so no tab at all is left.
    EXPECT_EQ(w.DocTabs().TabCount(), 0);
    EXPECT_EQ(TestEnv::readBytes(book), noPackage);
}

} // namespace
