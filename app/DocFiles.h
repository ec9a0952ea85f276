#pragma once

#include "view/MuViewTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QUrl;
class TDocAddress;
class QWidget;
class TDocTabs;
class TMuConfig;
class TMuSettings;
class TMuViewText;
class TRecentLists;
struct TMuOption;

// Opens a document with the desktop's application for its type (QDesktopServices::openUrl
// when none is set); true when it did.
using TFileOpener = std::function<bool(const QUrl &file)>;

// The file commands of the main window that act on whole documents: open, save,
// save as, save as wrapped rows, reload, the previous and next document of the same
// folder or container (by command and when the reader pages past either end), delete
// and the external editor. They work on the window's current document through the tab
// operations of TDocTabs; what they ask of the window they signal.
//
// A document's disk file is the first level of its address. Nothing here writes into
// or deletes a container behind the user's back: Save writes in place only a plain
// text document read from disk as text, and deleting a member of a container asks
// about the container by name, since the whole container goes.
class TDocFiles : public QObject {
    Q_OBJECT

public:
    // The two notices of the previous and next commands; they are not translated.
    static const QString kFirstFileText; // "첫 파일입니다."
    static const QString kLastFileText;  // "마지막 파일입니다."

    // lists: the recent files (the open dialog's start folder, a deleted document
    // leaves them); store and openFilter: the large open dialog's store and the
    // choosers' filter text, read as a chooser opens; window: the owner of the dialogs.
    TDocFiles(TDocTabs &tabs, const TMuSettings &settings, TRecentLists &lists, TMuConfig &store,
              std::function<QString()> openFilter, QWidget &window, QObject *owner = nullptr);
    TDocFiles(const TDocFiles &) = delete;
    TDocFiles &operator=(const TDocFiles &) = delete;

    // The open command: every file chosen opens at its saved place. With
    // "Dialog.Open.Tablet" the large-button open dialog chooses, else the standard chooser.
    void Open();
    // Ctrl+S, Save As and the wrapped rows go the one save road (TDocSave).
    void Save();
    // Writes the selected block, else the whole text, to a file and encoding chosen.
    void SaveAs();
    // Writes the rows as the view wraps them, one LF between rows.
    void SaveWordWrap();
    // Reads the document again (encoding detected anew) at the place of its top row.
    void Reload();
    // The address of the document after (before) the current one, or "".
    QString OpenSiblingFile(bool next);
    // Loads that neighbour into the current tab; without one a notice says so.
    bool OpenNeighbour(bool next);
    // The reader paged before the first (next false) or past the last row: opens the
    // neighbour by "File.Open.Next", at its end or its top. MsgBoxUp is set
    // meanwhile; a call while it is set does nothing.
    void FileEnd(bool next);
    // Set while an end-of-document question (or a find notice) is up.
    bool MsgBoxUp() const { return m_bMsgBoxUp; }
    void SetMsgBoxUp(bool up) { m_bMsgBoxUp = up; }
    // Deletes the document's disk file after asking, to the trash by "File.Delete".
    void Delete();
    // Starts the external editor "Editor" with the document's disk file; without an
    // editor set, the desktop opens the document with the application for its type.
    // A start that fails says so; "Editor.Execute" then does not end the program.
    void Edit();
    // What opens a document without an editor set; an empty one is the desktop.
    void SetFileOpener(TFileOpener opener) { m_opener = std::move(opener); }

signals:
    // The quick menu and the encoding menu are hidden.
    void HideOverlaysRequested();
    // A short notice in the middle of the window for ms milliseconds.
    void MessageRequested(const QString &text, int ms);
    // The program ends (the editor took the document over).
    void ExitRequested();

private:
    void OpenWithLargeDialog();
    TMuViewText *CurrentDocument() const;
    void CloseOverlays();
    QString DeleteQuestion(const TDocAddress &address) const;

    const TMuOption &Option() const;

    TDocTabs &m_tabs;
    const TMuSettings &m_settings;
    TRecentLists &m_lists;
    TMuConfig &m_store;
    const std::function<QString()> m_openFilter;
    QWidget &m_window;
    TFileOpener m_opener;
    bool m_bMsgBoxUp = false;
    // The last file the open dialog returned: the next one starts in its folder.
    QString m_sLastOpened;
};

// The document after (before) diskFile in its folder: the supported files of the
// folder in natural order (NaturalSorted with width 16, natural as "File.Open.AI"), each
// file once, names that differ only in case too. "" when the folder gives none, when
// diskFile (by its exact name) is not among them, and at either end (there is no
// wrap-around).
QString DocFiles_FolderNeighbour(const QString &diskFile, bool next, bool natural);

// The neighbour of a view's document: inside its containers first (the next member,
// climbing to the container's own neighbour), then in the disk file's folder. Images
// and PDF files only look at the folder, in natural order when natural. "" when there is
// none.
QString DocFiles_SiblingFile(TMuViewText *view, bool next, bool natural);

// The view's rows as it wraps them: each without its trailing LF and then CR, rows
// joined by one LF, none after the last.
QString DocFiles_WrappedText(const TMuViewText *view);

// The message of an editor that could not be started ("String.EditorError").
QString DocFiles_EditorErrorText();

// How the external editor is started: the program as set, with the document's disk
// file as its one argument, or no argument without a document. An editor named
// "kestrow.exe" (any case) gets "<file>?<position>?" instead, position being the
// offset of the top row's first character.
struct TEditorCommand {
    QString program;
    QStringList arguments;
};
TEditorCommand DocFiles_EditorCommand(const QString &editor, const QString &diskFile, int position);
