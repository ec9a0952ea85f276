// The zip reader over raw bytes: opened from a file of the private temporary
// folder and from memory, listed, and every listed member (up to a bound) read
// into memory and extracted to a file.
#include "containers/MuZip_Zip.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzEnv::writeInput(QStringLiteral("input.zip"), data, size);
    if (path.isEmpty())
        return 0;
    {
        TMuZip_Zip zip;
        if (zip.Open(path, QString(), true))
            readMembers(zip, true);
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
