#pragma once

// The reading commands of the main window: bookmarks, copying and deleting the block,
// finding text, going to a line, and the settings dialog. They reach the window only
// through TReadingWindow.

#include "app/CommandTable.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;
class TMuViewText;
class TMuWindowState;
class TfrmBookMark;
class TfrmOption;
struct TMuOptionWindow;
class TMuSettings;

// What the reading commands need from the main window.
struct TReadingWindow {
    QWidget *Window = nullptr;
    // The settings and the window's own settings, which the settings dialog edits.
    TMuSettings *Settings = nullptr;
    TMuOptionWindow *OptionWindow = nullptr;
    std::function<bool()> HasView;
    std::function<void()> HideOverlays;
    std::function<void(const QString &text, int ms)> ShowMessage;
    // Opens a file-info line (a bookmark) in a tab at a position (a text offset); false
    // when it could not be opened.
    std::function<bool(const QString &line, int position)> OpenDocument;
    std::function<void()> FocusView;
    // The find dialog's not-found notice is up (the end-of-document questions wait).
    std::function<void(bool up)> SetMsgBoxUp;
    // The find dialog is active: the window's own key handling steps aside (off).
    std::function<void(bool on)> SetKeyPreview;
    // Optional: the title list follows a changed text.
    std::function<void()> RefreshTitleList;
    // The settings dialog's requests.
    std::function<void()> CloseAllDocuments;
    std::function<void()> LoadBitmapFonts;
    std::function<void()> ApplySettings;
    std::function<bool()> SaveOptions;
    std::function<void(const QString &memo)> LoadUserHotKeys;
    // The file-drop target is attached to the window again after the dialog.
    std::function<void()> AttachDropTarget;
};

class TReadingCommands {
public:
    TReadingCommands(TMuWindowState &state, TReadingWindow window);

    static std::vector<TMuCommandRow<TReadingCommands>> Rows();

    // Opens the settings dialog on a page (TOptionPage) with its events wired.
    // The favourites action: the settings on their favourites page.
    void actFolderEditExecute();
    void ShowOptions(int pageIndex);
    // Sets the settings dialog's events to the window's handlers.
    void WireOptionDialog(TfrmOption &dialog);

    void actBookMarkAddExecute();
    void actBookMarkViewExecute();
    void actCopyAllExecute();
    void actBlockCopyExecute();
    void actBlockDelExecute();
    void actTextFindExecute();
    void actTextFindNextExecute();
    void actLineMoveExecute();
    void actPageMoveExecute() {}
    void actOptionExecute();

private:
    // The current document's view; null while no document is open.
    TMuViewText *DocumentView() const;
    void HideOverlays() const;
    void MoveBookMarks(bool fromRegistry, bool toRegistry) const;

    TMuWindowState &m_state;
    TReadingWindow m_window;
    // The bookmark window while it is open.
    QPointer<TfrmBookMark> m_bookMarks;
};
