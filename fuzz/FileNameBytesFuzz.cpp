// File names from raw bytes: every input goes back to the same bytes, and text
// (valid UTF-8) decodes as Qt decodes it. The input, with a NUL somewhere when it holds
// one, goes to the link maker too: a name with a NUL reaches nothing, and any other name
// is itself or a link to its very bytes.
#include "core/FileNameBytes.h"
#include "fuzz/support/FuzzEnv.h"

#include <QFile>

#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString name = FileNameBytes::decode(bytes);
    if (FileNameBytes::encode(name) != bytes)
        std::abort();
    if (FileNameBytes::isText(name) && name != QString::fromUtf8(bytes))
        std::abort();
    FileNameBytes::shown(name);

    const bool nul = bytes.contains('\0');
    if (FileNameBytes::systemName(name).isEmpty() != (nul || bytes.isEmpty()))
        std::abort();
    const QString reached = FileNameBytes::reachable(name);
    if (nul && !reached.isEmpty())
        std::abort();
    if (!nul && FileNameBytes::isText(name) && reached != name)
        std::abort();
    if (!nul && !FileNameBytes::isText(name) && !reached.isEmpty()) {
        // A link in the private folder whose target is the name's bytes (a name too long
        // for a link gets none).
        if (!FileNameBytes::isText(reached))
            std::abort();
        QByteArray target(4096, '\0');
        const ssize_t length =
            ::readlink(QFile::encodeName(reached).constData(), target.data(), size_t(target.size()));
        if (length < 0 || target.left(qsizetype(length)) != bytes)
            std::abort();
    }
    return 0;
}
