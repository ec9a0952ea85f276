#pragma once

#include "app/CommandTable.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TfrmTitleList;
class TfrmTitleListOption;
class TMuScreenSource;
class TMuViewText;
class TMuWindowState;

// What the title-list commands need from the main window.
struct TTitleListWindow {
    // The window the title list stands beside and is owned by; its moves and resizes
    // move the title list along.
    QWidget *Window = nullptr;
    // Whether a document tab exists (the current view is then a document's).
    std::function<bool()> HasDocument;
    // Set while the close-all command runs: the lists are not rebuilt per closed tab.
    std::function<bool()> CloseAllRunning;
    // Loads a file entry chosen in the title list into the current view.
    std::function<void(const QString &entry)> OpenEntry;
    // Closes the current document (asked from the title list's close key).
    std::function<void()> CloseDocument;
    // Shows the main window and brings it to the front.
    std::function<void()> ShowMain;
    // Hides the quick menu and the encoding menu.
    std::function<void()> HideOverlays;
    // The main window's full-screen mode and the top of its reading area.
    std::function<bool()> FullScreen;
    std::function<int()> ReadingAreaTop;
    // The main window's always-on-top mode.
    std::function<bool()> AlwaysOnTop;
    // Re-attaches the main window's file-drop target.
    std::function<void()> AttachDropTarget;
};

// The main window's side of the title-list window: it makes the window on first use,
// shows and hides it, rebuilds its lists only when the current document changed or a
// rebuild was asked for, keeps it beside and above the main window, and destroys it
// (which stores its options) at shutdown. It also runs the rule-list dialog.
//
// The current document comes from the window state: a tab change refreshes a shown
// title list, the last tab closed empties it.
class TTitleListCommands : public QObject {
public:
    TTitleListCommands(TMuWindowState &state, TTitleListWindow window);
    ~TTitleListCommands() override;
    TTitleListCommands(const TTitleListCommands &) = delete;
    TTitleListCommands &operator=(const TTitleListCommands &) = delete;

    static std::vector<TMuCommandRow<TTitleListCommands>> Rows();

    // The title-list window; null until first shown and after CloseTitleList.
    TfrmTitleList *TitleList() const;
    // A rebuild was asked for and has not happened yet.
    bool RebuildRequested() const { return m_bTitleListRebuild; }

    // Creates the window when needed, brings its lists up to date, shows and places it.
    void ShowTitleList();
    // Hides a shown title list, shows a hidden one.
    void ToggleTitleList();
    // Brings a shown title list up to date; force rebuilds it even for the same document.
    void RefreshTitleList(bool force);
    void ResetTitleList();
    // The title list's refresh command.
    void ReloadTitleList();
    // Places a shown title list once by its position option.
    void PlaceTitleList();
    // Makes a shown title list top-most or not by its top-window option.
    void UpdateTitleListTopMost();
    // Closes and destroys the window, which stores its options.
    void CloseTitleList();
    // The title-list window takes the interface language loaded last.
    void ApplyLanguage();
    // A document was loaded into the current view (also the same file again).
    void DocumentLoaded();

    void actListTitleExecute();
    void actListTypeEditExecute();

    // The screens the title list places itself on (tests); set before the first showing.
    std::shared_ptr<TMuScreenSource> Screens;
    // Shows the rule-list dialog and returns its result; when unset it runs modally.
    std::function<int(TfrmTitleListOption &dialog)> OnShowRuleDialog;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateTitleList();
    void CurViewChanged(TMuViewText *view);
    // The current document's view, or null while none is open.
    TMuViewText *DocumentView() const;
    bool Shown() const;

    TMuWindowState &m_state;
    TTitleListWindow m_window;
    QPointer<TfrmTitleList> m_pTitleList;
    bool m_bTitleListRebuild = false;
};
