#pragma once

#include "containers/ExtractError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TMuBufAnsi;
class TMuHash;
class TMuZipBase;
class TMuZip_Zip;
class TMuZip_7z;
struct TMuWorkControl;

// The archive front end: picks a reader by the file's extension, forwards listing,
// lookup and extraction to it, and registers every file it extracts as a temporary
// file. A ".zip", ".cbz" or ".epub" file goes to the zip reader first and to the
// 7-Zip library when that fails; every other extension goes to the 7-Zip library.
//
// The front end owns the readers it makes. Every failure shows in the result
// (false, -1, "" or null).
class TMuZipLib {
public:
    TMuZipLib();
    ~TMuZipLib();
    TMuZipLib(const TMuZipLib &) = delete;
    TMuZipLib &operator=(const TMuZipLib &) = delete;

    bool Open(const QString &path, const QString &password, bool readList);
    // Open without a password: the program never gives one.
    bool open(const QString &path, bool readList) { return Open(path, QString(), readList); }
    bool Close();
    // Close, then forget the open-container name.
    bool closeAll();
    void Clear();
    void clear() { Clear(); }

    // The listed members in archive order, paths with "\"; null without a reader.
    QStringList *getFileList();
    // Whether a reader holds a listing (possibly empty); the count and the i-th path of
    // the listing, read without making the list of strings.
    bool hasListing() const { return m_pZipBase != nullptr; }
    int listedCount() const;
    QString listedPath(int i) const;
    QStringList *getFolderList() { return getFileList(); }
    TMuHash *getFileIndexList();
    TMuHash *getFileNameList();
    TMuHash *getFileSizeList();
    bool isOpened() const;
    QString getOpenFile() const;

    bool ReadList();
    bool ReadList_First();
    bool ReadList_Next();
    int getReadListIndex();
    QString GetFileName(int index);
    int GetFileIndex(const QString &name);
    int64_t GetFileSize(const QString &name);
    int64_t getSize(const QString &name) { return GetFileSize(name); }
    int64_t GetFileSize(int index);

    // Extracts a member into destFile (a file inside the program's temporary
    // folder) and registers it as a temporary file.
    bool Unzip(const QString &destFile, const QString &entryName);
    // Bounds the next extractions to disk (see TMuZipBase::setExtractAllowance).
    void setExtractAllowance(int64_t bytes) { m_nAllowance = bytes; }
    // Why the last extraction to disk was refused or stopped; "" when it was not
    // (nor when the work control stopped it).
    QString lastError() const;
    TExtractError lastErrorInfo() const;
    // The work control the reader's extractions report to and stop on (null: none;
    // see TMuZipBase::setWorkControl).
    void setWorkControl(TMuWorkControl *control);
    // Whether the work control asks to stop.
    bool cancelled() const;
    // The member's bytes; see TMuZipBase::Unzip.
    QByteArray UnzipMem(const QString &name, int64_t &size);
    QByteArray unzipMem(const QString &name, int64_t &size) { return UnzipMem(name, size); }
    // The member's bytes into out (emptied first).
    bool unzipMem(TMuBufAnsi &out, const QString &name);

    bool Create(const QString &path, const QString &password);
    bool Zip(const QString &entryName, const QString &sourceFile);
    void setOpenLike(bool flag) { m_bOpenLike = flag; }

    // The reader in use; null before the first Open and after a failed one.
    TMuZipBase *m_pZipBase = nullptr;
    // The zip reader made by the last Open of a zip-type file.
    std::unique_ptr<TMuZip_Zip> m_pZip_Zip;
    // The 7-Zip reader made by the last Open that went to the 7-Zip library.
    std::unique_ptr<TMuZip_7z> m_pZip_7z;
    // A 7-Zip library to load before opening through it ("" for the usual places).
    QString m_sDllPath;
    // Handed to the reader before every lookup.
    bool m_bOpenLike = true;
    // The container the front end is open on: the path given to a 7-Zip Open, or
    // the name the container tree stores after opening; "" after closeAll.
    QString m_sOpenFile;

private:
    TMuZipBase *reader();
    int64_t m_nAllowance = -1;
    TMuWorkControl *m_pControl = nullptr;
};
