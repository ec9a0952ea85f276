#pragma once

#include "services/TitleListRules.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The single-rule dialog: the four conditions of a title-list rule (a text and the
// column it must begin at), the line offset of the entry and the use flag. OK checks
// the input and keeps the dialog open with a message when a text holds "," or the
// base condition has column 0; otherwise Result holds the rule (its kind is left 0
// for the caller to set).
class TfrmTitleListEdit : public QDialog {
    Q_OBJECT

public:
    static constexpr int Conditions = 4;

    // translate: the captions take the loaded language (an interface language other than Korean).
    explicit TfrmTitleListEdit(QWidget *owner = nullptr, bool translate = false);

    // Shows a rule for editing: texts, columns, line offset, use flag and dellen.
    void setRule(const TListType &rule);

    // The rule accepted by OK; all zero until then.
    TListType Result;

    // OK: checks the input and, when it holds, stores Result and accepts.
    void btnOkClick();

    QCheckBox *chkTitleList_Use = nullptr;
    QLineEdit *edData[Conditions] = {};
    QSpinBox *edPos[Conditions] = {};
    QComboBox *cboShowLine = nullptr;
    QLabel *lblDelLen = nullptr;
    QLineEdit *EditDelLen = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The whole number a typed line offset starts with ("+3" is 3, "-2x" is -2); 0 when
// the text starts with no number.
int TitleListEdit_LeadingInt(const QString &text);
