#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QObject;

namespace MuFileTypes {

// Kinds of document told apart by the extension of a name (there is no 7).
enum MuFileType : int32_t {
    TYPE_NONE = 0,
    TYPE_TEXT = 1,
    TYPE_HTML = 2,
    TYPE_IMAGE = 3,
    TYPE_EBOOK = 4,
    TYPE_PDF = 5,
    TYPE_ZIP = 6,
    TYPE_ISS = 8,
};

} // namespace MuFileTypes

namespace MuUtils {
// The kind of a name by its extension, first hit of the lists below: archive, e-book,
// PDF, image (PDF included), else text. Never TYPE_NONE, TYPE_HTML or TYPE_ISS.
MuFileTypes::MuFileType getType(const QString &name);
} // namespace MuUtils

// The file-kind registry: decides from a file name what kind of document it is.
//
// The extension lists are ";"-separated, written with their leading dot, in lower case.
// A name matches a list by its extension exactly as written, so an upper-case extension
// matches nothing and counts as an unknown kind (which is text and supported). Callers
// that want a case-insensitive answer lower-case the name first.
//
// An instance also carries a small API for opening nested containers level by level.
class TMuFileBase {
public:
    static QString m_sExtList_Text;
    static QString m_sExtList_Source;
    static QString m_sExtList_Html;
    static QString m_sExtList_Image; // holds ".pdf" too
    static QString m_sExtList_Ebook;
    static QString m_sExtList_Pdf;
    static QString m_sExtList_Iss;
    static QString m_sExtList_Zip;
    static QString m_sExtList_Hide; // never offered as documents
    static QString m_sExtList_Font;
    static QString m_sExtList_MuImg; // image lists of image-only chapters

    static constexpr int32_t ZIP_ALL = 0;
    static constexpr int32_t ZIP_TEXT = 1;
    static constexpr int32_t ZIP_IMAGE = 2;
    static constexpr int32_t ZIP_ZIP = 4;

    TMuFileBase();
    ~TMuFileBase();
    TMuFileBase(const TMuFileBase &) = delete;
    TMuFileBase &operator=(const TMuFileBase &) = delete;

    // --- Classifiers ---
    // Text and HTML 1, image 3 (PDF included), e-book 4, PDF 5, archive 6, song text 8, else 0.
    static MuFileTypes::MuFileType getFileType(const QString &name);
    // The same, but HTML gives 2.
    static MuFileTypes::MuFileType getFileTypeEx(const QString &name);
    static bool isTextFile(const QString &name, bool zipCounts);
    static bool isImageFile(const QString &name, bool zipCounts);
    static bool isSupportFile(const QString &name, bool zipCounts);

    // --- List builders ---
    static QString getExtAll();
    static QString getExtText(bool withZip);
    static QString getExtTextOnly();
    static QString getExtHtml(bool withZip);
    static QString getExtImage(bool withZip);
    static QString getExtImageOnly();
    static QString getExtImage_NoPdf();
    static QString getExtPdf();
    static QString getExtIss();
    static QString getExtMuImg();
    static QString getExtZip();
    static QString getExtEbook();
    static QString getExtFont();
    static QString getExtHide();

    // --- List setters ---
    static void setExtList_Image(const QString &list); // empty or "0" also empties the Pdf list
    static void setExtList_Text(const QString &list);  // empty or "0" also empties Html and Ebook
    static void setExtList_Pdf(const QString &list);
    static void setExtList_Zip(const QString &list);
    static void setExtList_Ebook(const QString &list);

    // --- Nested containers, level by level ---
    void init();
    bool isOpened() const { return m_bOpened; }
    void setOpened(bool opened) { m_bOpened = opened; }
    bool isOpenSub() const { return m_bOpenSub; }
    void setOpenSub(bool openSub) { m_bOpenSub = openSub; }

    bool open(QString name, QString sub);
    bool open(const QString &name);
    bool open();
    void close();

    MuFileTypes::MuFileType getType() const { return m_nType; }
    void setType(MuFileTypes::MuFileType type) { m_nType = type; }
    MuFileTypes::MuFileType getTypeLast() const { return m_nType; }

    // The position of a name in the list ("#" prefix dropped, digits read as a number); 0
    // when not found.
    int indexOf(const QStringList &list, const QString &name) const;
    int indexOf(const QString &name) const;

    QString getFileNameSub(int index);
    QString getFileNameSub(const QString &name);

    QString getFile_Name(int index) const;
    QString getFile_Name(const QString &name) const;
    QString getFile_Name(const QString &name, int defaultIndex) const;
    QString getFile_Name(const QStringList &list, int index) const;

    // The whole stored file as NUL-terminated UTF-16 text, whatever the index or name;
    // null when it cannot be read (or, for the list forms, when the list is empty).
    std::unique_ptr<char16_t[]> getFile(const QObject *owner, int index) const;
    std::unique_ptr<char16_t[]> getFile(const QObject *owner, const QString &name) const;
    std::unique_ptr<char16_t[]> getFile(const QObject *owner, const QString &name, int defaultIndex) const;
    std::unique_ptr<char16_t[]> getFile(const QObject *owner, const QStringList &list, int index) const;
    std::unique_ptr<char16_t[]> getText(const QObject *owner, int index) const;
    std::unique_ptr<char16_t[]> getText(const QObject *owner, const QString &name) const;
    std::unique_ptr<char16_t[]> getText(const QObject *owner, const QString &name, int defaultIndex) const;
    std::unique_ptr<char16_t[]> getText(const QObject *owner, const QStringList &list, int index) const;
    std::unique_ptr<char16_t[]> getImage(const QObject *owner, int index) const;
    std::unique_ptr<char16_t[]> getImage(const QObject *owner, const QString &name) const;
    std::unique_ptr<char16_t[]> getImage(const QObject *owner, const QString &name, int defaultIndex) const;
    std::unique_ptr<char16_t[]> getImage(const QObject *owner, const QStringList &list, int index) const;
    std::unique_ptr<char16_t[]> getImage() { return nullptr; }
    std::unique_ptr<char16_t[]> getImageLast() { return nullptr; }
    std::unique_ptr<char16_t[]> getFileLast() { return nullptr; }

    int getPagePart() const { return m_nPagePart; }
    int getPage() const { return m_nPage; }
    void setPage(int page);
    int getPageMax() const { return static_cast<int>(m_arrZipList.size()); }

    QStringList &getZipList() { return m_arrZipList; }
    QStringList &getTocList() { return m_arrTocList; }
    QStringList &getFolderList() { return m_arrFolderList; }

    // The deepest level reached through the next-level links (this instance when none).
    TMuFileBase *getMuFileLast();
    // The same, but null when this instance has no next level.
    TMuFileBase *getMuFileLastSub();
    int getPageLast() { return getMuFileLast()->getPage(); }
    int getPageMaxLast() { return getMuFileLast()->getPageMax(); }
    QStringList &getZipListLast() { return getMuFileLast()->getZipList(); }
    QStringList &getTocListLast() { return getMuFileLast()->getTocList(); }
    QStringList &getFolderListLast() { return getMuFileLast()->getFolderList(); }
    bool closeLast();

    // Appends a name outside the temporary folder that the list does not hold yet.
    static void addArrayList(const QObject *owner, QStringList &list, const QString &name);
    // Replaces the tail of the list after its last archive by name (an archive name
    // replaces that archive too).
    static void changeListLast(const QObject *owner, QStringList &list, const QString &name);
    QStringList toArrayList(const QObject *owner) const;
    static QString toString(const QStringList &list);
    QString toString(const QObject *owner) const;

private:
    bool m_bOpened = false;
    bool m_bOpenSub = false;
    QStringList m_arrZipList;
    QStringList m_arrTocList;
    QStringList m_arrFolderList;
    MuFileTypes::MuFileType m_nType = MuFileTypes::TYPE_IMAGE;
    int32_t m_nPageCount = 1;
    int32_t m_nPage = 0;
    int32_t m_nPagePart = 1;
    QString m_sSubName;
    QString m_sFileName;
    QString m_sThird; // never set
    std::unique_ptr<TMuFileBase> m_pNext;
    bool m_bInit = false;
};

// The process-wide file-kind registry.
extern TMuFileBase MuFileBase;
