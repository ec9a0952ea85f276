// The page images' memory: the size asked for, pixels that hold what is written, and
// copies that stay apart from the original, whether the memory is ordinary or mapped.
#include "view/MuPageBuffer.h"

#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

TEST(PageBuffer, ImagesOfEverySizeHoldTheirPixelsAndCopyApart)
{
    const QSize sizes[] = {{16, 16}, {1280, 1024}, {2304, 1280}, {3000, 7}};
    for (const QSize size : sizes) {
        QImage image = MuPageBuffer::make(size);
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        image.fill(qRgb(1, 2, 3));
        const QImage copy = image;
        {
            QPainter painter(&image);
            painter.fillRect(QRect(0, 0, 2, 2), Qt::red);
        }
        EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0)) << size.width();
        EXPECT_EQ(image.pixel(size.width() - 1, size.height() - 1), qRgb(1, 2, 3)) << size.width();
        EXPECT_EQ(copy.pixel(1, 1), qRgb(1, 2, 3)) << "a copy keeps its pixels " << size.width();
    }
    EXPECT_TRUE(MuPageBuffer::make(QSize()).isNull());
    EXPECT_TRUE(MuPageBuffer::make(QSize(0, 100)).isNull());
}

// Blocks of every size hold what is written, large ones start on a large page, and all
// go back with std::free (the sanitizer checks the pairing).
TEST(PageBuffer, BlocksOfEverySizeHoldTheirBytesAndFreeAsMallocs)
{
    constexpr size_t kLargePage = size_t(2) << 20;
    const size_t sizes[] = {0, 1, 4096, kLargePage - 1, kLargePage, kLargePage + 1, 5 * kLargePage + 17};
    for (const size_t size : sizes) {
        auto *block = static_cast<unsigned char *>(MuPageBuffer::allocBlock(size));
        ASSERT_NE(block, nullptr) << size;
        if (size >= kLargePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePage, 0u) << size;
        }
        if (size > 0) {
            std::memset(block, 0x5A, size);
            EXPECT_EQ(block[0], 0x5A);
            EXPECT_EQ(block[size - 1], 0x5A) << size;
        }
        std::free(block);
    }
    EXPECT_EQ(MuPageBuffer::allocBlock(SIZE_MAX - 1), nullptr);
}
