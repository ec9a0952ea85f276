#pragma once

#include "app/DocSave.h"
#include "app/LoadWait.h"
#include "app/OpenRequest.h"
#include "view/MuViewTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QStackedLayout;
class QTabBar;
class QWidget;
class TMuSettings;
class TMuViewText;
class TMuWindowState;
class TRecentLists;
class TWholeTextWait;
struct TMuOption;

// The documents of the main window, one tab each. Every tab of the window's tab strip
// holds a TMuViewText made for its document; the window owns those views. Every open
// request (an address read once where it came in) enters through Open: a ".quen"
// package expands into the documents it lists; a request for the current view loads
// there; any other document is shown in the tab that already holds its disk file, or
// in tab 0 when only one document may be open, or in a new view with the default
// view's settings. Every load then goes through the load wait, which finishes a small
// file at once and a large one or a container's member on the thread pool. Titles, tab captions and the
// recent-file list follow every load and close. The tabs are the only ones to change the current view and tab
// of the window's state, and they announce every change of the tab list there. What they ask of the window
// they signal.
class TDocTabs : public QObject {
    Q_OBJECT

public:
    static constexpr int kRowTop = TOpenRequest::kRowTop;
    static constexpr int kRowEnd = TOpenRequest::kRowEnd;
    static constexpr int kRowSaved = TOpenRequest::kRowSaved;

    // state: the current view and tab, which only the tabs change. lists: the recent
    // files, which follow every load and close. load: the wait of the long loads, where
    // requests wait their turn. busy: where what a busy document owes waits (a close,
    // a load or the step after the save question, for its save). tabs: the tab strip,
    // each tab's data its view. mainPanel: the parent of the views, showing them in its
    // stacked layout. window: raised by an open request, the owner of the dialogs.
    // baseTitle: the application title without a document.
    TDocTabs(TMuWindowState &state, const TMuSettings &settings, TRecentLists &lists, TLoadWait &load,
             TWholeTextWait &busy, QTabBar &tabs, QWidget &mainPanel, QWidget &window, QString baseTitle,
             QObject *owner = nullptr);
    ~TDocTabs() override;
    TDocTabs(const TDocTabs &) = delete;
    TDocTabs &operator=(const TDocTabs &) = delete;

    // The entry of every open request. A bare path ending in ".quen" asks first
    // whether to open it as a package. False when nothing was shown. A request made
    // while a long load runs waits for its end (true): requests are opened in the
    // order they came; asking again for the document that loads stops that load first.
    // A long load itself answers true when it starts; a failure shows later, under the
    // document's file name, and leaves no tab behind for it.
    bool Open(const TOpenRequest &request);
    // How many requests have entered Open.
    int OpenCount() const { return m_openCount; }
    // Whether a long load runs, or requests still wait for their turn.
    bool Loading() const { return m_load.Busy(); }
    bool LoadRunning() const { return m_load.Running(); }
    // Asks the running load to stop (Esc does the same).
    void CancelLoad() { m_load.Cancel(); }
    // Asks the current document's running load to stop and keeps its tab for the
    // document that takes its place; false when the current document is not loading.
    bool StopCurrentLoad();
    // The row a load starts at: -888 and -999 stay; with "File.ReadPos" off the
    // top; otherwise a negative row becomes the saved place (which leaves the list).
    // What a failed load tells the user: an extraction's refusal in the user's
    // language, the view's reason, or the general open error.
    static QString LoadErrorText(const TMuViewText &view);
    int ResolveStartRow(const TDocAddress &address, int row);

    // Closes the current tab (after AskSave); false when nothing was closed. When the
    // close has to wait for its document's save, again runs at its end (by default
    // the close of that tab).
    bool CloseView(std::function<void()> again = {});
    // Closes tab after tab until one refuses or none is left.
    void CloseAll();
    bool CloseAllRunning() const { return m_bCloseAll; }

    // The tab showing the request's disk file (compared ignoring case), or -1.
    int FindTab(const TDocAddress &address) const;
    // The view of a tab (a negative index: the selected tab), or null.
    TMuViewText *TabView(int index) const;
    // The window's current view while a document tab exists, else null.
    TMuViewText *CurrentDocument() const;
    bool HasView() const;
    int TabCount() const;

    // Writes a tab's caption from an address. Nothing for an empty path; an index at
    // or past the count means the last tab, a negative one the selected tab.
    void SetTabCaption(int index, const TDocAddress &address);
    // Window caption, application title and tray hint for a document address.
    void UpdateTitle(const TDocAddress &address);
    // The titles without a document.
    void ResetTitle();
    // The selected tab changed: its view becomes the current one.
    void TabSetFileNameChange();

    // Asks, for every changed document, each in front as it is asked about, whether to
    // save it (the program ends); false at the first that says stop, or while the
    // document said yes to is being written: again runs once it is written whole. A
    // document being re-flowed is asked about once its re-flow has ended (again then).
    bool AskSaveAll(std::function<void()> again);
    // The one road of every save; a document being saved keeps its tab and its view
    // until its save ends: closing it or loading into it follows that end.
    TDocSave &Saver() { return m_save; }
    const TDocSave &Saver() const { return m_save; }
    // Where what a busy document owes waits for its end.
    TWholeTextWait &BusyWait() { return m_busy; }

    // The open documents in tab order, one file-info line each at the place its view
    // shows now.
    QStringList FileTabLines() const;
    // Stores every tab's reading place in the recent-file list, the current
    // document last so that it ends up first.
    void SaveViewsToList();
    // Selects the tab showing that address's disk file, when one does.
    void SelectTabOf(const TDocAddress &address);

    // Every document address shown in a tab, in order, as it came in.
    const QStringList &RequestedFiles() const { return m_slRequested; }

signals:
    // Focus to the current view.
    void FocusRequested();
    // The settings go into the current view (a new tab, a switch of tabs, the last one closed).
    void ApplySettingsRequested();
    // A view was made for a new tab: the window hooks its events.
    void ViewCreated(TMuViewText *view);
    // The status bar shows the view (after a load or a switch of tabs).
    void StatusRequested(TMuViewText *view);
    // The quick menu and the encoding menu are hidden.
    void HideOverlaysRequested();
    // The window caption and the application title (task bar, tray).
    void TitleChanged(const QString &caption, const QString &appTitle);
    void HintChanged(const QString &hint);
    // A document was loaded into a view (also the same file again).
    void DocumentLoaded(TMuViewText *view);

private:
    // What follows a load into a tab. A failed load closes the tab of view (if it is
    // still empty) and takes the address off the recent files; when that tab was the
    // selected one, shownBefore comes back to the front.
    struct TTabLoad {
        QPointer<TMuViewText> view;
        QPointer<TMuViewText> shownBefore;
    };

    bool IsPackage(const TDocAddress &address) const;
    // An open request on its way, once it is its turn: the package question, then the
    // current view or a tab.
    bool Route(const TOpenRequest &request);
    // Each document a package lists goes to its tab.
    bool OpenPackage(const TOpenRequest &request);
    // Shows one document in a tab (found, reused or new) and loads it.
    bool ShowInTab(const TOpenRequest &request);
    bool ShowFoundTab(int index, const TOpenRequest &request);
    bool ReuseFirstTab(const TOpenRequest &request);
    // What brings back the document view holds, at the row it is at, should a load in
    // its place fail or be stopped (its place is kept in the recent files too); none
    // when it holds none.
    std::optional<TOpenRequest> DocumentIn(TMuViewText &view);
    bool ShowNewTab(const TOpenRequest &request);
    // Keeps what a stopped load replaced in view for the next load into it; and what was
    // kept so, while view is empty and loads nothing.
    void HandBack(TMuViewText &view, TOpenRequest replaced);
    std::optional<TOpenRequest> HandedBackTo(const TMuViewText &view) const;
    // Keeps the request for the end of the running load, when one runs; false when it
    // may run now.
    bool DeferWhileLoading(const TDocAddress &address, std::function<void()> request);
    // Loads into the current view through the load wait, after the save question for
    // a changed document there (false on "Cancel", the document stays); a failed load
    // closes the tab of that view, wherever it is by then (see TTabLoad); a failed or
    // stopped one brings back the document it replaced there.
    bool Load(const TOpenRequest &request, std::optional<TTabLoad> tab,
              std::optional<TOpenRequest> replaced = std::nullopt);
    // What follows the end of a load, at once or from the thread pool.
    void LongLoadEnded(TLoadWait::Result result);
    // The caption of the view's tab and, when it is the current view, the titles name
    // the address; nothing for an empty address or a view without a tab.
    void NameView(const TMuViewText &view, const TDocAddress &address);
    // A loaded document's title, caption, place, recent-file line and status.
    void ShowLoaded(TMuViewText &view, int row);
    // The error box of a failed load, under the name asked for.
    void TellLoadFailed(const TMuViewText &view, const TDocAddress &requested);
    // After a failed or stopped load: its empty tab closes and its address leaves the
    // recent files.
    void DropFailedLoad(const std::optional<TTabLoad> &tab, const TDocAddress &address);
    // After a failed or stopped load into a view that held a document: that document
    // again, at the place it was left.
    void BringBackReplaced(const QPointer<TMuViewText> &view, const TOpenRequest &replaced);
    int IndexOfView(const TMuViewText *view) const;
    // Closes one tab (after AskSave of its view); the others keep their selection.
    bool CloseTab(int index, std::function<void()> again = {});
    // Asks whether to save a changed document. Yes saves the whole text through Save
    // As and returns false: again runs once the text is written whole. No goes on
    // without saving; false means stop too: Cancel or a cancelled dialog. While a
    // re-flow of the document runs, false: again follows its end, and asks then.
    bool AskSave(TMuViewText *view, std::function<void()> again);

    TMuViewText *CreateView();
    void SelectTab(int index);
    void ShowView(TMuViewText *view);
    void BringWindowForward();
    QStackedLayout *MainStack() const;

    void SetCurrent(TMuViewText *view, int index);
    const TMuOption &Option() const;

    // What the end of a load needs.
    struct TLongLoad {
        QPointer<TMuViewText> view;
        TDocAddress address;
        int row = 0;
        std::optional<TTabLoad> tab;
        // The document the load replaced in its view.
        std::optional<TOpenRequest> replaced;
        // What the view held when the load started (empty: nothing).
        TDocAddress heldBefore;
    };
    // Where both ends of a load meet, at once or from the thread pool: whether the
    // document is in place.
    bool LoadEnded(const TLongLoad &load, TLoadWait::Result result);

    TMuWindowState &m_state;
    const TMuSettings &m_settings;
    TRecentLists &m_lists;
    TLoadWait &m_load;
    TWholeTextWait &m_busy;
    QTabBar &m_tabs;
    QWidget &m_mainPanel;
    QWidget &m_window;
    const QString m_sBaseTitle;
    bool m_bCloseAll = false;
    QStringList m_slRequested;
    int m_openCount = 0;
    std::optional<TLongLoad> m_longLoad;
    // A load stopped for the next document in its view hands the document it replaced
    // back to that view: the next load into it brings that one back should it fail or be
    // stopped too. It belongs to the view alone (a request for another view that comes
    // in between leaves it), lasts until a load into the view starts, and goes with it.
    struct THandedBack {
        QPointer<TMuViewText> view;
        TOpenRequest replaced;
    };
    std::vector<THandedBack> m_handedBack;
    TDocSave m_save{m_window};
};

// The caption of a document's tab: the file names of its levels joined by "#"
// (a trailing picture left out), every "&" doubled so that it shows as itself.
QString MakeTabCaption(const TDocAddress &address);
