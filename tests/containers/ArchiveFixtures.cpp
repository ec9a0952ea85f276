/*
 * Builds archives for container tests. It writes zip files with minizip, from entries whose names
 * are stored as UTF-8 or in the ANSI code page; streams large zero-filled entries; rewrites an
 * entry's recorded size in the raw bytes; and drives the 7z command to build 7z archives. writeZip
 * is the common path, and zipBytes wraps it to hand back the file's bytes. Work folders come from
 * TestEnv::freshDir.
 */
#include "tests/containers/ArchiveFixtures.h"

#include "platform/AnsiCodePage.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>

namespace ArchiveFixtures {

// The name is stored as UTF-8 bytes with the UTF-8 flag set in the entry.
ZipEntry utf8(const QString &name, const QByteArray &data)
{
    ZipEntry e;
    e.storedName = name.toUtf8();
    e.data = data;
    e.utf8Flag = true;
    return e;
}

// The name is stored as ANSI code page bytes, with no UTF-8 flag.
ZipEntry cp949(const QString &name, const QByteArray &data)
{
    ZipEntry e;
    e.storedName = AnsiCodePage::toAnsi(name);
    e.data = data;
    return e;
}

// The name is taken as raw bytes; the entry has no data and gets the folder attribute.
ZipEntry folder(const QByteArray &name)
{
    ZipEntry e;
    e.storedName = name;
    e.folder = true;
    return e;
}

// Each ASSERT returns from the function at once, so a failing step leaves the remaining entries
// unwritten.
void writeZip(const QString &path, const std::vector<ZipEntry> &entries)
{
    QDir().mkpath(QFileInfo(path).path());
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path.toStdString();
    for (const ZipEntry &e : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = static_cast<uInt>(e.time.date().year());
        // The zip date structure counts months from 0, while QDate counts from 1.
        info.tmz_date.tm_mon = static_cast<uInt>(e.time.date().month() - 1);
        info.tmz_date.tm_mday = static_cast<uInt>(e.time.date().day());
        info.tmz_date.tm_hour = static_cast<uInt>(e.time.time().hour());
        info.tmz_date.tm_min = static_cast<uInt>(e.time.time().minute());
        info.tmz_date.tm_sec = static_cast<uInt>(e.time.time().second());
        // The DOS directory attribute for folders and the archive attribute for files.
        info.external_fa = e.folder ? 0x10 : 0x20;
        // Raw deflate (negative window bits), as zip entries hold it. 0x800 is the general-purpose
        // flag bit for UTF-8 names, set only when utf8Flag is.
        const int opened =
            zipOpenNewFileInZip4_64(zip, e.storedName.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, 0, e.utf8Flag ? 0x800 : 0, 0);
        ASSERT_EQ(opened, ZIP_OK);
        // Empty data gets no write call; the entry is just opened and closed.
        if (!e.data.isEmpty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, e.data.constData(), static_cast<unsigned>(e.data.size())),
                      ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

QByteArray zipBytes(const std::vector<ZipEntry> &entries)
{
    const QString path = TestEnv::freshDir(QStringLiteral("zipbytes")) + QStringLiteral("/a.zip");
    writeZip(path, entries);
    return TestEnv::readBytes(path);
}

namespace {

// Little-endian, low byte first: 0x12345678 becomes 78 56 34 12.
void put32(QByteArray &bytes, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

quint16 get16(const QByteArray &bytes, qsizetype at)
{
    // Reads two bytes as a little-endian 16-bit number.
    return static_cast<quint16>(static_cast<uchar>(bytes[at]) | (static_cast<uchar>(bytes[at + 1]) << 8));
}

} // namespace

// Writes one zero-filled entry of size bytes without holding it in memory, at a fixed timestamp
// with the UTF-8 flag set.
void writeZerosZip(const QString &path, const QByteArray &name, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path.toStdString();
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2021;
    info.tmz_date.tm_mday = 1;
    // Compression level 1 keeps large entries quick to write. The last argument turns on zip64
    // once size reaches 0xFFFFFFFF.
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, 1, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                      nullptr, 0, 0, 0x800, size >= 0xFFFFFFFFLL),
              ZIP_OK);
    const QByteArray piece(1 << 20, '\0');
    // Written in 1 MiB pieces: for 2.5 MiB that is 1, 1 and 0.5 MiB. A size of 0 writes nothing.
    for (qint64 left = size; left > 0; left -= piece.size()) {
        const auto n = static_cast<unsigned>(std::min<qint64>(left, piece.size()));
        ASSERT_EQ(zipWriteInFileInZip(zip, piece.constData(), n), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Takes the archive by value and returns the patched copy. Only headers whose stored name equals
// name get the new 32-bit size; all other bytes stay as they were.
QByteArray patchSize(QByteArray zip, const QByteArray &name, quint32 size)
{
    // local header: signature, name length at 26, size at 22, name at 30;
    // central header: name length at 28, size at 24, name at 46
    struct Kind {
        QByteArray signature;
        int nameLength;
        int sizeField;
        int nameAt;
    };
    const Kind kinds[] = {{QByteArray("PK\x03\x04", 4), 26, 22, 30},
                          {QByteArray("PK\x01\x02", 4), 28, 24, 46}};
    for (const Kind &k : kinds) {
        // Each occurrence of the signature is tried in turn; the search resumes past the four
        // signature bytes.
        for (qsizetype at = zip.indexOf(k.signature); at >= 0; at = zip.indexOf(k.signature, at + 4)) {
            // Stops once the fixed header part would run past the end, before any field is read.
            if (at + k.nameAt > zip.size())
                break;
            const int n = get16(zip, at + k.nameLength);
            if (zip.mid(at + k.nameAt, n) == name)
                put32(zip, at + k.sizeField, size);
        }
    }
    return zip;
}

bool have7zCommand()
{
    // True when 7z is found on the executable search path.
    return !QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty();
}

bool run7z(const QString &folder, const QStringList &arguments)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("7z"), arguments);
    // Gives up after 60 seconds. A timeout, a crash or a non-zero exit code all count as failure.
    if (!p.waitForFinished(60000))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool write7z(const QString &archive, const std::vector<std::pair<QString, QByteArray>> &files,
             const QStringList &extra)
{
    // The files are written into a fresh folder and named relative to it, so the archive stores
    // those relative names.
    const QString src = TestEnv::freshDir(QStringLiteral("7zsrc"));
    QStringList names;
    for (const auto &[name, data] : files) {
        TestEnv::writeBytes(src + u'/' + name, data);
        names << name;
    }
    QDir().mkpath(QFileInfo(archive).path());
    QStringList args{QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-y")};
    // The extra switches go before the archive path. "--" ends the switches, so a file name
    // starting with '-' is not read as one.
    args << extra << archive << QStringLiteral("--") << names;
    return run7z(src, args);
}

QStringList filesUnder(const QString &folder)
{
    QStringList out;
    // Hidden and system files are listed too, from every subfolder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // Sorted relative paths, so comparisons do not depend on the order in which the folder is
    // walked.
    out.sort();
    return out;
}

} // namespace ArchiveFixtures
