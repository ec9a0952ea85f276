// Document addresses and the older list entries: the input, read as UTF-8, parsed as an
// address and as an old entry; the address's line read again gives the same levels. The
// input as a file name's bytes, cut into levels at U+001E, makes a line that reads back
// to those levels.
#include "core/DocAddress.h"
#include "core/FileNameBytes.h"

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
        // An escaped line may name a file whose name holds "/?".
        if (!text.startsWith(QStringView(u"\x01%"))) {
            for (const QString &level : address.levels())
                require(!level.contains(AddressLevelMark));
        }
        const TDocAddress again = TDocAddress::parse(address.toString());
        require(again.levels() == address.levels());
        address.displayName(true);
        address.fileName();
    }

    // Levels with any characters: the line is one line of text and names them again.
    const QString name =
        FileNameBytes::decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const TDocAddress made = TDocAddress::fromLevels(name.split(QChar(0x001E)));
    if (!made.isEmpty()) {
        const QString line = made.toString();
        require(!line.contains(u'\n') && !line.contains(u'\r'));
        require(QString::fromUtf8(line.toUtf8()) == line);
        require(TDocAddress::parse(line).levels() == made.levels());
    }

    const TOldEntry old = DocAddress_ReadOldEntry(text);
    require(!old.chain.contains(QChar(0x0005)) && !old.chain.contains(u'\t'));
    old.address();
    return 0;
}
