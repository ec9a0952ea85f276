#pragma once

#include "forms/Frame_DrivePanel.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QLabel;
class QTimer;
class QToolButton;
class TfraFile;
class TMuConfig;
class TRecentLists;

// What the open dialog reads and changes of the program's: the settings store (its size
// and column widths), the recent-file and favourite-folder lists (marked, listed and
// changed by the file panel) and the open filter text. What is missing stays empty.
struct TDialogOpenSources {
    TMuConfig *Store = nullptr;
    TRecentLists *Lists = nullptr;
    QString OpenFilter;
};

// The large-button open dialog for touch screens: buttons for the desktop, documents
// and downloads folders, a bar of mounted volumes, the file panel with its modes and
// preview, and OK and Cancel. Its window makes one on first use and keeps it, so the
// folder, mode, sort order, column widths, size and folder history survive between
// uses. The callers use the DialogOpen_ functions below.
class TfrmDialogOpen : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDialogOpen(QWidget *owner = nullptr, TVolumeSource volumes = SystemVolumes,
                            TDialogOpenSources sources = {});
    const TDialogOpenSources &Sources() const { return m_sources; }
    ~TfrmDialogOpen() override;

    // The start-folder rules: an empty path keeps the current start folder; a volume root
    // written without its trailing "/" ("/media/usb") asks for that volume: the start
    // folder when it lies there, else the folder last remembered there, else its root;
    // what is still empty becomes the documents folder.
    QString ResolveStartPath(const QString &path) const;
    // Remembers the folder as the last one of its volume.
    void RememberDriveFolder(const QString &path);
    // Resolves and stores the start folder; the next showing opens it.
    void SetStartPath(const QString &path);
    QString DriveOf(const QString &path) const;

    void ShowMsg(const QString &text, int milliseconds);
    void HideMsg();
    // Puts "파일탐색" down and clears the preview when it was not down.
    void SetFileMode();
    bool IsAccepted() const { return m_accepted; }

    void btnOkClick();
    void btnCancelClick();
    void btnFile_FileClick();
    void btnFile_UpClick();
    void btnFile_FavorClick();
    void btnFile_HistoryClick();
    void btnFolder_DeskTopClick();
    void btnFolder_DocumentsClick();
    void btnFolder_DownLoadsClick();
    void fraDrivebtnDrive1Click(QObject *sender);
    void fraFilelvFileDblClick();

    bool m_bShown = false;
    QString m_sStartPath;
    QStringList m_slDriveFolders; // one remembered folder per volume, in the order first seen
    QString m_sFileName;
    QStringList m_slFiles;

    TfraDrive *fraDrive = nullptr;
    TfraFile *fraFile = nullptr;
    QToolButton *btnFolder_DeskTop = nullptr;
    QToolButton *btnFolder_Documents = nullptr;
    QToolButton *btnFolder_DownLoads = nullptr;
    QToolButton *btnFile_File = nullptr;
    QToolButton *btnFile_Up = nullptr;
    QToolButton *btnFile_Favor = nullptr;
    QToolButton *btnFile_History = nullptr;
    QToolButton *btnOk = nullptr;
    QToolButton *btnCancel = nullptr;
    QLabel *pnlMsg = nullptr;
    QTimer *tmMsg = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

public:
    void done(int result) override;

private:
    TDialogOpenSources m_sources;
    void FormShow();
    void ApplySettings();
    void CentreMsg();
    void OpenFileMode(const QString &folder);
    QToolButton *makeButton(const QString &name, const QString &text, int width);

    bool m_accepted = false;
    bool m_startPathNew = false; // a start folder was handed in since the last showing
};

// ---- Entry points (main thread). The dialog belongs to the window that uses it (owner,
// never null): a child of it, made on the first call that needs it and kept as long as
// the window.

// Creates the window's dialog when it does not exist yet (with that volume source and
// those sources).
TfrmDialogOpen *DialogOpen_Create(QWidget *owner, TVolumeSource volumes = SystemVolumes,
                                  const TDialogOpenSources &sources = {});
// The window's dialog, or null before it was created.
TfrmDialogOpen *DialogOpen_Instance(const QWidget *owner);
// Deletes the window's dialog (at the window's end; tests).
void DialogOpen_Free(const QWidget *owner);

// Shows the dialog modally; after OK files holds the chosen files in list order
// ("/" paths) and the result is true; after Cancel files is empty.
bool DialogOpen_GetFiles(QWidget *owner, QStringList &files);
// Shows the dialog modally; the first chosen file, or "" after Cancel.
QString DialogOpen_GetFile(QWidget *owner);
// Sets the folder the next showing opens (see ResolveStartPath); shows nothing.
void DialogOpen_SetPath(QWidget *owner, const QString &path);
// True once the window's dialog has been shown.
bool DialogOpen_IsShown(const QWidget *owner);
// The dialog's outer size and the preview's width; false while there is no dialog.
bool DialogOpen_GetSize(const QWidget *owner, int &width, int &height, int &preview);
// See TfrmDialogOpen::SetFileMode; false while there is no dialog.
bool DialogOpen_SetFileMode(const QWidget *owner);
// Shows a message over the dialog for that many milliseconds; nothing without dialog.
void DialogOpen_ShowMsg(const QWidget *owner, const QString &text, int milliseconds);
// The recent-file list of the dialog's sources, newest first.
bool DialogOpen_GetHistory(const QWidget *owner, QStringList &list);
// The favourite folders of the dialog's sources that exist, newest first, each ending
// with "/".
bool DialogOpen_GetFolders(const QWidget *owner, QStringList &list);
