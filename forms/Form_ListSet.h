#pragma once

#include "services/TitleListRules.h"

#include <QDialog>
#include <QListWidget>
#include <QString>

#include <functional>

class QPushButton;
class QTabWidget;
class TfrmTitleListEdit;

// The text a rule's line shows in the rule-list dialog: "[O] " (or four blanks for
// a rule not in use), the base condition's text and, when the second condition has a
// text, " | " and that text.
QString TitleListSet_ShownText(const QString &ruleText);

// The rule-list dialog: the rules of each kind on a page of their own, added, edited
// and deleted through the single-rule dialog. The lists are a working copy: only OK
// rebuilds the rule table from them and saves the rule store, so Cancel leaves both
// as they were.
class TfrmTitleListOption : public QDialog {
    Q_OBJECT

public:
    // Loads rules from store and fills the lists; OK rebuilds rules and saves them there.
    // translate: the captions take the loaded language (an interface language other than
    // Korean).
    TfrmTitleListOption(QWidget *owner, TTitleListRules &rules, const TListStore &store,
                        bool translate = false);

    // Gives the single-rule dialog the stay-on-top style (the main window's
    // always-on-top mode).
    bool EditorOnTop = false;

    // Shows the single-rule dialog and returns its result (QDialog::Accepted or
    // Rejected); when unset, the dialog is shown modally.
    std::function<int(TfrmTitleListOption *sender, TfrmTitleListEdit &editor)> OnShowEditor;

    // The list of kind 1 to 3, and of the active page.
    QListWidget *list(int kind) const;
    QListWidget *currentList() const { return m_pCurList; }
    // The rule texts of a list, in order.
    QStringList rules(int kind) const;
    void showKind(int kind);

    // Runs the single-rule dialog for a new rule or for the selected one.
    void editType(bool add);
    // Rebuilds the rule table from the three lists.
    void applyList();

    void btnAddClick();
    void btnEditClick();
    void btnDelClick();
    // Applies and saves; stays open with a message when the store cannot be written.
    void btnOkClick();

    QTabWidget *pcOption = nullptr;
    QWidget *tsBoard = nullptr;
    QWidget *tsDown = nullptr;
    QWidget *tsMail = nullptr;
    QListWidget *lbBoard = nullptr;
    QListWidget *lbDown = nullptr;
    QListWidget *lbMail = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDel = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    QListWidget *addPage(QWidget *&page, const QString &name, const QString &caption,
                         const QString &listName);
    void fillLists();
    void setItem(QListWidgetItem *item, const QString &ruleText);

    TTitleListRules &m_rules;
    TListStore m_store;
    bool m_translate = false;
    QListWidget *m_pCurList = nullptr;
};
