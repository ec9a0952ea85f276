#pragma once

#include "core/TextArrange.h"
#include "hancode/MuHanCode.h"
#include "services/PicturePlace.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

enum class TMuTextJobKind;

class QAbstractButton;
class QLabel;
class QTimer;
class QToolButton;
class QWidget;
class TDesktopOpener;
class TMuSettings;
class TMuViewText;

// The status bar of the main window (where the reader stands in the document, its
// encoding, the Hanja and kana reading modes and the file size), the transient message
// panel in the middle of the window, and the opening of links clicked in the text.
//
// The window owns one TMuStatusBar; it builds its buttons into the window's status-bar
// panel and its caption into the message panel, and the window calls Refresh after
// every draw of the current view and after every tab operation.

// Caption of the encoding button: "KS", "Utf8", ...; empty for ttKeep, ttAuto and
// values outside the enumeration.
QString StatusBar_EncodeName(TMuEncodeType type);
// Captions of the reading-mode buttons (off/on): the Korean interface shows "漢字"/"한글"
// and "あ"/"일", a translated one the language file's words for them (English "Hanja"/
// "Han" and "Kana"/"Kor"), the Korean ones where it has none.
QString StatusBar_HanjaName(bool on, bool translate);
QString StatusBar_KanaName(bool on, bool translate);
// The percentage of the line and page buttons, " (3.0%)": how far the page reaches, its
// last row (row, 1-based, is its top; rowsPerPage below 1 counts as 1) against the row
// count, at most 99.9, and "100" once the last row is on the page. Empty without rows.
QString StatusBar_PercentText(int row, int rowsPerPage, int rowCount);
// The size text by display mode: 1 "1.50 KB", 2 "0.00 MB", any other "1,536 bytes".
QString StatusBar_FileSizeText(int64_t size, int mode);
// The width of a status button for a caption that is textWidth pixels wide: text,
// twice the spacing and 2, up to the next multiple of 8, never below minWidth.
int StatusBar_ButtonWidth(int textWidth, int spacing, int minWidth);

// ---- Links -----------------------------------------------------------------------------
// What a link clicked in the text opens, or an invalid QUrl when it is refused. A text
// holding "://" is a link as it stands; a text without a scheme that holds "@" after its
// first character becomes a mail to it ("mailto:" in front unless it starts so); any
// other text without a scheme is a web address ("http://" in front). Only http and https
// with a host and mailto with an address are opened: local paths, other schemes, texts
// with control characters and mails with parameters other than to, cc, bcc, subject and
// body are refused.
QUrl Url_Resolve(const QString &address);

// Opens a resolved link; false when it could not.
using TUrlOpener = std::function<bool(const QUrl &url)>;
// Resolves the address and opens it with opener, QDesktopServices::openUrl when it is
// empty; false when it was refused or could not be opened.
bool Url_Execute(const QString &address, const TUrlOpener &opener = {});
// Resolves the address and hands it to opener or, when that is empty, to the desktop's
// opener without waiting for it; failed runs when the address is refused, no opener
// takes it, or the desktop's opener ends in failure before desktop lets go of it.
void Url_Open(const QString &address, TDesktopOpener &desktop, std::function<void()> failed,
              const TUrlOpener &opener = {});

class TMuStatusBar : public QObject {
    Q_OBJECT

public:
    // Builds the buttons into statusBar and the caption into msgPanel (both kept by
    // their owner); the panel is centred in its parent when shown. The buttons follow
    // settings.
    TMuStatusBar(TMuSettings &settings, QWidget *statusBar, QWidget *msgPanel, QObject *owner = nullptr);
    ~TMuStatusBar() override;

    // The status buttons, left to right.
    QToolButton *btnStatus_Encode = nullptr;
    QToolButton *btnStatus_Hanja = nullptr;
    QToolButton *btnStatus_Japan = nullptr;
    QToolButton *btnStatus_LineInfo = nullptr;
    QToolButton *btnStatus_PageInfo = nullptr;
    QToolButton *btnStatus_FileSize = nullptr;
    QToolButton *btnStatus_AutoScroll = nullptr;
    QToolButton *btnStatus_Home = nullptr;
    // Hidden; measures captions in the status bar's font.
    QLabel *lblStatusBar_Grip = nullptr;
    // The caption of the message panel and the timer that hides it.
    QLabel *lblMsg = nullptr;
    QTimer *tmMsg = nullptr;

    // Refreshes every button: view is the current document's view, none when no
    // document is open (zeros, "KS", 0 bytes); hanja and japan are the reading modes.
    void Refresh(TMuViewText *view, bool hanja, bool japan);
    // Caption and width of a status button.
    void SetStatusButton(QAbstractButton *button, const QString &text);
    // The size text by the display mode of the size button.
    void SetStatusFileSize(QAbstractButton *button, int64_t size);

    // The display mode of the size button: 0 bytes, 1 kilobytes, 2 megabytes.
    int FileSizeMode() const { return m_nFileSizeMode; }
    // Takes the mode (outside 0..2 is 0) and rebuilds the size text.
    void SetFileSizeMode(int mode);
    // The size button's click: the next mode, also kept in "Show.StatusBar.FileSize".
    void btnStatus_FileSizeClick();

    // Takes the status bar's settings: the size mode and which of the line and page
    // buttons shows.
    void ApplyOptions();
    // Shows the page button instead of the line button when "Show.StatusBar.PageInfo"
    // is set, else the line button.
    void UpdatePageInfoButton();

    // The progress of a long load at the right of the status bar: percent of the
    // document read (0..100); a negative value hides it.
    void ShowProgress(int percent);
    // The same for a running save: percent of the text written.
    void ShowSaveProgress(int percent);
    // How far a text job of that kind is (a re-flow, a reading again, a new layout of
    // the rows); -1 hides it. A re-flow's caption names its mode (arrange).
    void ShowTextJobProgress(TMuTextJobKind kind, int percent,
                             TTextArrangeMode arrange = TTextArrangeMode::Paragraph);
    QLabel *lblStatus_Progress = nullptr;

    // How a message shown went away: its time ran out, it was closed (a click on the
    // panel, or the window), or another message took its place.
    enum class TMsgEnd { TimedOut, Closed, Replaced };

    // Shows text in the message panel for ms milliseconds (negative: until it is ended),
    // replacing a notice shown.
    void ShowMessagePanel(const QString &text, int ms);
    // What the notice text spoke of is over: the panel goes when it still shows it.
    void EndMessage(const QString &text);
    // The message shown last, as it was given (lblMsg may show it with breaks let into
    // words too long for a line).
    const QString &MessageText() const { return m_sMsgText; }
    void HideMessagePanel();
    // The timer's tick: the message has had its time.
    void tmMsgTimer();

signals:
    // Clicks that other commands answer: the encoding menu, the reading modes (Hanja
    // and kana buttons), the go-to command (line and page buttons), auto scroll and the
    // update page (home button).
    void EncodeClicked();
    void HanjaClicked();
    void JapanClicked();
    void GotoClicked();
    void AutoScrollClicked();
    void HomeClicked();
    // The message shown went away, as how says.
    void MessagePanelEnded(TMuStatusBar *sender, TMuStatusBar::TMsgEnd how);
    // Each refresh: whether the current document has a selection (the tool bar's copy
    // button is enabled by it).
    void SelectionShown(bool selected);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Shows the buttons that fit the bar's width beside the work running (its caption
    // whole, cut with "..." only when wider than the whole bar), by priority: the
    // reading place (cut with "..." when even it is too wide), the encoding, the Hanja
    // and kana modes, the file size, auto scroll, home. Before the bar is shown every
    // button shows.
    void FitButtons();

private:
    // The progress label: the caption of that key with the percent; hidden below 0.
    void ShowWork(const QString &captionKey, int percent);
    // Gives the progress label, when shown, the width of its caption within room (cut
    // with "..." beyond it) and returns the width it takes.
    int FitProgress(int room);
    QList<QToolButton *> ButtonsByPriority() const;
    // A resize of the bar or of the current view: the buttons and the percentage are
    // refreshed once the view has laid itself out.
    void ScheduleRefresh();
    void WatchView(TMuViewText *view);

    QToolButton *addButton(const char *name, const QString &caption, int minWidth, const QString &hint);
    void dressMessagePanel();
    // The message panel's size and place for its text: at least its usual size, as wide
    // as the text up to the width of the panel it lies over, and taller, the lines
    // wrapped, when even that is too narrow; centred over that panel.
    void fitMessagePanel();
    // Hides the message panel; a message shown ends as how says.
    void endMessage(TMsgEnd how);

    TMuSettings &m_settings;
    QWidget *m_pStatusBar = nullptr;
    QWidget *m_pMsgPanel = nullptr;
    QString m_sMsgText;            // the message shown, as given
    QPointer<TMuViewText> m_pView; // the view of the last refresh
    bool m_bHanja = false;
    bool m_bJapan = false;
    bool m_bRefreshPending = false;
    int m_nFileSizeMode = 0;
    int64_t m_nFileSize = 0;
    // The picture page last placed among its neighbours (the place lists a folder).
    QString m_sPictureAddress;
    TPicturePlace m_picturePlace;
};
