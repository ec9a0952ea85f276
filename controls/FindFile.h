#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Lists the files of a folder (and, with FindSubFolder, of every folder below it)
// whose names match a name-and-extension mask, and the folders it went through.
//
// The mask is a name part, a "." and an extension part ("*.lng", "ab*.txt"); each
// part is "*" (anything), a prefix followed by "*", or an exact text, compared
// ignoring case. "?" is an ordinary character.
//
// Hidden entries are those whose name starts with "."; system entries are devices,
// pipes and sockets. Linked folders are followed, but no folder is searched twice in
// one Find, so link cycles end.
class TFindFile : public QObject {
    Q_OBJECT

public:
    // Asked before a folder is listed and searched; folder ends with "/", accept comes
    // in true and a handler sets it false to skip that folder.
    using FolderEvent = std::function<void(QObject *sender, const QString &folder, bool &accept)>;

    explicit TFindFile(QObject *owner = nullptr);
    ~TFindFile() override;

    // The folder to search, always ending with "/" ("/" at first).
    QString Directory() const { return FDirectory; }
    QString Path() const { return FDirectory; }
    // An empty text means the program folder; a missing closing "/" is added.
    void SetDir(const QString &folder);

    // The mask, "*.*" at first; an empty text becomes "*.*".
    QString Ext() const { return FExt; }
    void SetExt(const QString &mask);

    bool ShowHidden() const { return FShowHidden; }
    void SetHidden(bool value) { FShowHidden = value; }
    bool ShowSystem() const { return FShowSystem; }
    void SetSystem(bool value) { FShowSystem = value; }
    // Stored only; the search does not look at it.
    bool ShowArchive() const { return FShowArchive; }
    void SetArchive(bool value) { FShowArchive = value; }
    // Files are listed as folder + name (true) or as bare names.
    bool ShowFolder() const { return FShowFolder; }
    void SetFolder(bool value) { FShowFolder = value; }

    bool FindSubFolder = false;
    FolderEvent OnFolder;

    // Results of the last Find, in search order (depth first). Callers may sort or
    // rewrite them.
    QStringList FileList;
    QStringList FolderList;

    // Replaces both lists with a new search of Directory; the number of files found.
    int Find();

    // Splits at the last ".": "a.b.txt" gives "a.b" and "txt", ".x" gives "" and "x",
    // "readme" gives "readme" and "".
    static void SplitFileName(const QString &text, QString &name, QString &ext);

    // The mask test of one part (name or extension), see the class comment.
    static bool FileNameComp(const QString &text, const QString &mask);

protected:
    // Searches one folder (ending with "/") and, with FindSubFolder, its subfolders.
    void FindFunc(const QString &folder);

private:
    bool FirstVisit(const QString &folder);
    void AddFile(const QString &folder, const QString &fileName, const QString &nameMask,
                 const QString &extMask);

    QString FDirectory = QStringLiteral("/");
    QString FExt = QStringLiteral("*.*");
    bool FShowHidden = false;
    bool FShowSystem = false;
    bool FShowArchive = true;
    bool FShowFolder = true;
    QSet<QString> m_visited; // canonical paths of the folders searched by this Find
};
