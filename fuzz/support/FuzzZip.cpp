/*
 * Builds zip files with minizip from a flat description: writeZip opens the outer archive, and
 * writeMembers splits the description into name and content pairs and stores each one
 * uncompressed. A content beginning with sep + 1 is made by nestedZip, which writes the inner
 * description to a file under the root's input folder, reads its bytes back and deletes the file.
 * The depth and member limits bound the work for any input.
 */
#include "fuzz/support/FuzzEnv.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <zip.h>

namespace {

// The outer archive counts as depth 1, so at depth 3 a leading sep + 1 byte stays plain content.
constexpr int kMaxDepth = 3;
constexpr int kMaxMembers = 64;

// Declared ahead because nestedZip and writeMembers call each other.
bool writeMembers(zipFile zf, const QByteArray &description, char sep, int depth);

// The nested archive's bytes, made through a file beside the outer one.
QByteArray nestedZip(const QByteArray &description, char sep, int depth)
{
    // The depth in the name keeps a child's file apart from the parent's file, which is still open
    // while the child is built.
    const QString path = FuzzEnv::root() + QStringLiteral("/input/nested-%1.zip").arg(depth);
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return {};
    const bool ok = writeMembers(zf, description, sep, depth);
    // Closed before reading, since the archive is only complete after zipClose.
    zipClose(zf, nullptr);
    QFile file(path);
    QByteArray bytes = ok && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.remove();
    return bytes;
}

bool writeMember(zipFile zf, const QByteArray &name, const QByteArray &content)
{
    zip_fileinfo info{};
    // Method 0 and level 0 store the member uncompressed; the zeroed info gives no date or
    // attributes.
    if (zipOpenNewFileInZip64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) !=
        ZIP_OK)
        return false;
    const bool ok =
        content.isEmpty() || zipWriteInFileInZip(zf, content.constData(), unsigned(content.size())) == ZIP_OK;
    // The entry is closed even after a failed write, so the archive stays closable.
    return zipCloseFileInZip(zf) == ZIP_OK && ok;
}

bool writeMembers(zipFile zf, const QByteArray &description, char sep, int depth)
{
    const QList<QByteArray> parts = description.split(sep);
    // "a\0x\0b" splits into a, x, b: a is written with content x, and the unpaired b is dropped.
    for (qsizetype i = 0; i + 1 < parts.size() && i / 2 < kMaxMembers; i += 2) {
        QByteArray content = parts[i + 1];
        const char inner = char(sep + 1);
        if (!content.isEmpty() && content[0] == inner && depth < kMaxDepth)
            content = nestedZip(content.mid(1), inner, depth + 1);
        // Zip names end at a NUL.
        const QByteArray name =
            parts[i].left(parts[i].indexOf('\0') < 0 ? parts[i].size() : parts[i].indexOf('\0'));
        if (!writeMember(zf, name, content))
            return false;
    }
    return true;
}

} // namespace

namespace FuzzEnv {

bool writeZip(const QString &path, const QByteArray &description, char sep)
{
    QFile::remove(path);
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    const bool ok = writeMembers(zf, description, sep, 1);
    // A failed close also fails the call, since the archive would then be incomplete.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

} // namespace FuzzEnv
