#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QGroupBox;
class TMuConfig;
class TMuViewText;

// The find dialog: searches the main window's current document view for a text, row by
// row, up or down, with or without regard to case (services/TextFind.h). It is
// modeless and stays above the other windows; closing only hides it, so the text, the
// direction, the case setting and the history stay for the next showing. One instance
// per owner (DialogFind_Of) is made on first use and lives as long as its owner.
//
// The search history is the combo box's item list, kept in the settings store as the
// memo "@SearchText" (services/MainText.h); it is read once, when the dialog is made,
// and written to the store at every search.
class TfrmDialogFind : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDialogFind(QWidget *owner = nullptr, TMuConfig *store = nullptr);

    // The current document view; null when no document is open. Asked at every search,
    // so the dialog follows the main window's tabs.
    std::function<void(TfrmDialogFind *sender, TMuViewText *&view)> OnGetView;
    // The not-found notice goes up (shown = true) and comes down again: the main window
    // keeps its views from reacting to the wheel meanwhile.
    std::function<void(TfrmDialogFind *sender, bool shown)> OnNotice;
    // The dialog was closed: the keyboard focus goes back to the current view.
    std::function<void(TfrmDialogFind *sender)> OnClose;
    // The dialog became active (or stopped being so): the main window's own key
    // handling steps aside while it is.
    std::function<void(TfrmDialogFind *sender, bool active)> OnActive;

    QLabel *lblFind_Text = nullptr;
    QComboBox *edFindText = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnClose = nullptr;
    QGroupBox *grpFind_Direct = nullptr;
    QCheckBox *chkFind_MatchCase = nullptr;
    QCheckBox *chkFind_WholeWord = nullptr;

    QString SearchText() const;
    bool Down() const;
    void SetDown(bool down);

    // Saves the history, then searches once from the row after the top row or the
    // selection. True when a match was selected; false after the not-found notice, or
    // when there is no document or text.
    bool btnFindClick();
    void edFindTextChange();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMuConfig *m_store = nullptr;
    QRadioButton *m_up = nullptr;
    QRadioButton *m_down = nullptr;
};

// The owner's find dialog (for a null owner, the one without an owner); null until the
// first DialogFind_Show with that owner.
TfrmDialogFind *DialogFind_Of(QWidget *owner);

// What the dialog needs from its owner; given at every show and kept until the next.
struct TFindHost {
    std::function<void(TfrmDialogFind *sender, TMuViewText *&view)> OnGetView;
    std::function<void(TfrmDialogFind *sender, bool shown)> OnNotice;
    std::function<void(TfrmDialogFind *sender)> OnClose;
    std::function<void(TfrmDialogFind *sender, bool active)> OnActive;
};

// Makes the owner's find dialog when it does not exist (history from store; none kept
// when null), hands it the host's events, shows it on top and activates it. True.
bool DialogFind_Show(QWidget *owner, const TFindHost &host, TMuConfig *store = nullptr);
// DialogFind_Show, then one search with the dialog's settings; true when found.
bool DialogFind_FindNext(QWidget *owner, const TFindHost &host, TMuConfig *store = nullptr);
// The search text of the owner's dialog; empty while it does not exist.
QString DialogFind_GetText(QWidget *owner);

// The find command (Ctrl+F): shows the dialog when view is a document with rows.
bool TextFind_Command(QWidget *owner, TMuViewText *view, const TFindHost &host, TMuConfig *store);
// The find-next command (F3): with a document with rows, searches again; when the
// dialog was never made or has no text, it shows it instead.
bool TextFindNext_Command(QWidget *owner, TMuViewText *view, const TFindHost &host, TMuConfig *store);
