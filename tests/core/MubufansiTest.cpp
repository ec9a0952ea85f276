/*
 * Checks TMuBufAnsi as a byte buffer whose text calls treat chars as signed and fold ASCII
 * letters, and whose tag extraction returns Unicode through AnsiCodePage.
 */
#include "core/Mubufansi.h"
#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Mubufansi, HoldsRawBytesThroughSetAndGet)
{
    const char raw[] = {'\x00', '\x7f', '\x80', '\xff', 'a'};
    TMuBufAnsi b(static_cast<int>(sizeof raw));
    ASSERT_GE(b.getCapacity(), 5);
    std::memcpy(b.get(), raw, sizeof raw);
    EXPECT_EQ(std::memcmp(b.get(), raw, sizeof raw), 0);

    TMuBufAnsi big(300000);
    // An explicit capacity is used exactly as given, with no text yet.
    EXPECT_EQ(big.getCapacity(), 300000);
    EXPECT_EQ(big.size(), 0);
}

TEST(Mubufansi, HighBytesCompareAsNegative)
{
    TMuBufAnsi b(QByteArray("\xb0\xa1z"));
    EXPECT_LT(b.compare(0, "A"), 0); // 0xB0 is -80
    // Equal even though z and Z differ, because ASCII letters fold here too.
    EXPECT_EQ(b.compare(0, "\xb0\xa1Z"), 0);
    EXPECT_EQ(b.indexOf(0, "Z"), 2);
    EXPECT_EQ(b.lastIndexOf("Z", true), 2);
    // The flag turns case folding on; without it Z does not match z.
    EXPECT_EQ(b.lastIndexOf("Z", false), -1);
}

TEST(Mubufansi, EditingWorksOnBytes)
{
    TMuBufAnsi b("\x7f a-b-A \x7f\r\n");
    b.trimRight();
    b.trimLeft(); // a leading DEL stays
    EXPECT_EQ(b.getData(), QByteArray("\x7f a-b-A"));
    // Both a and A are removed, because the character is matched without case.
    b.delChar(0, 'A');
    EXPECT_EQ(b.getData(), QByteArray("\x7f -b-"));
    EXPECT_EQ(b.replaceAll(0, "-", "+"), 2);
    EXPECT_EQ(b.getData(), QByteArray("\x7f +b+"));
    EXPECT_EQ(b.replaceCharAll(0, '+', '\xa1'), 2);
    // Positions count bytes: DEL, the space, the new high byte, then b at 3.
    EXPECT_EQ(b.getData(3, 1), QByteArray("b"));
}

TEST(Mubufansi, ImagePageTagsComeBackAsUnicode)
{
    // The name is encoded to the ANSI code page, so the page holds it in that encoding while the
    // result comes back as UTF-16.
    const QByteArray name = AnsiCodePage::toAnsi(u"\uadf8\ub9bc.png");
    TMuBufAnsi page("<body><img src=\"" + name + "\"></body>");
    auto list = page.getRangeAll(0, "<", ">", "img", true);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->value(0), u"<img src=\"\uadf8\ub9bc.png\">");

    // Bytes above 0x7F outside tags do not count as text in 8-bit pages.
    TMuBufAnsi marks("<body><img src=\"a.png\">\xa1\xa4</body>");
    EXPECT_TRUE(marks.getRangeAll(0, "<", ">", "img", true));
    TMuBufAnsi words("<body><img src=\"a.png\">x</body>");
    EXPECT_FALSE(words.getRangeAll(0, "<", ">", "img", true));
}

} // namespace
