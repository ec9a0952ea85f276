#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// Archives written by the tests: zips through minizip's writing side, other kinds
// through the 7z command line.
namespace ArchiveFixtures {

struct ZipEntry {
    QByteArray storedName; // the bytes stored as the entry's name
    QByteArray data;
    bool utf8Flag = false; // general-purpose flag bit 11
    bool folder = false;
    QDateTime time = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8));
};

ZipEntry utf8(const QString &name, const QByteArray &data);
ZipEntry cp949(const QString &name, const QByteArray &data);
ZipEntry folder(const QByteArray &name);

// Writes a zip archive; fails the test when minizip refuses.
void writeZip(const QString &path, const std::vector<ZipEntry> &entries);
QByteArray zipBytes(const std::vector<ZipEntry> &entries);
// Writes a zip whose one member, name, holds size zero bytes, deflated piece by
// piece (the member is never held in memory whole).
void writeZerosZip(const QString &path, const QByteArray &name, qint64 size);

// Sets the uncompressed size of every entry named name, in its local and central
// headers, to size (32-bit fields).
QByteArray patchSize(QByteArray zip, const QByteArray &name, quint32 size);

// Whether the 7z command line is installed.
bool have7zCommand();
// Runs 7z with arguments in folder; true when it exits with 0.
bool run7z(const QString &folder, const QStringList &arguments);
// Writes files (name -> data, "/" making folders) under a fresh folder and packs
// them into archive with 7z a (extra arguments added); true on success.
bool write7z(const QString &archive, const std::vector<std::pair<QString, QByteArray>> &files,
             const QStringList &extra = {});

// The names of the files inside folder and below it, relative, sorted.
QStringList filesUnder(const QString &folder);

} // namespace ArchiveFixtures
