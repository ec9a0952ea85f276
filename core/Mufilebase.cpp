/*
 * Sorts file names into document kinds by matching their extension against process-wide
 * ";"-separated lists, and joins those lists into the filters other code offers. Some setters
 * empty the lists that depend on the one they set. Each instance also keeps one level of a chain
 * of opened containers, linked through m_pNext, with its own zip, toc and folder lists. open()
 * resets a level and closes every deeper one, and closeLast() drops the deepest. The names along
 * the opened levels can be flattened into tab-joined text.
 */
#include "core/Mufilebase.h"

#include "core/MulibTextFile.h"
#include "core/Muutil.h"

using MuFileTypes::MuFileType;

// The lists are defined before the global registry in this file, so they are set before
// it is constructed and released after it is destroyed.
QString TMuFileBase::m_sExtList_Text =
    QStringLiteral(".txt;.doc;.smi;.ass;.s2k;.srt;.csv;.ini;.url;.nfo;.cmd;.bat");
QString TMuFileBase::m_sExtList_Source =
    QStringLiteral(".c;.cpp;.h;.hpp;.hh;.pc;.java;.pas;.py;.pl;.asp;.php;.php4;.jsp;.cs");
QString TMuFileBase::m_sExtList_Html = QStringLiteral(".htm;.html;.xhtm;.xhtml");
QString TMuFileBase::m_sExtList_Image =
    QStringLiteral(".jpg;.jpeg;.png;.bmp;.gif;.tiff;.tif;.pic;.pdf;.webp;.wbp");
QString TMuFileBase::m_sExtList_Ebook = QStringLiteral(".epub");
QString TMuFileBase::m_sExtList_Pdf = QStringLiteral(".pdf");
QString TMuFileBase::m_sExtList_Iss = QStringLiteral(".iss");
QString TMuFileBase::m_sExtList_Zip =
    QStringLiteral(".zip;.7z;.rar;.bz2;.lha;.lzh;.arj;.cbz;.cbr;.gz;.tgz;.tar.gz;.tar;.jar");
QString TMuFileBase::m_sExtList_Hide =
    QStringLiteral(".db;.ion;.dat;.url;.lnk;.mp3;.mp4;.avi;.wmv;.wma;.mkv;.mpg;.pdf;.webp");
QString TMuFileBase::m_sExtList_Font = QStringLiteral(".ttf;.otf");
QString TMuFileBase::m_sExtList_MuImg = QStringLiteral(".muimg");

TMuFileBase MuFileBase;

namespace {

// "0" counts as missing, like an empty text. The setters, open(), indexOf() and the list helpers
// all treat it that way.
bool isEmptyOrZero(const QString &text)
{
    return text.isEmpty() || text == u"0";
}

// Puts a ";" between each pair of lists, even when one of them is empty: "" and ".a" give ";.a".
QString joinLists(std::initializer_list<const QString *> lists)
{
    QString out;
    bool first = true;
    for (const QString *list : lists) {
        if (!first)
            out += u';';
        out += *list;
        first = false;
    }
    return out;
}

// The first list that matches wins. The Image list holds ".pdf", so "x.pdf" gives TYPE_IMAGE here,
// and TYPE_PDF comes only once ".pdf" has been taken out of the Image list. Names that match no
// list give TYPE_NONE.
MuFileType classify(const QString &name, bool htmlKind)
{
    using MuUtils::checkFileExt;
    if (checkFileExt(name, TMuFileBase::m_sExtList_Text))
        return MuFileTypes::TYPE_TEXT;
    if (checkFileExt(name, TMuFileBase::m_sExtList_Html))
        return htmlKind ? MuFileTypes::TYPE_HTML : MuFileTypes::TYPE_TEXT;
    if (checkFileExt(name, TMuFileBase::m_sExtList_Image))
        return MuFileTypes::TYPE_IMAGE;
    if (checkFileExt(name, TMuFileBase::m_sExtList_Ebook))
        return MuFileTypes::TYPE_EBOOK;
    // The test is skipped when the Pdf list is empty, which setExtList_Image causes when it
    // empties the image list.
    if (!TMuFileBase::m_sExtList_Pdf.isEmpty() && checkFileExt(name, TMuFileBase::m_sExtList_Pdf))
        return MuFileTypes::TYPE_PDF;
    if (checkFileExt(name, TMuFileBase::m_sExtList_Zip))
        return MuFileTypes::TYPE_ZIP;
    if (checkFileExt(name, TMuFileBase::m_sExtList_Iss))
        return MuFileTypes::TYPE_ISS;
    return MuFileTypes::TYPE_NONE;
}

} // namespace

TMuFileBase::TMuFileBase()
{
    init();
}

TMuFileBase::~TMuFileBase() = default;

// --- Classifiers -----------------------------------------------------------------------

MuFileType TMuFileBase::getFileType(const QString &name)
{
    return classify(name, false);
}

MuFileType TMuFileBase::getFileTypeEx(const QString &name)
{
    return classify(name, true);
}

// Only image, PDF and archive names are ruled out. Unknown names (TYPE_NONE), e-books and ISS
// names count as text: "a.mp3" gives TYPE_NONE and so true.
bool TMuFileBase::isTextFile(const QString &name, bool zipCounts)
{
    switch (getFileType(name)) {
    case MuFileTypes::TYPE_IMAGE:
    case MuFileTypes::TYPE_PDF:
        return false;
    case MuFileTypes::TYPE_ZIP:
        return zipCounts;
    default:
        return true;
    }
}

bool TMuFileBase::isImageFile(const QString &name, bool zipCounts)
{
    switch (getFileType(name)) {
    case MuFileTypes::TYPE_IMAGE:
        return true;
    case MuFileTypes::TYPE_ZIP:
        return zipCounts;
    default:
        return false;
    }
}

// The Hide list is checked before any kind. ".pdf" and ".webp" are in both the Image and Hide
// lists, so "x.pdf" is not supported even though it sorts as an image.
bool TMuFileBase::isSupportFile(const QString &name, bool zipCounts)
{
    if (MuUtils::checkFileExt(name, m_sExtList_Hide))
        return false;
    return zipCounts || getFileType(name) != MuFileTypes::TYPE_ZIP;
}

// --- List builders ---------------------------------------------------------------------

QString TMuFileBase::getExtAll()
{
    // The Iss list is not part of this filter, and ".pdf" appears twice because the Image list
    // already holds it.
    return joinLists({&m_sExtList_Image, &m_sExtList_Text, &m_sExtList_Html, &m_sExtList_Ebook,
                      &m_sExtList_Pdf, &m_sExtList_Zip});
}

QString TMuFileBase::getExtText(bool withZip)
{
    QString out = joinLists({&m_sExtList_Text, &m_sExtList_Html, &m_sExtList_Ebook, &m_sExtList_Iss});
    if (withZip)
        out += u';' + m_sExtList_Zip;
    return out;
}

QString TMuFileBase::getExtTextOnly()
{
    return joinLists({&m_sExtList_Text, &m_sExtList_Html, &m_sExtList_Iss});
}

QString TMuFileBase::getExtHtml(bool withZip)
{
    return withZip ? m_sExtList_Html + u';' + m_sExtList_Zip : m_sExtList_Html;
}

QString TMuFileBase::getExtImage(bool withZip)
{
    QString out = joinLists({&m_sExtList_Image, &m_sExtList_Pdf});
    if (withZip)
        out += u';' + m_sExtList_Zip;
    return out;
}

QString TMuFileBase::getExtImageOnly()
{
    return m_sExtList_Image;
}

// Removes each ";.pdf" from the list. An entry ".pdf" at the very start of the list has no ";"
// before it and stays.
QString TMuFileBase::getExtImage_NoPdf()
{
    QString out = m_sExtList_Image;
    out.replace(QStringLiteral(";.pdf"), QString());
    return out;
}

QString TMuFileBase::getExtPdf()
{
    return m_sExtList_Pdf;
}
QString TMuFileBase::getExtIss()
{
    return m_sExtList_Iss;
}
QString TMuFileBase::getExtMuImg()
{
    return m_sExtList_MuImg;
}
QString TMuFileBase::getExtZip()
{
    return m_sExtList_Zip;
}
QString TMuFileBase::getExtEbook()
{
    return m_sExtList_Ebook;
}
QString TMuFileBase::getExtFont()
{
    return m_sExtList_Font;
}
QString TMuFileBase::getExtHide()
{
    return m_sExtList_Hide;
}

// --- List setters ----------------------------------------------------------------------

void TMuFileBase::setExtList_Image(const QString &list)
{
    // Emptying the images empties the Pdf list too, so classify skips its PDF test afterwards.
    m_sExtList_Image = list;
    if (isEmptyOrZero(list))
        m_sExtList_Pdf.clear();
}

void TMuFileBase::setExtList_Text(const QString &list)
{
    m_sExtList_Text = list;
    if (isEmptyOrZero(list)) {
        m_sExtList_Html.clear();
        m_sExtList_Ebook.clear();
    }
}

void TMuFileBase::setExtList_Pdf(const QString &list)
{
    m_sExtList_Pdf = list;
}
void TMuFileBase::setExtList_Zip(const QString &list)
{
    m_sExtList_Zip = list;
}
void TMuFileBase::setExtList_Ebook(const QString &list)
{
    m_sExtList_Ebook = list;
}

// --- Nested containers -----------------------------------------------------------------

void TMuFileBase::init()
{
    // m_bInit lets the body run once. The constructor already calls init(), so later calls change
    // nothing and cannot reset a level.
    if (m_bInit)
        return;
    m_bInit = true;
    m_bOpened = false;
    m_bOpenSub = false;
    m_sSubName.clear();
    m_sFileName.clear();
    m_sThird.clear();
    m_arrZipList.clear();
    m_arrTocList.clear();
    m_arrFolderList.clear();
    m_nType = MuFileTypes::TYPE_IMAGE;
    m_nPageCount = 1;
    m_nPage = 0;
    m_nPagePart = 1;
    m_pNext.reset();
}

bool TMuFileBase::open(QString name, QString sub)
{
    // Taken by value: open() hands in the stored names, which close() clears.
    if (isEmptyOrZero(name))
        return false;
    // close() first drops every deeper level and clears the lists. The name then becomes the only
    // entry of the zip and toc lists, so getPageMax() is 1.
    close();
    m_bOpened = true;
    m_sSubName = sub;
    m_sFileName = name;
    m_arrZipList.append(name);
    m_arrTocList.append(name);
    return true;
}

bool TMuFileBase::open(const QString &name)
{
    // Keeps the current sub name.
    return open(name, m_sSubName);
}

bool TMuFileBase::open()
{
    return open(m_sFileName, m_sSubName);
}

void TMuFileBase::close()
{
    // m_sSubName, m_nType and m_pNext's former content go, but the sub name stays. Because the
    // file name is cleared, a later open() without arguments returns false.
    m_bOpened = false;
    m_bOpenSub = false;
    m_sFileName.clear();
    m_nPageCount = 1;
    m_nPage = 0;
    if (m_pNext) {
        m_pNext->close();
        m_pNext.reset();
    }
    m_arrZipList.clear();
    m_arrTocList.clear();
    m_arrFolderList.clear();
}

int TMuFileBase::indexOf(const QStringList &list, const QString &name) const
{
    // Empty or "0" reads as index 0, and "#3" as 3. A number is returned as it stands, with no
    // check against the list's size; digits that do not fit an int give 0. Names that are not
    // found also give 0.
    QString key = isEmptyOrZero(name) ? QStringLiteral("0") : name;
    if (key.startsWith(u'#'))
        key.remove(0, 1);
    if (MuUtils::checkNum(key)) {
        bool ok = false;
        const int n = key.toInt(&ok);
        return ok ? n : 0;
    }
    const int found = MuUtils::indexOfArray(list, key, true, true);
    return found < 0 ? 0 : found;
}

int TMuFileBase::indexOf(const QString &name) const
{
    return indexOf(m_arrZipList, name);
}

QString TMuFileBase::getFileNameSub(int index)
{
    // Reopening rebuilds the zip list as just the file name, so index 0 (or a negative one) gives
    // that name and any higher index gives an empty text. The result is empty as well when no file
    // name is stored.
    if (!open())
        return QString();
    if (index < 0)
        index = 0;
    if (index >= m_arrZipList.size())
        return QString();
    const QString &item = m_arrZipList.at(index);
    return isEmptyOrZero(item) ? m_arrZipList.at(0) : item;
}

QString TMuFileBase::getFileNameSub(const QString &name)
{
    if (!open())
        return QString();
    // The name is resolved only after the reopen, against the rebuilt list.
    return getFileNameSub(indexOf(name));
}

QString TMuFileBase::getFile_Name(int) const
{
    return m_sFileName;
}
QString TMuFileBase::getFile_Name(const QString &) const
{
    return m_sFileName;
}
QString TMuFileBase::getFile_Name(const QString &, int) const
{
    return m_sFileName;
}

QString TMuFileBase::getFile_Name(const QStringList &list, int) const
{
    return list.isEmpty() ? QStringLiteral("0") : m_sFileName;
}

// Reads the whole stored file whatever the arguments; the length that ReadFileBuf reports is
// dropped.
std::unique_ptr<char16_t[]> TMuFileBase::getFile(const QObject *, int) const
{
    int64_t length = 0;
    return ReadFileBuf(m_sFileName, length);
}

std::unique_ptr<char16_t[]> TMuFileBase::getFile(const QObject *owner, const QString &) const
{
    return getFile(owner, 0);
}

std::unique_ptr<char16_t[]> TMuFileBase::getFile(const QObject *owner, const QString &, int) const
{
    return getFile(owner, 0);
}

std::unique_ptr<char16_t[]> TMuFileBase::getFile(const QObject *owner, const QStringList &list, int) const
{
    return list.isEmpty() ? nullptr : getFile(owner, 0);
}

std::unique_ptr<char16_t[]> TMuFileBase::getText(const QObject *owner, int index) const
{
    return getFile(owner, index);
}

std::unique_ptr<char16_t[]> TMuFileBase::getText(const QObject *owner, const QString &name) const
{
    return getFile(owner, name);
}

std::unique_ptr<char16_t[]> TMuFileBase::getText(const QObject *owner, const QString &name, int index) const
{
    return getFile(owner, name, index);
}

std::unique_ptr<char16_t[]> TMuFileBase::getText(const QObject *owner, const QStringList &list,
                                                 int index) const
{
    return getFile(owner, list, index);
}

std::unique_ptr<char16_t[]> TMuFileBase::getImage(const QObject *owner, int index) const
{
    return getFile(owner, index);
}

std::unique_ptr<char16_t[]> TMuFileBase::getImage(const QObject *owner, const QString &name) const
{
    return getFile(owner, name);
}

std::unique_ptr<char16_t[]> TMuFileBase::getImage(const QObject *owner, const QString &name, int index) const
{
    return getFile(owner, name, index);
}

std::unique_ptr<char16_t[]> TMuFileBase::getImage(const QObject *owner, const QStringList &list,
                                                  int index) const
{
    return getFile(owner, list, index);
}

void TMuFileBase::setPage(int page)
{
    // Pages outside 0..m_nPageCount-1 are ignored. init() and close() set the count to 1, so only
    // page 0 is taken then.
    if (page >= 0 && page < m_nPageCount)
        m_nPage = page;
}

TMuFileBase *TMuFileBase::getMuFileLast()
{
    TMuFileBase *level = this;
    while (level->m_pNext)
        level = level->m_pNext.get();
    return level;
}

TMuFileBase *TMuFileBase::getMuFileLastSub()
{
    return m_pNext ? getMuFileLast() : nullptr;
}

// Walks to the parent of the deepest level and closes that level. With this→A, A is closed but
// stays linked and the result is false. With this→A→B, B is closed and freed, and the result is
// true.
bool TMuFileBase::closeLast()
{
    if (!m_pNext)
        return false;
    TMuFileBase *parent = this;
    while (parent->m_pNext->m_pNext)
        parent = parent->m_pNext.get();
    parent->m_pNext->close();
    if (parent == this)
        return false; // this instance's own next level stays linked
    parent->m_pNext.reset();
    return true;
}

void TMuFileBase::addArrayList(const QObject *owner, QStringList &list, const QString &name)
{
    // Names that hold the owner's temporary path (compared lower-cased) are skipped. The duplicate
    // test ignores case.
    if (!owner || isEmptyOrZero(name))
        return;
    if (name.toLower().contains(MuUtils::getTempPath(owner).toLower()))
        return;
    if (!list.contains(name, Qt::CaseInsensitive))
        list.append(name);
}

// Empty entries go first. Then entries are removed from the end back to the last archive. With
// [a.zip, b.txt], "c.txt" gives [a.zip, c.txt], while "d.zip" removes a.zip as well and gives
// [d.zip].
void TMuFileBase::changeListLast(const QObject *owner, QStringList &list, const QString &name)
{
    if (!owner || isEmptyOrZero(name))
        return;
    if (name.toLower().contains(MuUtils::getTempPath(owner).toLower()))
        return;
    list.removeAll(QString());
    const bool nameIsArchive = MuUtils::getType(name) == MuFileTypes::TYPE_ZIP;
    while (!list.isEmpty()) {
        const bool lastIsArchive = MuUtils::getType(list.last()) == MuFileTypes::TYPE_ZIP;
        if (lastIsArchive && !nameIsArchive)
            break;
        list.removeLast();
        if (lastIsArchive)
            break;
    }
    list.append(name);
}

QStringList TMuFileBase::toArrayList(const QObject *owner) const
{
    QStringList list;
    // Stops at the first level that is not opened, even when deeper levels are. m_sThird is always
    // empty, so addArrayList skips it.
    for (const TMuFileBase *level = this; level && level->m_bOpened; level = level->m_pNext.get()) {
        addArrayList(owner, list, level->m_sFileName);
        addArrayList(owner, list, level->m_sThird);
    }
    return list;
}

// Empty items are left out, so no doubled tabs appear.
QString TMuFileBase::toString(const QStringList &list)
{
    QString out;
    for (const QString &item : list) {
        if (item.isEmpty())
            continue;
        if (!out.isEmpty())
            out += u'\t';
        out += item;
    }
    return out;
}

QString TMuFileBase::toString(const QObject *owner) const
{
    return toString(toArrayList(owner));
}

namespace MuUtils {

MuFileTypes::MuFileType getType(const QString &name)
{
    // The order differs from classify. Archives come first and PDF comes before image, so "x.pdf"
    // gives TYPE_PDF here but TYPE_IMAGE from getFileType. The Text list is never consulted.
    if (checkFileExt(name, TMuFileBase::getExtZip()))
        return MuFileTypes::TYPE_ZIP;
    if (checkFileExt(name, TMuFileBase::getExtEbook()))
        return MuFileTypes::TYPE_EBOOK;
    if (checkFileExt(name, TMuFileBase::getExtPdf()))
        return MuFileTypes::TYPE_PDF;
    if (checkFileExt(name, TMuFileBase::getExtImage(false)))
        return MuFileTypes::TYPE_IMAGE;
    return MuFileTypes::TYPE_TEXT;
}

} // namespace MuUtils
