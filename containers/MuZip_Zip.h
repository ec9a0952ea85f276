#pragma once

#include "containers/MuZipBase.h"

#include <cstdint>
#include <memory>
#include <vector>

// The reader of zip-format containers (.zip, .cbz, .epub) on minizip.
//
// Member names flagged as UTF-8 decode as UTF-8, the others as CP949 (zip files
// made on Korean Windows). Names are cleaned so that none points outside a
// folder (TMuZipBase::cleanMemberName). The writing members make zip archives on
// disk or in memory; nothing in the program calls them.
class TMuZip_Zip : public TMuZipBase {
public:
    TMuZip_Zip();
    ~TMuZip_Zip() override;

    bool Open(const QString &path, const QString &password, bool readList) override;
    bool Create(const QString &path, const QString &password) override;
    bool Close() override;
    bool ReadList() override;
    bool ReadList_First() override;
    bool ReadList_Next() override;
    QString GetFileName(int index) override;
    int GetFileIndex(const QString &name) override;
    int64_t GetFileSize(const QString &name) override;
    int64_t GetFileSize(int index) override;
    bool Zip(const QString &entryName, const QString &sourceFile) override;
    bool Unzip(const QString &destFile, const QString &entryName) override;
    QByteArray Unzip(const QString &name, int64_t &size) override;
    bool MemOpen(const char *data, int64_t size, const QString &password) override;
    bool MemUnzip(int index, char *buffer, int64_t size) override;
    bool MemUnzip(TMuBufAnsi &out, int index) override;
    bool MemZip(TMuBufAnsi &out, const char *data, int64_t size, const QString &password) override;

    // The name of the entry at the current position, decoded as its flag says.
    static QString decodeEntryName(const QByteArray &stored, bool utf8Flag);
    // Replaces a size that reads 0xFFFFFFFF (the 32-bit field's marker) by its value
    // in the zip64 field of the entry's central extra data, when that field holds it.
    static void applyZip64Sizes(const QByteArray &extra, uint64_t &uncompressed, uint64_t &compressed);

private:
    struct EntryPos {
        uint64_t offsetInDir = 0;
        uint64_t entryNumber = 0;
    };
    struct MemSource;

    bool ReadList_Func(bool first);
    bool openHandle(void *handle, const QString &password);
    // Positions the archive at entry index; false when there is no such entry.
    bool goToEntry(int index);
    // Reads the current entry's data, handing each piece to sink; false on any
    // library failure, a bad checksum, or when sink refuses a piece.
    template <typename Sink> bool readEntry(Sink &&sink);
    // Entry index's bytes, at most limit of them; false when it has more or fails.
    bool readEntryBytes(int index, int64_t limit, QByteArray &out);

    void *m_hUnzip = nullptr;
    void *m_hZip = nullptr;
    QByteArray m_password;
    std::vector<EntryPos> m_positions;
    std::unique_ptr<MemSource> m_memSource;
};
