#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class TMuSettings;
class TMuViewText;

// The go-to dialog: where to go in the current document, by line, by page or by
// percentage. Each kind has its page with an edit box; lines and pages have a track
// bar kept in step with the edit. The kind chosen last goes back to the caller, which
// keeps it ("Goto.Type") to preselect it the next time. Made for each use, shown modally and freed.
class TfrmMove : public QDialog {
    Q_OBJECT

public:
    explicit TfrmMove(QWidget *owner = nullptr);

    // In: the kind to preselect (one outside the three is the line kind); out: the kind
    // chosen last.
    int m_nKind = 0;
    // In: the 1-based top line; out: the target line of kinds 0 and 2.
    int m_nLine = 0;
    int m_nLineCount = 0;
    int m_nPageRows = 1;
    // In: the current page; out: the target page of kind 1.
    int m_nPage = 0;
    int m_nPageCount = 0;

    QGroupBox *rgLineMoveType = nullptr;
    QStackedWidget *nbPage = nullptr;
    QLabel *lblGoto = nullptr;
    QLabel *lblGotoPage = nullptr;
    QLabel *lblGotoPer = nullptr;
    QLineEdit *edLineNo = nullptr;
    QLineEdit *edPageNo = nullptr;
    QLineEdit *edPerNo = nullptr;
    QSlider *tbLineNo = nullptr;
    QSlider *tbPageNo = nullptr;
    QLabel *lblLineInfo = nullptr;
    QLabel *lblPageInfo = nullptr;
    QLabel *lblPerInfo = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The kind chosen: 0 line, 1 page, 2 percent.
    int ItemIndex() const;
    void SetItemIndex(int kind);

    // Fills the pages from the fields and the stored kind (run when the dialog shows).
    void FormShow();
    // The keyboard focus goes to the number box of the chosen kind, its text selected.
    void FocusNumberBox();
    void rgLineMoveTypeClick();
    void tbLineNoChange();
    void tbPageNoChange();
    void edLineNoChange();
    void edPageNoChange();
    // Keeps the percentage within 0 to 100.
    void edPerNoExit();
    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRadioButton *m_kinds[3] = {};
    bool m_shownOnce = false;
};

// Asks where to go. rowsPerPage, rowCount and topRow (0-based) describe the view; kind
// is preselected. Once asked, kind := the kind chosen last (0 line, 1 page or 2
// percent), also when cancelled. On OK, target := the 1-based page for kind 1, else the
// 1-based line (0 for 0 percent); true. False when cancelled or when the document has
// no rows (nothing is asked then).
bool LineMove_Execute(QWidget *owner, int &kind, int &target, int rowsPerPage, int rowCount, int topRow);

// Moves the view to a target of LineMove_Execute: page kind: SetPage when the page
// differs; line and percent kinds: SetRow(target - 1) when the top row differs.
void LineMove_Apply(TMuViewText *view, int kind, int target);

// The go-to command (Ctrl+G): asks with LineMove_Execute over the current view (the
// default view while no document is open, which has no rows: then nothing is asked)
// and moves it. The kind preselected and chosen is "Goto.Type" of settings. Afterwards,
// with "IME.Change" set, the view's input method leaves Hangul mode. True when it moved.
bool LineMove_Command(QWidget *owner, TMuViewText *view, TMuSettings &settings);
