/*
 * Tests AnsiCodePage::fromAnsi and toAnsi, which convert between a Korean multibyte code page and
 * QString in both directions. The tests cover round trips of ASCII, Hangul and Hanja, NUL bytes
 * kept by length, invalid bytes read as U+FFFD, and characters without a mapping written as '?'.
 * They also check a long text and eight threads converting at once. Each direction is compared
 * with fixed expected values, so neither direction is only checked against the other.
 */
#include "platform/AnsiCodePage.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(AnsiCodePage, RoundTripsKoreanAndAscii)
{
    const struct {
        const char *bytes;
        const char16_t *text;
    } cases[] = {
        {"", u""},
        {"abc 123", u"abc 123"},
        {"\xb0\xa1", u"가"}, // KS X 1001 Hangul
        {"\x81\x41", u"갂"}, // CP949 extension beyond EUC-KR
        {"\xc7\xd1\xb1\xdb ok", u"한글 ok"},
        {"\xf9\xd3", u"漢"}, // Hanja
    };
    for (const auto &c : cases) {
        // A QByteArray built from a const char * stops at the first NUL, so no case here can hold
        // one; the empty case checks that both directions give empty results.
        const QByteArray bytes(c.bytes);
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(AnsiCodePage::fromAnsi(bytes), text) << c.bytes;
        EXPECT_EQ(AnsiCodePage::toAnsi(text), bytes) << c.bytes;
    }
}

TEST(AnsiCodePage, KeepsNulBytes)
{
    // The explicit length of 3 keeps the NUL inside; without it the array would end after 'a'.
    const QByteArray bytes("a\0b", 3);
    EXPECT_EQ(AnsiCodePage::fromAnsi(bytes), QStringView(u"a\0b", 3).toString());
    EXPECT_EQ(AnsiCodePage::toAnsi(QStringView(u"a\0b", 3)), bytes);
}

TEST(AnsiCodePage, InvalidBytesBecomeReplacementCharacters)
{
    const struct {
        QByteArray bytes;
        const char16_t *text;
    } cases[] = {
        {"a\xff"
         "b",
         u"a\uFFFDb"},
        {"\x80", u"\uFFFD"},
        {"\xb0\x20", u"\uFFFD "}, // a lead byte with a bad trail byte: the trail byte survives
        {"ab\xb0", u"ab\uFFFD"},  // cut off at the end
        {"\xff\xff\xb0\xa1", u"\uFFFD\uFFFD가"},
    };
    // The bytes are printed in hex on failure because most of them are not printable.
    for (const auto &c : cases)
        EXPECT_EQ(AnsiCodePage::fromAnsi(c.bytes), QString::fromUtf16(c.text)) << c.bytes.toHex().constData();
}

TEST(AnsiCodePage, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(AnsiCodePage::toAnsi(u"a\U0001F600b"), QByteArray("a?b"));   // one mark for a surrogate pair
    EXPECT_EQ(AnsiCodePage::toAnsi(u"\u0E01가"), QByteArray("?\xb0\xa1")); // Thai
    // A lone high surrogate cannot be mapped by itself and becomes one '?', and the 'y' after it
    // is still kept; the trailing 0 ends the string.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(AnsiCodePage::toAnsi(lone), QByteArray("x?y"));
}

TEST(AnsiCodePage, LongTextsConvertWhole)
{
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += (i % 3 == 0) ? QStringLiteral("가") : QStringLiteral("a");
    const QByteArray bytes = AnsiCodePage::toAnsi(text);
    // For i from 0 to 99999, i % 3 == 0 holds 33334 times, and each of those characters takes two
    // bytes: 100000 + 33334 = 100000 + 100000 / 3 + 1.
    EXPECT_EQ(bytes.size(), 100000 + 100000 / 3 + 1);
    EXPECT_EQ(AnsiCodePage::fromAnsi(bytes), text);
}

TEST(AnsiCodePage, ConvertsOnManyThreadsAtOnce)
{
    const QString text = QStringLiteral("한글과 漢字 mixed text ").repeated(50);
    const QByteArray bytes = AnsiCodePage::toAnsi(text);
    // This counter is atomic because all eight threads increment it.
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t) {
        // The lambda captures text, bytes and failures by reference; they outlive the threads
        // because every thread is waited for before the test returns.
        threads.emplace_back(QThread::create([&] {
            for (int i = 0; i < 200; ++i)
                if (AnsiCodePage::fromAnsi(bytes) != text || AnsiCodePage::toAnsi(text) != bytes)
                    ++failures;
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    // One mismatch in either direction, on any thread and in any of the 200 rounds, fails the
    // test.
    EXPECT_EQ(failures, 0);
}

} // namespace
