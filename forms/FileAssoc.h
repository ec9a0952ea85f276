#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// File associations and the file manager's "open with" entry, per user only.
//
// The settings dialog works on the interface; the desktop backend writes
// freedesktop files under the user's XDG folders and nothing anywhere else:
//   $XDG_DATA_HOME/applications/marlune.desktop       the program's entry, listing
//                                                     every associated MIME type
//   $XDG_DATA_HOME/applications/marlune-view.desktop  "Marlune로 보기", offered under
//                                                     "Open With" for text and any file
//   $XDG_DATA_HOME/mime/packages/marlune.xml          MIME types of our own, for
//                                                     extensions the system does not know
//   $XDG_CONFIG_HOME/mimeapps.list                    default and added associations
// Releasing takes out only what Marlune wrote: its own desktop id from the lines
// of those MIME types, the types of its own package; another program's default
// stays as it was.
class TFileAssoc {
public:
    virtual ~TFileAssoc() = default;

    // Whether the user's current default for the extension (no dot, lower case) is
    // Marlune.
    virtual bool IsFileExtReg(const QString &ext) const = 0;
    // Makes Marlune the default of every extension; an empty list writes nothing.
    // False, with error set, when a file could not be written.
    virtual bool Register(const QStringList &exts, QString &error) = 0;
    // Releases every extension from Marlune.
    virtual bool Unregister(const QStringList &exts, QString &error) = 0;
    // Adds or removes the "Marlune로 보기" entry.
    virtual bool ShellMenuReg(QString &error) = 0;
    virtual bool ShellMenuDel(QString &error) = 0;
};

// A user extension as typed: trimmed, lower-cased, commas and one leading dot
// removed; empty when the result is not 1 to 16 of a-z, 0-9, "_", "+" and "-".
QString FileAssoc_NormalizeExt(const QString &typed);

// The Exec value of a desktop entry that starts program with the chosen files:
// the path in double quotes with the entry's escapes, then %F. Empty for a
// relative path or one holding a control character.
QString FileAssoc_ExecLine(const QString &program);

// mimeapps.list text editing (keyfile form). Lines of other groups and keys, and
// comments, are kept as they are.
// Puts desktopId first in key's list within group (adding group and key as needed).
QString MimeApps_Prepend(const QString &text, const QString &group, const QString &key,
                         const QString &desktopId);
// Takes desktopId out of key's list within group; a list left empty drops its line.
QString MimeApps_Remove(const QString &text, const QString &group, const QString &key,
                        const QString &desktopId);
// The list of desktop ids of key within group.
QStringList MimeApps_Get(const QString &text, const QString &group, const QString &key);

// The desktop backend.
class TXdgFileAssoc : public TFileAssoc {
public:
    static constexpr const char *kDesktopId = "marlune.desktop";
    static constexpr const char *kViewDesktopId = "marlune-view.desktop";
    static constexpr const char *kOwnMimePrefix = "application/x-marlune-";

    // program: the executable's absolute path; empty folders: the user's XDG folders.
    explicit TXdgFileAssoc(QString program, QString dataHome = QString(), QString configHome = QString());

    // The MIME type of an extension; empty when the system knows none. Defaults to
    // Qt's MIME database (which reads the desktop's).
    std::function<QString(const QString &ext)> MimeOf;
    // Runs a desktop database tool with an argument list (never a shell) when it is
    // installed; tests replace it.
    std::function<void(const QString &tool, const QStringList &args)> RunTool;

    bool IsFileExtReg(const QString &ext) const override;
    bool Register(const QStringList &exts, QString &error) override;
    bool Unregister(const QStringList &exts, QString &error) override;
    bool ShellMenuReg(QString &error) override;
    bool ShellMenuDel(QString &error) override;

    QString DesktopFile() const;
    QString ViewDesktopFile() const;
    QString MimePackageFile() const;
    QString MimeAppsFile() const;

    // The MIME type an extension is associated through: the system's, else ours.
    QString MimeTypeFor(const QString &ext) const;

private:
    QStringList registeredTypes() const;
    bool writeDesktopEntry(const QStringList &types, QString &error);
    bool writeMimePackage(const QStringList &ownTypes, QString &error);
    void updateMimeDatabase();

    QString m_program;
    QString m_dataHome;
    QString m_configHome;
};
