// The zip reader over raw bytes: opened from a file of the private temporary
// folder and from memory, listed, and every listed member (up to a bound) read
// into memory and extracted to a file.
#include "containers/MuZip_Zip.h"
#include "core/MuHash.h"
#include "core/Mubufansi.h"
#include "fuzz/support/FuzzEnv.h"
#include "platform/TempFolder.h"

#include <QFile>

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

// The lookups of the listing answer as its dictionaries, the plain form of the same
// answers, for every listed name (up to a bound).
void checkLookups(TMuZip_Zip &zip)
{
    zip.setOpenLike(false);
    const QStringList names = *zip.getFileList();
    if (names.size() != zip.listedCount())
        __builtin_trap();
    TMuHash *byName = zip.getFileNameList();
    TMuHash *bySize = zip.getFileSizeList();
    TMuHash *byIndex = zip.getFileIndexList();
    for (int i = 0; i < names.size() && i < kMaxMembers * 8; ++i) {
        const QString key = names[i].toLower();
        const int index = zip.GetFileIndex(names[i]);
        if (zip.listedPath(i) != names[i] || index != QString::fromUtf16(byName->get(key)).toInt() ||
            zip.GetFileSize(names[i]) != QString::fromUtf16(bySize->get(key)).toLongLong() ||
            zip.GetFileName(index) != QString::fromUtf16(byIndex->get(QString::number(index))))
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
