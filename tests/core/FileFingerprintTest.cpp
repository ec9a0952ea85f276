// The fingerprint a save builds from the blocks it writes is the one a load takes from
// the whole bytes it read, however the bytes came in pieces.

#include "core/FileFingerprint.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>

TEST(FileFingerprintTest, BuiltInPiecesIsTheFingerprintOfTheWhole)
{
    const qsizetype block = qsizetype(kFingerprintBlock);
    const struct {
        qsizetype size;
        qsizetype piece;
    } cases[] = {
        {0, 1},
        {1, 1},
        {block - 1, 7},
        {block, block},
        {block + 1, 3},
        {3 * block + 5, 1000},
        {5 * block, 1 << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes in pieces of " << c.piece);
        QByteArray bytes(c.size, Qt::Uninitialized);
        for (qsizetype i = 0; i < c.size; ++i)
            bytes[i] = char(i * 131 % 251);
        TFileFingerprintBuilder builder;
        for (qsizetype at = 0; at < c.size; at += c.piece)
            builder.feed(bytes.constData() + at, size_t(std::min(c.piece, c.size - at)));
        const TFileFingerprint whole = FileFingerprint_Of(bytes.constData(), c.size, 42);
        EXPECT_TRUE(whole.taken());
        EXPECT_EQ(builder.finish(c.size, 42), whole);
        EXPECT_FALSE(builder.finish(c.size + 1, 42).taken())
            << "a file of another size is not what was written";
    }
}
