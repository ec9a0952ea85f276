#include "forms/Form_Option.h"

#include "controls/MuListView.h"
#include "core/MuHash.h"
#include "core/MulibHotKey.h"
#include "forms/FileAssoc.h"
#include "forms/HotKeyEdit.h"
#include "services/ApplySettings.h"
#include "services/FileList.h"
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
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFormWidth = 945;
constexpr int kFormHeight = 660;
constexpr int kWheelStep = 60;
const char *const kColorProperty = "muColor";

template <typename T> std::function<int(const TMuOption &)> getter(T TMuOption::*field)
{
    return [field](const TMuOption &o) { return static_cast<int>(o.*field); };
}

template <typename T> std::function<void(TMuOption &, int)> setter(T TMuOption::*field)
{
    return [field](TMuOption &o, int v) { o.*field = static_cast<T>(v); };
}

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

TOptionBinding check(int page, const char *name, auto field, const QString &caption)
{
    return bind(page, name, TBindKind::Check, field, caption);
}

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

TOptionBinding color(int page, const char *name, int TMuOption::*field, const QString &caption)
{
    return bind(page, name, TBindKind::Color, field, caption);
}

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

TOptionBinding live(TOptionBinding b)
{
    b.live = true;
    return b;
}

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

const QStringList kActionItems{QStringLiteral("사용안함"),          QStringLiteral("자동스크롤"),
                               QStringLiteral("전체화면"),          QStringLiteral("이전 페이지"),
                               QStringLiteral("다음 페이지"),       QStringLiteral("파일열기"),
                               QStringLiteral("파일닫기"),          QStringLiteral("최소화"),
                               QStringLiteral("프로그램종료"),      QStringLiteral("설정"),
                               QStringLiteral("제목리스트"),        QStringLiteral("이전 페이지(절반)"),
                               QStringLiteral("다음 페이지(절반)"), QStringLiteral("최대화")};

const QStringList kHotKeyFuncItems{
    QStringLiteral("사용안함"),    QStringLiteral("자동스크롤"),  QStringLiteral("전체화면"),
    QStringLiteral("이전 페이지"), QStringLiteral("다음 페이지"), QStringLiteral("파일열기"),
    QStringLiteral("파일닫기"),    QStringLiteral("최소화"),      QStringLiteral("프로그램종료"),
    QStringLiteral("설정"),        QStringLiteral("제목리스트"),  QStringLiteral("최대화")};

// The action code of the hot-key function combo's last item, minimise or maximise.
constexpr int kActionMaximize = 13;

const QStringList kTextExts{"txt", "doc", "cap", "gal", "iss", "nfo", "diz"};
const QStringList kSourceExts{"c",   "cpp",  "sin",  "cs",  "pas", "bas", "java", "pl",
                              "php", "php4", "html", "htm", "py",  "kt",  "kts"};

// The font folder's extension of each bitmap-font slot, and the combos' names.
const std::array<const char *, 4> kBitmapExts{".han", ".eng", ".ksg", ".spc"};
const std::array<const char *, 4> kBitmapComboNames{"ComboHan", "ComboEng", "ComboKgr", "ComboSpc"};
// The stored name of the built-in bitmap font of a slot; the combo shows it translated.
const QString kDefaultFont = QStringLiteral("Default");

// The editor path is kept to what the settings record holds.
constexpr int kEditorPathMax = 4095;

QString messageText(const char *key, const QString &builtIn)
{
    const QString translated = Lang_GetString(QLatin1String(key));
    return translated.isEmpty() ? builtIn : translated;
}

// The preview's sample: a sentence in the interface's language, then lines of glyphs.
QStringList previewLines()
{
    return {messageText("FontPreview", QStringLiteral("Marlune 글꼴/색상을 설정합니다.")),
            QStringLiteral("가나다라마바사아자차카타파하"),
            QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"),
            QStringLiteral("※☆★○●◎◇◆□■△▲▽▼→←↑↓ 漢字 韓國語 日本語"),
            QStringLiteral("０１２３４５６７８９！＃＄％＆（）＊＋，－．／"),
            QStringLiteral("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"),
            QString(),
            QString()};
}

std::vector<TOptionBinding> makeBindings()
{
    using K = TBindKind;
    using O = TMuOption;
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

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminanceOf(a);
    const double lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor toColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QLabel *namedLabel(const QString &name, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

// A bold section caption above the control named before.
void addSection(QWidget *dialog, const char *before, const char *name, const QString &caption)
{
    QWidget *first = dialog->findChild<QWidget *>(QLatin1String(before));
    auto *form = first ? qobject_cast<QFormLayout *>(first->parentWidget()->layout()) : nullptr;
    int row = -1;
    QFormLayout::ItemRole role = QFormLayout::SpanningRole;
    if (form)
        form->getWidgetPosition(first, &row, &role);
    if (row < 0)
        return;
    QLabel *label = namedLabel(QLatin1String(name), caption, first->parentWidget());
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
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
    form->insertRow(row + 1, QString(), hint);
}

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

QListWidget *makeCheckList(const char *name, const QStringList &items, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setGridSize(QSize(90, 22));
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

QStringList checkedItems(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            texts << list->item(i)->text().trimmed().toLower();
    return texts;
}

void setAllChecked(QListWidget *list, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QStringList itemTexts(const QListWidget *list, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->data(role).toString();
    return texts;
}

// Deletes the selected row and selects the one now at its place, or the last.
void deleteSelected(QListWidget *list)
{
    const int row = list->currentRow();
    if (list->count() == 0 || row < 0)
        return;
    delete list->takeItem(row);
    const int next = qMin(row, list->count() - 1);
    if (next >= 0)
        list->setCurrentRow(next);
}

void sortByRole(QListWidget *list, int role)
{
    QList<QListWidgetItem *> items;
    while (list->count() > 0)
        items << list->takeItem(0);
    std::stable_sort(items.begin(), items.end(), [role](QListWidgetItem *a, QListWidgetItem *b) {
        return a->data(role).toString() < b->data(role).toString();
    });
    for (QListWidgetItem *item : items)
        list->addItem(item);
    if (list->count() > 0)
        list->setCurrentRow(0);
}

} // namespace

const std::vector<TOptionBinding> &OptionBindings()
{
    static const std::vector<TOptionBinding> table = makeBindings();
    return table;
}

// ---------------------------------------------------------------------------------
// Creation

TfrmOption::TfrmOption(QWidget *parent, TAppContext &context, const TMuOptionWindow &window,
                       std::unique_ptr<TFileAssoc> assoc)
    : QDialog(parent), m_context(context), m_settings(context.Settings()), m_Option(m_settings.Get()),
      m_Base(m_settings.Get()), m_Shown(m_settings.Get()), m_window(window),
      m_previewFonts(std::make_unique<TMuHanLib>()), m_assoc(std::move(assoc))
{
    if (!m_assoc)
        m_assoc = std::make_unique<TXdgFileAssoc>(QCoreApplication::applicationFilePath());

    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("환경설정"));
    setSizeGripEnabled(true);
    setMinimumSize(580, 400);
    setMaximumWidth(7500);
    resize(kFormWidth, kFormHeight);

    buildPreview();
    MuView->SetHanLib(m_previewFonts.get());
    LoadBitmapFontsInto(*MuView, m_Option, m_context.Paths().Font);
    buildPages();
    // Translated before the values are shown: the texts filled in below (the preview,
    // the bitmap fonts' default item) are read in the dialog's language.
    Lang_Load(m_Option.AppLang, this, true);
    MuView->beginUpdateBuf();
    MuView->SetTextLines(previewLines());
    MuView->endUpdateBuf();
    for (const auto &[binding, widget] : m_controls)
        loadControl(*binding);
    for (const auto &[binding, widget] : m_controls)
        storeControl(*binding, m_Shown);
    for (const auto &[binding, widget] : m_controls)
        connectLive(*binding);
    loadLists();
    LoadBitmapFontList();
    loadHotKeys();
    loadUserExtensions();
    m_sShownExtensions = itemTexts(lbFileExt_User).join(QLatin1Char(','));
    updateFileExtChecks();
    previewFontChanged();
    setPreviewColor(m_Option.SystemColor);
    repaintColorButtons();

    SelectPage(opBasic);

    const QScreen *shown = screen();
    if (shown && shown->availableGeometry().width() < kFormWidth)
        setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmOption::~TfrmOption()
{
    // The preview's library goes before the preview.
    MuView->SetHanLib(nullptr);
}

void TfrmOption::buildPreview()
{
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
    connect(MuView, &TMuViewText::Changed, this, [this] {
        m_Option.FontSize = MuView->font().pointSize() > 0 ? MuView->font().pointSize() : m_Option.FontSize;
        repaintColorButtons();
    });
}

void TfrmOption::buildPages()
{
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

    struct SideButton {
        const char *name;
        const char *caption;
        int page;
    };
    static const SideButton sideButtons[] = {
        {"btnMenu_Option", "기본설정", opBasic},   {"btnMenu_Font", "글꼴/색상", opFont},
        {"btnMenu_Button", "버튼/기능", opButton}, {"btnMenu_Margin", "줄바꿈/여백", opMargin},
        {"btnMenu_Favor", "즐겨찾기", opFavor},    {"btnMenu_ShellExt", "파일연결", opShell}};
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
    connect(m_sideButtons, &QButtonGroup::idClicked, this, [this](int page) { SelectPage(page); });

    bool fontPageBuilt = false;
    for (const TOptionBinding &binding : OptionBindings()) {
        if (binding.page == opFont && !fontPageBuilt) {
            buildFontPage(pages[opFont]);
            fontPageBuilt = true;
        }
        m_controls.emplace_back(&binding, buildControl(binding, pages[size_t(binding.page)]));
    }
    addBasicSections(pages[opBasic]);
    addSectionsAndHints(this);
    buildButtonsPage(pages[opButton]);
    buildFavorPage(pages[opFavor]);
    buildShellPage(pages[opShell]);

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
    if (b.kind == TBindKind::Check || b.kind == TBindKind::Radio || b.kind == TBindKind::Color) {
        form->addRow(widget);
    } else {
        auto *label = new QLabel(b.caption, page);
        label->setObjectName(QStringLiteral("lbl_") + b.name);
        label->setBuddy(widget);
        form->addRow(label, widget);
    }
    if (b.kind == TBindKind::Color) {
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
    const int value = b.get ? b.get(m_Option) : 0;
    switch (b.kind) {
    case TBindKind::Check:
        static_cast<QCheckBox *>(widget)->setChecked(value != 0);
        break;
    case TBindKind::Combo: {
        auto *box = static_cast<QComboBox *>(widget);
        const bool inRange = value >= 0 && value < box->count();
        box->setCurrentIndex(inRange ? value : (b.fallback ? 0 : -1));
        break;
    }
    case TBindKind::ComboNumber: {
        auto *box = static_cast<QComboBox *>(widget);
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
    TMuOption shown = m_Option;
    storeControl(b, shown);
    const bool touched = b.text ? shown.*b.text != m_Shown.*b.text : b.get(shown) != b.get(m_Shown);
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
        target.*b.text = static_cast<QLineEdit *>(widget)->text().left(kEditorPathMax);
        break;
    }
}

void TfrmOption::connectLive(const TOptionBinding &b)
{
    QWidget *widget = control(b.name);
    const TOptionBinding *binding = &b;
    if (b.live && b.kind == TBindKind::Combo)
        connect(static_cast<QComboBox *>(widget), &QComboBox::currentIndexChanged, this,
                [this, binding] { storeIfChanged(*binding); });
    if (b.live && b.kind == TBindKind::Radio)
        for (QRadioButton *button : widget->findChildren<QRadioButton *>())
            connect(button, &QRadioButton::clicked, this, [this, binding] { storeIfChanged(*binding); });
    if (b.name == QLatin1String("chkUseSystemColor"))
        connect(static_cast<QCheckBox *>(widget), &QCheckBox::clicked, this, [this](bool on) {
            m_Option.SystemColor = on;
            setPreviewColor(on);
        });
    if (b.page != opFont)
        return;
    auto preview = [this] { previewFontChanged(); };
    if (auto *box = qobject_cast<QComboBox *>(widget)) {
        connect(box, &QComboBox::currentIndexChanged, this, preview);
        connect(box, &QComboBox::editTextChanged, this, preview);
    }
    if (auto *check = qobject_cast<QCheckBox *>(widget); check && b.name == QLatin1String("chkFontBold"))
        connect(check, &QCheckBox::clicked, this, preview);
    if (b.kind == TBindKind::Radio)
        for (QRadioButton *button : widget->findChildren<QRadioButton *>())
            connect(button, &QRadioButton::clicked, this, preview);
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
    for (const auto &[binding, widget] : m_controls)
        if (binding->page == opFont && binding->kind != TBindKind::Color &&
            binding->name != QLatin1String("chkUseSystemColor"))
            storeIfChanged(*binding);
    MuView->beginUpdateBuf();
    QFont font(m_Option.FontName);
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
    if (contrastRatio(face, caption) < 4.5)
        caption = contrastRatio(face, Qt::black) >= contrastRatio(face, Qt::white) ? QColor(Qt::black)
                                                                                   : QColor(Qt::white);
    button->setStyleSheet(QStringLiteral("background-color: %1; color: %2").arg(face.name(), caption.name()));
}

void TfrmOption::repaintColorButtons()
{
    setColorButton(QStringLiteral("btnFontColor"), m_Option.FontColor, m_Option.MemoColor);
    setColorButton(QStringLiteral("btnBackColor"), m_Option.MemoColor, m_Option.FontColor);
    setColorButton(QStringLiteral("btnHanjaColor"), m_Option.HanjaColor, m_Option.MemoColor);
}

void TfrmOption::setPreviewColor(bool system)
{
    const QPalette palette = QApplication::palette();
    MuView->SetColor(system ? fromColor(palette.color(QPalette::Base)) : m_Option.MemoColor);
    MuView->SetFontColor(system ? fromColor(palette.color(QPalette::Text)) : m_Option.FontColor);
}

void TfrmOption::selectColor(const QString &buttonName, int TMuOption::*field)
{
    int value = m_Option.*field;
    if (!MuDialogs::chooseColor(this, value))
        return;
    m_Option.*field = value;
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
    auto *form = static_cast<QFormLayout *>(page->layout());
    auto *label = new QLabel(QStringLiteral("미리보기"), page);
    label->setObjectName(QStringLiteral("lblPreview"));
    form->addRow(label);
    MuView->setParent(page);
    form->addRow(MuView);

    auto *fonts = new QGroupBox(QStringLiteral("비트맵 폰트"), page);
    fonts->setObjectName(QStringLiteral("grpBitmapFont"));
    auto *grid = new QFormLayout(fonts);
    static const char *const captions[4] = {"한글", "영문", "그래픽", "특수문자"};
    for (int slot = 0; slot < 4; ++slot) {
        auto *box = new QComboBox(fonts);
        const QString name = QLatin1String(kBitmapComboNames[size_t(slot)]);
        box->setObjectName(name);
        BitmapCombos[size_t(slot)] = box;
        grid->addRow(namedLabel(QStringLiteral("lbl_") + name, QString::fromUtf8(captions[slot]), fonts),
                     box);
    }
    form->addRow(fonts);
    QPushButton *reset = makeButton("btnResetColor", QStringLiteral("초기화"), page);
    connect(reset, &QPushButton::clicked, this, [this] { resetColors(); });
    form->addRow(reset);
}

// ---------------------------------------------------------------------------------
// User hot keys

int TfrmOption::HotKeyFuncIndex(int code)
{
    const int last = int(kHotKeyFuncItems.size()) - 1;
    if (code == kActionMaximize)
        return last;
    return code > 0 && code < last ? code : 0;
}

int TfrmOption::HotKeyFuncCode(int index)
{
    const int last = int(kHotKeyFuncItems.size()) - 1;
    if (index == last)
        return kActionMaximize;
    return index > 0 && index < last ? index : 0;
}

void TfrmOption::addBasicSections(QWidget *page)
{
    auto *form = static_cast<QFormLayout *>(page->layout());
    const auto section = [page](const char *name, const QString &caption) {
        QLabel *label = namedLabel(QLatin1String(name), caption, page);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    // The program's own behaviour first, then how documents are opened and shown.
    int row = 0;
    QFormLayout::ItemRole role = QFormLayout::SpanningRole;
    form->getWidgetPosition(control(QStringLiteral("chkEncodeMix")), &row, &role);
    if (row >= 0)
        form->insertRow(row, section("grpEtc", QStringLiteral("기타 설정")));
    form->insertRow(0, section("grpMarlune", QStringLiteral("Marlune")));
}

void TfrmOption::buildButtonsPage(QWidget *page)
{
    auto *form = static_cast<QFormLayout *>(page->layout());
    chkTurboScroll = new QCheckBox(QStringLiteral("페이지 Up/Down시 터보스크롤 사용"), page);
    chkTurboScroll->setObjectName(QStringLiteral("chkTurboScroll"));
    form->addRow(chkTurboScroll);
    auto *group = new QGroupBox(QStringLiteral("사용자 단축키"), page);
    group->setObjectName(QStringLiteral("grpUserHotKey"));
    auto *lay = new QFormLayout(group);

    lvUserHotKey = new TMuListView(group);
    lvUserHotKey->setObjectName(QStringLiteral("lvUserHotKey"));
    lvUserHotKey->AddColumn(QStringLiteral("단축키/key"), 115, 0, 0, 115, 115);
    lvUserHotKey->AddColumn(QStringLiteral("기능/func"), 110, 1);
    lvUserHotKey->Loaded();
    lvUserHotKey->header()->setObjectName(QStringLiteral("headUserHotKey"));
    lvUserHotKey->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvUserHotKey->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvUserHotKey->setMinimumHeight(140);
    lvUserHotKey->OnColumnData = [](TMuListView *, QTreeWidgetItem *, const TMuHash &, int tag,
                                    const QString &, QString &data) {
        if (tag == 1)
            data = kHotKeyFuncItems[HotKeyFuncIndex(qMax(0, data.toInt()))];
    };
    lay->addRow(lvUserHotKey);

    edUserHotKey = new THotKeyEdit(group);
    edUserHotKey->setObjectName(QStringLiteral("edUserHotKey"));
    lay->addRow(namedLabel(QStringLiteral("lbl_edUserHotKey"), QStringLiteral("단축키"), group),
                edUserHotKey);
    cboUserHotKeyFunc = new QComboBox(group);
    cboUserHotKeyFunc->setObjectName(QStringLiteral("cboUserHotKeyFunc"));
    cboUserHotKeyFunc->addItems(kHotKeyFuncItems);
    lay->addRow(namedLabel(QStringLiteral("lbl_cboUserHotKeyFunc"), QStringLiteral("기  능"), group),
                cboUserHotKeyFunc);
    auto *buttons = new QHBoxLayout;
    QPushButton *add = makeButton("btnUserHotKey_Add", QStringLiteral("추가"), group);
    QPushButton *del = makeButton("btnUserHotKey_Del", QStringLiteral("선택된 키 삭제"), group);
    buttons->addWidget(add);
    buttons->addWidget(del);
    lay->addRow(buttons);
    form->addRow(group);

    connect(add, &QPushButton::clicked, this, [this] { btnUserHotKey_AddClick(); });
    connect(del, &QPushButton::clicked, this, [this] { btnUserHotKey_DelClick(); });
    connect(lvUserHotKey, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        const std::unique_ptr<TMuHash> rec = lvUserHotKey->GetDataHash(item);
        if (!rec)
            return;
        edUserHotKey->SetHotKey(StringToHotKey(QString::fromUtf16(rec->get(u"key")), true));
        cboUserHotKeyFunc->setCurrentIndex(HotKeyFuncIndex(rec->getInt(u"func")));
    });
}

void TfrmOption::loadHotKeys()
{
    cboUserHotKeyFunc->setCurrentIndex(0);
    lvUserHotKey->clear();
    TMuHash table(256);
    QString memo = m_Option.UserHotKey.trimmed();
    memo.remove(QLatin1Char('\r'));
    table.parse(memo, u'\n', false);
    for (int i = 0; i < table.count; ++i) {
        const QString key = table.names.at(i);
        const QString func = table.values.at(i);
        if (key.isEmpty() || func.isEmpty() || func == QLatin1String("0"))
            continue;
        TMuHash rec(4);
        rec.set(u"key", key);
        rec.set(u"func", func);
        lvUserHotKey->AddItem(rec);
    }
}

void TfrmOption::btnUserHotKey_AddClick()
{
    const int index = cboUserHotKeyFunc->currentIndex();
    if (index < 1)
        return;
    const QString text = HotKeyToString(edUserHotKey->HotKey(), true);
    if (text.isEmpty() || text.contains(QLatin1Char('=')))
        return;
    TMuHash rec(4);
    rec.set(u"key", text);
    rec.set(u"func", QString::number(HotKeyFuncCode(index)));
    if (QTreeWidgetItem *row = lvUserHotKey->FindItem(QStringLiteral("key"), text))
        lvUserHotKey->ApplyItemData(row, rec);
    else
        lvUserHotKey->AddItem(rec);
}

void TfrmOption::btnUserHotKey_DelClick()
{
    QTreeWidgetItem *item = lvUserHotKey->currentItem();
    if (lvUserHotKey->topLevelItemCount() == 0 || !item)
        return;
    const int row = lvUserHotKey->indexOfTopLevelItem(item);
    delete item;
    const int next = qMin(row, lvUserHotKey->topLevelItemCount() - 1);
    if (next >= 0)
        lvUserHotKey->setCurrentItem(lvUserHotKey->topLevelItem(next));
}

QString TfrmOption::UserHotKeyMemo() const
{
    QString memo;
    for (int i = 0; i < lvUserHotKey->topLevelItemCount(); ++i) {
        const std::unique_ptr<TMuHash> rec = lvUserHotKey->GetDataHash(lvUserHotKey->topLevelItem(i));
        if (!rec || rec->count == 0)
            continue;
        memo += QString::fromUtf16(rec->get(u"key")) + QLatin1Char('=') +
                QString::fromUtf16(rec->get(u"func")) + QLatin1Char('\n');
    }
    return memo;
}

// ---------------------------------------------------------------------------------
// Bitmap fonts

QString TfrmOption::BitmapFontName(const QComboBox *combo)
{
    if (!combo || combo->count() == 0 || combo->currentIndex() < 0)
        return kDefaultFont;
    const QString name = combo->currentData().toString();
    return name.isEmpty() ? kDefaultFont : name;
}

void TfrmOption::LoadBitmapFontList()
{
    const std::array<QString, 4> current{m_Option.BitmapFontHan, m_Option.BitmapFontEng,
                                         m_Option.BitmapFontKgr, m_Option.BitmapFontSpc};
    const QStringList files = QDir(m_context.Paths().Font).entryList(QDir::Files, QDir::Name);
    for (int slot = 0; slot < 4; ++slot) {
        QComboBox *box = BitmapCombos[size_t(slot)];
        disconnect(box, nullptr, this, nullptr);
        const QString remembered =
            box->count() > 0 ? BitmapFontName(box) : QFileInfo(current[size_t(slot)]).fileName();
        QStringList found;
        for (const QString &file : files)
            if (file.endsWith(QLatin1String(kBitmapExts[size_t(slot)]), Qt::CaseInsensitive))
                found << file;
        std::sort(found.begin(), found.end(),
                  [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
        box->clear();
        box->addItem(messageText("BitmapFontDefault", QStringLiteral("기본")), kDefaultFont);
        // The item shows the name in capitals; the file keeps its own spelling.
        for (const QString &file : found)
            box->addItem(file.toUpper(), file);
        int selected = 0;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toString().compare(remembered, Qt::CaseInsensitive) == 0)
                selected = i;
        box->setCurrentIndex(selected);
        connect(box, &QComboBox::currentIndexChanged, this, [this, slot] { bitmapComboChanged(slot); });
    }
}

void TfrmOption::bitmapComboChanged(int slot)
{
    const QString path = BitmapFontPath(m_context.Paths().Font, BitmapFontName(BitmapCombos[size_t(slot)]));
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
// Favourites and recent files

void TfrmOption::buildFavorPage(QWidget *page)
{
    auto *form = static_cast<QFormLayout *>(page->layout());
    auto *folders = new QGroupBox(QStringLiteral("즐겨찾기"), page);
    folders->setObjectName(QStringLiteral("grpFolder"));
    auto *fl = new QGridLayout(folders);
    lbHisFolder = new QListWidget(folders);
    lbHisFolder->setObjectName(QStringLiteral("lbHisFolder"));
    fl->addWidget(lbHisFolder, 0, 0, 5, 1);
    QPushButton *up = makeButton("btnFolderUp", QStringLiteral("▲"), folders);
    QPushButton *down = makeButton("btnFolderDown", QStringLiteral("▼"), folders);
    QPushButton *add = makeButton("btnFolderAdd", QStringLiteral("추가"), folders);
    QPushButton *del = makeButton("btnFolderDel", QStringLiteral("삭제"), folders);
    QPushButton *sort = makeButton("btnFolderSort", QStringLiteral("정렬"), folders);
    int row = 0;
    for (QPushButton *b : {up, down, add, del, sort})
        fl->addWidget(b, row++, 1);
    form->addRow(folders);
    connect(up, &QPushButton::clicked, this, [this] { FavorMove(lbHisFolder->currentRow() - 1); });
    connect(down, &QPushButton::clicked, this, [this] { FavorMove(lbHisFolder->currentRow() + 1); });
    connect(add, &QPushButton::clicked, this, [this] { btnFolderAddClick(); });
    connect(del, &QPushButton::clicked, this, [this] { btnFolderDelClick(); });
    connect(sort, &QPushButton::clicked, this, [this] { btnFolderSortClick(); });

    auto *files = new QGroupBox(QStringLiteral("최근문서"), page);
    files->setObjectName(QStringLiteral("grpHistory"));
    auto *hl = new QGridLayout(files);
    lbHisFile = new QListWidget(files);
    lbHisFile->setObjectName(QStringLiteral("lbHisFile"));
    hl->addWidget(lbHisFile, 0, 0, 3, 1);
    QPushButton *hsort = makeButton("btnHistorySort", QStringLiteral("정렬"), files);
    QPushButton *hdel = makeButton("btnHistoryDel", QStringLiteral("삭제"), files);
    QPushButton *hclear = makeButton("btnHistoryClear", QStringLiteral("초기화"), files);
    hclear->setEnabled(false);
    hl->addWidget(hsort, 0, 1);
    hl->addWidget(hdel, 1, 1);
    hl->addWidget(hclear, 2, 1);
    form->addRow(files);
    connect(hsort, &QPushButton::clicked, this, [this] { btnHistorySortClick(); });
    connect(hdel, &QPushButton::clicked, this, [this] { btnHistoryDelClick(); });
}

void TfrmOption::loadLists()
{
    lbHisFolder->clear();
    lbHisFolder->addItems(m_context.Lists().Folders);
    if (lbHisFolder->count() > 0)
        lbHisFolder->setCurrentRow(0);
    lbHisFile->clear();
    for (const QString &entry : std::as_const(m_context.Lists().Files)) {
        QString path, file, display, percent;
        int position = 0;
        FileList_ParseItem(entry, path, file, display, position, percent);
        auto *item = new QListWidgetItem(display, lbHisFile);
        item->setData(Qt::UserRole, entry);
    }
    if (lbHisFile->count() > 0)
        lbHisFile->setCurrentRow(0);
}

void TfrmOption::FavorMove(int newIndex)
{
    const int row = lbHisFolder->currentRow();
    if (lbHisFolder->count() < 2 || row < 0 || newIndex < 0 || newIndex >= lbHisFolder->count() ||
        newIndex == row)
        return;
    QListWidgetItem *item = lbHisFolder->takeItem(row);
    lbHisFolder->insertItem(newIndex, item);
    lbHisFolder->setCurrentRow(newIndex);
}

bool SelectFolder(QWidget *owner, QString &path)
{
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString chosen = MuDialogs::getExistingDirectory(owner, Lang_GetMsg(mlFolderSelect), path);
    if (chosen.isEmpty())
        return false;
    if (!QFileInfo(chosen).isDir()) {
        Lang_MsgBoxIds(mlMsgError, mlMsgErrorFolder, MB_ICONERROR);
        return false;
    }
    if (!chosen.endsWith(QLatin1Char('/')))
        chosen += QLatin1Char('/');
    path = chosen;
    return true;
}

void TfrmOption::btnFolderAddClick()
{
    QListWidgetItem *current = lbHisFolder->currentItem();
    QString path = current ? current->text() : QString();
    if (!SelectFolder(this, path))
        return;
    for (const QString &entry : itemTexts(lbHisFolder))
        if (entry.compare(path, Qt::CaseInsensitive) == 0)
            return;
    lbHisFolder->addItem(path);
    lbHisFolder->setCurrentRow(lbHisFolder->count() - 1);
}

void TfrmOption::btnFolderDelClick()
{
    deleteSelected(lbHisFolder);
}

void TfrmOption::btnFolderSortClick()
{
    sortByRole(lbHisFolder, Qt::DisplayRole);
}

void TfrmOption::btnHistoryDelClick()
{
    deleteSelected(lbHisFile);
}

void TfrmOption::btnHistorySortClick()
{
    sortByRole(lbHisFile, Qt::UserRole);
}

void TfrmOption::storeLists()
{
    const QStringList folders = itemTexts(lbHisFolder);
    TRecentLists &lists = m_context.Lists();
    FolderList_Clear(lists);
    for (qsizetype i = folders.size() - 1; i >= 0; --i)
        FolderList_Add(lists, folders[i]);
    const QStringList files = itemTexts(lbHisFile, Qt::UserRole);
    FileList_Clear(lists);
    for (qsizetype i = files.size() - 1; i >= 0; --i)
        FileList_AddPos(lists, files[i], QString(), 0);
}

// ---------------------------------------------------------------------------------
// File page

void TfrmOption::buildShellPage(QWidget *page)
{
    auto *form = static_cast<QFormLayout *>(page->layout());
    edEditor = static_cast<QLineEdit *>(control(QStringLiteral("edEditor")));
    edEditor->setMaxLength(kEditorPathMax);
    QPushButton *browse = makeButton("OpenFileButton", QStringLiteral("..."), page);
    browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    browse->setFixedWidth(std::max(32, browse->fontMetrics().horizontalAdvance(browse->text()) + 16));
    // The browse button stands beside the path it fills in, not on a row of its own.
    int row = -1;
    QFormLayout::ItemRole role = QFormLayout::FieldRole;
    form->getWidgetPosition(edEditor, &row, &role);
    if (row >= 0 && role == QFormLayout::FieldRole) {
        QFormLayout::TakeRowResult taken = form->takeRow(row);
        auto *line = new QHBoxLayout;
        line->addWidget(edEditor, 1);
        line->addWidget(browse);
        QWidget *label = taken.labelItem ? taken.labelItem->widget() : nullptr;
        delete taken.fieldItem;
        delete taken.labelItem;
        if (label)
            form->insertRow(row, label, line);
        else
            form->insertRow(row, QString(), line);
    } else {
        form->addRow(browse);
    }
    connect(browse, &QPushButton::clicked, this, [this] { OpenFileButtonClick(); });

    auto *menu = new QGroupBox(QStringLiteral("파일 관리자 메뉴"), page);
    menu->setObjectName(QStringLiteral("grpShellMenu"));
    auto *ml = new QHBoxLayout(menu);
    QPushButton *menuReg = makeButton("btnShellMenuReg", QStringLiteral("등록"), menu);
    QPushButton *menuDel = makeButton("btnShellMenuDel", QStringLiteral("삭제"), menu);
    ml->addWidget(menuReg);
    ml->addWidget(menuDel);
    form->addRow(menu);
    connect(menuReg, &QPushButton::clicked, this, [this] { btnShellMenuRegClick(); });
    connect(menuDel, &QPushButton::clicked, this, [this] { btnShellMenuDelClick(); });

    auto addCheckList = [&](const char *group, const char *caption, const char *name,
                            const QStringList &items, const char *all, const char *none) {
        auto *box = new QGroupBox(QString::fromUtf8(caption), page);
        box->setObjectName(QLatin1String(group));
        auto *lay = new QGridLayout(box);
        QListWidget *list = makeCheckList(name, items, box);
        list->setMinimumHeight(70);
        lay->addWidget(list, 0, 0, 2, 1);
        QPushButton *selAll = makeButton(all, QStringLiteral("모두 선택"), box);
        QPushButton *selNone = makeButton(none, QStringLiteral("모두 해제"), box);
        lay->addWidget(selAll, 0, 1);
        lay->addWidget(selNone, 1, 1);
        connect(selAll, &QPushButton::clicked, list, [list] { setAllChecked(list, true); });
        connect(selNone, &QPushButton::clicked, list, [list] { setAllChecked(list, false); });
        form->addRow(box);
        return list;
    };
    chkFileExt_Text = addCheckList("grpFileExt_Text", "텍스트 파일", "chkFileExt_Text", kTextExts,
                                   "btnFileExt_Text_SelectAll", "btnFileExt_Text_SelectNone");
    chkFileExt_Src = addCheckList("grpFileExt_Src", "소스 파일", "chkFileExt_Src", kSourceExts,
                                  "btnFileExt_Src_SelectAll", "btnFileExt_Src_SelectNone");

    auto *user = new QGroupBox(QStringLiteral("사용자 정의"), page);
    user->setObjectName(QStringLiteral("grpFileExt_User"));
    auto *ul = new QGridLayout(user);
    lbFileExt_User = new QListWidget(user);
    lbFileExt_User->setObjectName(QStringLiteral("lbFileExt_User"));
    lbFileExt_User->setSortingEnabled(true);
    lbFileExt_User->setMinimumHeight(70);
    ul->addWidget(lbFileExt_User, 0, 0, 3, 1);
    edFileExt_User = new QLineEdit(user);
    edFileExt_User->setObjectName(QStringLiteral("edFileExt_User"));
    ul->addWidget(edFileExt_User, 0, 1);
    QPushButton *userAdd = makeButton("btnFileExt_User_Add", QStringLiteral("추가"), user);
    QPushButton *userDel = makeButton("btnFileExt_User_Del", QStringLiteral("삭제"), user);
    ul->addWidget(userAdd, 1, 1);
    ul->addWidget(userDel, 2, 1);
    form->addRow(user);
    connect(userAdd, &QPushButton::clicked, this, [this] { btnFileExt_User_AddClick(); });
    connect(userDel, &QPushButton::clicked, this, [this] { btnFileExt_User_DelClick(); });
    connect(lbFileExt_User, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { edFileExt_User->setText(item->text()); });

    auto *reg = new QHBoxLayout;
    QPushButton *extReg = makeButton("btnExtReg", QStringLiteral("확장자 연결"), page);
    QPushButton *extDel = makeButton("btnExtRegDel", QStringLiteral("확장자 연결해제"), page);
    reg->addWidget(extReg);
    reg->addWidget(extDel);
    form->addRow(reg);
    connect(extReg, &QPushButton::clicked, this, [this] { btnExtRegClick(); });
    connect(extDel, &QPushButton::clicked, this, [this] { btnExtRegDelClick(); });
}

void TfrmOption::loadUserExtensions()
{
    QString stored = m_Option.FileExtUser.toLower().trimmed();
    stored.replace(QLatin1Char(','), QLatin1Char('\n'));
    for (const QString &line : stored.split(QLatin1Char('\n'))) {
        const QString ext = line.trimmed();
        if (!ext.isEmpty() && lbFileExt_User->findItems(ext, Qt::MatchExactly).isEmpty())
            lbFileExt_User->addItem(ext);
    }
}

void TfrmOption::storeUserExtensions()
{
    const QString shown = itemTexts(lbFileExt_User).join(QLatin1Char(','));
    m_Option.FileExtUser = shown == m_sShownExtensions ? m_Base.FileExtUser : shown.trimmed().toLower();
}

void TfrmOption::updateFileExtChecks()
{
    for (QListWidget *list : {chkFileExt_Text, chkFileExt_Src}) {
        for (int i = 0; i < list->count(); ++i) {
            const QString ext = list->item(i)->text().trimmed().toLower();
            if (!ext.isEmpty())
                list->item(i)->setCheckState(m_assoc->IsFileExtReg(ext) ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void TfrmOption::btnFileExt_User_AddClick()
{
    const QString typed = edFileExt_User->text();
    const QString ext = FileAssoc_NormalizeExt(typed);
    if (ext.isEmpty()) {
        if (!typed.trimmed().isEmpty())
            Lang_MsgBox(Lang_GetMsg(mlMsgError),
                        messageText("FileExtInvalid", QStringLiteral("확장자는 영문 소문자, 숫자, _, +, - 로 "
                                                                     "16자까지 쓸 수 있습니다.")),
                        MB_ICONERROR);
        return;
    }
    QList<QListWidgetItem *> found = lbFileExt_User->findItems(ext, Qt::MatchExactly);
    if (found.isEmpty()) {
        lbFileExt_User->addItem(ext);
        found = lbFileExt_User->findItems(ext, Qt::MatchExactly);
    }
    lbFileExt_User->setCurrentItem(found.front());
    edFileExt_User->setText(ext);
}

void TfrmOption::btnFileExt_User_DelClick()
{
    if (lbFileExt_User->count() == 0)
        return;
    const QList<QListWidgetItem *> found =
        lbFileExt_User->findItems(FileAssoc_NormalizeExt(edFileExt_User->text()), Qt::MatchExactly);
    if (found.isEmpty())
        return;
    lbFileExt_User->setCurrentItem(found.front());
    deleteSelected(lbFileExt_User);
    if (QListWidgetItem *item = lbFileExt_User->currentItem())
        edFileExt_User->setText(item->text());
}

QStringList TfrmOption::AssocExtensions() const
{
    QStringList exts =
        checkedItems(chkFileExt_Text) + checkedItems(chkFileExt_Src) + itemTexts(lbFileExt_User);
    exts.removeAll(QString());
    exts.removeDuplicates();
    return exts;
}

bool TfrmOption::runAssoc(const std::function<bool(QString &)> &step)
{
    QString error;
    if (step(error))
        return true;
    Lang_MsgBox(Lang_GetMsg(mlMsgError),
                messageText("FileAssocError", QStringLiteral("파일 연결을 기록하지 못했습니다.")) +
                    QLatin1Char('\n') + error,
                MB_ICONERROR);
    return false;
}

void TfrmOption::btnExtRegClick()
{
    const QStringList exts = AssocExtensions();
    runAssoc([&](QString &error) { return m_assoc->Register(exts, error); });
}

void TfrmOption::btnExtRegDelClick()
{
    const QStringList exts = AssocExtensions();
    runAssoc([&](QString &error) { return m_assoc->Unregister(exts, error); });
}

void TfrmOption::btnShellMenuRegClick()
{
    runAssoc([&](QString &error) { return m_assoc->ShellMenuReg(error); });
}

void TfrmOption::btnShellMenuDelClick()
{
    runAssoc([&](QString &error) { return m_assoc->ShellMenuDel(error); });
}

void TfrmOption::OpenFileButtonClick()
{
    QString folder = QFileInfo(edEditor->text()).absolutePath();
    if (edEditor->text().isEmpty() || !QFileInfo(folder).isDir())
        folder = m_context.Paths().App;
    const QString chosen =
        MuDialogs::getOpenFileName(this, messageText("SelectEditor", QStringLiteral("편집기 선택")), folder,
                                   MuDialogs::qtFilter(QStringLiteral("All files(*.*)|*.*")));
    if (chosen.isEmpty())
        return;
    // The editor is started directly with the document as its argument, so it must be
    // a program.
    const QFileInfo info(chosen);
    if (!info.isFile() || !info.isExecutable()) {
        Lang_MsgBox(
            Lang_GetMsg(mlMsgError),
            messageText("EditorNotExecutable", QStringLiteral("실행할 수 있는 프로그램이 아닙니다.")) +
                QLatin1Char('\n') + chosen,
            MB_ICONERROR);
        return;
    }
    edEditor->setText(chosen);
}

// ---------------------------------------------------------------------------------
// Pages, apply, OK and close

QAbstractButton *TfrmOption::PageButton(int pageIndex) const
{
    return m_sideButtons->button(pageIndex);
}

void TfrmOption::SelectPage(int pageIndex)
{
    QAbstractButton *button = PageButton(pageIndex);
    if (!button)
        return;
    button->setChecked(true);
    pcOption->setCurrentIndex(pageIndex);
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
    if (wheel->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))
        return false;
    QScrollBar *bar = m_pageBoxes[size_t(ActivePage())]->verticalScrollBar();
    const int delta = wheel->angleDelta().y();
    if (delta != 0)
        bar->setValue(bar->value() + (delta < 0 ? kWheelStep : -kWheelStep));
    return true;
}

void TfrmOption::moveStorage(bool fromRegistry, bool toRegistry)
{
    if (OnMoveBookMarks)
        OnMoveBookMarks(this, fromRegistry, toRegistry);
    ListType_Load(m_context.TitleList(), ListType_DefaultStore(fromRegistry), true);
    ListType_Save(m_context.TitleList(), ListType_DefaultStore(toRegistry));
}

void TfrmOption::btnApplyClick()
{
    for (const auto &[binding, widget] : m_controls)
        storeIfChanged(*binding);
    storeUserExtensions();

    const TMuOption &now = m_settings.Get();
    if (now.FileOpenMulti && !m_Option.FileOpenMulti && OnCloseAllDocuments)
        OnCloseAllDocuments(this);
    if (m_Option.RegSave != now.RegSave)
        moveStorage(now.RegSave, m_Option.RegSave);
    if (m_Option.FontName.isEmpty())
        m_Option.FontName = now.FontName;
    if (m_Option.AppLang.isEmpty())
        m_Option.AppLang = now.AppLang;
    m_Option.BitmapFontHan = BitmapFontName(BitmapCombos[0]);
    m_Option.BitmapFontEng = BitmapFontName(BitmapCombos[1]);
    m_Option.BitmapFontKgr = BitmapFontName(BitmapCombos[2]);
    m_Option.BitmapFontSpc = BitmapFontName(BitmapCombos[3]);
    m_Option.UserHotKey = UserHotKeyMemo();
    m_settings.Commit(m_Base, m_Option);
    m_Base = m_Option;
    storeLists();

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
    btnApplyClick();
    accept();
}

int OptionDialog_Execute(QWidget *parent, int pageIndex, TAppContext &context, const TMuOptionWindow &window,
                         const std::function<void(TfrmOption &)> &wire)
{
    TfrmOption dialog(parent, context, window);
    if (wire)
        wire(dialog);
    dialog.SelectPage(pageIndex);
    return dialog.exec();
}
