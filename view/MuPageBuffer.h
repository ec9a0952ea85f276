#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>

// The memory of the page images (the text back buffer and the composite): megabytes
// that are filled whole on their first use. Fresh memory costs the kernel a fault per
// small page on that first write; these images ask for large pages instead, which
// makes a buffer's first fill several times faster.
namespace MuPageBuffer {

// An ARGB32 premultiplied image of size, its pixels not yet set; a null image when the
// size is empty or the memory cannot be had.
QImage make(QSize size);

// bytes of memory for a large block that is filled whole soon after it is made (the
// bytes of a file read, a decoded text), released with std::free. From one large page
// up it is aligned to large pages and asks for them, as the images do; smaller blocks
// are ordinary allocations. Null when the memory cannot be had.
void *allocBlock(size_t bytes);

} // namespace MuPageBuffer
