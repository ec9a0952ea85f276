#pragma once

#include "app/CommandTable.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class TfrmTitleList;
class TfrmTitleListOption;
class TDocumentViews;
class TMuScreenSource;
class TMuViewText;
class TMuSettings;
class TMuWindowState;
struct TTitleListRules;
class TWindowModes;

// The main window's side of the title-list window: it makes the window on first use,
// shows and hides it, rebuilds its lists only when the current document changed or a
// rebuild was asked for, keeps it beside and above the main window, and destroys it
// (which stores its options) at shutdown. It also runs the rule-list dialog.
//
// The current document comes from the window state: a tab change refreshes a shown
// title list, the last tab closed empties it.
class TTitleListCommands : public QObject {
    Q_OBJECT

public:
    // rules and settings: the title-list rules the window and the rule dialog work on,
    // and the settings they read. window: the window the title list stands beside and is
    // owned by; its moves and resizes move the title list along. readingArea: the part of
    // the window whose top the title list lines up with in full screen.
    TTitleListCommands(TMuWindowState &state, TTitleListRules &rules, TMuSettings &settings,
                       const TDocumentViews &documents, const TWindowModes &modes, QWidget &window,
                       const QWidget &readingArea);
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

signals:
    // A file entry chosen in the title list is loaded into the current view.
    void OpenEntryRequested(const QString &entry);
    // The title list's close key: the current document closes.
    void CloseDocumentRequested();
    // The main window is shown and brought to the front.
    void ShowMainRequested();
    // The quick menu and the encoding menu are hidden.
    void HideOverlaysRequested();
    // The main window's file-drop target is attached again.
    void DropTargetNeeded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateTitleList();
    void CurViewChanged(TMuViewText *view);
    // The current document's view, or null while none is open.
    TMuViewText *DocumentView() const;
    bool Shown() const;

    TMuWindowState &m_state;
    TTitleListRules &m_rules;
    TMuSettings &m_settings;
    const TDocumentViews &m_documents;
    const TWindowModes &m_modes;
    QWidget &m_window;
    const QWidget &m_readingArea;
    QPointer<TfrmTitleList> m_pTitleList;
    bool m_bTitleListRebuild = false;
};
