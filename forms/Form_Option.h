#pragma once

#include "forms/OptionButtonsPage.h"
#include "forms/OptionFontPage.h"
#include "forms/OptionListsPage.h"
#include "forms/OptionShellPage.h"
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
class QScrollArea;
class QStackedWidget;
class TFileAssoc;
class TMuHanLib;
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

// The caption the settings dialog shows, in the interface's language, for the control
// named (a setting's control, a page's button, or "frmOption": the dialog's title);
// empty for a name the dialog does not have.
QString Option_ShownCaption(const QString &name);
// The name of the button that shows the page holding the setting's control named.
QString Option_PageButtonName(const QString &name);

// The modal settings dialog. It edits a copy of the settings and the window's lists;
// only btnApplyClick gives back what the user changed: the settings he touched in one
// commit (every other setting stays as it is, also one the controls cannot show, such as
// a font family that is not installed; the bitmap fonts and the hot keys are settings
// too), the favourite-folder and recent-file lists, and through the events what the
// main window owns and the dialog cannot reach. The preview draws with a bitmap-font
// library of its own, so that nothing the open views use changes before an apply.
// The dialog keeps the frame: the page selection, the bound controls of every page,
// the preview with its colours, and apply. What a page has beyond its bound controls
// (the bitmap fonts, the hot keys, the two lists, the file types) is its page unit's,
// which the dialog builds into the page and reads from at apply.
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

    // The pages with parts of their own beyond the bound controls.
    TOptionFontPage &FontPage() { return *m_fontPage; }
    TOptionButtonsPage &ButtonsPage() { return *m_buttonsPage; }
    TOptionListsPage &ListsPage() { return *m_listsPage; }
    TOptionShellPage &ShellPage() { return *m_shellPage; }

    // The preview of the font and colour page.
    TMuViewText *MuView = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    QWidget *buildControl(const TOptionBinding &binding, QWidget *page);
    void addBasicSections(QWidget *page);
    void buildFontPage(QWidget *page);
    void buildPreview();
    void loadControl(const TOptionBinding &binding);
    // What the control shows, written into target.
    void storeControl(const TOptionBinding &binding, TMuOption &target);
    // The copy takes the control's value when the user changed what it first showed,
    // else the setting's value as the dialog found it.
    void storeIfChanged(const TOptionBinding &binding);
    void connectLive(const TOptionBinding &binding);
    QWidget *control(const QString &name) const;

    void moveStorage(bool fromRegistry, bool toRegistry);
    // Loads a bitmap font chosen on the font page into the preview's own library.
    void previewBitmapFont(int slot, const QString &path);
    void selectColor(const QString &buttonName, int TMuOption::*field);
    void resetColors();
    void setColorButton(const QString &name, int color, int captionColor);
    void repaintColorButtons();
    void setPreviewColor(bool system);
    void previewFontChanged();

    TAppContext &m_context;
    TMuSettings &m_settings;
    TMuOption m_Option;
    // The settings when the dialog was made, and what the controls showed of them
    // before the user touched anything; each apply renews both, so a change undone
    // after an apply is a change again.
    TMuOption m_Base;
    TMuOption m_Shown;
    const TMuOptionWindow &m_window;
    // The preview's bitmap fonts: the combos load into these alone.
    std::unique_ptr<TMuHanLib> m_previewFonts;
    // The pages go before their widgets, so that no widget reports to a page that is gone.
    std::unique_ptr<TOptionFontPage> m_fontPage;
    std::unique_ptr<TOptionButtonsPage> m_buttonsPage;
    std::unique_ptr<TOptionListsPage> m_listsPage;
    std::unique_ptr<TOptionShellPage> m_shellPage;
    QStackedWidget *pcOption = nullptr;
    QButtonGroup *m_sideButtons = nullptr;
    std::array<QScrollArea *, opPageCount> m_pageBoxes{};
    std::vector<std::pair<const TOptionBinding *, QWidget *>> m_controls;
};

// Shows the settings dialog modally on a page (TOptionPage) and frees it. wire sets
// the dialog's events before it shows. The result is QDialog::Accepted after OK.
int OptionDialog_Execute(QWidget *parent, int pageIndex, TAppContext &context, const TMuOptionWindow &window,
                         const std::function<void(TfrmOption &)> &wire);
