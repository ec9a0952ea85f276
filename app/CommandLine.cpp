/*
 * Turns the argument bytes into document names, joining relative ones to the current folder's
 * bytes before FileNameBytes decodes them.
 */
#include "app/CommandLine.h"

#include "core/FileNameBytes.h"

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

namespace {

QByteArray currentFolder()
{
    std::vector<char> buffer(PATH_MAX + 1);
    // The buffer grows fourfold on ERANGE for up to four tries; any other failure gives an empty
    // folder.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (::getcwd(buffer.data(), buffer.size()))
            return QByteArray(buffer.data());
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 4);
    }
    return {};
}

} // namespace

QStringList CommandLine_Documents(int argc, const char *const *argv)
{
    QList<QByteArray> arguments;
    // Index 0, the program's own name, is skipped.
    for (int i = 1; i < argc && argv && argv[i]; ++i)
        arguments << QByteArray(argv[i]);
    return CommandLine_Documents(arguments, currentFolder());
}

QStringList CommandLine_Documents(const QList<QByteArray> &arguments, const QByteArray &folder)
{
    QStringList files;
    for (QByteArray name : arguments) {
        // A relative name whose folder cannot be told stays relative: the window
        // joins it as Qt sees the current folder.
        if (!name.isEmpty() && !name.startsWith('/') && folder.startsWith('/'))
            name = folder + (folder.endsWith('/') ? "" : "/") + name;
        files << FileNameBytes::decode(name);
    }
    return files;
}
