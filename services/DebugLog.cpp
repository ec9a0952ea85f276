/*
 * Writes escaped diagnostic lines to a log file in the writable folder. WriteLog escapes the text,
 * adds a line end and hands it to appendLine, which opens, writes and closes the file for each
 * line.
 */
#include "services/DebugLog.h"

#include "platform/ProgramFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isControl(char32_t c)
{
    // C0 controls, DEL and the C1 range, plus the Unicode line and paragraph separators.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Appends the line with one write: lines of two processes never interleave.
bool appendLine(const QString &path, const QByteArray &line)
{
    // Never through a link, nor into anything but a plain file (a FIFO would block).
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        ssize_t done = -1;
        // A write interrupted by a signal is retried; a short write counts as failure.
        do
            done = ::write(fd, line.constData(), size_t(line.size()));
        while (done < 0 && errno == EINTR);
        ok = done == line.size();
    }
    ::close(fd);
    return ok;
}

} // namespace

QString DebugLog_FilePath()
{
    return ProgramFolder::writableFolder() + QStringLiteral("/aaa.log");
}

QString DebugLog_Escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (isControl(c))
            out += c < 0x100 ? QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

bool WriteLog(bool on, const QString &text)
{
    if (!on)
        return false;
    // The line end is added after escaping, so it is the only LF in the record.
    return appendLine(DebugLog_FilePath(), DebugLog_Escaped(text).toUtf8() + '\n');
}
