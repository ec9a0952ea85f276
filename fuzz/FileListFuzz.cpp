// The stored lists: the input, as UTF-8 or as a file name's bytes, becomes the memo
// sections of the recent files and the favourite folders, read as a start reads them.
// Every folder read goes back to a stored line that is valid text on one line and reads
// back to the same folder; every recent entry's line reads back to the same levels.
#include "core/DocAddress.h"
#include "core/FileNameBytes.h"
#include "core/MuConfig.h"
#include "core/Mufileinfo.h"
#include "fuzz/support/FuzzEnv.h"
#include "services/FileList.h"
#include "services/MuOption.h"

#include <cstdlib>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

bool isValidText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || c == u'\n' || c == u'\r')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const bool asBytes = FuzzEnv::takeByte(data, size) & 1;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = asBytes ? FileNameBytes::decode(input) : QString::fromUtf8(input);
    // The first U+001E parts the two lists.
    const qsizetype split = text.indexOf(QChar(0x001E));
    TMuConfig config;
    config.setMemo(QStringLiteral("@FileList"), split < 0 ? text : text.left(split));
    config.setMemo(QStringLiteral("@FolderList"), split < 0 ? text : text.mid(split + 1));

    TMuOption option;
    option.FileMax = 50;
    option.FolderMax = 50;
    option.FolderAddAuto = (size & 1) != 0;
    TRecentLists lists(option);
    FileList_Load(config, lists);

    for (const QString &folder : std::as_const(lists.Folders)) {
        const QString line = getStoredPath(folder);
        require(isValidText(line));
        require(readStoredPath(line) == folder);
    }
    for (const QString &entry : std::as_const(lists.Files)) {
        const TDocAddress address = TDocAddress::parse(entry);
        require(!address.isEmpty());
        require(TDocAddress::parse(address.toString()).levels() == address.levels());
        address.displayName(true);
        address.fullName();
    }
    return 0;
}
