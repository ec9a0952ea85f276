#include "view/MuPageBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

struct Mapping {
    void *start;
    size_t length;
};

void unmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

} // namespace

QImage MuPageBuffer::make(QSize size)
{
    constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
    if (size.isEmpty())
        return {};
    const qsizetype stride = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    // Below one large page the ordinary allocation is as good.
    if (bytes < kLargePage)
        return QImage(size, kFormat);
    const size_t length = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    // Mapped a large page longer than needed, so that an aligned stretch fits in it.
    auto *raw = static_cast<uint8_t *>(
        mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (raw == MAP_FAILED)
        return QImage(size, kFormat);
    auto *start = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(raw) + kLargePage - 1) &
                                              ~uintptr_t(kLargePage - 1));
    if (start > raw)
        munmap(raw, size_t(start - raw));
    if (uint8_t *tail = start + length; tail < raw + length + kLargePage)
        munmap(tail, size_t(raw + length + kLargePage - tail));
    madvise(start, length, MADV_HUGEPAGE); // a hint: without it the memory is ordinary pages
    auto *mapping = new Mapping{start, length};
    QImage image(start, size.width(), size.height(), stride, kFormat, unmap, mapping);
    if (image.isNull())
        unmap(mapping);
    return image;
}

void *MuPageBuffer::allocBlock(size_t bytes)
{
    if (bytes < kLargePage)
        return std::malloc(bytes == 0 ? 1 : bytes);
    if (bytes > SIZE_MAX - kLargePage)
        return nullptr;
    // Whole large pages, so that the hint covers every page the block touches.
    const size_t length = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    void *block = nullptr;
    if (posix_memalign(&block, kLargePage, length) != 0)
        return nullptr;
    madvise(block, length, MADV_HUGEPAGE); // a hint: without it the memory is ordinary pages
    return block;
}
