/*
 * The main window's status bar, its progress label and its notice panel, plus free helpers that
 * turn values into captions and typed addresses into http, https or mailto URLs. Refresh reads a
 * view's counts into captions through SetStatusButton, which keeps each caption's whole text and
 * width as properties. FitButtons then lays the buttons out by priority in the bar's width.
 * Resizes of the bar or the watched view post one queued refresh. fitMessagePanel sizes a notice;
 * a timer, a click or a newer notice ends it, each reported through MessagePanelEnded.
 */
#include "app/StatusBar.h"

#include "app/DesktopOpener.h"
#include "controls/KeepOnTop.h"
#include "core/MulibDate.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"
#include "view/MuViewText.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Room on each side of a caption, as the buttons of the bar have always had.
constexpr int kButtonSpacing = 4;
// A status button's whole caption and the width it takes, kept while a narrow bar
// shows it cut.
const char *const kFullText = "statusFullText";
const char *const kFullWidth = "statusFullWidth";
// The message panel's least size; a longer text widens it.
constexpr int kMsgPanelWidth = 425;
constexpr int kMsgPanelHeight = 53;
// Room between the panel's frame and its text, on each side.
constexpr int kMsgPadding = 12;
constexpr int kMsgFontPixels = 20;
// Bytes, KB and MB, which are modes 0, 1 and 2 of StatusBar_FileSizeText; a click on the size
// button steps through them.
constexpr int kFileSizeModes = 3;

// name becomes the object name, caption the first text, minWidth the floor SetStatusButton widens
// to, and hint the tool tip.
struct ButtonSpec {
    const char *name;
    const char16_t *caption;
    int minWidth;
    const char16_t *hint;
};

// Left to right; the line and page buttons share a place, one of them shows.
constexpr std::array<ButtonSpec, 8> kButtons{{
    {"btnStatus_Encode", u"KS", 80, u"문서 코드"},
    {"btnStatus_Hanja", u"漢字", 44, u"한자를 한글로 (F7)"},
    {"btnStatus_Japan", u"あ", 30, u"일본어를 한글로 (F6)"},
    {"btnStatus_LineInfo", u"0/0 줄", 120, u"줄 이동"},
    {"btnStatus_PageInfo", u"0/0 쪽", 120, u"쪽 이동"},
    {"btnStatus_FileSize", u"0 바이트", 90, u"파일 크기 (바이트, KB, MB)"},
    {"btnStatus_AutoScroll", u"", 30, u"자동 스크롤"},
    {"btnStatus_Home", u"홈", 30, u"Marlune 업데이트"},
}};

// Indexed by the TMuEncodeType value; the first two entries are empty, so those types show a blank
// caption.
const std::array<const char16_t *, 11> kEncodeNames{
    u"", u"", u"KS", u"KSSM", u"Ascii", u"S-JIS", u"EUC-JP", u"Utf8", u"Unicode", u"Unicode(BE)", u"Mix",
};

bool openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// A leading "name:" that is a scheme, not a host followed by its port ("host:8080").
bool startsWithScheme(const QString &text)
{
    // The name before the first colon must start with an ASCII letter and hold only ASCII letters,
    // digits, '+', '-' or '.'; a missing or leading colon gives false.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 1 || !text.at(0).isLetter() || text.at(0).unicode() > 0x7F)
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = text.at(i);
        const bool allowed = (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('+') ||
                             c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!allowed)
            return false;
    }
    // A colon at the end or before a non-digit marks a scheme: "news:x" has one, "localhost:8080"
    // has not.
    return colon + 1 >= text.size() || !text.at(colon + 1).isDigit();
}

bool looksLikeLocalPath(const QString &text)
{
    for (const char *start : {"/", "\\", "~", "."})
        if (text.startsWith(QLatin1String(start)))
            return true;
    return false;
}

bool isSafeMail(const QUrl &url)
{
    // At least one character must come before the '@', and no '/' may appear.
    const QString address = url.path();
    if (address.indexOf(QLatin1Char('@')) < 1 || address.contains(QLatin1Char('/')))
        return false;
    // Some mail programs attach local files named in the address's parameters.
    static const QStringList allowed{QStringLiteral("to"), QStringLiteral("cc"), QStringLiteral("bcc"),
                                     QStringLiteral("subject"), QStringLiteral("body")};
    // Keys are lower-cased before the check: "Subject=x" passes, while any key outside the list
    // rejects the whole URL.
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems())
        if (!allowed.contains(item.first.toLower()))
            return false;
    return true;
}

// A word wider than the room of a line (a long file name) would run past the panel's
// edge even when the lines wrap: such a word may break between any two characters.
QString breakableText(const QString &text, const QFontMetrics &metrics, int room)
{
    QStringList words = text.split(u' ');
    bool changed = false;
    for (QString &word : words) {
        if (metrics.horizontalAdvance(word) <= room)
            continue;
        QString broken;
        // A zero width space follows every character except the last and every high surrogate, so
        // a surrogate pair stays whole: "abc" becomes a, ZWSP, b, ZWSP, c.
        for (qsizetype i = 0; i < word.size(); ++i) {
            broken += word[i];
            if (i + 1 < word.size() && !word[i].isHighSurrogate())
                broken += QChar(0x200B); // zero width space
        }
        word = broken;
        changed = true;
    }
    // When no word is too wide, the text comes back untouched.
    return changed ? words.join(u' ') : text;
}

} // namespace

QString StatusBar_EncodeName(TMuEncodeType type)
{
    const int index = static_cast<int>(type);
    if (index < 0 || index >= int(kEncodeNames.size()))
        return {};
    return QString::fromUtf16(kEncodeNames[size_t(index)]);
}

QString StatusBar_HanjaName(bool on, bool translate)
{
    // translate takes the caption from the language file instead of the built-in text; on picks
    // the caption for the switched-on state.
    const QString builtIn = on ? QStringLiteral("한글") : QStringLiteral("漢字");
    if (!translate)
        return builtIn;
    return on ? Lang_GetString(QStringLiteral("StatusBarHanjaOn"))
              : Lang_GetString(QStringLiteral("StatusBarHanja"));
}

QString StatusBar_KanaName(bool on, bool translate)
{
    const QString builtIn = on ? QStringLiteral("일") : QStringLiteral("あ");
    if (!translate)
        return builtIn;
    return on ? Lang_GetString(QStringLiteral("StatusBarKanaOn"))
              : Lang_GetString(QStringLiteral("StatusBarKana"));
}

QString StatusBar_PercentText(int row, int rowsPerPage, int rowCount)
{
    if (rowCount < 1)
        return {};
    // last is the bottom row the page shows, in 64 bits; a row past the count is clamped, and a
    // page under one row counts as one. Row 91 with 10 rows per page in 100 rows gives last 100,
    // so "100". Row 1 with 10 rows in 1000 gives 10 × 100 / 1000, so " (1.0%)".
    const int64_t last = int64_t(std::min(row, rowCount)) + std::max(rowsPerPage, 1) - 1;
    // Only a page that shows the last row reads 100; short of it, rounding never does.
    const QString number = last >= rowCount
                               ? QStringLiteral("100")
                               : QString::asprintf("%.1f", std::min(double(last) * 100.0 / rowCount, 99.9));
    return QStringLiteral(" (") + number + QStringLiteral("%)");
}

QString StatusBar_FileSizeText(int64_t size, int mode)
{
    // Mode 1 divides by 1024 and mode 2 by 1048576, both to two decimals: 1536 bytes in mode 1
    // read "1.50 KB". Any other mode writes whole bytes through ConvertComma, followed by the
    // language's word for bytes.
    switch (mode) {
    case 1:
        return QString::asprintf("%.2f", double(size) / 1024.0) + QStringLiteral(" KB");
    case 2:
        return QString::asprintf("%.2f", double(size) / 1048576.0) + QStringLiteral(" MB");
    default: {
        return ConvertComma(size, 0) + u' ' + Lang_GetString(QStringLiteral("FileSizeBytes"));
    }
    }
}

int StatusBar_ButtonWidth(int textWidth, int spacing, int minWidth)
{
    // Caption width plus spacing on both sides plus 2, rounded up to a multiple of 8, and never
    // under minWidth. A 50-pixel text with spacing 4 wants 60, which rounds to 64; a minimum of 80
    // makes it 80.
    const int wanted = textWidth + 2 * spacing + 2;
    const int rounded = (std::max(wanted, 0) + 7) / 8 * 8;
    return std::max(rounded, minWidth);
}

QUrl Url_Resolve(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty() || hasControlCharacter(text))
        return {};
    QString candidate;
    if (text.contains(QLatin1String("://"))) {
        candidate = text;
    } else if (text.indexOf(QLatin1Char('@')) >= 1) {
        if (text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            candidate = text;
        else if (startsWithScheme(text))
            return {};
        else
            candidate = QStringLiteral("mailto:") + text;
    } else {
        if (startsWithScheme(text) || looksLikeLocalPath(text))
            return {};
        candidate = QStringLiteral("http://") + text;
    }

    const QUrl url(candidate, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? QUrl() : url;
    if (scheme == QLatin1String("mailto"))
        return isSafeMail(url) ? url : QUrl();
    return {};
}

bool Url_Execute(const QString &address, const TUrlOpener &opener)
{
    const QUrl url = Url_Resolve(address);
    if (!url.isValid())
        return false;
    return opener ? opener(url) : openWithDesktop(url);
}

void Url_Open(const QString &address, TDesktopOpener &desktop, std::function<void()> failed,
              const TUrlOpener &opener)
{
    const QUrl url = Url_Resolve(address);
    // With an opener, the result is known at once, and failed runs on a refusal or a false return.
    // Without one, TDesktopOpener gets the URL and failed. An address that does not resolve calls
    // failed either way.
    if (!url.isValid() || opener) {
        if (!url.isValid() || !opener(url))
            failed();
        return;
    }
    desktop.Open(url, std::move(failed));
}

TMuStatusBar::TMuStatusBar(TMuSettings &settings, QWidget *statusBar, QWidget *msgPanel, QObject *owner)
    : QObject(owner), m_settings(settings), m_pStatusBar(statusBar), m_pMsgPanel(msgPanel)
{
    setObjectName(QStringLiteral("StatusBar"));
    auto *row = new QHBoxLayout(m_pStatusBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Created before any button: SetStatusButton and FitButtons measure captions with its font.
    lblStatusBar_Grip = new QLabel(m_pStatusBar);
    lblStatusBar_Grip->setObjectName(QStringLiteral("lblStatusBar_Grip"));
    lblStatusBar_Grip->hide();

    // In the order of kButtons, so each spec fills its own member.
    QToolButton **targets[] = {&btnStatus_Encode,     &btnStatus_Hanja,    &btnStatus_Japan,
                               &btnStatus_LineInfo,   &btnStatus_PageInfo, &btnStatus_FileSize,
                               &btnStatus_AutoScroll, &btnStatus_Home};
    for (size_t i = 0; i < kButtons.size(); ++i) {
        const ButtonSpec &spec = kButtons[i];
        *targets[i] = addButton(spec.name, QString::fromUtf16(spec.caption), spec.minWidth,
                                QString::fromUtf16(spec.hint));
        row->addWidget(*targets[i]);
    }
    // The stretch packs the buttons to the left; the progress label added after it sits at the
    // right end.
    row->addStretch(1);
    // The bar takes the window's width, never the other way round: buttons that do not
    // fit give way (see FitButtons).
    m_pStatusBar->setMinimumWidth(1);
    m_pStatusBar->installEventFilter(this);
    lblStatus_Progress = new QLabel(m_pStatusBar);
    lblStatus_Progress->setObjectName(QStringLiteral("lblStatus_Progress"));
    lblStatus_Progress->hide();
    row->addWidget(lblStatus_Progress);

    connect(btnStatus_Encode, &QToolButton::clicked, this, &TMuStatusBar::EncodeClicked);
    connect(btnStatus_Hanja, &QToolButton::clicked, this, &TMuStatusBar::HanjaClicked);
    connect(btnStatus_Japan, &QToolButton::clicked, this, &TMuStatusBar::JapanClicked);
    for (QToolButton *button : {btnStatus_LineInfo, btnStatus_PageInfo})
        connect(button, &QToolButton::clicked, this, &TMuStatusBar::GotoClicked);
    connect(btnStatus_AutoScroll, &QToolButton::clicked, this, &TMuStatusBar::AutoScrollClicked);
    connect(btnStatus_Home, &QToolButton::clicked, this, &TMuStatusBar::HomeClicked);
    connect(btnStatus_FileSize, &QToolButton::clicked, this, &TMuStatusBar::btnStatus_FileSizeClick);

    tmMsg = new QTimer(this);
    tmMsg->setObjectName(QStringLiteral("tmMsg"));
    connect(tmMsg, &QTimer::timeout, this, &TMuStatusBar::tmMsgTimer);
    dressMessagePanel();

    // Runs last, once every button exists: it applies the saved size mode and hides the place
    // button not chosen.
    ApplyOptions();
}

TMuStatusBar::~TMuStatusBar() = default;

QToolButton *TMuStatusBar::addButton(const char *name, const QString &caption, int minWidth,
                                     const QString &hint)
{
    auto *button = new QToolButton(m_pStatusBar);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setToolTip(hint);
    // Set before the caption, because SetStatusButton widens to this minimum.
    button->setMinimumWidth(minWidth);
    SetStatusButton(button, caption);
    return button;
}

void TMuStatusBar::dressMessagePanel()
{
    m_pMsgPanel->resize(kMsgPanelWidth, kMsgPanelHeight);
    m_pMsgPanel->setAutoFillBackground(true);
    QPalette palette = m_pMsgPanel->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
    m_pMsgPanel->setPalette(palette);
    QFont font = m_pMsgPanel->font();
    // Malgun Gothic where it is installed, else the Nanum Gothic the setup installs.
    font.setFamilies(
        {QStringLiteral("맑은 고딕"), QStringLiteral("Malgun Gothic"), QStringLiteral("NanumGothic")});
    font.setPixelSize(kMsgFontPixels);
    m_pMsgPanel->setFont(font);

    auto *fill = new QHBoxLayout(m_pMsgPanel);
    fill->setContentsMargins(0, 0, 0, 0);
    lblMsg = new QLabel(m_pMsgPanel);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setFrameShape(QFrame::Box);
    lblMsg->setLineWidth(1);
    // The margin is half of kMsgPadding on each side. fitMessagePanel counts it twice plus one
    // more kMsgPadding: with a 1-pixel frame, the chrome is 2 × (1 + 6) + 12 = 26.
    lblMsg->setMargin(kMsgPadding / 2);
    fill->addWidget(lblMsg);

    // These two filters let a mouse release on the panel or its label end the notice.
    m_pMsgPanel->installEventFilter(this);
    lblMsg->installEventFilter(this);
    // A notice shown keeps fitting the window when it changes size.
    if (QWidget *parent = m_pMsgPanel->parentWidget())
        parent->installEventFilter(this);
    // A notice is read on top of the page: a document's view or an overlay brought
    // forward after it does not hide it.
    new TKeepOnTop(*m_pMsgPanel);
    m_pMsgPanel->hide();
}

// A resize of the bar or the watched view schedules one refresh. A resize or show of the panel's
// parent refits a visible notice. A release on the panel or its label ends the notice and is
// swallowed; everything else passes on.
bool TMuStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == m_pStatusBar || watched == m_pView.data())) {
        // The view lays its pages out in its own handler of this event, which runs
        // after this filter: the refresh waits for it.
        ScheduleRefresh();
        return false;
    }
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        watched == m_pMsgPanel->parentWidget() && !m_pMsgPanel->isHidden()) {
        fitMessagePanel();
        return false;
    }
    if ((watched == m_pMsgPanel || watched == lblMsg) && event->type() == QEvent::MouseButtonRelease) {
        HideMessagePanel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TMuStatusBar::SetStatusButton(QAbstractButton *button, const QString &text)
{
    if (!button)
        return;
    const int textWidth = QFontMetrics(lblStatusBar_Grip->font()).horizontalAdvance(text);
    const int width = StatusBar_ButtonWidth(textWidth, kButtonSpacing, button->minimumWidth());
    // The whole caption and width are stored before the fixed width is set: FitButtons may cut or
    // hide the button, and it restores the button from these.
    button->setProperty(kFullWidth, width);
    button->setProperty(kFullText, text);
    button->setFixedWidth(width);
    button->setText(text);
}

void TMuStatusBar::ScheduleRefresh()
{
    // Any number of resizes before the event loop turns yield one queued refresh. The flag clears
    // inside the call, before Refresh, so a resize during it schedules another. The call is bound
    // to this object and is dropped with it.
    if (m_bRefreshPending)
        return;
    m_bRefreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bRefreshPending = false;
            if (m_pView)
                Refresh(m_pView, m_bHanja, m_bJapan);
            else
                FitButtons();
        },
        Qt::QueuedConnection);
}

QList<QToolButton *> TMuStatusBar::ButtonsByPriority() const
{
    // The shown place button comes first, then encoding, hanja, kana, file size, auto scroll and
    // home; FitButtons lets the later ones give way.
    QToolButton *position = m_settings.Get().ShowStatusBarPageInfo ? btnStatus_PageInfo : btnStatus_LineInfo;
    return {position,           btnStatus_Encode,     btnStatus_Hanja, btnStatus_Japan,
            btnStatus_FileSize, btnStatus_AutoScroll, btnStatus_Home};
}

void TMuStatusBar::FitButtons()
{
    // The place button not chosen never shows, so only one of the two takes room.
    QToolButton *other = m_settings.Get().ShowStatusBarPageInfo ? btnStatus_LineInfo : btnStatus_PageInfo;
    other->setVisible(false);
    const QList<QToolButton *> buttons = ButtonsByPriority();
    // Before the bar has a width of its own every button shows.
    const bool sized = m_pStatusBar->isVisible() && m_pStatusBar->width() > 1;
    int room = m_pStatusBar->contentsRect().width();
    // The work running says what Esc does: it keeps its room, and the buttons share the rest.
    if (sized)
        room -= FitProgress(room);
    for (QToolButton *button : buttons) {
        const int full = button->property(kFullWidth).toInt();
        const QString text = button->property(kFullText).toString();
        // Each button shows at full width while it fits and takes that width from room. One that
        // does not fit hides, but a later, narrower one may still show. With room 300 and widths
        // 120, 80, 48, 32, 96, 32, 32, the first four show and leave 20; the last three hide.
        if (!sized || full <= room) {
            button->setFixedWidth(full);
            button->setText(text);
            button->setVisible(true);
            room -= full;
        } else if (button == buttons.first() && room > 0) {
            // The reading place stays, cut to the room there is.
            const QFontMetrics metrics(lblStatusBar_Grip->font());
            button->setFixedWidth(room);
            // Elided to the room less the padding StatusBar_ButtonWidth adds, never below zero.
            button->setText(
                metrics.elidedText(text, Qt::ElideRight, std::max(room - 2 * kButtonSpacing - 2, 0)));
            button->setVisible(true);
            room = 0;
        } else {
            button->setVisible(false);
        }
    }
}

void TMuStatusBar::SetStatusFileSize(QAbstractButton *button, int64_t size)
{
    // Only the file size button keeps its size, so that SetFileSizeMode can rewrite the caption
    // later.
    if (button == btnStatus_FileSize)
        m_nFileSize = size;
    SetStatusButton(button, StatusBar_FileSizeText(size, m_nFileSizeMode));
}

void TMuStatusBar::SetFileSizeMode(int mode)
{
    // A mode outside 0..2 falls back to bytes; the caption is rewritten from the kept size.
    m_nFileSizeMode = (mode >= 0 && mode < kFileSizeModes) ? mode : 0;
    SetStatusFileSize(btnStatus_FileSize, m_nFileSize);
}

void TMuStatusBar::btnStatus_FileSizeClick()
{
    // Steps 0 → 1 → 2 → 0 and stores the mode in the settings.
    SetFileSizeMode((m_nFileSizeMode + 1) % kFileSizeModes);
    m_settings.Set(&TMuOption::ShowStatusBarFileSize, m_nFileSizeMode);
}

void TMuStatusBar::ApplyOptions()
{
    SetFileSizeMode(m_settings.Get().ShowStatusBarFileSize);
    UpdatePageInfoButton();
}

void TMuStatusBar::UpdatePageInfoButton()
{
    // Both sit right after the kana button; only the shown one takes room.
    FitButtons();
}

void TMuStatusBar::Refresh(TMuViewText *view, bool hanja, bool japan)
{
    int line = 0;
    int lineCount = 0;
    int page = 0;
    int pageCount = 0;
    TMuEncodeType encode = ttKs;
    int64_t size = 0;
    QString picture;
    if (view) {
        // Counts are kept non-negative, and the line and page are clamped into them: a view with
        // no lines reads 0/0. With no view, the bar shows KS, size 0 and zeros.
        lineCount = std::max(view->GetLineCount(), 0);
        line = std::clamp(view->Row() + 1, 0, lineCount);
        pageCount = std::max(view->GetPageMax(), 0);
        page = std::clamp(view->GetPage(), 0, pageCount);
        encode = view->GetEncodeType();
        size = view->GetFileSize();
        picture = view->ImageDocumentPath();
    }
    WatchView(view);
    m_bHanja = hanja;
    m_bJapan = japan;
    emit SelectionShown(view && !view->GetSelectText().isEmpty());
    // While the rest of a document loads, the counts of the first page are not the
    // document's: they show as unknown, and the load's progress stands for the percent.
    const bool partial = view && view->IsLoading();
    const auto count = [partial](int n) { return partial ? QStringLiteral("…") : QString::number(n); };

    SetStatusButton(btnStatus_Encode, StatusBar_EncodeName(encode));
    SetStatusButton(btnStatus_Hanja, StatusBar_HanjaName(hanja, m_settings.Get().Translate));
    SetStatusButton(btnStatus_Japan, StatusBar_KanaName(japan, m_settings.Get().Translate));
    if (!picture.isEmpty()) {
        // A picture page has no lines or pages of its own: it tells which picture of
        // its folder or archive it is, and the picture file's size.
        if (m_sPictureAddress != view->GetFileName()) {
            m_sPictureAddress = view->GetFileName();
            m_picturePlace = PicturePlace(*view, m_settings.Get().FileOpenAI);
        }
        const QString place = Lang_GetString(QStringLiteral("StatusBarPicture")) +
                              QStringLiteral(" %1/%2").arg(m_picturePlace.number).arg(m_picturePlace.count);
        // Both place buttons get the same text, so it shows whichever of them the setting picks.
        SetStatusButton(btnStatus_LineInfo, place);
        SetStatusButton(btnStatus_PageInfo, place);
        size = QFileInfo(picture).size();
    } else {
        // Where the page stands among the rows: up to its last row, both pages in split screen.
        const int rows = view ? view->GetPageRows() * (view->GetSplitScreen() ? 2 : 1) : 0;
        const QString percent = partial ? QString() : StatusBar_PercentText(line, rows, lineCount);
        SetStatusButton(btnStatus_LineInfo, QStringLiteral("%1/%2 ").arg(line).arg(count(lineCount)) +
                                                Lang_GetMsg(mlLine) + percent);
        SetStatusButton(btnStatus_PageInfo, QStringLiteral("%1/%2 ").arg(page).arg(count(pageCount)) +
                                                Lang_GetMsg(mlPage) + percent);
    }
    SetStatusFileSize(btnStatus_FileSize, size);
    // The caption follows the language; the buttons keep their texts apart from it.
    const QString home = Lang_Get(QString(), QStringLiteral("btnStatus_Home"));
    SetStatusButton(btnStatus_Home, home.isEmpty() ? QStringLiteral("홈") : home);
    FitButtons();
}

void TMuStatusBar::WatchView(TMuViewText *view)
{
    // The filter moves from the previous view to the new one, so only the current view's resizes
    // schedule refreshes.
    if (m_pView == view)
        return;
    if (m_pView)
        m_pView->removeEventFilter(this);
    m_pView = view;
    if (view)
        view->installEventFilter(this);
}

void TMuStatusBar::fitMessagePanel()
{
    const QWidget *parent = m_pMsgPanel->parentWidget();
    const int room = parent ? parent->width() : kMsgPanelWidth;
    const QFontMetrics metrics(lblMsg->font());
    // Measured in a rect far larger than any screen, so only the text's own line breaks count.
    const QRect textRect = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignCenter, m_sMsgText);
    const int chrome = 2 * (lblMsg->frameWidth() + lblMsg->margin()) + kMsgPadding;
    // At least kMsgPanelWidth and the widest line plus chrome, at most the parent's width less
    // kMsgPadding on each side. Text 300 wide with chrome 26 wants 425. An 800-wide window gives
    // it 425 unwrapped; a 400-wide one gives 376 and wraps it.
    const int wanted = std::max(kMsgPanelWidth, textRect.width() + chrome);
    const int width = std::min(wanted, std::max(room - 2 * kMsgPadding, 1));
    lblMsg->setWordWrap(wanted > width);
    // Until the window shows, its size is not the one the reader will see.
    const bool shown = parent && parent->isVisible();
    lblMsg->setText(lblMsg->wordWrap() && shown ? breakableText(m_sMsgText, metrics, width - chrome)
                                                : m_sMsgText);
    // A screen reader reads the words, not the breaks let into them.
    lblMsg->setAccessibleName(m_sMsgText);
    // Wrapped, the height is what the label needs at that width plus padding; unwrapped, it is the
    // measured text plus chrome. Either way it is at least kMsgPanelHeight.
    const int height = lblMsg->wordWrap()
                           ? std::max(kMsgPanelHeight, lblMsg->heightForWidth(width) + kMsgPadding)
                           : std::max(kMsgPanelHeight, textRect.height() + chrome);
    m_pMsgPanel->setFixedSize(width, height);
    if (parent)
        m_pMsgPanel->move(std::max(0, (parent->width() - width) / 2),
                          std::max(0, (parent->height() - height) / 2));
}

void TMuStatusBar::ShowMessagePanel(const QString &text, int ms)
{
    // A notice still up ends first as Replaced, so its owner hears of it before the new text
    // shows.
    endMessage(TMsgEnd::Replaced);
    m_sMsgText = text;
    fitMessagePanel();
    m_pMsgPanel->show();
    m_pMsgPanel->raise();
    m_pMsgPanel->repaint();
    // A negative time keeps the notice until a click or another end; otherwise the timer ends it
    // as TimedOut.
    if (ms >= 0) {
        tmMsg->setInterval(ms);
        tmMsg->start();
    }
}

void TMuStatusBar::EndMessage(const QString &text)
{
    // Ends the notice only when its text is this one, so a caller cannot close a newer notice.
    if (m_sMsgText == text)
        endMessage(TMsgEnd::Closed);
}

void TMuStatusBar::ShowProgress(int percent)
{
    ShowWork(QStringLiteral("LoadProgress"), percent);
}

void TMuStatusBar::ShowSaveProgress(int percent)
{
    ShowWork(QStringLiteral("SaveProgress"), percent);
}

namespace {

QString arrangeCaptionKey(TTextArrangeMode mode)
{
    // Paragraph, and any value not listed, uses the general arrange caption.
    switch (mode) {
    case TTextArrangeMode::FixedWidth:
        return QStringLiteral("ArrangeFixedWidthProgress");
    case TTextArrangeMode::InsertLine:
        return QStringLiteral("ArrangeInsertLineProgress");
    case TTextArrangeMode::Paragraph:
        break;
    }
    return QStringLiteral("ArrangeProgress");
}

} // namespace

void TMuStatusBar::ShowTextJobProgress(TMuTextJobKind kind, int percent, TTextArrangeMode arrange)
{
    switch (kind) {
    case TMuTextJobKind::Arrange:
        ShowWork(arrangeCaptionKey(arrange), percent);
        break;
    case TMuTextJobKind::Read:
        ShowWork(QStringLiteral("RereadProgress"), percent);
        break;
    case TMuTextJobKind::Layout:
        ShowWork(QStringLiteral("LayoutProgress"), percent);
        break;
    }
}

void TMuStatusBar::ShowWork(const QString &captionKey, int percent)
{
    // A negative percent ends the work: the label hides and the buttons take its room back.
    if (percent < 0) {
        if (!lblStatus_Progress->isHidden()) {
            lblStatus_Progress->hide();
            FitButtons();
        }
        return;
    }
    const QString caption = Lang_GetString(captionKey);
    // The caption's lowest-numbered placeholder takes the percent, capped at 100, and a space
    // follows it.
    const QString text = caption.arg(std::min(percent, 100)) + u' ';
    const bool wasShown = !lblStatus_Progress->isHidden();
    lblStatus_Progress->setProperty(kFullText, text);
    lblStatus_Progress->setText(text);
    lblStatus_Progress->show();
    // The buttons make room when the work appears and when its caption grows.
    if (!wasShown || lblStatus_Progress->width() < lblStatus_Progress->sizeHint().width())
        FitButtons();
}

int TMuStatusBar::FitProgress(int room)
{
    if (lblStatus_Progress->isHidden())
        return 0;
    const QString text = lblStatus_Progress->property(kFullText).toString();
    // The whole caption is set back first, so sizeHint measures it rather than an earlier cut.
    lblStatus_Progress->setText(text);
    const int full = lblStatus_Progress->sizeHint().width();
    const int shown = std::min(full, std::max(room, 0));
    // Wider than the whole bar only in a very narrow window: cut with "...", the whole
    // caption in its tool tip.
    if (shown < full) {
        const QFontMetrics metrics(lblStatus_Progress->font());
        // chrome is what the label adds around its text; the cut text gets the shown width less
        // that.
        const int chrome = full - metrics.horizontalAdvance(text);
        lblStatus_Progress->setText(metrics.elidedText(text, Qt::ElideRight, std::max(shown - chrome, 0)));
    }
    lblStatus_Progress->setToolTip(shown < full ? text : QString());
    // This width is what FitButtons subtracts from the buttons' room, and it is the value
    // returned.
    lblStatus_Progress->setMinimumWidth(shown);
    return shown;
}

void TMuStatusBar::HideMessagePanel()
{
    endMessage(TMsgEnd::Closed);
}

void TMuStatusBar::tmMsgTimer()
{
    endMessage(TMsgEnd::TimedOut);
}

void TMuStatusBar::endMessage(TMsgEnd how)
{
    // The timer stops even when no notice shows, so a pending timeout cannot end the next one.
    tmMsg->stop();
    // A panel already hidden signals nothing: each shown notice is reported ended once, with how
    // it ended.
    if (m_pMsgPanel->isHidden())
        return;
    m_pMsgPanel->hide();
    emit MessagePanelEnded(this, how);
}
