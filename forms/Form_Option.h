#pragma once

#include "services/AppContext.h"
#include "services/MuOption.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QTreeWidgetItem;
class TFileAssoc;
class THotKeyEdit;
class TMuHanLib;
class TMuListView;
class TMuViewText;

// The pages of the settings dialog, by index.
enum TOptionPage : int {
    opBasic = 0,
    opButton = 1,
    opMargin = 2,
    opFont = 3,
    opFavor = 4,
    opShell = 5,
    opPageCount = 6
};

// How a control shows and stores its setting.
enum class TBindKind {
    Check,       // check box: 1 checked, else 0
    Combo,       // drop-down list: the item index
    Radio,       // group of radio buttons: the value of the checked one
    Spin,        // number box
    Track,       // slider
    ComboNumber, // list of numbers: the number of the item's text
    Color,       // colour button: 0x00BBGGRR
    Text,        // one-line text
    FontName     // installed font families
};

// One control bound to one setting: the dialog builds its controls from the table,
// loads them from the record and stores them back, so a setting is named once.
struct TOptionBinding {
    int page = opBasic;
    QString name;                     // the control's object name
    const TSettingRow *row = nullptr; // the setting: its key, default and reader
    TBindKind kind = TBindKind::Check;
    std::function<int(const TMuOption &)> get;
    std::function<void(TMuOption &, int)> set;
    QString TMuOption::*text = nullptr; // Text and FontName
    QString caption;                    // check box text, label or group title
    QStringList items;                  // combo items or radio captions
    std::vector<int> values;            // Radio: each button's value (default 0, 1, ...)
    QStringList buttonNames;            // Radio: object names of the buttons
    int min = 0, max = 0, step = 1;
    bool fallback = true; // Combo: a stored value out of range shows item 0
    bool live = false;    // stores at once on every change, not only on apply
    bool editable = false;
};

// The binding table of every page.
const std::vector<TOptionBinding> &OptionBindings();

// The modal settings dialog. It edits a copy of the settings and the window's lists;
// only btnApplyClick gives back what the user changed: the settings he touched in one
// commit (every other setting stays as it is, also one the controls cannot show, such as
// a font family that is not installed; the bitmap fonts and the hot keys are settings
// too), the favourite-folder and recent-file lists, and through the events what the
// main window owns and the dialog cannot reach. The preview draws with a bitmap-font
// library of its own, so that nothing the open views use changes before an apply.
class TfrmOption : public QDialog {
public:
    // context: its settings are what the dialog edits and commits to; it edits the lists
    // and moves the title-list rules too, and reads the paths. window: the main window's own
    // settings, saved with the record when no OnSaveOptions handler does it.
    // assoc: the file-association backend; null uses the desktop's, for this executable.
    TfrmOption(QWidget *parent, TAppContext &context, const TMuOptionWindow &window,
               std::unique_ptr<TFileAssoc> assoc = nullptr);
    ~TfrmOption() override;

    // ---- Events to the main window (all optional)
    // "다중창" was switched off: close every document.
    std::function<void(TfrmOption *sender)> OnCloseAllDocuments;
    // The storage mode changes: move the bookmark list from the old storage to the
    // new one (the title-list rules are moved by the dialog itself).
    std::function<void(TfrmOption *sender, bool fromRegistry, bool toRegistry)> OnMoveBookMarks;
    // Write the settings file; without a handler SaveOptions(window) is called.
    std::function<void(TfrmOption *sender, bool &saved)> OnSaveOptions;

    // The edited copy.
    const TMuOption &Option() const { return m_Option; }
    TMuOption &Option() { return m_Option; }

    void SelectPage(int pageIndex);
    int ActivePage() const;
    QAbstractButton *PageButton(int pageIndex) const;

    // Commits the settings, installs the lists and saves, once.
    void btnApplyClick();
    void btnOkClick();

    // The list of the hot-key list as the "@UserHotKey" memo.
    QString UserHotKeyMemo() const;
    // Hot-key list operations: adds (or re-binds) the edit's key to the function of
    // the function combo; deletes the selected row.
    void btnUserHotKey_AddClick();
    void btnUserHotKey_DelClick();
    // The function combo's item of an action code and back ("최대화" is code 13).
    static int HotKeyFuncIndex(int code);
    static int HotKeyFuncCode(int index);

    // Fills the four bitmap-font combos from the font folder.
    void LoadBitmapFontList();
    // The chosen file's name ("Default" for the built-in font) of a combo.
    static QString BitmapFontName(const QComboBox *combo);

    // Favourites and recent files.
    void btnFolderAddClick();
    void btnFolderDelClick();
    void btnFolderSortClick();
    void FavorMove(int newIndex);
    void btnHistoryDelClick();
    void btnHistorySortClick();

    // File associations.
    QStringList AssocExtensions() const;
    void btnExtRegClick();
    void btnExtRegDelClick();
    void btnShellMenuRegClick();
    void btnShellMenuDelClick();
    void btnFileExt_User_AddClick();
    void btnFileExt_User_DelClick();
    void OpenFileButtonClick();

    // Components the tests and the language files reach by name.
    TMuViewText *MuView = nullptr;
    TMuListView *lvUserHotKey = nullptr;
    THotKeyEdit *edUserHotKey = nullptr;
    QComboBox *cboUserHotKeyFunc = nullptr;
    std::array<QComboBox *, 4> BitmapCombos{}; // ComboHan, ComboEng, ComboKgr, ComboSpc
    QListWidget *lbHisFolder = nullptr;
    QListWidget *lbHisFile = nullptr;
    QListWidget *chkFileExt_Text = nullptr;
    QListWidget *chkFileExt_Src = nullptr;
    QListWidget *lbFileExt_User = nullptr;
    QLineEdit *edFileExt_User = nullptr;
    QLineEdit *edEditor = nullptr;
    // Shown on the buttons page but bound to no setting: the views run without turbo
    // scrolling whatever it shows.
    QCheckBox *chkTurboScroll = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    QWidget *buildControl(const TOptionBinding &binding, QWidget *page);
    void buildButtonsPage(QWidget *page);
    void addBasicSections(QWidget *page);
    void buildFontPage(QWidget *page);
    void buildFavorPage(QWidget *page);
    void buildShellPage(QWidget *page);
    void buildPreview();
    void loadControl(const TOptionBinding &binding);
    // What the control shows, written into target.
    void storeControl(const TOptionBinding &binding, TMuOption &target);
    // The copy takes the control's value when the user changed what it first showed,
    // else the setting's value as the dialog found it.
    void storeIfChanged(const TOptionBinding &binding);
    void connectLive(const TOptionBinding &binding);
    QWidget *control(const QString &name) const;

    void loadHotKeys();
    void loadLists();
    void loadUserExtensions();
    void updateFileExtChecks();
    void storeUserExtensions();
    void storeLists();
    void moveStorage(bool fromRegistry, bool toRegistry);
    void bitmapComboChanged(int slot);
    void selectColor(const QString &buttonName, int TMuOption::*field);
    void resetColors();
    void setColorButton(const QString &name, int color, int captionColor);
    void repaintColorButtons();
    void setPreviewColor(bool system);
    void previewFontChanged();
    bool runAssoc(const std::function<bool(QString &)> &step);

    TAppContext &m_context;
    TMuSettings &m_settings;
    TMuOption m_Option;
    // The settings when the dialog was made (renewed by each apply), and what the
    // controls showed of them before the user touched anything.
    TMuOption m_Base;
    TMuOption m_Shown;
    QString m_sShownExtensions;
    const TMuOptionWindow &m_window;
    // The preview's bitmap fonts: the combos load into these alone.
    std::unique_ptr<TMuHanLib> m_previewFonts;
    std::unique_ptr<TFileAssoc> m_assoc;
    QStackedWidget *pcOption = nullptr;
    QButtonGroup *m_sideButtons = nullptr;
    std::array<QScrollArea *, opPageCount> m_pageBoxes{};
    std::vector<std::pair<const TOptionBinding *, QWidget *>> m_controls;
};

// The folder chooser of the favourites: asks for a folder over owner, starting at path
// (the desktop when empty). True with path := the chosen folder ending in "/"; false
// when cancelled, or after an error message when the folder does not exist.
bool SelectFolder(QWidget *owner, QString &path);

// Shows the settings dialog modally on a page (TOptionPage) and frees it. wire sets
// the dialog's events before it shows. The result is QDialog::Accepted after OK.
int OptionDialog_Execute(QWidget *parent, int pageIndex, TAppContext &context, const TMuOptionWindow &window,
                         const std::function<void(TfrmOption &)> &wire);
