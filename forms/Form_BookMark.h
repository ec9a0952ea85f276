#pragma once

#include "services/BookMark.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class TMuSettings;
class QAbstractTableModel;
class QPushButton;
class QTimer;
class QTreeView;
class TMuViewText;

// What the bookmark window needs from the main window.
struct TBookMarkHost {
    // The current document view; null when no document is open.
    std::function<void(QObject *sender, TMuViewText *&view)> OnGetView;
    // Opens a bookmark's file-info line at the position (a text offset) in a tab;
    // opened := whether that worked.
    std::function<void(QObject *sender, const QString &line, int position, bool &opened)> OnOpen;
    // The keyboard focus goes back to the current view.
    std::function<void(QObject *sender)> OnFocusView;
    // The program's settings ("BookMark.Close", "IME.Change"); none: both off.
    const TMuSettings *Settings = nullptr;
};

// The bookmark window: lists the bookmarks of the program's store and lets the user go
// to one, add the current place, delete one, and open or save another bookmark file.
// It works on its own copy of the list. Deleting (and a failed go the user agrees to
// forget) writes the copy back to the store it came from: the program's store, or the
// file opened with "열기". Files chosen with "열기" and "저장" are always files, also in
// registry mode. Made for each use (BookMark_ViewCommand).
class TfrmBookMark : public QDialog {
    Q_OBJECT

public:
    // store: the program's bookmark store, listed first and where "추가" adds.
    TfrmBookMark(QWidget *owner, const TBookMarkStore &store, const TBookMarkHost &host = {});
    ~TfrmBookMark() override;

    QTreeView *lvBookMark = nullptr;
    QPushButton *btnBookMark_Go = nullptr;
    QPushButton *btnBookMark_Add = nullptr;
    QPushButton *btnBookMark_Del = nullptr;
    QPushButton *btnBookMark_Open = nullptr;
    QPushButton *btnBookMark_Save = nullptr;
    QPushButton *btnBookMark_Close = nullptr;
    // Finishes the window 200 ms after a go when "BookMark.Close" is set.
    QTimer *tmClose = nullptr;

    const QStringList &List() const { return m_slBookMark; }
    // The store that delete writes the list back to.
    const TBookMarkStore &Source() const { return m_source; }
    int SelectedIndex() const;
    void SelectRow(int index);
    // The four texts of a row: name, text, position percentage, date.
    QStringList RowTexts(int index) const;

    // Replaces the list by the store's (converted) list; false, with the list as it was,
    // when the store holds none. The store becomes the list's source.
    bool LoadList(const TBookMarkStore &store);
    // Appends the place, or replaces the row of the same place where it stands.
    void AddItem(const TBookMarkPlace &place);
    // Writes the list to the store (an empty list: BookMark_Clear); a failure is shown.
    bool SaveList(const TBookMarkStore &store);

    void lvBookMarkDblClick();
    void btnBookMark_AddClick();
    void btnBookMark_DelClick();
    void btnBookMark_OpenClick();
    void btnBookMark_SaveClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh(int select);
    void placeBesideOwner();

    TBookMarkStore m_store;
    TBookMarkStore m_source;
    TBookMarkHost m_host;
    QStringList m_slBookMark;
    QAbstractTableModel *m_model = nullptr;
};

// The texts of a bookmark line in the window's columns: the path chain (full paths
// joined by TAB), the trimmed memo, the position as a percentage of the size ("  5.0%",
// " 50.0%", "100.0%"), and the date "YY-MM-DD HH24:MI".
QStringList BookMark_RowTexts(const QString &line);

// The bookmark-list command: shows a new window over owner, on top but not modal, and
// returns it at once; it deletes itself when closed. Going to a bookmark closes it when
// "BookMark.Close" is set, else it stays open. When it is done, with "IME.Change" set,
// the current view leaves Hangul input, and it gets the focus.
TfrmBookMark *BookMark_ViewCommand(QWidget *owner, const TBookMarkStore &store, const TBookMarkHost &host);
