#include "containers/MuZip_7z.h"

struct TMuZip_7z::Archive {};

TMuZip_7z::TMuZip_7z() = default;
TMuZip_7z::~TMuZip_7z() = default;
bool TMuZip_7z::initDll(const QString &)
{
    return false;
}
bool TMuZip_7z::closeDll()
{
    return true;
}
bool TMuZip_7z::isLoadDll()
{
    return false;
}
QString TMuZip_7z::getDllPath()
{
    return QString();
}
bool TMuZip_7z::isValidFile(const QString &)
{
    return false;
}
void TMuZip_7z::setExtractPath(const QString &, bool) {}
bool TMuZip_7z::Open(const QString &, const QString &, bool)
{
    return false;
}
bool TMuZip_7z::Close()
{
    Free();
    return TMuZipBase::Close();
}
void TMuZip_7z::Free()
{
    m_pArchive.reset();
}
int TMuZip_7z::getFileCount()
{
    return 0;
}
bool TMuZip_7z::getZipItem(int, QString &, uint64_t &)
{
    return false;
}
bool TMuZip_7z::ReadList()
{
    return false;
}
bool TMuZip_7z::ReadList_First()
{
    return false;
}
bool TMuZip_7z::ReadList_Next()
{
    return false;
}
QString TMuZip_7z::GetFileName(int)
{
    return QString();
}
int TMuZip_7z::GetFileIndex(const QString &)
{
    return -1;
}
int64_t TMuZip_7z::GetFileSize(const QString &)
{
    return -1;
}
int64_t TMuZip_7z::GetFileSize(int)
{
    return -1;
}
bool TMuZip_7z::Unzip(int, const QString &)
{
    return false;
}
bool TMuZip_7z::Unzip(const QString &, const QString &)
{
    return false;
}
QByteArray TMuZip_7z::Unzip(const QString &, int64_t &size)
{
    size = -1;
    return QByteArray();
}
bool TMuZip_7z::ensureListed()
{
    return false;
}
