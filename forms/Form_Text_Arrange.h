#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The re-flow dialog: asks how to repair a text whose lines carry hard line breaks.
// Each of its three action buttons closes it with the OK result and its mode (by
// paragraph, fixed width, blank lines), reading both the tolerance and the quote check;
// "닫기", Esc and the window frame close it with the cancel result.
class TfrmTextArrange : public QDialog {
    Q_OBJECT

public:
    enum Mode { tmParagraph = 0, tmFixedWidth = 1, tmInsertLine = 2 };
    static constexpr int kMaxTolerance = 2000;

    // translate: the captions take the loaded language (an interface language other than Korean).
    explicit TfrmTextArrange(QWidget *owner = nullptr, bool translate = false);

    // The result fields, set by the action buttons.
    bool QuoteCheck = false;
    int ArrangeMode = tmParagraph;
    int Tolerance = 1;

    void btnTextArrangeClick();
    void btnTextArrangeFixClick();
    void btnTextArrangeInsertLineClick();
    void btnCloseClick();

    QCheckBox *chkQuotArrange = nullptr;
    QSpinBox *edMarginSize = nullptr;
    QPushButton *btnTextArrange = nullptr;
    QPushButton *btnTextArrangeFix = nullptr;
    QPushButton *btnTextArrangeInsertLine = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Choose(int mode);
};

// Shows the re-flow dialog modally over owner. True after an action button, with the
// mode, tolerance and quote check taken from the dialog; false, the values untouched,
// when it was closed otherwise.
bool TextArrange_Execute(QWidget *owner, int &mode, int &tolerance, bool &quoteCheck, bool translate = false);
