// File-info lines and document addresses: the input, read as UTF-8, parsed as a record
// line and as an address ("/?" between levels), written back and parsed again; the input
// as a file name's bytes, cut into parts at U+001E, written as a record's line and read
// back to the same parts.
#include "core/FileNameBytes.h"
#include "core/Mufileinfo.h"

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

    TMuFileInfo record;
    getSplit(&record, text);
    TMuFileInfo again;
    getSplit(&again, record.toString());
    again.getDisplayName(true);
    again.getFileAll(QStringLiteral("#"), false, true);
    getSplit(text);

    // The tab form has no level mark left in its path section, and is its own tab form.
    const QString tabForm = getAddressTabForm(text);
    const qsizetype fieldsAt = tabForm.indexOf(QChar(0x0001));
    const QStringView tabPaths = QStringView(tabForm).left(fieldsAt < 0 ? tabForm.size() : fieldsAt);
    require(!tabPaths.contains(AddressLevelMark) && !tabPaths.contains(AddressLevelMarkBackslash));
    require(getAddressTabForm(tabForm) == tabForm);
    if (text.startsWith(QStringView(u"\x01%")))
        require(getAddressFile(text) == record.getFile());
    else
        require(text.startsWith(getAddressFile(text)));

    TMuFileInfo address;
    getSplit(&address, tabForm);
    const std::unique_ptr<TMuFileInfo> made = getSplit(tabForm);
    if (made)
        checkFileChange(made.get(), &address, 3);

    // Parts with any characters, up to the first blank one, come back from the line.
    const QString name =
        FileNameBytes::decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TMuFileInfo parts;
    QStringList written;
    for (const QString &part : name.split(QChar(0x001E))) {
        if (written.size() == TMuFileInfo::MaxParts || part.trimmed().isEmpty())
            break;
        parts.set(int(written.size()), part);
        written << part;
    }
    TMuFileInfo back;
    const bool readBack = getSplit(&back, parts.toString());
    require(written.isEmpty() || (readBack && back.getFiles() == written));
    return 0;
}
