#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Message-box flags and answers keep the Windows numbers the program's callers use.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;
inline constexpr int MB_TYPEMASK = 0xF;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_ICONMASK = 0xF0;
inline constexpr int MB_DEFBUTTON1 = 0x000;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;
inline constexpr int MB_DEFMASK = 0xF00;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Every message box and every file or folder chooser of the program goes through
// here, so that tests can answer them without a modal loop: a hook, installed only for
// the life of a ScopedHooks (the program itself installs none), replaces the real
// dialog and returns the answer a person would have given.
namespace MuDialogs {

struct MessageRequest {
    QWidget *parent = nullptr;
    QString caption;
    QString text;
    int flags = MB_OK; // button set, icon and default button
};

// The answer: one of IDOK ... IDNO.
using MessageHook = std::function<int(const MessageRequest &)>;

enum class FileDialogKind { OpenFile, OpenFiles, SaveFile, Folder };

struct FileAnswer;

// Asked when a chooser would close with a name chosen: false keeps it open (the check
// has said why itself).
using FileCheck = std::function<bool(const FileAnswer &answer)>;

struct FileRequest {
    FileDialogKind kind = FileDialogKind::OpenFile;
    QWidget *parent = nullptr;
    QString caption;
    QString directory;     // the folder shown first
    QString fileName;      // the name proposed
    QString filter;        // Qt's form: "Text (*.txt *.text);;All files (*)"
    int filterIndex = 1;   // the filter chosen, counted from 1
    QString defaultSuffix; // added to a saved name without an extension
    // A save chooser never asks about an existing file itself: the check does, once.
    FileCheck check;
};

struct FileAnswer {
    bool accepted = false;
    QStringList files;   // full paths; for a folder chooser the folder
    int filterIndex = 1; // the filter in use when the dialog closed, from 1
};

using FileHook = std::function<FileAnswer(const FileRequest &)>;

// The answer Enter gives a message box of flags: its default button's.
int defaultAnswer(int flags);

// Shows a message box (or asks the hook) and returns the button chosen.
int messageBox(QWidget *parent, const QString &caption, const QString &text, int flags);

// Shows a file or folder chooser (or asks the hook). A name the request's check refuses
// keeps the chooser open; a hook is asked again then, and the same answer refused twice
// ends the chooser as cancelled, as a person would end it.
FileAnswer chooseFile(const FileRequest &request);

// The first chosen path, or "" when the chooser was cancelled.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &filter);
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &directory,
                             const QString &filter);
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &fileName,
                        const QString &filter);
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &directory);

// The names of entries (bytes) that a chooser lists as shown: the toolkit shows a name
// that is not UTF-8 with U+FFFD for its other bytes, so several names may show alike.
QList<QByteArray> entriesShownAs(const QString &shown, const QList<QByteArray> &entries);

// A path as a chooser handed it back, matched to the files it shows: each part holding
// U+FFFD stands for the one entry of its folder that shows that way.
struct ChosenPath {
    // The path, as FileNameBytes::decode keeps the bytes of the entries matched; a
    // part no entry shows as stays as it was given.
    QString path;
    // Several entries of one folder show as the part given: no one file is meant.
    bool several = false;
};
ChosenPath matchShownPath(const QString &path);

// A filter in the stored form, pairs of description and masks split by "|"
// ("Text|*.txt;*.text|All|*.*"), in Qt's form ("Text (*.txt *.text);;All (*)").
// "*.*" becomes "*" so that names without an extension show too.
QString qtFilter(const QString &storedFilter);

// The colour chooser: color (0x00BBGGRR) is shown first and takes the colour chosen;
// false, with color untouched, when the chooser was cancelled. The hook answers the
// same way in place of the real chooser.
using ColorHook = std::function<bool(QWidget *parent, int &color)>;
bool chooseColor(QWidget *parent, int &color);

// The real dialogs for one scope, whatever hooks the scopes around it hold.
struct RealDialogs {};

// Hooks for one scope (a test): the innermost scope alive that holds a hook of a kind
// answers that kind; a null hook leaves that kind to the scopes around it. Scopes may
// end in any order.
class ScopedHooks {
public:
    explicit ScopedHooks(MessageHook message, FileHook file = nullptr, ColorHook color = nullptr);
    explicit ScopedHooks(RealDialogs);
    ~ScopedHooks();
    ScopedHooks(const ScopedHooks &) = delete;
    ScopedHooks &operator=(const ScopedHooks &) = delete;

    // The hooks that answer now; null where the real dialog comes up.
    static const MessageHook *Message();
    static const FileHook *File();
    static const ColorHook *Color();

private:
    template <class Hook> static const Hook *Find(Hook ScopedHooks::*hook);

    MessageHook m_message;
    FileHook m_file;
    ColorHook m_color;
    bool m_real = false;
    ScopedHooks *m_outer = nullptr;
};

} // namespace MuDialogs
