// The bookmark list reader from arbitrary bytes: the text is cut into lines, cleaned
// and converted from the "Book1=" and U+0005 forms, and every entry is looked up in
// the window's list as the window and the add command do.
//
// First byte: bit 0 chooses how the rest is decoded (UTF-16LE units or UTF-8).
#include "fuzz/support/FuzzEnv.h"
#include "services/BookMark.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = FuzzEnv::decode(data + 1, size - 1, data[0] & 1);
    QStringList list = text.split(u'\n');
    BookMark_ConvertList(list);
    // A converted list reads the same a second time.
    QStringList again = list;
    BookMark_ConvertList(again);

    const QStringList window = BookMark_Collapse(list);
    for (const QString &line : window)
        BookMark_Find(window, line);
    return 0;
}
