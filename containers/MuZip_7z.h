#pragma once

#include "containers/MuZipBase.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// The reader of every other archive kind, through 7-Zip's archive library
// (7z.so), loaded at run time and never unloaded. The archive format comes from
// the file's extension through the library's own format list. Streams and
// callbacks are the program's own; every password request is refused, so
// encrypted archives and members do not open.
//
// The library is looked for once, when the first reader is made: 7z.so in the
// program folder, then the system's places. initDll names another one (the
// front end's library path). Without a library every Open fails and the rest of
// the program goes on.
class TMuZip_7z : public TMuZipBase {
public:
    TMuZip_7z();
    ~TMuZip_7z() override;

    // Loads the library at path (an absolute path) and makes it the one new
    // archives use; false when it cannot be loaded or is not a usable 7-Zip
    // library, and the library in use stays. A library once loaded stays loaded.
    static bool initDll(const QString &path);
    // Stops using the library: readers find none until initDll names one.
    static bool closeDll();
    static bool isLoadDll();
    // The path of the library in use; "" when none.
    static QString getDllPath();
    // Whether the library in use has an archive format for the path's extension.
    static bool isValidFile(const QString &path);
    // The names of the library's formats tried for the path's extension, in order.
    static QStringList getFormatNames(const QString &path);
    // Kept for callers that name an extraction folder; nothing reads it.
    static void setExtractPath(const QString &path, bool flag);

    bool Open(const QString &path, const QString &password, bool readList) override;
    bool Close() override;
    // Releases the archive.
    void Free();
    // The number of entries in the archive, folders included; 0 without one.
    int getFileCount();
    // The path (with "/" or "\" as the archive stores it) and size of entry index;
    // false when it does not exist or has no size.
    bool getZipItem(int index, QString &path, uint64_t &size);
    bool ReadList() override;
    bool ReadList_First() override;
    bool ReadList_Next() override;
    QString GetFileName(int index) override;
    int GetFileIndex(const QString &name) override;
    int64_t GetFileSize(const QString &name) override;
    int64_t GetFileSize(int index) override;
    // Extracts entry index into destFile (inside the temporary folder).
    bool Unzip(int index, const QString &destFile);
    bool Unzip(const QString &destFile, const QString &entryName) override;
    // Reads the member through an in-memory stream; nothing touches the disk.
    QByteArray Unzip(const QString &name, int64_t &size) override;

    struct Archive;

private:
    bool ensureListed();
    // The name an entry without a stored path gets: the archive's own name
    // without its compression extension.
    QString unnamedEntryName() const;

    std::unique_ptr<Archive> m_pArchive;
};
