#pragma once

#include "controls/DoviAutoPos.h"
#include "services/TitleListRules.h"
#include "view/MuViewText.h"

#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class TMuSettings;
class QAction;
class QActionGroup;
class QKeyEvent;
class QMenu;
class QTabWidget;

// One list of the title-list window. Every entry is a file-info line (a document's
// address, a position and a memo); the list shows the memo. A memo of the form
// "_$_", level digit, title is a contents title drawn with its level.
class TTitleListBox : public QListWidget {
    Q_OBJECT

public:
    explicit TTitleListBox(QWidget *parent = nullptr);

    void addEntry(const QString &line);
    void setEntry(int index, const QString &line);
    // The entry's file-info line; "" outside the list.
    QString entry(int index) const;
    QStringList entries() const;
    // The selected entry's index, -1 when none.
    int selectedIndex() const;
    void selectIndex(int index);
    void setItemHeight(int height);
    int itemHeight() const { return m_itemHeight; }

private:
    int m_itemHeight = 16;
};

// The text a list shows for an entry's memo: a contents title of level 0 as "▣ " and
// the title, of another level as " └ " and the title; any other memo as it is.
QString TitleList_ShownText(const QString &memo);

// The position of an entry's file-info line (0 when the line has none); -1 when the
// line cannot be read.
int TitleList_GetItemPos(const QString &entry);

// The index of the entry whose path parts equal those of line, else of the one whose
// parts equal them ignoring case; entries 1 to the end are tried before entry 0. -1 when
// line is empty or cannot be read, or nothing matches; entries that cannot be read never
// match.
int TitleList_IndexOfFile(const QStringList &entries, const QString &line);

// What the title list asks of the main window when it places itself.
struct TTitleListHost {
    // The main window's full-screen mode: the list then goes to the screen's top right.
    bool fullScreen = false;
    // The top of the reading area (below the menu and a shown tool bar), counted from
    // the top of the main window's client area.
    int readingAreaTop = 0;
};

// The title-list window: a tool window beside the main window that indexes the
// current document. Its file tab lists the documents beside the current one (members
// of its archive, chapters of its book with their contents titles); the other four
// list the post titles its text holds by the title-list rules, all together and by
// kind. Choosing a title scrolls the view to it; choosing a file asks the main window
// to open it. It can also copy the titles, copy one post's text and delete one post.
//
// The window knows the main window only as a widget to stand beside; it is handed the
// current view (none while no document is open) and reaches the rest through its
// events. Closing only hides it; destroying it stores its options in the rule file.
class TfrmTitleList : public QWidget {
    Q_OBJECT

public:
    // The lists in the order the tabs' tags index them.
    enum ListIndex { liAll = 0, liBoard = 1, liDown = 2, liMail = 3, liFile = 4, liCount = 5 };

    // rules: the title-list rules and options the window reads and keeps; settings: the
    // program's settings (the interface language and the rules' storage mode).
    TfrmTitleList(QWidget *mainForm, TTitleListRules &rules, const TMuSettings &settings,
                  std::shared_ptr<TMuScreenSource> screens = TMuScreenSource::system());
    ~TfrmTitleList() override;

    // The view of the current document; null while no document is open. The window
    // does not own it and forgets it when it is destroyed.
    void SetView(TMuViewText *view);
    TMuViewText *View() const { return m_pView; }
    bool HasDocument() const { return m_pView != nullptr; }

    // Where the options and rules are kept: the store the settings' storage mode
    // names at the time of use.
    TListStore Store() const;

    // The main window's close-document key (no modifiers), which the list hands back.
    int CloseDocumentKey = Qt::Key_C;

    // --- Events ------------------------------------------------------------------------

    // A file entry was chosen: load its address into the current view (automatic
    // encoding, the saved position), which refreshes this window in turn.
    std::function<void(TfrmTitleList *sender, const QString &entry)> OnOpenFile;
    // The close-document key was pressed in the window.
    std::function<void(TfrmTitleList *sender)> OnCloseDocument;
    // The rule editor was asked for (menu or Alt+T).
    std::function<void(TfrmTitleList *sender)> OnEditRules;
    // Show the main window and bring it to the front (T or the key left of 1).
    std::function<void(TfrmTitleList *sender)> OnShowMain;
    // The lists were rebuilt by the refresh command: any pending rebuild request is done.
    std::function<void(TfrmTitleList *sender)> OnReloaded;
    // Asked before each placement.
    std::function<void(TfrmTitleList *sender, TTitleListHost &host)> OnGetHost;

    // --- Lists -------------------------------------------------------------------------

    // Empties the lists and gives each title list its current-position entry.
    void resetList();
    // Rebuilds every list for the current document. While the document still loads,
    // each title list holds one entry with LoadingCaption instead, until the next build.
    void makeList();
    static QString LoadingCaption();
    // Selects the entry of the active tab that matches the reading position.
    void selectCurrent();
    // Rebuilds and moves the current-position entries to the view's top row (F5).
    void mnuTitleList_ReloadClick();

    TTitleListBox *list(int index) const;
    // The list of the active tab.
    TTitleListBox *currentList() const { return m_pCurList; }
    // Makes the tab of a list active.
    void showList(int index);
    bool fileTabVisible() const;

    // The file-info text the lists were built for; "" after a reset.
    QString m_sListFile;
    // The file entry opened last from the file list.
    QString m_sLastFile;

    // --- Choosing, keys and commands ----------------------------------------------------

    // A click (or double click) on an entry of a list.
    void chooseEntry(TTitleListBox *box, int index, bool doubleClick);
    // The window's keys; true when the key was used up.
    bool handleKey(TTitleListBox *box, int key, Qt::KeyboardModifiers modifiers);
    // What the window does on a key; empty when the key is not the window's.
    std::function<void()> keyCommand(TTitleListBox *box, int key, Qt::KeyboardModifiers modifiers);

    // Selects in the view the selected post: from its entry to the next one, or to the
    // end of the text for the last; false when there is nothing to select.
    bool selectTitleText();
    // Copies the titles of the current list to the clipboard, each ended by CR LF.
    void mnuTitleList_CopyClick();
    // Copies the selected post's text (Ctrl+C).
    void mnuTitleList_CopyTextClick();
    // Deletes the selected post's text from the document.
    void mnuTitleList_DelClick();
    void mnuTitleList_TrimSpaceClick();

    // --- Options and placement ---------------------------------------------------------

    void loadOption();
    void saveOption();
    // Places the window by the position option (top right of the screen in full screen).
    void PosTimerTimer();
    // Chooses a position option (0 to 5), places the window and stores the options.
    void choosePosition(int mode);
    // Makes the window top-most or not by the top-window option, size and place kept.
    void UpdateTopMost();

    // --- Components, named as the language files name them -----------------------------

    QTabWidget *pcTab = nullptr;
    QWidget *tsFileList = nullptr;
    QWidget *tsAll = nullptr;
    QWidget *tsBoard = nullptr;
    QWidget *tsDown = nullptr;
    QWidget *tsMail = nullptr;
    TTitleListBox *lbFileList = nullptr;
    TTitleListBox *ListBox1 = nullptr;
    TTitleListBox *ListBox2 = nullptr;
    TTitleListBox *ListBox3 = nullptr;
    TTitleListBox *ListBox4 = nullptr;
    QMenu *pmTitleList = nullptr;
    QAction *mnuTitleList_Copy = nullptr;
    QAction *mnuTitleList_CopyText = nullptr;
    QAction *mnuTitleList_Del = nullptr;
    QAction *mnuTitleList_Reload = nullptr;
    QAction *mnuTitleList_Option = nullptr;
    QAction *actTitleList_TopWindow = nullptr;
    QAction *actTitleList_SelectClose = nullptr;
    QMenu *mnuTitleList_Pos = nullptr;
    QAction *mnuTitleList_PosItems[6] = {};
    QActionGroup *mnuTitleList_PosGroup = nullptr;
    QAction *mnuTitleList_SaveSize = nullptr;
    QAction *mnuTitleList_SetFont = nullptr;
    QAction *mnuTitleList_SetColor = nullptr;
    QAction *mnuTitleList_TrimSpace = nullptr;
    TDoviAutoPos *DoviAutoPos = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createComponents();
    void createMenu();
    TTitleListBox *addTab(QWidget *&page, const QString &name, const QString &caption,
                          const QString &listName);
    QString currentPositionEntry() const;
    void fillFileList();
    void fillTitles();
    void updateFileTab();
    void openFileEntry(const QString &entry, bool doubleClick);
    void goToTitle(const QString &entry);

    QPointer<TMuViewText> m_pView;
    QMetaObject::Connection m_firstPageWatch;
    QPointer<QWidget> m_mainForm;
    TTitleListRules &m_rules;
    const TMuSettings &m_settings;
    TTitleListBox *m_lists[liCount] = {};
    TTitleListBox *m_pCurList = nullptr;
};
