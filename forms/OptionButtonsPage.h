#pragma once

#include "services/MuOption.h"

#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QWidget;
class THotKeyEdit;
class TMuListView;

// The buttons page's own part: the user hot-key list with its key edit, function combo
// and add/delete buttons, and the turbo-scroll check. The mouse and key combos above
// them come from the dialog's binding table. The list is read from and written to the
// "@UserHotKey" memo, one "key=function code" a line.
class TOptionButtonsPage : public QObject {
public:
    // Adds the turbo-scroll check and the hot-key group to the page's form.
    void Build(QWidget *page);

    // Fills the list from option's memo; a function 0 is no hot key.
    void Load(const TMuOption &option);
    // Writes the list into option's memo.
    void Store(TMuOption &option) const;

    // The list as the "@UserHotKey" memo.
    QString UserHotKeyMemo() const;
    // Adds (or re-binds) the edit's key to the function of the function combo; deletes
    // the selected row.
    void btnUserHotKey_AddClick();
    void btnUserHotKey_DelClick();
    // The function combo's item of an action code and back ("최대화" is code 13).
    static int HotKeyFuncIndex(int code);
    static int HotKeyFuncCode(int index);

    TMuListView *lvUserHotKey = nullptr;
    THotKeyEdit *edUserHotKey = nullptr;
    QComboBox *cboUserHotKeyFunc = nullptr;
    // Shown but bound to no setting: the views run without turbo scrolling whatever
    // it shows.
    QCheckBox *chkTurboScroll = nullptr;
};
