// The table reader: the first byte picks the row and cell separators and the column
// limit, the rest is the table as UTF-16 text; every row is read into a record, and
// the header row is read through the column list and a header of its own too.
#include "core/MuHash.h"
#include "core/Musqlparser.h"
#include "fuzz/support/FuzzEnv.h"

#include <cstring>
#include <string>

namespace {

const char16_t rowSeps[] = {u'\n', u'\x01', u'\r', u';'};
const char16_t colSeps[] = {u'\t', u'\x02', u',', u'|'};

void readAll(std::u16string text, uint8_t mode)
{
    TMuSqlParser parser(text.data(), rowSeps[mode & 3], colSeps[(mode >> 2) & 3], (mode >> 4) & 7);
    parser.noTrim = mode & 128;
    if (mode & 64)
        parser.setHeader(QStringLiteral("a\tb\tc"));
    // Each record is at least one row of the text, so the count stays bounded.
    for (int rows = 0; rows <= int(text.size()) + 1; ++rows) {
        std::unique_ptr<TMuHash> record = parser.parse(rows & 1);
        if (!record)
            return;
    }
    __builtin_trap(); // more rows than units
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t mode = FuzzEnv::takeByte(data, size);
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);

    readAll(text, mode);

    std::u16string columns = text;
    TMuSqlParser list(columns.data(), u'\n', u'\t', 0);
    list.getColList();

    const size_t cut = text.find(u'\n');
    const std::u16string header = text.substr(0, cut);
    const std::u16string row = cut == std::u16string::npos ? std::u16string() : text.substr(cut + 1);
    PacketDispatcher(row.c_str(), colSeps[mode & 3], header.c_str(), colSeps[(mode >> 2) & 3], mode >> 4,
                     mode & 1, mode & 2);
    return 0;
}
