/*
 * Builds the option dialog from one static table of bindings, each tying a named widget on one of
 * six scrollable pages to a field of the program's options, and passes the edited copy back to the
 * settings on apply. The constructor creates the preview, builds every page from the table,
 * translates it, loads each control from the working copy and records what each control shows;
 * only then does it connect the handlers that copy changes back live. On apply each binding stores
 * its control through storeIfChanged, so fields the user left alone keep the last committed value.
 * The settings then get the old and new copies, and the options are saved through a callback or
 * the application context. The font page's controls also drive a preview view that draws a fixed
 * sample text.
 */
#include "forms/Form_Option.h"

#include "forms/FileAssoc.h"
#include "forms/OptionControls.h"
#include "services/ApplySettings.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/TitleListRules.h"
#include "view/MuHanLib.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace OptionControls;

namespace {

// The dialog's starting size; when the screen's available width is below kFormWidth, the
// constructor maximizes the dialog instead.
constexpr int kFormWidth = 945;
constexpr int kFormHeight = 660;
// Pixels a page scrolls per wheel event in eventFilter, whatever the size of the event's angle
// delta.
constexpr int kWheelStep = 60;
// Dynamic property on each colour button holding its colour as a packed int (red in the low byte,
// then green, then blue); storeControl reads the option's value back from it.
const char *const kColorProperty = "muColor";

// Reads and writes go through int, so one binding type serves bool, int and enum fields alike; the
// setter casts the int back to the field's own type.
template <typename T> std::function<int(const TMuOption &)> getter(T TMuOption::*field)
{
    return [field](const TMuOption &o) { return static_cast<int>(o.*field); };
}

template <typename T> std::function<void(TMuOption &, int)> setter(T TMuOption::*field)
{
    return [field](TMuOption &o, int v) { o.*field = static_cast<T>(v); };
}

// Fills the fields common to every non-text binding; the row comes from SettingRowOf for the same
// member pointer, so a binding and its settings row always name the same field.
template <typename T>
TOptionBinding bind(int page, const char *name, TBindKind kind, T TMuOption::*field, const QString &caption,
                    const QStringList &items = {})
{
    TOptionBinding b;
    b.page = page;
    b.name = QLatin1String(name);
    b.row = SettingRowOf(field);
    b.kind = kind;
    b.get = getter(field);
    b.set = setter(field);
    b.caption = caption;
    b.items = items;
    return b;
}

// Each helper below only picks the kind and the extra fields that kind reads; the caption is shown
// inside the check box, or beside a labelled control.
TOptionBinding check(int page, const char *name, auto field, const QString &caption)
{
    return bind(page, name, TBindKind::Check, field, caption);
}

// With fallback, a stored index outside the items shows the first item; without it, the combo
// shows nothing and storeControl leaves the stored value as it is.
TOptionBinding combo(int page, const char *name, auto field, const QString &caption, const QStringList &items,
                     bool fallback = true)
{
    TOptionBinding b = bind(page, name, TBindKind::Combo, field, caption, items);
    b.fallback = fallback;
    return b;
}

TOptionBinding spin(int page, const char *name, auto field, const QString &caption, int min, int max,
                    int step = 1)
{
    TOptionBinding b = bind(page, name, TBindKind::Spin, field, caption);
    b.min = min;
    b.max = max;
    b.step = step;
    return b;
}

// With no values given, button i stands for value i; given values map the buttons, in order, onto
// the option's own constants. Names given are set as the buttons' object names.
TOptionBinding radio(int page, const char *name, auto field, const QString &caption, const QStringList &items,
                     std::vector<int> values = {}, const QStringList &names = {})
{
    TOptionBinding b = bind(page, name, TBindKind::Radio, field, caption, items);
    if (values.empty())
        for (int i = 0; i < items.size(); ++i)
            values.push_back(i);
    b.values = std::move(values);
    b.buttonNames = names;
    return b;
}

// Colour bindings are limited to int fields, because the colour lives in kColorProperty as a
// packed int.
TOptionBinding color(int page, const char *name, int TMuOption::*field, const QString &caption)
{
    return bind(page, name, TBindKind::Color, field, caption);
}

// Text bindings have no getter or setter; loadControl, storeControl and storeIfChanged reach the
// QString field through b.text instead.
TOptionBinding text(int page, const char *name, TBindKind kind, QString TMuOption::*field,
                    const QString &caption)
{
    TOptionBinding b;
    b.page = page;
    b.name = QLatin1String(name);
    b.row = SettingRowOf(field);
    b.kind = kind;
    b.text = field;
    b.caption = caption;
    return b;
}

// Marks a binding whose changes connectLive copies into the working options as they happen; only
// combo and radio bindings are connected that way.
TOptionBinding live(TOptionBinding b)
{
    b.live = true;
    return b;
}

// The stored mouse option is the index into this list, so the order of the items is the order of
// the stored values.
const QStringList kMouseItems{QStringLiteral("사용안함"),
                              QStringLiteral("상:이전/하:다음"),
                              QStringLiteral("상:다음/하:이전"),
                              QStringLiteral("좌:이전/우:다음"),
                              QStringLiteral("좌:다음/우:이전"),
                              QStringLiteral("스크롤(상하)"),
                              QStringLiteral("스크롤(하상)"),
                              QStringLiteral("전체화면"),
                              QStringLiteral("블럭설정"),
                              QStringLiteral("팝업메뉴"),
                              QStringLiteral("이전 페이지"),
                              QStringLiteral("다음 페이지"),
                              QStringLiteral("이전 페이지(절반)"),
                              QStringLiteral("다음 페이지(절반)"),
                              QStringLiteral("창이동"),
                              QStringLiteral("최소화"),
                              QStringLiteral("최대화")};

// Same scheme for the double click and keys: the item's index is the value stored.
const QStringList kActionItems{QStringLiteral("사용안함"),          QStringLiteral("자동스크롤"),
                               QStringLiteral("전체화면"),          QStringLiteral("이전 페이지"),
                               QStringLiteral("다음 페이지"),       QStringLiteral("파일열기"),
                               QStringLiteral("파일닫기"),          QStringLiteral("최소화"),
                               QStringLiteral("프로그램종료"),      QStringLiteral("설정"),
                               QStringLiteral("제목리스트"),        QStringLiteral("이전 페이지(절반)"),
                               QStringLiteral("다음 페이지(절반)"), QStringLiteral("최대화")};

// The preview's sample: a sentence in the interface's language, then lines of glyphs.
QStringList previewLines()
{
    // The two empty strings end the sample with blank lines.
    return {Lang_GetString(QStringLiteral("FontPreview")),
            QStringLiteral("가나다라마바사아자차카타파하"),
            QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"),
            QStringLiteral("※☆★○●◎◇◆□■△▲▽▼→←↑↓ 漢字 韓國語 日本語"),
            QStringLiteral("０１２３４５６７８９！＃＄％＆（）＊＋，－．／"),
            QStringLiteral("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"),
            QString(),
            QString()};
}

// The dialog's object name, which the language lookup in Option_ShownCaption tries as well; the
// caption is the fallback title.
const char *const kDialogName = "frmOption";
const char *const kDialogCaption = "환경설정";

// The buttons beside the pages, each showing its page.
struct SideButton {
    const char *name;
    const char *caption;
    int page;
};
// Each button's page is also its id in the button group, so PageButton and SelectPage find a
// page's button by its page index.
const SideButton sideButtons[] = {
    {"btnMenu_Option", "기본설정", opBasic},   {"btnMenu_Font", "글꼴/색상", opFont},
    {"btnMenu_Button", "버튼/기능", opButton}, {"btnMenu_Margin", "줄바꿈/여백", opMargin},
    {"btnMenu_Favor", "즐겨찾기", opFavor},    {"btnMenu_ShellExt", "파일연결", opShell}};

// The table's order is the order of rows within each page, the order loadControl runs in, and the
// order of m_controls.
std::vector<TOptionBinding> makeBindings()
{
    using K = TBindKind;
    using O = TMuOption;
    // Bindings may come in any page order: buildPages adds each one to its own page's form, so
    // only the order within a page matters.
    std::vector<TOptionBinding> t;
    // Basic page.
    t.push_back(check(opBasic, "chkSaveSize", &O::SaveSize, "창크기를 기억합니다."));
    t.push_back(check(opBasic, "chkSavePos", &O::SavePosition, "창위치를 기억합니다."));
    t.push_back(check(opBasic, "chkMultiWin", &O::FileOpenMulti, "다중창 보기기능 사용함"));
    t.push_back(check(opBasic, "chkTrayMode", &O::AppTray, "트레이에서 동작"));
    t.push_back(check(opBasic, "chkTrayTaskBar", &O::AppTaskBar, "트레이사용시 작업줄표시"));
    t.push_back(check(opBasic, "chkOneExec", &O::AppExecute, "Marlune 한번만 실행"));
    t.push_back(check(opBasic, "chkRegSave", &O::RegSave, "설정을 사용자 설정 폴더의 저장소에 저장"));
    t.push_back(check(opBasic, "chkQuickMenuButton", &O::QuickMenuButton, "퀵메뉴 투명버튼 사용"));
    t.push_back(check(opBasic, "chkQuickMenuUse", &O::QuickMenuUse, "퀵메뉴 사용"));
    t.push_back(
        combo(opBasic, "cboFileTabType", &O::FileTabType, "문서탭", {"항상숨김", "항상보임", "자동숨김"}));
    t.push_back(check(opBasic, "chkFileTabPos", &O::FileTabPosition, "상단에 위치"));
    t.push_back(combo(opBasic, "cboAppTitleType", &O::AppTitleType, "타이틀",
                      {"파일명(경로포함)", "파일명", "표시안함"}));
    t.push_back(check(opBasic, "chkStartup_OpenDialog", &O::FileOpenDialog, "파일열기 실행"));
    t.push_back(check(opBasic, "chkStartup_OpenLastFile", &O::FileOpenAuto, "마지막 문서 열기"));
    t.push_back(check(opBasic, "chkStartup_FullScreen", &O::DrawFullScreen, "전체화면모드"));
    t.push_back(radio(opBasic, "rgDrawType", &O::DrawType, "출력방식",
                      {"자동", "32비트 (속도는 느리지만 안정적)", "적은메모리 (속도 빠름, 호환성 X)"}));
    t.push_back(combo(opBasic, "cboAppTheme", &O::AppTheme, "테마", {"시스템 기본", "다크 테마"}));
    t.push_back(check(opBasic, "chkEncodeMix", &O::ViewEncodeMix, "혼합문서 보기 사용"));
    t.push_back(check(opBasic, "chkFileOpenAI", &O::FileOpenAI, "이전/다음 열기시 패턴분석 사용"));
    t.push_back(check(opBasic, "chkIgnoreNULL", &O::IgnoreNULL, "NULL문자 무시"));
    t.push_back(check(opBasic, "chkUseTabletDialog", &O::DialogOpenTablet, "태블릿용 열기상자 사용"));
    t.push_back(check(opBasic, "chkReplaceQuot", &O::ReplaceQuot, "따옴표,공백"));
    t.push_back(check(opBasic, "chkReplaceWideChar", &O::ReplaceWideChar, "영문,숫자"));
    t.push_back(combo(opBasic, "cboFileOpenNext", &O::FileOpenNext, "문서 끝에서",
                      {"아무것도 안함", "다음 파일 열기(확인창)", "다음 파일 열기"}));
    t.push_back(check(opBasic, "chkFileReadPos", &O::FileReadPos, "읽은 위치 기억"));
    t.push_back(check(opBasic, "chkBookMarkClose", &O::BookMarkClose, "책갈피 선택시 창닫기"));
    t.push_back(check(opBasic, "chkPageClipping", &O::PageClipping, "마지막줄 글자잘림 방지"));
    t.push_back(
        check(opBasic, "chkStatus_PageInfo", &O::ShowStatusBarPageInfo, "라인정보대신 페이지정보 보임"));
    t.push_back(check(opBasic, "chkUseFontEpub", &O::EbookFontUse, "전자책(Epub) 자체 폰트 사용"));
    t.push_back(check(opBasic, "chkImeEngForce", &O::IMEChange, "입력모드 강제변경(단축키 충돌방지)"));
    t.push_back(check(opBasic, "chkSaveFileTab", &O::FileTabSave, "종료시 열려있는 문서 목록 기억"));
    t.push_back(check(opBasic, "chkPageLastLine", &O::ShowLastLine, "페이지이동시 이전줄 보임"));
    t.push_back(check(opBasic, "chkHanjaHelp", &O::HanjaHelp, "한자->한글변환시 도우미 사용"));
    t.push_back(check(opBasic, "chkJapanHelp", &O::JapanHelp, "일어->한글변환시 도우미 사용"));
    t.push_back(check(opBasic, "chkDelFileType", &O::FileDelete, "파일삭제시 바로 삭제"));
    t.push_back(check(opBasic, "chkDelNextFile", &O::FileOpenNextFile, "파일삭제후 다음 문서 열기"));
    t.push_back(check(opBasic, "chkSplitScreen", &O::SplitScreenUse, "2단 분할모드 사용"));
    t.push_back(spin(opBasic, "edSplitMargin", &O::MarginSplit, "분할여백: 좌우여백의 (%)", 10, 100, 5));
    t.push_back(combo(opBasic, "cboSplitLineStyle", &O::SplitScreenLineStyle, "구분선",
                      {"─────", "―――――", "……………", "―·―·―", "―‥―‥―", "구분선없음"}));
    // The line thickness offers 1 to 10 as text; being ComboNumber, the number shown is stored,
    // not the item's index.
    TOptionBinding thick =
        bind(opBasic, "cboSplitLineThick", K::ComboNumber, &O::SplitScreenLineThick, "두께");
    for (int i = 1; i <= 10; ++i)
        thick.items << QString::number(i);
    t.push_back(thick);
    t.push_back(check(opBasic, "chkSplitLineColorUser", &O::SplitScreenLineColorUse, "색상정의"));
    t.push_back(color(opBasic, "pnlSplitLineColor", &O::SplitScreenLineColor, "구분선 색상"));

    // Buttons page: the mouse and key combos keep the copy current as they change.
    t.push_back(live(combo(opButton, "cboMouseLeft", &O::MouseLeft, "좌측버튼", kMouseItems, false)));
    t.push_back(live(combo(opButton, "cboMouseMiddle", &O::MouseMiddle, "휠 버튼", kMouseItems, false)));
    t.push_back(live(combo(opButton, "cboMouseRight", &O::MouseRight, "우측버튼", kMouseItems, false)));
    t.push_back(
        live(combo(opButton, "cboMouseDoubleClick", &O::MouseDoubleClick, "더블클릭", kActionItems, false)));
    t.push_back(live(combo(opButton, "cboKeyESC", &O::MouseEsc, "ESC", kActionItems, false)));
    t.push_back(live(combo(opButton, "cboKeyEnter", &O::MouseEnter, "Enter", kActionItems, false)));
    t.push_back(live(combo(opButton, "cboKeySpace", &O::MouseSpace, "Space", kActionItems, false)));
    t.push_back(live(combo(opButton, "cboKeyBack", &O::MouseBack, "Back SPC", kActionItems, false)));
    t.push_back(live(combo(opButton, "cboMouseWheel", &O::MouseMouseWheel, "휠스크롤",
                           {"사용안함", "3줄씩 이동", "페이지 이동", "페이지 이동(절반)"}, false)));
    t.push_back(check(opButton, "chkMouseExit", &O::MouseExit, "좌우버튼 동시클릭시 종료"));
    t.push_back(check(opButton, "chkBlockCopyAuto", &O::BlockCopyAuto, "블럭지정시 자동복사"));
    t.push_back(check(opButton, "chkScrollHorz", &O::MouseScrollHorz, "좌우 스크롤 사용"));
    t.push_back(check(opButton, "chkBlockPopupAuto", &O::BlockPopupAuto, "블럭지정시 팝업메뉴 보임"));
    t.push_back(check(opButton, "chkBlockCopyFree", &O::BlockFreeAuto, "블럭복사후 블럭해제"));
    t.push_back(check(opButton, "chkUrlEnable", &O::TextUrlUse, "URL자동반응 사용함"));
    // A slider from 1 to 10; Track bindings take their range from min and max, set here by hand.
    TOptionBinding accel = bind(opButton, "edAccelRatio", K::Track, &O::MouseAccelRatio, "가속배율");
    accel.min = 1;
    accel.max = 10;
    t.push_back(accel);
    t.push_back(check(opButton, "chkShowScrollBar", &O::ShowScrollBar, "일반화면"));
    t.push_back(check(opButton, "chkShowScrollBarFull", &O::ShowScrollBarFull, "전체화면"));

    // Wrap and margins page.
    t.push_back(radio(opMargin, "grpWordWrapType", &O::WordWrapType, "줄바꿈 타입",
                      {"창크기에 맞춤", "사용자 지정"}, {wrWindow, wrUser},
                      {"chkWordWrapType", "chkWordWrapType_User"}));
    t.push_back(spin(opMargin, "edWordWrapSize", &O::WordWrapSize, "글자 수", 10, 1000));
    t.push_back(radio(opMargin, "rgWordWrapMode", &O::WordWrapMode, "줄바꿈 방법",
                      {"1글자", "영문단어", "한영단어"}));
    t.push_back(
        check(opMargin, "chkWordWrapAlign", &O::WordWrapAlign, "좌우 정렬(창크기에 맞춰 글자를 정렬합니다)"));
    t.push_back(check(opMargin, "chkTrimLine", &O::TrimLine, "라인공백 제거"));
    t.push_back(live(radio(opMargin, "grpAutoScrollType", &O::ScrollType, "타입", {"픽셀", "줄", "페이지"},
                           {smPixel, smLine, smPage},
                           {"chkAutoScrollType", "chkAutoScrollType_Line", "chkAutoScrollType_Page"})));
    t.push_back(spin(opMargin, "edAutoScrollTime", &O::ScrollTime, "지연시간 (ms)", 1, 3600000));
    t.push_back(check(opMargin, "chkAutoScrollStop", &O::ScrollStop, "키입력시 자동스크롤 멈춤"));
    t.push_back(spin(opMargin, "edTabSize", &O::TextTabSize, "탭크기", 1, 8));
    t.push_back(spin(opMargin, "edLineSpace", &O::SpacingLine, "줄간격 (픽셀)", 0, 2000));
    t.push_back(spin(opMargin, "edCharSpace", &O::SpacingChar, "글자간격 (픽셀)", 0, 2000));
    t.push_back(spin(opMargin, "edIndentSize", &O::IndentSize, "들여쓰기 (글자)", 0, 2000));
    t.push_back(spin(opMargin, "edLeftGap", &O::MarginLeft, "좌우여백", 0, 2000));
    t.push_back(spin(opMargin, "edTopGap", &O::MarginTop, "상하여백", 0, 2000));
    t.push_back(spin(opMargin, "edLeftGap_FullScreen", &O::MarginLeftFull, "좌우여백(전체화면)", 0, 2000));
    t.push_back(spin(opMargin, "edTopGap_FullScreen", &O::MarginTopFull, "상하여백(전체화면)", 0, 2000));

    // Font and colour page.
    t.push_back(radio(opFont, "grpFontType", &O::BitmapFontUse, "폰트", {"비트맵 폰트", "시스템 폰트"},
                      {ftBitmap, ftTTF}, {"chkFont_Bitmap", "chkFont_TTF"}));
    t.push_back(text(opFont, "cboFontName", K::FontName, &O::FontName, "글꼴"));
    // The size list is editable, so sizes outside the items can be typed; storeControl keeps only
    // a positive whole number.
    TOptionBinding size =
        bind(opFont, "cboFontSize", K::ComboNumber, &O::FontSize, "크기",
             {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
    size.editable = true;
    t.push_back(size);
    t.push_back(check(opFont, "chkFontBold", &O::FontStyle, "굵게"));
    t.push_back(combo(opFont, "cboFontSmoothType", &O::FontRender, "글꼴처리방식",
                      {"없음", "기본", "부드럽게", "ClearType"}));
    t.push_back(color(opFont, "btnFontColor", &O::FontColor, "글자"));
    t.push_back(color(opFont, "btnBackColor", &O::MemoColor, "배경"));
    t.push_back(color(opFont, "btnHanjaColor", &O::HanjaColor, "도우미"));
    t.push_back(live(check(opFont, "chkUseSystemColor", &O::SystemColor, "시스템 색상 사용")));

    // Favourites page.
    t.push_back(spin(opFavor, "edFolderMax", &O::FolderMax, "저장갯수(즐겨찾기)", 0, 999));
    t.push_back(check(opFavor, "chkFolderAutoAdd", &O::FolderAddAuto, "즐겨찾기 자동 등록"));
    t.push_back(spin(opFavor, "edFileMax", &O::FileMax, "저장갯수(최근문서)", 0, 999));

    // File page.
    t.push_back(text(opShell, "edEditor", K::Text, &O::Editor, "문서 편집기"));
    t.push_back(check(opShell, "chkEditorOption", &O::EditorExecute, "에디터 실행시 뷰어종료"));
    return t;
}

// Packs a colour as red | green << 8 | blue << 16; for example pure blue (0, 0, 255) gives
// 0xFF0000.
int fromColor(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

double luminanceOf(const QColor &colour)
{
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// Ratio of the lighter luminance to the darker, each plus 0.05: 21 for black against white, 1 for
// any colour against itself.
double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminanceOf(a);
    const double lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Unpacks fromColor's layout; for example 0x0000FF gives red 255, green 0 and blue 0.
QColor toColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// A bold section caption above the control named before.
void addSection(QWidget *dialog, const char *before, const char *name, const QString &caption)
{
    // The control is looked up by object name anywhere under the dialog; its parent widget's
    // layout has to be a form for the caption to go in.
    QWidget *first = dialog->findChild<QWidget *>(QLatin1String(before));
    auto *form = first ? qobject_cast<QFormLayout *>(first->parentWidget()->layout()) : nullptr;
    int row = -1;
    QFormLayout::ItemRole role = QFormLayout::SpanningRole;
    if (form)
        form->getWidgetPosition(first, &row, &role);
    // A name that is not found, or a control that is not in a form, leaves the dialog as it is.
    if (row < 0)
        return;
    QLabel *label = namedLabel(QLatin1String(name), caption, first->parentWidget());
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // Inserting at the control's row pushes the control and everything below it down one row.
    form->insertRow(row, label);
}

// A hint on its own line under the field named after.
void addHint(QWidget *dialog, const char *after, const char *name, const QString &text)
{
    QWidget *field = dialog->findChild<QWidget *>(QLatin1String(after));
    auto *form = field ? qobject_cast<QFormLayout *>(field->parentWidget()->layout()) : nullptr;
    int row = -1;
    QFormLayout::ItemRole role = QFormLayout::FieldRole;
    if (form)
        form->getWidgetPosition(field, &row, &role);
    if (row < 0)
        return;
    QLabel *hint = namedLabel(QLatin1String(name), text, field->parentWidget());
    hint->setWordWrap(true);
    // The hint goes in the field column of a new row right after the field, with an empty label
    // beside it.
    form->insertRow(row + 1, QString(), hint);
}

// Has to run after every page is built, the font page's own widgets included, because each caption
// and hint finds its control by name.
void addSectionsAndHints(QWidget *dialog)
{
    addSection(dialog, "chkStartup_OpenDialog", "lblStartMode", QStringLiteral("시작모드"));
    addSection(dialog, "chkEncodeMix", "lblOpenSection", QStringLiteral("문서열기"));
    addSection(dialog, "chkReplaceQuot", "lblReplaceQuot", QStringLiteral("전각문자 보정"));
    addSection(dialog, "chkBookMarkClose", "lblEtcSection", QStringLiteral("기타"));
    addSection(dialog, "chkHanjaHelp", "lblHelperSection", QStringLiteral("도우미"));
    addSection(dialog, "chkDelFileType", "lblFileDeleteSection", QStringLiteral("파일삭제"));
    addSection(dialog, "chkSplitScreen", "lblSplitSection", QStringLiteral("분할모드"));
    addSection(dialog, "cboMouseLeft", "lblMouseSection", QStringLiteral("마우스"));
    addSection(dialog, "chkShowScrollBar", "lblShowScrollBar", QStringLiteral("스크롤바 보이기"));
    addSection(dialog, "grpWordWrapType", "lblWordWrapSection", QStringLiteral("줄바꿈 설정"));
    addSection(dialog, "grpAutoScrollType", "lblAutoScrollSection", QStringLiteral("자동스크롤"));
    addSection(dialog, "edTabSize", "lblScreenSection", QStringLiteral("화면설정"));
    addSection(dialog, "lblPreview", "lblFontSection", QStringLiteral("폰트/색상"));
    addSection(dialog, "btnFontColor", "lblColorSection", QStringLiteral("색상"));
    addHint(dialog, "edAutoScrollTime", "lblAutoScrollTimeHint", QStringLiteral("(/*키)"));
    addHint(dialog, "edTabSize", "lblTabSizeHint", QStringLiteral("(숫자키 0~9)"));
    addHint(dialog, "edLineSpace", "lblLineSpaceHint", QStringLiteral("(+-키,Shift+휠)"));
    addHint(dialog, "edCharSpace", "lblCharSpaceHint", QStringLiteral("(Ctrl+Shift+휠)"));
    addHint(dialog, "edIndentSize", "lblIndentSizeHint", QStringLiteral("(Ctrl+숫자키)"));
    addHint(dialog, "edLeftGap", "lblLeftGapHint", QStringLiteral("(Ctrl+좌우키)"));
    addHint(dialog, "edTopGap", "lblTopGapHint", QStringLiteral("(Ctrl+상하키)"));
    addHint(dialog, "edLeftGap_FullScreen", "lblLeftGapFullHint", QStringLiteral("(Ctrl+좌우키)"));
    addHint(dialog, "edTopGap_FullScreen", "lblTopGapFullHint", QStringLiteral("(Ctrl+상하키)"));
    addHint(dialog, "edAccelRatio", "lblAccelRatioHint",
            QStringLiteral("마우스로 드래깅하여 화면을 이동할때 이동속도 설정"));
}

} // namespace

const std::vector<TOptionBinding> &OptionBindings()
{
    // Built once on first use; m_controls keeps pointers into this vector, which stay valid
    // because the table never changes afterwards.
    static const std::vector<TOptionBinding> table = makeBindings();
    return table;
}

// The translated caption wins; otherwise the built-in caption of the dialog, then of a side
// button, then of a binding; "" when the name is none of these.
QString Option_ShownCaption(const QString &name)
{
    QString caption, item, hint;
    Lang_GetControlText(Lang_Table(), name, caption, item, hint);
    if (!caption.isEmpty())
        return caption;
    if (name == QLatin1String(kDialogName))
        return QString::fromUtf8(kDialogCaption);
    for (const SideButton &b : sideButtons) {
        if (name == QLatin1String(b.name))
            return QString::fromUtf8(b.caption);
    }
    for (const TOptionBinding &binding : OptionBindings()) {
        if (binding.name == name)
            return binding.caption;
    }
    return {};
}

// Maps a binding's control name to the name of the side button of its page, so a caller can find
// which page holds a control; "" for a name that is not a binding.
QString Option_PageButtonName(const QString &name)
{
    for (const TOptionBinding &binding : OptionBindings()) {
        if (binding.name != name)
            continue;
        for (const SideButton &b : sideButtons) {
            if (b.page == binding.page)
                return QLatin1String(b.name);
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------
// Creation

TfrmOption::TfrmOption(QWidget *parent, TAppContext &context, const TMuOptionWindow &window,
                       std::unique_ptr<TFileAssoc> assoc)
    : QDialog(parent), m_context(context), m_settings(context.Settings()), m_Option(m_settings.Get()),
      m_Base(m_settings.Get()), m_Shown(m_settings.Get()), m_window(window),
      m_previewFonts(std::make_unique<TMuHanLib>()),
      m_fontPage(std::make_unique<TOptionFontPage>(context.Paths().Font)),
      m_buttonsPage(std::make_unique<TOptionButtonsPage>()),
      m_listsPage(std::make_unique<TOptionListsPage>(this))
{
    // Without a given file association handler, one for the running program's own executable is
    // made.
    if (!assoc)
        assoc = std::make_unique<TXdgFileAssoc>(QCoreApplication::applicationFilePath());
    m_shellPage = std::make_unique<TOptionShellPage>(std::move(assoc), this, m_context.Paths().App);

    setObjectName(QLatin1String(kDialogName));
    setWindowTitle(QString::fromUtf8(kDialogCaption));
    setSizeGripEnabled(true);
    setMinimumSize(580, 400);
    setMaximumWidth(7500);
    resize(kFormWidth, kFormHeight);

    // The preview has to exist before the pages, because buildFontPage hands it to the font page,
    // and it needs its font library before the bitmap fonts are loaded into it.
    buildPreview();
    MuView->SetHanLib(m_previewFonts.get());
    LoadBitmapFontsInto(*MuView, m_Option, m_context.Paths().Font);
    buildPages();
    // Translated before the values are shown: the texts filled in below (the preview,
    // the bitmap fonts' default item) are read in the dialog's language.
    Lang_Load(m_Option.AppLang, this, true);
    // The sample text goes in after translation so that its first line is read in the dialog's
    // language.
    MuView->beginUpdateBuf();
    MuView->SetTextLines(previewLines());
    MuView->endUpdateBuf();
    // Loading runs before any handler is connected, so none of the set calls here changes the
    // working options.
    for (const auto &[binding, widget] : m_controls)
        loadControl(*binding);
    // m_Shown records what each control actually shows after loading, with clamping and fallbacks
    // applied; storeIfChanged compares against it to find the controls the user really changed.
    for (const auto &[binding, widget] : m_controls)
        storeControl(*binding, m_Shown);
    // Connected last, so that from here on only the user's edits reach the live handlers.
    for (const auto &[binding, widget] : m_controls)
        connectLive(*binding);
    m_listsPage->Load(m_context.Lists());
    m_fontPage->LoadBitmapFontList(m_Option);
    m_buttonsPage->Load(m_Option);
    m_shellPage->Load(m_Option);
    // Copies the font page's controls into the working options and sets the preview's font; the
    // preview's colours follow the system-colour option.
    previewFontChanged();
    setPreviewColor(m_Option.SystemColor);
    repaintColorButtons();

    SelectPage(opBasic);

    // A dialog wider than its screen's available area is shown maximized, so the page area fits
    // the screen.
    const QScreen *shown = screen();
    if (shown && shown->availableGeometry().width() < kFormWidth)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Members such as the font library are destroyed before the QDialog base deletes its child
// widgets, the preview among them, so the preview is detached from the library first.
TfrmOption::~TfrmOption()
{
    // The preview's library goes before the preview.
    MuView->SetHanLib(nullptr);
}

void TfrmOption::buildPreview()
{
    // A child of the dialog, so Qt deletes it with the dialog; the margins, split screen and wheel
    // are set so it only shows the sample.
    MuView = new TMuViewText(this);
    MuView->setObjectName(QStringLiteral("MuView"));
    MuView->beginUpdateBuf();
    MuView->HanjaColor = m_Option.HanjaColor;
    MuView->SetViewMargin(QMargins());
    MuView->SetFontType(m_Option.BitmapFontUse);
    MuView->SetSplitScreen(false);
    MuView->MouseWheel = wwNone;
    MuView->SetWordWrap(true);
    MuView->endUpdateBuf();
    MuView->setMinimumHeight(160);
    // The preview follows the font controls, never the other way: its own font
    // (the widget's default size before the controls are loaded) is no setting.
    connect(MuView, &TMuViewText::Changed, this, [this] { repaintColorButtons(); });
}

void TfrmOption::buildPages()
{
    // The side buttons and the page stack share the middle row, which takes all spare height; the
    // OK, close and apply buttons go in a row below.
    auto *outer = new QVBoxLayout(this);
    auto *middle = new QHBoxLayout;
    outer->addLayout(middle, 1);

    auto *side = new QVBoxLayout;
    middle->addLayout(side);
    pcOption = new QStackedWidget(this);
    pcOption->setObjectName(QStringLiteral("pcOption"));
    middle->addWidget(pcOption, 1);

    static const char *const pageNames[opPageCount] = {"tsOption",   "tsOpt_Button", "tsOpt_Margin",
                                                       "tsOpt_Font", "tsOpt_Favor",  "tsOpt_Shell"};
    std::array<QWidget *, opPageCount> pages{};
    // Every page is a scroll area holding a widget with an empty form, which buildControl fills;
    // the viewport's wheel events are handed to eventFilter.
    for (int i = 0; i < opPageCount; ++i) {
        auto *box = new QScrollArea(pcOption);
        box->setObjectName(QLatin1String(pageNames[i]));
        box->setWidgetResizable(true);
        box->viewport()->installEventFilter(this);
        pages[size_t(i)] = new QWidget(box);
        new QFormLayout(pages[size_t(i)]);
        box->setWidget(pages[size_t(i)]);
        pcOption->addWidget(box);
        m_pageBoxes[size_t(i)] = box;
    }

    // Exclusive and checkable, so exactly one side button is down, the one SelectPage last
    // checked.
    m_sideButtons = new QButtonGroup(this);
    m_sideButtons->setExclusive(true);
    for (const SideButton &b : sideButtons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setText(QString::fromUtf8(b.caption));
        button->setCheckable(true);
        button->setMinimumWidth(96);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_sideButtons->addButton(button, b.page);
        side->addWidget(button);
    }
    side->addStretch(1);
    // idClicked hands over the button's id, which is its page index.
    connect(m_sideButtons, &QButtonGroup::idClicked, this, [this](int page) { SelectPage(page); });

    // The font page's own widgets are built just before its first binding's row is added, so they
    // sit above the font bindings in that page's form.
    bool fontPageBuilt = false;
    for (const TOptionBinding &binding : OptionBindings()) {
        if (binding.page == opFont && !fontPageBuilt) {
            buildFontPage(pages[opFont]);
            fontPageBuilt = true;
        }
        // Each control is remembered with its binding; control() finds a widget by the binding's
        // name in this list.
        m_controls.emplace_back(&binding, buildControl(binding, pages[size_t(binding.page)]));
    }
    // Inserted at row 0 after every binding row exists, so the caption heads the basic page.
    addBasicSections(pages[opBasic]);
    addSectionsAndHints(this);
    m_buttonsPage->Build(pages[opButton]);
    m_listsPage->Build(pages[opFavor]);
    // The shell page works with the editor path's line edit, which the Text binding edEditor
    // created.
    m_shellPage->Build(pages[opShell], static_cast<QLineEdit *>(control(QStringLiteral("edEditor"))));

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    QPushButton *ok = makeButton("btnOk", QStringLiteral("확인"), this);
    ok->setDefault(true);
    QPushButton *close = makeButton("btnClose", QStringLiteral("닫기"), this);
    QPushButton *apply = makeButton("btnApply", QStringLiteral("적용"), this);
    bottom->addWidget(ok);
    bottom->addWidget(close);
    bottom->addWidget(apply);
    outer->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(apply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
}

QWidget *TfrmOption::buildControl(const TOptionBinding &b, QWidget *page)
{
    // Every page built by buildPages has a QFormLayout, so the cast holds for the pages passed in
    // here.
    auto *form = static_cast<QFormLayout *>(page->layout());
    QWidget *widget = nullptr;
    switch (b.kind) {
    case TBindKind::Check: {
        widget = new QCheckBox(b.caption, page);
        break;
    }
    case TBindKind::Combo:
    case TBindKind::ComboNumber: {
        auto *box = new QComboBox(page);
        box->addItems(b.items);
        box->setEditable(b.editable);
        widget = box;
        break;
    }
    case TBindKind::FontName: {
        auto *box = new QComboBox(page);
        box->addItems(QFontDatabase::families());
        widget = box;
        break;
    }
    case TBindKind::Radio: {
        auto *group = new QGroupBox(b.caption, page);
        auto *lay = new QHBoxLayout(group);
        for (int i = 0; i < b.items.size(); ++i) {
            auto *button = new QRadioButton(b.items[i], group);
            if (i < b.buttonNames.size())
                button->setObjectName(b.buttonNames[i]);
            lay->addWidget(button);
        }
        widget = group;
        break;
    }
    case TBindKind::Spin: {
        auto *box = new QSpinBox(page);
        box->setRange(b.min, b.max);
        box->setSingleStep(b.step);
        widget = box;
        break;
    }
    case TBindKind::Track: {
        auto *slider = new QSlider(Qt::Horizontal, page);
        slider->setRange(b.min, b.max);
        widget = slider;
        break;
    }
    case TBindKind::Color: {
        auto *button = new QPushButton(b.caption, page);
        button->setAutoDefault(false);
        widget = button;
        break;
    }
    case TBindKind::Text:
        widget = new QLineEdit(page);
        break;
    }
    widget->setObjectName(b.name);
    // Check boxes, radio groups and colour buttons show their caption themselves and take a whole
    // row; other kinds get a label named "lbl_" plus the binding's name, with the control as its
    // buddy.
    if (b.kind == TBindKind::Check || b.kind == TBindKind::Radio || b.kind == TBindKind::Color) {
        form->addRow(widget);
    } else {
        auto *label = new QLabel(b.caption, page);
        label->setObjectName(QStringLiteral("lbl_") + b.name);
        label->setBuddy(widget);
        form->addRow(label, widget);
    }
    if (b.kind == TBindKind::Color) {
        // The split-line colour button only updates its own property and face here; storeControl
        // later reads the colour from the property. The other three colour buttons are connected
        // in connectLive.
        if (b.name == QLatin1String("pnlSplitLineColor")) {
            connect(static_cast<QPushButton *>(widget), &QPushButton::clicked, this, [this, widget] {
                int value = widget->property(kColorProperty).toInt();
                if (MuDialogs::chooseColor(this, value)) {
                    widget->setProperty(kColorProperty, value);
                    setColorButton(widget->objectName(), value, m_Option.FontColor);
                }
            });
        }
    }
    return widget;
}

QWidget *TfrmOption::control(const QString &name) const
{
    for (const auto &[binding, widget] : m_controls)
        if (binding->name == name)
            return widget;
    return nullptr;
}

void TfrmOption::loadControl(const TOptionBinding &b)
{
    QWidget *widget = control(b.name);
    // Text and font-name bindings have no getter, so the value is 0 for them; their cases read the
    // string through b.text.
    const int value = b.get ? b.get(m_Option) : 0;
    switch (b.kind) {
    case TBindKind::Check:
        static_cast<QCheckBox *>(widget)->setChecked(value != 0);
        break;
    case TBindKind::Combo: {
        auto *box = static_cast<QComboBox *>(widget);
        // For example MouseLeft stored as 40 against the 17 mouse items is out of range; with
        // fallback off, the combo shows nothing.
        const bool inRange = value >= 0 && value < box->count();
        box->setCurrentIndex(inRange ? value : (b.fallback ? 0 : -1));
        break;
    }
    case TBindKind::ComboNumber: {
        auto *box = static_cast<QComboBox *>(widget);
        // A number that is not in the list selects the first item; an editable combo then shows
        // the stored number itself. For example FontSize 13 selects "8" and shows "13".
        const int index = box->findText(QString::number(value));
        box->setCurrentIndex(index >= 0 ? index : 0);
        if (box->isEditable())
            box->setEditText(QString::number(value));
        break;
    }
    case TBindKind::FontName: {
        // A family that is not installed is shown by its name, first, and kept; the views
        // draw it with the system's substitute.
        auto *box = static_cast<QComboBox *>(widget);
        const QString family = m_Option.*b.text;
        int index = box->findText(family, Qt::MatchFixedString);
        if (index < 0 && !family.isEmpty()) {
            box->insertItem(0, family);
            index = 0;
        }
        box->setCurrentIndex(index >= 0 ? index : 0);
        break;
    }
    case TBindKind::Radio: {
        // The buttons are matched to b.values by position; when no value equals the stored one, no
        // button is checked.
        const QList<QRadioButton *> buttons = widget->findChildren<QRadioButton *>();
        for (int i = 0; i < buttons.size() && i < int(b.values.size()); ++i)
            buttons[i]->setChecked(b.values[size_t(i)] == value);
        break;
    }
    case TBindKind::Spin:
        static_cast<QSpinBox *>(widget)->setValue(value);
        break;
    case TBindKind::Track:
        static_cast<QSlider *>(widget)->setValue(value);
        break;
    case TBindKind::Color:
        widget->setProperty(kColorProperty, value);
        setColorButton(b.name, value, m_Option.FontColor);
        break;
    case TBindKind::Text:
        static_cast<QLineEdit *>(widget)->setText(m_Option.*b.text);
        break;
    }
}

void TfrmOption::storeIfChanged(const TOptionBinding &b)
{
    // The control is read into a copy of the working options so that it can be compared without
    // touching them.
    TMuOption shown = m_Option;
    storeControl(b, shown);
    // Touched means the control now differs from what it showed when last loaded or applied. For
    // example a non-editable thickness of 15 shows "1"; left alone, both read 1, so 15 is kept.
    const bool touched = b.text ? shown.*b.text != m_Shown.*b.text : b.get(shown) != b.get(m_Shown);
    // An untouched control takes its field from m_Base, the options last committed, so a value the
    // control cannot show survives; a touched one takes the control's value.
    const TMuOption &from = touched ? shown : m_Base;
    if (b.text)
        m_Option.*b.text = from.*b.text;
    else
        b.set(m_Option, b.get(from));
}

void TfrmOption::storeControl(const TOptionBinding &b, TMuOption &target)
{
    QWidget *widget = control(b.name);
    switch (b.kind) {
    case TBindKind::Check:
        b.set(target, static_cast<QCheckBox *>(widget)->isChecked() ? 1 : 0);
        break;
    case TBindKind::Combo: {
        // A combo that shows nothing (a stored value out of its range) keeps the value.
        const int index = static_cast<QComboBox *>(widget)->currentIndex();
        if (index >= 0)
            b.set(target, index);
        break;
    }
    case TBindKind::ComboNumber: {
        // Only a positive whole number is stored; an empty, zero or non-numeric entry leaves the
        // target's value as it is.
        bool ok = false;
        const int number = static_cast<QComboBox *>(widget)->currentText().trimmed().toInt(&ok);
        if (ok && number > 0)
            b.set(target, number);
        break;
    }
    case TBindKind::FontName:
        target.*b.text = static_cast<QComboBox *>(widget)->currentText();
        break;
    case TBindKind::Radio: {
        const QList<QRadioButton *> buttons = widget->findChildren<QRadioButton *>();
        // The first value is stored when no button is checked.
        int value = b.values.front();
        for (int i = 0; i < buttons.size() && i < int(b.values.size()); ++i)
            if (buttons[i]->isChecked())
                value = b.values[size_t(i)];
        b.set(target, value);
        break;
    }
    case TBindKind::Spin:
        b.set(target, static_cast<QSpinBox *>(widget)->value());
        break;
    case TBindKind::Track:
        b.set(target, static_cast<QSlider *>(widget)->value());
        break;
    case TBindKind::Color:
        b.set(target, widget->property(kColorProperty).toInt());
        break;
    case TBindKind::Text:
        // The path is cut to at most kEditorPathMax characters.
        target.*b.text = static_cast<QLineEdit *>(widget)->text().left(kEditorPathMax);
        break;
    }
}

void TfrmOption::connectLive(const TOptionBinding &b)
{
    QWidget *widget = control(b.name);
    const TOptionBinding *binding = &b;
    // Live combos copy each index change into the working options at once.
    if (b.live && b.kind == TBindKind::Combo)
        connect(static_cast<QComboBox *>(widget), &QComboBox::currentIndexChanged, this,
                [this, binding] { storeIfChanged(*binding); });
    if (b.live && b.kind == TBindKind::Radio)
        for (QRadioButton *button : widget->findChildren<QRadioButton *>())
            connect(button, &QRadioButton::clicked, this, [this, binding] { storeIfChanged(*binding); });
    // The system-colour switch writes the option directly and recolours the preview from the
    // palette or from the chosen colours.
    if (b.name == QLatin1String("chkUseSystemColor"))
        connect(static_cast<QCheckBox *>(widget), &QCheckBox::clicked, this, [this](bool on) {
            m_Option.SystemColor = on;
            setPreviewColor(on);
        });
    // The bindings on the other pages need nothing more; the font page's controls also refresh the
    // preview.
    if (b.page != opFont)
        return;
    auto preview = [this] { previewFontChanged(); };
    // Editable combos refresh the preview on each edit of the text as well as on each selection.
    if (auto *box = qobject_cast<QComboBox *>(widget)) {
        connect(box, &QComboBox::currentIndexChanged, this, preview);
        connect(box, &QComboBox::editTextChanged, this, preview);
    }
    if (auto *check = qobject_cast<QCheckBox *>(widget); check && b.name == QLatin1String("chkFontBold"))
        connect(check, &QCheckBox::clicked, this, preview);
    if (b.kind == TBindKind::Radio)
        for (QRadioButton *button : widget->findChildren<QRadioButton *>())
            connect(button, &QRadioButton::clicked, this, preview);
    // The font, background and helper colour buttons open the colour chooser through selectColor,
    // which writes the field named here.
    if (b.kind == TBindKind::Color) {
        static const std::pair<const char *, int TMuOption::*> colorFields[] = {
            {"btnFontColor", &TMuOption::FontColor},
            {"btnBackColor", &TMuOption::MemoColor},
            {"btnHanjaColor", &TMuOption::HanjaColor}};
        for (const auto &[name, field] : colorFields)
            if (b.name == QLatin1String(name))
                connect(static_cast<QPushButton *>(widget), &QPushButton::clicked, this,
                        [this, n = b.name, f = field] { selectColor(n, f); });
    }
}

// ---------------------------------------------------------------------------------
// Preview and colours

void TfrmOption::previewFontChanged()
{
    // Colours and the system-colour switch are left out: their handlers write the working options
    // themselves.
    for (const auto &[binding, widget] : m_controls)
        if (binding->page == opFont && binding->kind != TBindKind::Color &&
            binding->name != QLatin1String("chkUseSystemColor"))
            storeIfChanged(*binding);
    MuView->beginUpdateBuf();
    QFont font(m_Option.FontName);
    // Sizes below 1 are drawn at 1 point, because a QFont point size has to be positive.
    font.setPointSize(qMax(1, m_Option.FontSize));
    font.setBold(m_Option.FontStyle != 0);
    MuView->setFont(font);
    MuView->SetFontType(m_Option.BitmapFontUse);
    MuView->SetFontSmoothType(m_Option.FontRender);
    MuView->endUpdateBuf();
}

void TfrmOption::setColorButton(const QString &name, int color, int captionColor)
{
    QWidget *button = findChild<QWidget *>(name);
    if (!button)
        return;
    button->setProperty(kColorProperty, color);
    // The caption shows the paired colour where it can be read on the button, else
    // black or white, whichever stands out more.
    const QColor face = toColor(color);
    QColor caption = toColor(captionColor);
    // For example a black face with a black caption gives a ratio of 1, under 4.5; white against
    // black gives 21, against 1 for black, so the caption turns white.
    if (contrastRatio(face, caption) < 4.5)
        caption = contrastRatio(face, Qt::black) >= contrastRatio(face, Qt::white) ? QColor(Qt::black)
                                                                                   : QColor(Qt::white);
    button->setStyleSheet(QStringLiteral("background-color: %1; color: %2").arg(face.name(), caption.name()));
}

void TfrmOption::repaintColorButtons()
{
    // The font and helper buttons are captioned in the background colour and the background button
    // in the font colour, so each shows the pair as the text is drawn.
    setColorButton(QStringLiteral("btnFontColor"), m_Option.FontColor, m_Option.MemoColor);
    setColorButton(QStringLiteral("btnBackColor"), m_Option.MemoColor, m_Option.FontColor);
    setColorButton(QStringLiteral("btnHanjaColor"), m_Option.HanjaColor, m_Option.MemoColor);
}

void TfrmOption::setPreviewColor(bool system)
{
    const QPalette palette = QApplication::palette();
    // With system colours, the palette's base and text colours are packed into the view's int
    // format; otherwise the chosen background and font colours are used.
    MuView->SetColor(system ? fromColor(palette.color(QPalette::Base)) : m_Option.MemoColor);
    MuView->SetFontColor(system ? fromColor(palette.color(QPalette::Text)) : m_Option.FontColor);
}

void TfrmOption::selectColor(const QString &buttonName, int TMuOption::*field)
{
    int value = m_Option.*field;
    if (!MuDialogs::chooseColor(this, value))
        return;
    m_Option.*field = value;
    // The helper colour goes to the preview at once; font and background colours reach it only
    // while system colours are off, because otherwise the preview shows the palette.
    if (field == &TMuOption::HanjaColor) {
        MuView->HanjaColor = value;
        MuView->Draw(false);
    } else if (!m_Option.SystemColor) {
        setPreviewColor(false);
    }
    Q_UNUSED(buttonName);
    repaintColorButtons();
}

void TfrmOption::resetColors()
{
    // The view gets these colours even while system colours are on; the buttons are repainted from
    // the reset values.
    m_Option.FontColor = 0xFFFFFF;
    m_Option.MemoColor = 0x784830;
    m_Option.HanjaColor = 0xFFFF00;
    MuView->SetFontColor(m_Option.FontColor);
    MuView->SetColor(m_Option.MemoColor);
    MuView->HanjaColor = m_Option.HanjaColor;
    repaintColorButtons();
}

void TfrmOption::buildFontPage(QWidget *page)
{
    // The font page builds its widgets around the preview and reports bitmap font choices and
    // colour resets, which the two connections below turn into preview changes.
    m_fontPage->Build(page, MuView);
    connect(m_fontPage.get(), &TOptionFontPage::BitmapFontChosen, this,
            [this](int slot, const QString &path) { previewBitmapFont(slot, path); });
    connect(m_fontPage.get(), &TOptionFontPage::ResetColorsClicked, this, [this] { resetColors(); });
}

void TfrmOption::previewBitmapFont(int slot, const QString &path)
{
    // Slots 0 to 2 load into the matching bitmap font of the preview; any other slot number loads
    // the last one.
    switch (slot) {
    case 0:
        MuView->FontLoad_Han(path);
        break;
    case 1:
        MuView->FontLoad_Eng(path);
        break;
    case 2:
        MuView->FontLoad_Ksg(path);
        break;
    default:
        MuView->FontLoad_Spc(path);
        break;
    }
    MuView->Draw(false);
}

// ---------------------------------------------------------------------------------
// Sections

void TfrmOption::addBasicSections(QWidget *page)
{
    // The form already holds the basic page's binding rows, so a row inserted at 0 goes above all
    // of them.
    auto *form = static_cast<QFormLayout *>(page->layout());
    const auto section = [page](const char *name, const QString &caption) {
        QLabel *label = namedLabel(QLatin1String(name), caption, page);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    // The program's own behaviour first; the groups on opening and showing documents
    // follow under their own captions.
    form->insertRow(0, section("grpMarlune", QStringLiteral("Marlune")));
}

// ---------------------------------------------------------------------------------
// Pages, apply, OK and close

QAbstractButton *TfrmOption::PageButton(int pageIndex) const
{
    return m_sideButtons->button(pageIndex);
}

void TfrmOption::SelectPage(int pageIndex)
{
    // A page with no side button, such as an index outside the six pages, is ignored, which also
    // keeps m_pageBoxes from being read out of range.
    QAbstractButton *button = PageButton(pageIndex);
    if (!button)
        return;
    button->setChecked(true);
    pcOption->setCurrentIndex(pageIndex);
    // Focus goes to the page's scroll area so that keys scroll the page just shown.
    m_pageBoxes[size_t(pageIndex)]->setFocus();
}

int TfrmOption::ActivePage() const
{
    return pcOption->currentIndex();
}

bool TfrmOption::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QDialog::eventFilter(watched, event);
    const auto *wheel = static_cast<QWheelEvent *>(event);
    // With Shift, Alt or Ctrl held, the event is not handled here, and the viewport handles it as
    // usual.
    if (wheel->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))
        return false;
    QScrollBar *bar = m_pageBoxes[size_t(ActivePage())]->verticalScrollBar();
    const int delta = wheel->angleDelta().y();
    // Each wheel event moves the active page by kWheelStep pixels: down for a negative delta, up
    // for a positive one.
    if (delta != 0)
        bar->setValue(bar->value() + (delta < 0 ? kWheelStep : -kWheelStep));
    // The event is used up, so the scroll area does not also scroll by its own step.
    return true;
}

void TfrmOption::moveStorage(bool fromRegistry, bool toRegistry)
{
    // The bookmarks are moved by the handler of OnMoveBookMarks; with no handler set, only the
    // title-list rules move.
    if (OnMoveBookMarks)
        OnMoveBookMarks(this, fromRegistry, toRegistry);
    // The title-list rules are read from the old store and then written to the new one.
    ListType_Load(m_context.TitleList(), ListType_DefaultStore(fromRegistry), true);
    ListType_Save(m_context.TitleList(), ListType_DefaultStore(toRegistry));
}

void TfrmOption::btnApplyClick()
{
    // Every control is first folded into the working options, each keeping the committed value
    // unless the user changed it.
    for (const auto &[binding, widget] : m_controls)
        storeIfChanged(*binding);
    m_shellPage->Store(m_Option, m_Base);

    // now is the committed options; every comparison with it has to come before Commit.
    const TMuOption &now = m_settings.Get();
    // Turning multi-window viewing off closes every open document first, through
    // OnCloseAllDocuments.
    if (now.FileOpenMulti && !m_Option.FileOpenMulti && OnCloseAllDocuments)
        OnCloseAllDocuments(this);
    // A change of storage mode moves the bookmarks and rules before the new mode is committed.
    if (m_Option.RegSave != now.RegSave)
        moveStorage(now.RegSave, m_Option.RegSave);
    // An empty font name or language keeps the committed one.
    if (m_Option.FontName.isEmpty())
        m_Option.FontName = now.FontName;
    if (m_Option.AppLang.isEmpty())
        m_Option.AppLang = now.AppLang;
    m_fontPage->Store(m_Option);
    m_buttonsPage->Store(m_Option);
    // The settings get both the options the dialog started from and the new ones; the new ones
    // then become the base for the next apply.
    m_settings.Commit(m_Base, m_Option);
    m_Base = m_Option;
    // m_Shown is taken again from the controls, so the next apply counts as changed only what is
    // edited after this one.
    for (const auto &[binding, widget] : m_controls)
        storeControl(*binding, m_Shown);
    m_shellPage->Applied();
    m_listsPage->Store(m_context.Lists());

    // OnSaveOptions, when set, does the saving and reports success through saved; otherwise the
    // application context saves the options with the window's state.
    bool saved = false;
    if (OnSaveOptions)
        OnSaveOptions(this, saved);
    else
        saved = m_context.SaveOptions(m_window);
    if (!saved)
        Lang_MsgBoxIds(mlMsgError, mlMsgErrorSave, MB_ICONERROR);
}

void TfrmOption::btnOkClick()
{
    // The dialog is closed with accept even when saving failed; the error message has already been
    // shown.
    btnApplyClick();
    accept();
}

int OptionDialog_Execute(QWidget *parent, int pageIndex, TAppContext &context, const TMuOptionWindow &window,
                         const std::function<void(TfrmOption &)> &wire)
{
    // The file association handler is left out, so the constructor makes the default one.
    TfrmOption dialog(parent, context, window);
    if (wire)
        wire(dialog);
    // The wire callback runs first so that the caller's events are set before the dialog is shown;
    // a page with no side button keeps the basic page the constructor selected.
    dialog.SelectPage(pageIndex);
    return dialog.exec();
}
