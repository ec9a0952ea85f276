/*
 * Gives one archive interface over two readers, choosing by file extension: .zip, .cbz and .epub
 * files try the Zip reader first and fall back to the 7z reader, and every other extension goes
 * straight to 7z. m_pZipBase points at whichever reader Open kept, and every other call forwards
 * to it, answering false, -1, 0, empty or null when there is none. Calls that look up or extract
 * go through reader(), which first copies this object's open-like flag and work control onto the
 * reader. A finished extraction to disk is added to the program's shared list of temporary files
 * under one mutex.
 */
#include "containers/MuZipLib.h"

#include "containers/MuZipBase.h"
#include "containers/MuZip_7z.h"
#include "containers/MuZip_Zip.h"
#include "core/MuWorkControl.h"
#include "core/Mubufansi.h"
#include "core/Muutil.h"

#include <QFileInfo>

#include <mutex>

namespace {

// The program's list of temporary files is one for all threads; trees resolve on
// more than one.
std::mutex &tempListLock()
{
    // A function-local static is built once, safely across threads, and is the one lock for every
    // TMuZipLib.
    static std::mutex lock;
    return lock;
}

bool isZipType(const QString &ext)
{
    // Open passes the extension lower-cased, dot included, so ".CBZ" arrives here as ".cbz".
    return ext == u".zip" || ext == u".cbz" || ext == u".epub";
}

} // namespace

TMuZipLib::TMuZipLib() = default;

TMuZipLib::~TMuZipLib()
{
    m_pZipBase = nullptr;
}

// Settings made before Open created the reader, or before Open replaced it, reach the current
// reader here, just before it is used.
TMuZipBase *TMuZipLib::reader()
{
    if (m_pZipBase) {
        m_pZipBase->setOpenLike(m_bOpenLike);
        m_pZipBase->setWorkControl(m_pControl);
    }
    return m_pZipBase;
}

void TMuZipLib::setWorkControl(TMuWorkControl *control)
{
    m_pControl = control;
    if (m_pZipBase)
        m_pZipBase->setWorkControl(control);
}

bool TMuZipLib::cancelled() const
{
    return m_pControl && m_pControl->Cancelled();
}

// Example: "Book.CBZ" gives ".cbz", so the Zip reader tries it first; if that fails, the Zip
// reader is dropped and the 7z reader opens the same file. A path with no extension returns false
// and keeps the previous reader.
bool TMuZipLib::Open(const QString &path, const QString &password, bool readList)
{
    const QString ext = MuUtils::extractFileExt(path).toLower();
    if (ext.isEmpty())
        return false;
    // a replaced reader lets go of its archive at once
    m_pZipBase = nullptr;
    m_pZip_Zip.reset();
    m_pZip_7z.reset();
    if (isZipType(ext)) {
        m_pZip_Zip = std::make_unique<TMuZip_Zip>();
        m_pZipBase = m_pZip_Zip.get();
        if (m_pZip_Zip->Open(path, password, readList))
            return true;
        // The pointer is cleared before the reader it points at is destroyed, so it never refers
        // to a freed reader.
        m_pZipBase = nullptr;
        m_pZip_Zip.reset();
    }
    m_pZip_7z = std::make_unique<TMuZip_7z>();
    // initDll runs only when m_sDllPath names an existing file.
    if (!m_sDllPath.isEmpty() && QFileInfo(m_sDllPath).isFile())
        TMuZip_7z::initDll(m_sDllPath);
    m_pZipBase = m_pZip_7z.get();
    m_sOpenFile = path;
    return m_pZip_7z->Open(path, password, readList);
}

bool TMuZipLib::Close()
{
    return m_pZipBase ? m_pZipBase->Close() : true;
}

// Close's result is ignored; this always answers true.
bool TMuZipLib::closeAll()
{
    Close();
    m_sOpenFile.clear();
    return true;
}

void TMuZipLib::Clear()
{
    if (m_pZipBase)
        m_pZipBase->Clear();
}

QStringList *TMuZipLib::getFileList()
{
    return m_pZipBase ? m_pZipBase->getFileList() : nullptr;
}

int TMuZipLib::listedCount() const
{
    return m_pZipBase ? m_pZipBase->listedCount() : 0;
}

QString TMuZipLib::listedPath(int i) const
{
    return m_pZipBase ? m_pZipBase->listedPath(i) : QString();
}

TMuHash *TMuZipLib::getFileIndexList()
{
    return m_pZipBase ? m_pZipBase->getFileIndexList() : nullptr;
}

TMuHash *TMuZipLib::getFileNameList()
{
    return m_pZipBase ? m_pZipBase->getFileNameList() : nullptr;
}

TMuHash *TMuZipLib::getFileSizeList()
{
    return m_pZipBase ? m_pZipBase->getFileSizeList() : nullptr;
}

bool TMuZipLib::isOpened() const
{
    return m_pZipBase && m_pZipBase->isOpened();
}

QString TMuZipLib::getOpenFile() const
{
    return m_pZipBase ? m_pZipBase->getOpenPath() : QString();
}

bool TMuZipLib::ReadList()
{
    return m_pZipBase && m_pZipBase->ReadList();
}

bool TMuZipLib::ReadList_First()
{
    return m_pZipBase && m_pZipBase->ReadList_First();
}

bool TMuZipLib::ReadList_Next()
{
    return m_pZipBase && m_pZipBase->ReadList_Next();
}

int TMuZipLib::getReadListIndex()
{
    TMuZipBase *r = reader();
    return r ? r->getReadListIndex() : 0;
}

QString TMuZipLib::GetFileName(int index)
{
    TMuZipBase *r = reader();
    return r ? r->GetFileName(index) : QString();
}

int TMuZipLib::GetFileIndex(const QString &name)
{
    TMuZipBase *r = reader();
    return r ? r->GetFileIndex(name) : -1;
}

int64_t TMuZipLib::GetFileSize(const QString &name)
{
    TMuZipBase *r = reader();
    return r ? r->GetFileSize(name) : -1;
}

int64_t TMuZipLib::GetFileSize(int index)
{
    TMuZipBase *r = reader();
    return r ? r->GetFileSize(index) : -1;
}

QString TMuZipLib::lastError() const
{
    return m_pZipBase ? m_pZipBase->lastError() : QString();
}

TExtractError TMuZipLib::lastErrorInfo() const
{
    return m_pZipBase ? m_pZipBase->lastErrorInfo() : TExtractError{};
}

bool TMuZipLib::Unzip(const QString &destFile, const QString &entryName)
{
    TMuZipBase *r = reader();
    if (!r)
        return false;
    // The allowance is handed over on every extraction, since Open may have replaced the reader
    // after the allowance was set.
    r->setExtractAllowance(m_nAllowance);
    if (!r->Unzip(destFile, entryName))
        return false;
    // Only a completed extraction is recorded, and under the lock, because threads share the list.
    std::lock_guard guard(tempListLock());
    MuUtils::addTempFile(destFile);
    return true;
}

QByteArray TMuZipLib::UnzipMem(const QString &name, int64_t &size)
{
    TMuZipBase *r = reader();
    if (!r)
        return QByteArray();
    return r->Unzip(name, size);
}

bool TMuZipLib::unzipMem(TMuBufAnsi &out, const QString &name)
{
    out.set(0);
    TMuZipBase *r = reader();
    if (!r)
        return false;
    int64_t size = 0;
    const QByteArray data = r->Unzip(name, size);
    // A null array also comes back for an empty member or one over kMaxMemberInMemory, so these
    // return false too.
    if (data.isNull())
        return false;
    // setBytes copies NULs as well, so out's length becomes data.size().
    return TMuZipBase::setBytes(out, data.constData(), data.size());
}

// Create only forwards to an existing reader: without an earlier Open there is none, and it
// returns false.
bool TMuZipLib::Create(const QString &path, const QString &password)
{
    return m_pZipBase && m_pZipBase->Create(path, password);
}

bool TMuZipLib::Zip(const QString &entryName, const QString &sourceFile)
{
    TMuZipBase *r = reader();
    return r && r->Zip(entryName, sourceFile);
}
