// The zip reader over raw bytes: opened from a file of the private temporary
// folder and from memory, listed, and every listed member (up to a bound) read
// into memory and extracted to a file.
#include "containers/MuZip_Zip.h"
#include "core/MuHash.h"
#include "core/Mubufansi.h"
#include "fuzz/support/FuzzEnv.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QHash>

namespace {

constexpr int kMaxMembers = 32;

void readMembers(TMuZip_Zip &zip, bool toDisk)
{
    const QStringList names = *zip.getFileList();
    for (int i = 0; i < names.size() && i < kMaxMembers; ++i) {
        int64_t size = 0;
        const QByteArray bytes = zip.Unzip(names[i], size);
        if (!bytes.isNull() && bytes.size() != size)
            __builtin_trap();
        zip.GetFileIndex(names[i]);
        if (toDisk) {
            const QString dest = TempFolder::path() + QStringLiteral("/fuzz-member");
            zip.Unzip(dest, names[i]);
            QFile::remove(dest);
        }
    }
}

// The lookups by a listed name reach the member of that very name (of the same name
// listed twice, the later), for every listed name (up to a bound); the dictionaries,
// which are kept by lower-cased name, answer the same only for the names that no other
// listed name folds together with.
void checkLookups(TMuZip_Zip &zip)
{
    zip.setOpenLike(false);
    const QStringList names = *zip.getFileList();
    if (names.size() != zip.listedCount())
        __builtin_trap();
    QHash<QString, int> lastOfName;
    QHash<QString, int> namesFolded;
    for (int i = 0; i < names.size(); ++i) {
        lastOfName.insert(names[i], i);
        ++namesFolded[names[i].toLower()];
    }
    TMuHash *byName = zip.getFileNameList();
    TMuHash *bySize = zip.getFileSizeList();
    TMuHash *byIndex = zip.getFileIndexList();
    int previous = -1;
    for (int i = 0; i < names.size() && i < kMaxMembers * 8; ++i) {
        const QString key = names[i].toLower();
        const int index = zip.GetFileIndex(names[i]);
        const int64_t size = zip.GetFileSize(names[i]);
        // entry indices rise along the listing: the member at i has the least one above
        // the previous name's, and a name listed again gives its last member's
        const bool unique = lastOfName.value(names[i]) == i;
        if (zip.listedPath(i) != names[i] || index < 0 || (unique && index <= previous) ||
            size != zip.GetFileSize(index) || zip.GetFileName(index) != key ||
            zip.GetFileName(index) != QString::fromUtf16(byIndex->get(QString::number(index))))
            __builtin_trap();
        if (unique)
            previous = index;
        if (namesFolded.value(key) == 1 && (index != QString::fromUtf16(byName->get(key)).toInt() ||
                                            size != QString::fromUtf16(bySize->get(key)).toLongLong()))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzEnv::writeInput(QStringLiteral("input.zip"), data, size);
    if (path.isEmpty())
        return 0;
    {
        TMuZip_Zip zip;
        if (zip.Open(path, QString(), true)) {
            checkLookups(zip);
            readMembers(zip, true);
        }
        zip.Close();
    }
    {
        TMuZip_Zip zip;
        if (zip.MemOpen(reinterpret_cast<const char *>(data), int64_t(size), QString())) {
            zip.ReadList();
            readMembers(zip, false);
            TMuBufAnsi out;
            for (int i = 0; i < zip.getFileList()->size() && i < kMaxMembers; ++i)
                zip.MemUnzip(out, i);
        }
    }
    return 0;
}
