#pragma once

// The commands that change how the current document is shown: encoding, font kind
// and size, line and character spacing, wrapping, indentation, trimming, quotes, the
// HTML view, split screen, the view's margins and auto scroll; with them the encoding
// menu above the status bar (pnlEncodeTypeMenu) and the quick menu over the view's
// top right corner (pnlQuickMenu).
//
// A command that changes a display setting writes its setting at once; what
// a view changes on its own comes back to the settings only through the window's
// change handler (MuViewDefChange), which calls UpdateQuickLabels.

#include "app/CommandTable.h"
#include "hancode/MuHanCode.h"
#include "view/MuViewTypes.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class QAction;
class QLabel;
class QPainter;
class QTabWidget;
class QToolButton;
class QWidget;
class TDocumentViews;
class TMuViewText;
class TMuWindowState;
class TWindowModes;

// The next encoding of the F2 cycle: KS, KSSM, ASCII, S-JIS, EUC-JP, UTF8, UNICODE,
// UNICODE(BE), MIX and round to KS; Auto and anything below KS go on from KS.
TMuEncodeType ViewMode_NextEncoding(TMuEncodeType current);

// The quick-menu font-size steps stay within these sizes.
constexpr int kQuickFontSizeMin = 8;
constexpr int kQuickFontSizeMax = 72;
// The auto-scroll time of the speed commands (ms per step).
constexpr int kScrollTimeMin = 1;
constexpr int kScrollTimeMax = 1000000;

class TViewModeCommands : public QObject {
    Q_OBJECT

public:
    // quickMenu and encodeMenu: the overlay panels (pnlQuickMenu, pnlEncodeTypeMenu),
    // filled here.
    TViewModeCommands(TMuWindowState &state, const TDocumentViews &documents, const TWindowModes &modes,
                      const TMuCommandTable &commands, QWidget &quickMenu, QWidget &encodeMenu,
                      QObject *owner = nullptr);

    static std::vector<TMuCommandRow<TViewModeCommands>> Rows();

    // After every command exists: the quick menu's buttons run the commands they name.
    void Setup();

    // The checks of the toggles follow the settings (after the settings were read).
    void SyncChecks();

    // The overlay panels.
    void HideOverlays();
    void btnQuickMenu_CloseClick();
    void HideEncodeMenu();
    void ShowEncodeMenu();
    // The status bar's encoding button: the menu shown when hidden, else hidden.
    void btnStatus_EncodeClick();
    // The quick menu's labels from the current view.
    void UpdateQuickLabels(const TMuViewText &view);
    // The paint handler of the views: the hot spot over the text of a view that is
    // not scrolling by itself (its place is kept even when the icon is not drawn).
    void MuViewDefPaint(TMuViewText *sender, QPainter *canvas);

    // Encoding menu buttons (Tag = encoding) and the quick menu's parts.
    QToolButton *EncodeButton(TMuEncodeType type) const;
    QTabWidget *pgQuickMenu = nullptr;
    QLabel *lblAutoScrollTimeCur = nullptr;
    QLabel *lblLineSpaceCur = nullptr;
    QLabel *lblFontSizeCur = nullptr;
    QLabel *lblCharSpaceCur = nullptr;

    // Actions.
    void actAutoScrollExecute();
    void actAutoScrollFastExecute();
    void actAutoScrollSlowExecute();
    void actChangeHangulExecute();
    void actChangeFontTypeExecute();
    void actWordWrapExecute();
    void actWordWrapModeExecute();
    void actWordWrapAlignExecute();
    void actIndentExecute();
    void actTrimLineExecute();
    void actReplaceQuotExecute();
    void actViewHtmlExecute();
    void actSplitScreenExecute();
    void actFontSizeIncExecute();
    void actFontSizeDecExecute();
    void actLineSpaceIncExecute();
    void actLineSpaceDecExecute();
    // The line space by delta, kept within 0 ... 200.
    void StepLineSpace(int delta);
    // A display setting stepped in the settings, which carry it to every view
    // (StepDisplaySetting); false where the step is refused at a limit.
    bool StepSetting(TMuSettingStep step, int value);
    void actCharSpaceIncExecute();
    void actCharSpaceDecExecute();
    void actViewPosLeftExecute() { MoveMargin(-10, 0); }
    void actViewPosRightExecute() { MoveMargin(10, 0); }
    void actViewPosUpExecute() { MoveMargin(0, -10); }
    void actViewPosDownExecute() { MoveMargin(0, 10); }
    void actViewPosPixelLeftExecute() { MoveMargin(-1, 0); }
    void actViewPosPixelRightExecute() { MoveMargin(1, 0); }
    void actViewPosPixelUpExecute() { MoveMargin(0, -1); }
    void actViewPosPixelDownExecute() { MoveMargin(0, 1); }
    void btnEncodeClick(TMuEncodeType type);
    // The notice of an encoding change refused, saying why and what to do.
    static QString EncodingRefusedText(TEncodingRefusal why = TEncodingRefusal::FileChanged);
    // The quick menu's font-size buttons: the absolute size ± 1 within 8..72.
    void btnFontSizeStep(int delta);

signals:
    // A short notice over the window.
    void MessageRequested(const QString &text, int ms);
    // The encoding menu was shown: the window places it.
    void EncodeMenuShown();
    // The current view's quick-menu hot spot, for the mouse handlers.
    void QuickSpotChanged(const QRect &spot);

private:
    // Says so when the view refused the encoding just asked for; inside a batch of the
    // view the decoding runs at its end, and the answer is looked at then.
    void TellIfEncodingRefused(TMuViewText &view);
    void BuildEncodeMenu();
    void BuildQuickMenu();
    TMuViewText *Current() const;
    bool HasView() const;
    QAction *Action(const char *name) const;
    // The new state of a toggle, setting turned over; its action's check follows.
    bool Toggle(const char *name, bool setting) const;
    // Moves the left or top margin of the settings (the full-screen pair in full
    // screen), never below 0.
    void MoveMargin(int dx, int dy);
    void StepScrollTime(int delta);

    TMuWindowState &m_state;
    const TDocumentViews &m_documents;
    const TWindowModes &m_modes;
    const TMuCommandTable &m_commands;
    QWidget &m_quickMenu;
    QWidget &m_encodeMenu;
    // The quick menu's buttons with the commands they run, until Setup connects them.
    std::vector<std::pair<QToolButton *, const char *>> m_commandButtons;
    bool m_bChangingEncoding = false;
    // A check of a refused encoding waits for the end of the view's batch.
    bool m_bRefusalCheckPending = false;
    bool m_bChangingFont = false;
};
