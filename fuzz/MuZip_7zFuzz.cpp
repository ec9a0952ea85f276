// The 7-Zip client over raw bytes: the first byte picks the file's extension (the
// format the library tries), the rest is written to a file of the private temporary
// folder, opened, listed, and every listed member (up to a bound) read through the
// in-memory stream and extracted to a file.
#include "containers/MuZip_7z.h"
#include "fuzz/support/FuzzEnv.h"
#include "platform/TempFolder.h"

#include <QFile>

namespace {

constexpr int kMaxMembers = 16;
const char *const extensions[] = {"7z", "tar", "gz", "bz2", "xz", "rar", "cab", "lzh", "arj", "iso"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEnv::ensureCoreApplication();
    const uint8_t kind = FuzzEnv::takeByte(data, size);
    const QString name = QStringLiteral("input.") + QLatin1String(extensions[kind % std::size(extensions)]);
    const QString path = FuzzEnv::writeInput(name, data, size);
    if (path.isEmpty())
        return 0;
    TMuZip_7z archive;
    if (!archive.Open(path, QString(), true))
        return 0;
    const QStringList names = *archive.getFileList();
    for (int i = 0; i < names.size() && i < kMaxMembers; ++i) {
        int64_t memberSize = 0;
        const QByteArray bytes = archive.Unzip(names[i], memberSize);
        if (!bytes.isNull() && bytes.size() != memberSize)
            __builtin_trap();
        const QString dest = TempFolder::path() + QStringLiteral("/fuzz-member");
        archive.Unzip(dest, names[i]);
        QFile::remove(dest);
    }
    for (int i = 0; i < archive.getFileCount() && i < kMaxMembers; ++i) {
        QString entry;
        uint64_t entrySize = 0;
        archive.getZipItem(i, entry, entrySize);
    }
    archive.Close();
    QFile::remove(path);
    return 0;
}
