// Document addresses and the older list entries: the input, read as UTF-8, parsed as an
// address and as an old entry; the address's line read again gives the same levels.
#include "core/DocAddress.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const TDocAddress address = TDocAddress::parse(text);
    require(address.isEmpty() == address.levels().isEmpty());
    for (const QString &level : address.levels())
        require(!level.trimmed().isEmpty());
    if (!address.isEmpty()) {
        for (const QString &level : address.levels())
            require(!level.contains(AddressLevelMark));
        const TDocAddress again = TDocAddress::parse(address.toString());
        require(again.levels() == address.levels());
        address.displayName(true);
        address.fileName();
    }

    const TOldEntry old = DocAddress_ReadOldEntry(text);
    require(!old.chain.contains(QChar(0x0005)) && !old.chain.contains(u'\t'));
    old.address();
    return 0;
}
