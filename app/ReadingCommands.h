#pragma once

// The reading commands of the main window: bookmarks, copying and deleting the block,
// finding text, going to a line, and the settings dialog. What they ask of the window
// they signal.

#include "app/CommandTable.h"
#include "app/WholeTextWait.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;
class TAppContext;
class TDocumentViews;
struct TFindHost;
class TMuViewText;
class TMuWindowState;
class TfrmBookMark;
class TfrmOption;
struct TMuOptionWindow;
class TMuSettings;

class TReadingCommands : public QObject {
    Q_OBJECT

public:
    // window: the owner of the dialogs. context: what the program runs with (the settings,
    // the settings store, the bookmark list), which the settings dialog edits and saves
    // with optionWindow, the window's own settings.
    // wholeText: where the commands that need the whole text wait for it.
    TReadingCommands(TMuWindowState &state, const TDocumentViews &documents, TAppContext &context,
                     TMuOptionWindow &optionWindow, QWidget &window, TWholeTextWait &wholeText,
                     QObject *owner = nullptr);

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

signals:
    // The quick menu and the encoding menu are hidden.
    void HideOverlaysRequested();
    // A short notice over the window.
    void MessageRequested(const QString &text, int ms);
    // A file-info line (a bookmark) is opened in a tab at a position (a text offset);
    // opened tells whether it was.
    void OpenRequested(const QString &line, int position, bool &opened);
    void FocusViewRequested();
    // The find dialog's not-found notice is up (the end-of-document questions wait).
    void MsgBoxUpChanged(bool up);
    // The find dialog is active: the window's own key handling steps aside (off).
    void KeyPreviewChanged(bool on);
    // A block was deleted: the posts after it moved, the title list is scanned again.
    void TextChanged();
    // The settings dialog's requests; saved tells whether the settings were written.
    void CloseAllRequested();
    void SaveRequested(bool &saved);
    // The file-drop target is attached to the window again after the dialog.
    void DropTargetNeeded();

private:
    // The current document's view; null while no document is open.
    TMuViewText *DocumentView() const;
    TFindHost FindHost();
    // True when the current document holds its whole text; otherwise command waits for
    // it (see TWholeTextWait), which says so, and false.
    bool WholeText(const char *key, std::function<void()> command);
    void MoveBookMarks(bool fromRegistry, bool toRegistry) const;

    TMuWindowState &m_state;
    const TDocumentViews &m_documents;
    TAppContext &m_context;
    TMuSettings &m_settings;
    TMuOptionWindow &m_optionWindow;
    QWidget &m_window;
    // The bookmark window while it is open.
    QPointer<TfrmBookMark> m_bookMarks;
    TWholeTextWait &m_wholeText;
};
