#include "core/FileNameBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNameBytes, EveryNameGoesBackToItsBytes)
{
    const struct {
        QByteArray bytes;
        bool text;
        const char *shown; // UTF-8
    } cases[] = {
        {"/docs/a b.txt", true, "/docs/a b.txt"},
        {"/docs/\xEC\xB1\x85.txt", true, "/docs/\xEC\xB1\x85.txt"},
        {"/docs/line\nfeed.txt", true, "/docs/line\\nfeed.txt"},
        {"/docs/a\xFF"
         "b.txt",
         false, "/docs/a\\xFFb.txt"},
        // CP949 bytes of a Korean name: a lead byte and its trail byte.
        {"/docs/\xC3\xA5.txt", true, "/docs/\xC3\xA5.txt"},
        {"/docs/\xC7\xD1.txt", false, "/docs/\\xC7\\xD1.txt"},
        // Cut, overlong and surrogate forms are not UTF-8.
        {"/x\xEC\xB1", false, "/x\\xEC\\xB1"},
        {"/x\xC0\xAF", false, "/x\\xC0\\xAF"},
        {"/x\xED\xB2\x80", false, "/x\\xED\\xB2\\x80"},
        {"/x\xF4\x90\x80\x80", false, "/x\\xF4\\x90\\x80\\x80"},
        // U+10080: its second half is the unit an escaped 0x80 would be.
        {"/x\xF0\x90\x82\x80"
         "\x80",
         false, "/x\xF0\x90\x82\x80\\x80"},
        {"/tab\there\x01", true, "/tab\\there\\x01"},
        {QByteArray(), true, ""},
    };
    for (const auto &c : cases) {
        const QString name = FileNameBytes::decode(c.bytes);
        EXPECT_EQ(FileNameBytes::encode(name), c.bytes) << c.bytes.toHex().constData();
        EXPECT_EQ(FileNameBytes::isText(name), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(FileNameBytes::shown(name), QString::fromUtf8(c.shown)) << c.bytes.toHex().constData();
        if (c.text) {
            EXPECT_EQ(name, QString::fromUtf8(c.bytes)) << c.bytes.toHex().constData();
        }
    }
    // Every single byte value, each after a valid character.
    for (int b = 0; b < 256; ++b) {
        const QByteArray bytes = QByteArray("\xEA\xB0\x80") + char(b) + "z";
        EXPECT_EQ(FileNameBytes::encode(FileNameBytes::decode(bytes)), bytes) << b;
    }
}

} // namespace
