/*
 * Loads a language file from the program's lang folder into one process-wide hash and uses it to
 * translate the interface. The hash keys are upper-cased names such as "MSG.MLMSGSAVE",
 * "STRING.LOADMISSING", or a control's object name with ".Item" or ".Hint" added. Lookups fall
 * back to built-in Korean texts for the numbered messages and the "String" lines, so they give
 * text before any file is loaded. The Lang_Apply functions walk a window's widgets, actions and
 * menus and set the captions, item lists and hints found under their object names. A translator
 * installed in the application makes the toolkit's standard buttons follow the same table, and
 * takes Qt's own translations for its other words. Lang_BuildMenu lists the language files,
 * Lang_NameOf reads back the name that was chosen, and Lang_Choose loads it.
 */
#include "services/MuLang.h"

#include "controls/FindFile.h"
#include "core/MuHash.h"
#include "core/MulibDisk.h"
#include "core/MulibTextFile.h"
#include "platform/ProgramFolder.h"
#include "services/MuDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTranslator>

#include <array>
#include <memory>

namespace {

// One numbered message: the name is the key looked up in the file's section, and the text is used
// when that key is missing. An entry's place in kMessages is its number, so entries must stay in
// the order of the ml... numbers up to mlTextAlignOn.
struct BuiltInMessage {
    const char *name;
    const char16_t *text;
};

// Names and built-in texts of the numbered messages, by number.
constexpr std::array<BuiltInMessage, mlTextAlignOn + 1> kMessages{{
    {"mlMsgSave", u"변경된 내용을 저장하시겠습니까?"},
    {"mlMsgSaveOverwrite",
     u"이미 파일이 존재합니다.|덮어쓸려면 '예'를, 덧붙여 쓰려면 '아니요'를 선택하세요."},
    {"mlMsgSaveAs", u"새이름으로 저장"},
    {"mlMsgSaveBlock", u"블럭내용 저장"},
    {"mlMsgFileOpen", u"파일 열기"},
    {"mlMsgFileOpenLike", u"비슷한 유형의 문서를 열었습니다..."},
    {"mlMsgFileOpenQuen", u"Quen 꾸러미 형식입니다.|꾸러미형식으로 열겠습니까?"},
    {"mlMsgFileOpenFirst", u"첫 파일입니다."},
    {"mlMsgFileOpenLast", u"마지막 파일입니다."},
    {"mlMsgFileOpenAskPrev", u"이전 문서를 열겠습니까?"},
    {"mlMsgFileOpenAskNext", u"다음 문서를 열겠습니까?"},
    {"mlMsgFileDel", u"현재 문서를 삭제하겠습니까?"},
    {"mlMsgCaution", u"주의"},
    {"mlMsgError", u"에러"},
    {"mlMsgErrorSave", u"파일 저장 에러"},
    {"mlMsgErrorFind", u"더이상 단어를 찾을 수 없습니다."},
    {"mlMsgErrorOpen", u"파일을 열 수 없습니다."},
    {"mlMsgErrorFolder", u"해당 폴더를 찾을 수 없습니다."},
    {"mlTitleListCurrent", u"☞ 현재 문서 위치로 가기"},
    {"mlTitleListFirst", u""},
    {"mlBookMarkAdd", u"책갈피를 추가했습니다."},
    {"mlFolderAdd", u"즐겨찾기에 추가했습니다."},
    {"mlFolderDel", u"즐겨찾기에서 삭제했습니다."},
    {"mlFolderSelect", u"폴더 선택"},
    {"mlHistoryAdd", u"히스토리에 추가했습니다."},
    {"mlHistoryDel", u"히스토리에서 삭제했습니다."},
    {"mlTitleListComma", u"문자열에 컴마(,)를 사용할 수 없습니다."},
    {"mlTitleListPos", u"기본조건은 위치를 0으로 설정할 수 없습니다."},
    {"mlViewHtml", u"HTML문서 보기"},
    {"mlViewText", u"일반 텍스트 보기"},
    {"mlLine", u"줄"},
    {"mlPage", u"쪽"},
    {"mlIndentOff", u"들여쓰기가 비활성되었습니다."},
    {"mlIndentOn", u"들여쓰기가 적용되었습니다."},
    {"mlTrimLineOff", u"라인공백제거 기능이 비활성되었습니다."},
    {"mlTrimLineOn", u"라인공백제거 기능이 적용되었습니다."},
    {"mlTextAlignOff", u"줄바꿈시 여백정렬 기능이 비활성되었습니다."},
    {"mlTextAlignOn", u"줄바꿈시 여백정렬 기능이 적용되었습니다."},
}};

// One "String" line. builtInString compares the key against the caller's key without regard to
// case.
struct BuiltInString {
    const char *key;
    const char16_t *text;
};

// Built-in texts of the language file's "String" lines, "|" as line feeds: what
// Lang_GetString gives when no file is loaded or the loaded one lacks the line. They
// read as the shipped Korean file does.
constexpr BuiltInString kStrings[] = {
    // Loading a document.
    {"LoadUnsupported", u"지원가능한 형식의 파일이 아닙니다.1"},
    {"LoadImageOff", u"지원가능한 형식의 파일이 아닙니다.2"},
    {"LoadUnreadable", u"파일을 읽을 수 없습니다."},
    {"LoadMissing", u"파일을 열 수 없습니다. 그런 파일이 없습니다."},
    {"LoadNoPermission", u"파일을 열 수 없습니다. 파일을 읽을 권한이 없습니다."},
    {"LoadFolder", u"폴더는 문서로 열 수 없습니다. 폴더 안의 파일을 여세요."},
    {"LoadTooLarge", u"파일이 너무 큽니다."},
    {"LoadNoMemory", u"메모리가 부족하여 이 파일을 열 수 없습니다."},
    {"LoadGrew", u"\"%1\" 파일이 여는 중에 늘어났습니다. 그 뒤에 쓰인 내용은 보이지 않습니다. F5로 다시 읽으십시오."},
    {"LoadEndsAtNul",
     u"글이 NULL 문자에서 끝나 파일의 나머지는 보이지 않습니다. %1 > %2 > \"%3\" 항목을 켜면 보입니다."},
    {"LoadProgress", u"여는 중 %1% (Esc: 취소)"},
    {"SaveProgress", u"저장하는 중 %1%"},
    {"SaveRunning", u"저장하는 중입니다. 저장이 끝난 뒤에 다시 저장하세요."},
    {"SaveLostBytes",
     u"파일에서 읽지 못한 바이트가 %1개 있습니다(처음 것은 %2번째 바이트). 이 파일에 저장하면 그 자리에 공백(또는 같은 문자의 다른 코드)이 쓰이므로 새 이름으로 저장합니다."},
    {"SaveDisplayChanged",
     u"표시 설정(따옴표·전각 문자 바꾸기, 줄 정리, 들여쓰기)이 글을 바꾸어 보여 줍니다. 이 파일에 저장하면 바뀐 글이 파일에 들어가므로 새 이름으로 저장합니다."},
    {"SaveEndsAtNul",
     u"글이 NULL 문자에서 끝나 파일의 나머지가 보이지 않습니다. 이 파일에 저장하면 그 나머지를 잃으므로 새 이름으로 저장합니다."},
    {"SaveNotAFile", u"이 문서는 따로 된 파일이 아니므로(압축 파일이나 책 안의 문서) 새 이름으로 저장합니다."},
    {"SaveConverted",
     u"이 문서는 바꾸어 보여 주는 중입니다(웹 문서, 윗주, 그림). 이 파일에 저장하면 보이는 글로 파일이 바뀌므로 새 이름으로 저장합니다."},
    {"SaveEncodingNotWritten", u"이 파일의 인코딩으로는 다시 쓸 수 없으므로 새 이름과 형식으로 저장합니다."},
    {"SaveUnfitInPlace",
     u"%1 인코딩으로는 쓸 수 없는 문자가 있습니다: %2. 이 파일에 저장하면 그 문자를 잃으므로 새 이름으로 저장합니다."},
    {"SaveUnfitType", u"%1 형식으로는 쓸 수 없는 문자가 있습니다: %2. 다른 형식을 고르십시오."},
    {"SaveUnfitAppend", u"덧붙일 파일의 인코딩(%1)으로는 쓸 수 없는 문자가 있어 덧붙일 수 없습니다: %2."},
    {"WholeTextWait",
     u"나머지 글을 읽는 중입니다. 다 읽으면 이어서 합니다. (Esc: 이 명령 취소, 다시 Esc: 읽기 중지)"},
    {"WholeTextWaitDropped", u"기다리던 명령을 취소했습니다. 나머지 글은 계속 읽습니다. (Esc: 읽기 중지)"},
    {"WholeTextWaitLeft", u"다른 문서로 옮겨 가서 기다리던 명령을 취소했습니다."},
    {"WholeTextWaitSave", u"문서를 저장하는 중입니다. 저장이 끝나면 이어서 합니다."},
    {"WholeTextWaitSaveEsc", u"문서를 저장하는 중입니다. 저장이 끝나면 이어서 합니다. (Esc: 이 명령 취소)"},
    {"SaveGoesOn", u"기다리는 명령이 없습니다. 저장은 계속합니다."},
    {"TitleListLoading", u"… 나머지 글을 읽는 중입니다. 다 읽으면 제목을 채웁니다."},
    {"LoadCutShort",
     u"\"%1\" 파일의 저장이 끝나지 못해 파일에 두 글이 섞여 있을 수 있습니다. 같은 폴더의 %2 파일에 저장 전의 글 전체가, %3 파일에 저장하려던 글 전체가 남아 있습니다."},
    {"LoadCutShortOld",
     u"\"%1\" 파일의 저장이 끝나지 못해 파일에 두 글이 섞여 있을 수 있습니다. 같은 폴더의 %2 파일에 저장 전의 글 전체가 남아 있습니다."},
    {"LoadCutShortNew",
     u"\"%1\" 파일의 저장이 끝나지 못해 파일에 두 글이 섞여 있을 수 있습니다. 같은 폴더의 %2 파일에 저장하려던 글 전체가 남아 있습니다."},
    {"LoadCutShortMore", u"%1 외 %2개"},
    {"LoadCutShortThere",
     u"\"%1\" 파일의 저장이 끝나지 못해 파일에 두 글이 섞여 있을 수 있습니다. 그 저장에 쓰인 이 파일의 다른 이름이 있던 \"%4\" 폴더의 %2 파일에 저장 전의 글 전체가, %3 파일에 저장하려던 글 전체가 남아 있습니다."},
    {"LoadCutShortOldThere",
     u"\"%1\" 파일의 저장이 끝나지 못해 파일에 두 글이 섞여 있을 수 있습니다. 그 저장에 쓰인 이 파일의 다른 이름이 있던 \"%3\" 폴더의 %2 파일에 저장 전의 글 전체가 남아 있습니다."},
    {"LoadCutShortNewThere",
     u"\"%1\" 파일의 저장이 끝나지 못해 파일에 두 글이 섞여 있을 수 있습니다. 그 저장에 쓰인 이 파일의 다른 이름이 있던 \"%3\" 폴더의 %2 파일에 저장하려던 글 전체가 남아 있습니다."},
    {"LoadCutShortSaveRemoves",
     u"이 파일을 다시 저장하여 끝나면 지워집니다."},
    {"LoadCutShortSaveLeaves",
     u"이 파일을 다시 저장하여 끝나면 끝난 것이 확실한 저장의 사본만 지워집니다. 아직 진행 중일 수 있는 저장(예: 다른 Marlune에서 진행 중인 저장)의 사본은 직접 지울 때까지 남습니다."},
    {"LoadCutShortMaybe",
     u"\"%1\" 파일 옆에 끝나지 못한 저장이 남긴 사본이 있습니다. 이 파일의 것일 수 있습니다: %2. 사본 이름에 이 파일의 디스크 번호가 적혀 있지만, 전에 지워진 다른 파일이 같은 번호를 썼을 수 있고 이 디스크는 파일을 만든 때를 기록하지 않아 어느 파일의 것인지 알 수 없습니다. 이 파일을 저장해도 이 사본은 지워지지 않습니다."},
    {"LoadCutShortMaybeThere",
     u"끝나지 못한 저장에 쓰인 파일 이름이 있던 \"%3\" 폴더에 그 저장이 남긴 사본이 있습니다. \"%1\" 파일의 것일 수 있습니다: %2. 사본 이름에 이 파일의 디스크 번호가 적혀 있지만, 전에 지워진 다른 파일이 같은 번호를 썼을 수 있고 이 디스크는 파일을 만든 때를 기록하지 않아 어느 파일의 것인지 알 수 없습니다. 이 파일을 저장해도 이 사본은 지워지지 않습니다."},
    // Saving a document.
    {"SaveReadOnlyFile", u"\"%1\" 파일을 저장하지 못했습니다. 읽기 전용 파일입니다. '새이름으로 저장'으로 다른 이름에 저장하십시오."},
    {"SaveReadOnlyFolder", u"\"%1\" 파일을 저장하지 못했습니다. 파일이 있는 폴더에 쓸 수 없습니다. '새이름으로 저장'으로 다른 폴더에 저장하십시오."},
    {"SaveNoSpace", u"\"%1\" 파일을 저장하지 못했습니다. 디스크가 가득 찼습니다. 공간을 비우거나 '새이름으로 저장'으로 다른 디스크에 저장하십시오."},
    {"SaveGone", u"\"%1\" 파일을 저장하지 못했습니다. 파일이 있던 폴더가 없어졌습니다. '새이름으로 저장'으로 다른 곳에 저장하십시오."},
    {"SaveNoMemory", u"\"%1\" 파일을 저장하지 못했습니다. 메모리가 부족합니다. 파일은 그대로입니다."},
    {"SaveFailed", u"\"%1\" 파일을 저장하지 못했습니다."},
    {"SaveLostBytesUtf8",
     u"파일에서 읽지 못한 바이트가 %1개 있습니다(처음 것은 %2번째 바이트). 이 파일에 저장하면 그 자리에 대체 문자(�)가 쓰이므로 새 이름으로 저장합니다."},
    {"SaveLostBytesDropped",
     u"파일에서 읽지 못한 바이트가 %1개 있습니다(처음 것은 %2번째 바이트). 이 파일에 저장하면 그 바이트가 빠지므로 새 이름으로 저장합니다."},
    {"SaveOwnBlock", u"선택한 블럭만 쓰이므로 파일의 나머지 내용을 잃습니다."},
    {"SaveOwnWrapped", u"화면에서 줄바꿈한 대로 쓰이므로 파일의 원래 줄바꿈을 잃습니다."},
    {"SaveOverOwnFile", u"%1|그래도 \"%2\" 파일에 덮어쓸까요? '예'는 덮어쓰고, '아니요'는 파일을 그대로 둡니다."},
    {"SaveDiskGrew", u"파일을 읽은 뒤에 다른 곳에서 파일이 바뀌어 %1바이트 늘었습니다. 이 파일에 덮어쓰면 바뀐 내용을 잃으므로 파일 옆에 새 이름으로 저장합니다."},
    {"SaveDiskShrank", u"파일을 읽은 뒤에 다른 곳에서 파일이 바뀌어 %1바이트 줄었습니다. 이 파일에 덮어쓰면 바뀐 내용을 잃으므로 파일 옆에 새 이름으로 저장합니다."},
    {"SaveDiskChanged", u"파일을 읽은 뒤에 다른 곳에서 파일이 바뀌었습니다(크기는 같음). 이 파일에 덮어쓰면 바뀐 내용을 잃으므로 파일 옆에 새 이름으로 저장합니다."},
    {"SaveRanGrew", u"저장하는 동안 다른 곳에서 파일이 바뀌어 %1바이트 늘었습니다. 바뀐 파일은 그대로 두고, 문서는 그 옆에 \"%2\"(으)로 저장했습니다."},
    {"SaveRanShrank", u"저장하는 동안 다른 곳에서 파일이 바뀌어 %1바이트 줄었습니다. 바뀐 파일은 그대로 두고, 문서는 그 옆에 \"%2\"(으)로 저장했습니다."},
    {"SaveRanChanged", u"저장하는 동안 다른 곳에서 파일이 바뀌었습니다(크기는 같음). 바뀐 파일은 그대로 두고, 문서는 그 옆에 \"%1\"(으)로 저장했습니다."},
    {"SaveDiskUnknown", u"프로그램이 마지막으로 읽거나 쓴 뒤에 다른 곳에서 파일이 바뀌었는지 알 수 없습니다. 이 파일에 덮어쓰면 그런 변경을 잃을 수 있으므로 파일 옆에 새 이름으로 저장합니다."},
    {"SaveDiskStopped",
     u"이 파일에 마지막으로 저장할 때 글을 옮겨 쓰는 동안 다른 프로그램이 파일을 바꾸어 저장이 중간에 멈추었습니다. 파일에는 그 글의 일부와 다른 프로그램이 바꾼 내용이 섞여 있을 수 있습니다. 이 파일에 덮어쓰면 바뀐 내용을 잃으므로 파일 옆에 새 이름으로 저장합니다."},
    {"SaveDiskLinked",
     u"파일을 읽은 뒤에 다른 곳에서 파일 이름에 다른 파일로 이어지는 링크가 놓였습니다. 이 파일에 덮어쓰면 그 다른 파일에 쓰게 되므로 파일 옆에 새 이름으로 저장합니다."},
    {"SaveRanGone", u"저장하는 동안 파일이 지워져서, 문서를 새 파일 \"%1\"(으)로 저장했습니다."},
    {"SaveRanNotAFile", u"저장하는 동안 파일 이름에 파일이 아닌 것(폴더, 파이프, 장치나 아무 파일로도 이어지지 않는 링크)이 놓여서 그대로 두었습니다. 문서는 그 옆에 \"%1\"(으)로 저장했습니다."},
    {"SaveRanLinked", u"저장하는 동안 다른 곳에서 파일 이름에 다른 파일로 이어지는 링크가 놓여서 둘 다 그대로 두었습니다. 문서는 그 옆에 \"%1\"(으)로 저장했습니다."},
    {"SaveCopyChanged", u"\"%1\" 파일에 글을 옮겨 쓰는 동안 다른 프로그램이 파일을 바꾸어 저장을 멈추었습니다. 글은 저장되지 않았고, 파일에는 두 글이 섞여 있을 수 있습니다. 저장 전의 글 전체는 \"%2\"에, 저장하려던 글 전체는 \"%3\"에 남아 있습니다."},
    {"SaveCopyChangedShort", u"\"%1\" 파일을 저장하지 못했습니다. 글을 옮겨 쓰는 동안 다른 프로그램이 파일을 바꾸었습니다."},
    {"SaveCopyLeft",
     u"\"%1\" 파일에 글을 옮겨 쓰는 동안 그 이름이 지워지거나 그 이름에 다른 파일이나 링크가 놓여 저장을 멈추었습니다. 글은 저장되지 않았습니다. 그 이름이 가리키던 파일은 이제 다른 하드 링크로만 남아 있고, 두 글이 섞여 있을 수 있습니다. 저장 전의 글 전체는 \"%2\"에, 저장하려던 글 전체는 \"%3\"에 남아 있습니다."},
    {"SaveNameNotAFile", u"\"%1\" 파일을 저장하지 못했습니다. 그 이름에 이제 그 파일이 아닌 폴더나 파이프, 장치, 링크가 있습니다. 아무것도 쓰지 않았습니다."},
    {"SaveOwnMarkAdded", u"파일에 바이트 순서 표시가 없습니다. 이 파일에 저장하면 맨 앞에 %1이(가) 더해집니다."},
    {"SaveExistingFile", u"\"%1\" 파일: %2바이트, %3에 수정"},
    {"SaveNotRegular", u"\"%1\"은(는) 파일이 아니라 %2입니다. 다른 이름을 고르십시오."},
    {"SaveKindFolder", u"폴더"},
    {"SaveKindPipe", u"파이프"},
    {"SaveKindDevice", u"장치"},
    {"SaveKindSocket", u"소켓"},
    {"SaveKindSpecial", u"특수 파일"},
    {"SaveNameSeveral",
     u"이 폴더에는 \"%1\"(으)로 보이는 파일이 여럿 있습니다. 이름이 UTF-8이 아닌 바이트에서만 달라 어느 파일인지 알 수 없습니다. 다른 이름을 고르십시오."},
    // Commands on the document.
    {"TextArrangeTooLarge", u"문서가 너무 커서 정리할 수 없습니다."},
    {"TextJobNoMemory", u"메모리가 부족하여 할 수 없습니다. 문서는 그대로입니다."},
    {"EncodingRefused", u"파일이 읽은 뒤에 바뀌어 인코딩을 바꿀 수 없습니다. 파일을 다시 여십시오."},
    {"EncodingRefusedTextChanged",
     u"문서 내용이 바뀌어(문단 정리, 잘라내기) 다른 인코딩으로 읽을 수 없습니다. 바뀐 내용을 남기려면 먼저 "
     u"저장(Ctrl+S)한 뒤, 저장된 파일을 읽고 인코딩을 고르십시오. 이 파일에 저장했으면 다시 읽고(F5), 새 이름으로 "
     u"저장했으면 그 파일을 여십시오(Ctrl+O)."},
    {"FileDelContainer", u"이 문서가 들어 있는 파일 전체가 삭제됩니다:"},
    {"TrashNoneOnItsDisk", u"\"%1\" 파일을 휴지통으로 옮기지 못했습니다. 파일이 있는 디스크에 사용할 수 있는 휴지통이 없습니다. 파일은 그대로 두었습니다."},
    {"TrashUnwritable", u"\"%1\" 파일을 휴지통으로 옮기지 못했습니다. 휴지통 폴더에 쓸 수 없습니다. 파일은 그대로 두었습니다."},
    {"TrashFolderUnwritable", u"\"%1\" 파일을 휴지통으로 옮기지 못했습니다. 파일이 있는 폴더를 바꿀 수 없습니다. 파일은 그대로 두었습니다."},
    {"TrashFailed", u"\"%1\" 파일을 휴지통으로 옮기지 못했습니다. 파일은 그대로 두었습니다."},
    {"FileDelFailed", u"\"%1\" 파일을 삭제하지 못했습니다."},
    {"EditorError", u"편집기를 실행할 수 없습니다."},
    {"BrowserMissing",
     u"웹 브라우저를 열 수 없습니다. 기본 브라우저를 설정하거나 이 주소를 직접 여십시오:|%1"},
    // The status bar.
    {"StatusBarHanjaOn", u"한글"},
    {"StatusBarHanja", u"漢字"},
    {"StatusBarKanaOn", u"일"},
    {"StatusBarKana", u"あ"},
    {"StatusBarPicture", u"그림"},
    {"FileSizeBytes", u"바이트"},
    // Bookmarks.
    {"BookMarkOpenFail", u"문서를 열 수 없습니다. 이 책갈피를 지울까요?"},
    {"BookMarkAddUnreadable", u"책갈피를 추가하지 못했습니다. 책갈피 파일을 읽을 수 없습니다."},
    {"BookMarkAddUnwritable", u"책갈피를 추가하지 못했습니다. 책갈피 파일에 쓸 수 없습니다."},
    {"BookMarkOpen", u"책갈피 파일 열기"},
    {"BookMarkSave", u"책갈피 파일 저장"},
    {"BookMarkFilter", u"책갈피 파일 (*.bmk)"},
    // The kinds of document the open choosers offer.
    {"FilterSupported", u"지원하는 모든 형식"},
    {"FilterAll", u"모든 파일"},
    {"FilterText", u"텍스트 파일"},
    {"FilterCapture", u"캡처 파일"},
    {"FilterDocument", u"문서 파일"},
    {"FilterHwp", u"한글 파일"},
    {"FilterSource", u"소스 파일"},
    {"FilterHtml", u"HTML 파일"},
    {"FilterIss", u"설치 스크립트 파일"},
    {"FilterEbook", u"전자책 파일"},
    {"FilterArchive", u"압축 파일"},
    {"FilterQuen", u"Quen 문서 꾸러미"},
    // The go-to dialog.
    {"GotoNotANumber", u"이동할 곳을 숫자로 입력하십시오. 퍼센트는 50% 처럼 입력합니다."},
    // The settings dialog.
    {"FontPreview", u"Marlune 글꼴/색상을 설정합니다."},
    {"BitmapFontDefault", u"기본"},
    {"FileExtInvalid", u"확장자는 영문 소문자, 숫자, _, +, - 로 16자까지 쓸 수 있습니다."},
    {"FileAssocError", u"파일 연결을 기록하지 못했습니다."},
    {"SelectEditor", u"편집기 선택"},
    {"EditorNotExecutable", u"실행할 수 있는 프로그램이 아닙니다."},
    // The file panel.
    {"FDIR", u"폴더"},
    {"FLINK", u"링크"},
    {"Read", u"읽음"},
    {"Size", u"크기"},
    {"File", u"파일"},
    {"Folder", u"폴더"},
    {"FolderListError", u"폴더의 파일목록을 가져올 수 없습니다."},
    // The standard buttons of message boxes and dialogs.
    {"ButtonOk", u"확인"},
    {"ButtonCancel", u"취소"},
    {"ButtonYes", u"예(&Y)"},
    {"ButtonNo", u"아니요(&N)"},
    {"ButtonAbort", u"중단"},
    {"ButtonRetry", u"다시 시도"},
    {"ButtonIgnore", u"무시"},
    {"ButtonClose", u"닫기"},
    // Text jobs: re-flow and reading the text again.
    {"ArrangeProgress", u"문단별 문서 정리 중 %1% (Esc: 중지)"},
    {"ArrangeFixedWidthProgress", u"고정폭 문서 정리 중 %1% (Esc: 중지)"},
    {"ArrangeInsertLineProgress", u"꾀돌이 빈줄 삽입 중 %1% (Esc: 중지)"},
    {"RereadProgress", u"글을 다시 읽는 중 %1% (Esc: 중지)"},
    {"TextJobWait", u"글을 정리하거나 다시 읽는 중입니다. 끝나면 이어서 합니다. (Esc: 이 명령 취소, 다시 Esc: 중지)"},
    {"TextJobStopped", u"중지했습니다. 문서는 그대로입니다."},
    {"ReflowWaitLeave", u"문서를 정리하는 중입니다. 정리가 끝나면 이어서 합니다. (Esc: 정리 중지)"},
    {"LayoutProgress", u"줄을 다시 나누는 중 %1% (Esc: 중지)"},
    {"TextJobWaitDropped", u"기다리던 명령을 취소했습니다. 글 정리나 다시 읽기는 계속합니다. (Esc: 중지)"},
    {"WholeTextWaitSaveDropped", u"기다리던 명령을 취소했습니다. 저장은 계속합니다."},
};

// The capacity given to TMuHash, both for the global table and for the scratch table that
// Lang_Load parses into.
constexpr int kLangTableCapacity = 4096;
// Language files write a line feed as "|". lineBreaks turns each bar into '\n', so a translated
// text cannot hold a literal bar.
const QChar kBar = QLatin1Char('|');
const QChar kLineFeed = QLatin1Char('\n');
// A file that starts with a byte order mark has it removed before parsing, so the first key is not
// spoiled by it.
const QChar kByteOrderMark = QChar(0xFEFF);

// Lives from the first successful load to the end of the process.
std::unique_ptr<TMuHash> g_pLangTable;

// Every bar becomes a line feed: "a|b|c" becomes "a\nb\nc".
QString lineBreaks(QString text)
{
    return text.replace(kBar, kLineFeed);
}

// A linear scan in which the first key that matches case-insensitively wins. An unknown key gives
// "", so Lang_GetString returns "" for it.
QString builtInString(const QString &key)
{
    for (const BuiltInString &line : kStrings) {
        if (key.compare(QLatin1String(line.key), Qt::CaseInsensitive) == 0)
            return lineBreaks(QString::fromUtf16(line.text));
    }
    return {};
}

// Lang_Load stores every key upper-cased, so the key is upper-cased here to match. A null table
// (no file loaded yet) or an empty key gives "".
QString lookUp(const TMuHash *table, const QString &key)
{
    if (!table || key.isEmpty())
        return {};
    return QString::fromUtf16(table->get(key.toUpper()));
}

// Bars become line feeds, and then surrounding whitespace is trimmed, so "A|B|" gives "A\nB" and a
// value of only spaces counts as empty.
QString controlValue(const TMuHash *table, const QString &key)
{
    return lineBreaks(lookUp(table, key)).trimmed();
}

// The three values of one control, from the keys "Name", "Name.Item" and "Name.Hint". An empty
// value leaves that part of the control as the code built it.
struct ControlTexts {
    QString caption, item, hint;
};

// A control without an object name is not looked up, and all three texts stay empty.
ControlTexts textsOf(const TMuHash *table, const QObject *control)
{
    ControlTexts texts;
    if (!control->objectName().isEmpty())
        Lang_GetControlText(table, control->objectName(), texts.caption, texts.item, texts.hint);
    return texts;
}

// Turns a bar-separated list from the file into its items: "Red|Green" becomes two items.
QStringList linesOf(const QString &text)
{
    return text.split(kLineFeed);
}

// The tooltip changes only when the file gives a hint, so a tooltip set in code survives a file
// that has none.
void applyHint(QWidget *control, const ControlTexts &texts)
{
    if (!texts.hint.isEmpty())
        control->setToolTip(texts.hint);
}

// An action's hint goes to both its tooltip and its status tip, so menus and tool bars show the
// same words.
void applyAction(QAction *action, const ControlTexts &texts)
{
    if (!texts.caption.isEmpty())
        action->setText(texts.caption);
    if (!texts.hint.isEmpty()) {
        action->setToolTip(texts.hint);
        action->setStatusTip(texts.hint);
    }
}

// A page of a tab widget: its caption is the page's tab text.
QTabWidget *tabWidgetOfPage(QWidget *page)
{
    // A tab page's parent is the tab widget's internal stacked widget, whose parent is the
    // QTabWidget. The indexOf check rejects pages of a QStackedWidget that is not inside a tab
    // widget.
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

// Existing tabs are renamed in order, extra lines add tabs, and tabs beyond the list are removed,
// so the bar ends with exactly one tab per line. For example, a bar with 3 tabs and a list of 2
// lines renames tabs 0 and 1 and removes tab 2.
void setTabList(QTabBar *bar, const QStringList &tabs)
{
    for (int i = 0; i < tabs.size(); ++i) {
        if (i < bar->count())
            bar->setTabText(i, tabs[i]);
        else
            bar->addTab(tabs[i]);
    }
    while (bar->count() > tabs.size())
        bar->removeTab(bar->count() - 1);
}

void setComboItems(QComboBox *combo, const QStringList &items)
{
    // The selection stays where it was, as far as the new list reaches.
    const int selected = combo->currentIndex();
    // Clearing and refilling emit no index-changed signals until the end of the scope, so handlers
    // do not see the transient empty list.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(items);
    // A selection of 3 with a new list of 2 items becomes -1 (no selection). A previous -1 stays
    // -1.
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

// Only the group box's direct children are counted, in child order. When there are more items than
// buttons, or more buttons than items, the extras are left alone.
void setRadioItems(QGroupBox *group, const QStringList &items)
{
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
    for (int k = 0; k < buttons.size() && k < items.size(); ++k)
        buttons[k]->setText(items[k]);
}

// A header without a model has no sections to name. Sections are set through the model for the
// header's orientation, and items beyond the header's section count are ignored.
void setHeaderSections(QHeaderView *header, const QStringList &sections)
{
    QAbstractItemModel *model = header->model();
    if (!model)
        return;
    for (int k = 0; k < header->count() && k < sections.size(); ++k)
        model->setHeaderData(k, header->orientation(), sections[k]);
}

// findChildren searches recursively, so this reaches actions and menus anywhere under the window.
// Menus go through Lang_ApplyMenuItem, which also covers their titles.
void applyToWindowItems(const TMuHash *table, QWidget *window)
{
    for (QAction *action : window->findChildren<QAction *>())
        applyAction(action, textsOf(table, action));
    for (QMenu *menu : window->findChildren<QMenu *>())
        Lang_ApplyMenuItem(table, menu);
}

// The checks made on a control itself, before its children.
void applyToItself(const TMuHash *table, QWidget *control)
{
    // The checks below do not exclude one another. A group box that is also a tab page gets both
    // its title and its tab text from the same caption.
    const ControlTexts texts = textsOf(table, control);
    if (auto *group = qobject_cast<QGroupBox *>(control)) {
        if (!texts.caption.isEmpty())
            group->setTitle(texts.caption);
        if (!texts.item.isEmpty())
            setRadioItems(group, linesOf(texts.item));
    }
    // For a tab page, the caption becomes the tab's text and the hint becomes the tab's tooltip.
    // The hint also reaches the page's own tooltip through applyHint below.
    if (QTabWidget *tabs = tabWidgetOfPage(control)) {
        if (!texts.caption.isEmpty())
            tabs->setTabText(tabs->indexOf(control), texts.caption);
        if (!texts.hint.isEmpty())
            tabs->setTabToolTip(tabs->indexOf(control), texts.hint);
    }
    // A tab bar's caption is the list of tab names, one per line.
    if (auto *bar = qobject_cast<QTabBar *>(control)) {
        if (!texts.caption.isEmpty())
            setTabList(bar, linesOf(texts.caption));
    }
    // A window takes its caption as its title.
    if (control->isWindow() && !texts.caption.isEmpty())
        control->setWindowTitle(texts.caption);
    applyHint(control, texts);
    // Only windows gather actions and menus, because Lang_ApplyControl skips child windows such as
    // popup menus and reaches them here instead.
    if (control->isWindow())
        applyToWindowItems(table, control);
}

// The first kind that matches decides; true when the child was one of the simple
// controls, false when it is a container to descend into.
bool applyToSimpleChild(const TMuHash *table, QWidget *child)
{
    // Labels, buttons, combo boxes and headers end the descent: their own child widgets are not
    // walked. Radio buttons in a group box are first named from the group's ".Item" list. When the
    // walk reaches a radio button, its own caption, if the file has one, replaces that name.
    if (auto *label = qobject_cast<QLabel *>(child)) {
        const ControlTexts texts = textsOf(table, child);
        if (!texts.caption.isEmpty())
            label->setText(texts.caption);
        applyHint(child, texts);
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(child)) {
        const ControlTexts texts = textsOf(table, child);
        if (!texts.caption.isEmpty())
            button->setText(texts.caption);
        applyHint(child, texts);
        return true;
    }
    // The ".Item" list replaces the combo box's entries, and the caption is not used.
    if (auto *combo = qobject_cast<QComboBox *>(child)) {
        const ControlTexts texts = textsOf(table, child);
        applyHint(child, texts);
        if (!texts.item.isEmpty())
            setComboItems(combo, linesOf(texts.item));
        return true;
    }
    // A header view is reached as a child of its table or tree view. It needs its own object name
    // to get section names.
    if (auto *header = qobject_cast<QHeaderView *>(child)) {
        const ControlTexts texts = textsOf(table, child);
        if (!texts.item.isEmpty())
            setHeaderSections(header, linesOf(texts.item));
        return true;
    }
    // False makes Lang_ApplyControl descend into the child as a container.
    return false;
}

} // namespace

// The "lang" subfolder that ProgramFolder::shippedSubFolder gives.
QString Lang_Folder()
{
    return ProgramFolder::shippedSubFolder(QStringLiteral("lang"));
}

// The locale's first interface language decides, and the locale's own language is used when that
// list is empty. Korean gives "korean" and every other language gives "English", with the case as
// written.
QString Lang_DefaultName(const QLocale &locale)
{
    const QStringList languages = locale.uiLanguages();
    const QLocale::Language language =
        languages.isEmpty() ? locale.language() : QLocale(languages.first()).language();
    return language == QLocale::Korean ? QStringLiteral("korean") : QStringLiteral("English");
}

namespace {

// The language Qt knows by that name ("Korean", "english"), or AnyLanguage.
QLocale::Language toolkitLanguage(const QString &name)
{
    // Compares the English name of every language value from AnyLanguage+1 to LastLanguage,
    // ignoring case. "korean" gives QLocale::Korean, and a name Qt does not know gives
    // AnyLanguage.
    for (int language = QLocale::AnyLanguage + 1; language <= QLocale::LastLanguage; ++language) {
        const auto candidate = QLocale::Language(language);
        if (QLocale::languageToString(candidate).compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return QLocale::AnyLanguage;
}

// The toolkit's own words in the loaded language. It names the standard buttons of
// message boxes itself ("&Yes", "Cancel"): those come from the loaded language file,
// else the built-in Korean. Everything else its windows say (the file, colour and font
// choosers) comes from Qt's translations of that language, where they are installed.
class TToolkitTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // A QTranslator that loaded nothing reports itself empty. This one answers from the language
    // table and m_qt without a loaded file of its own, so it reports that it is not empty.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        // A null string means no translation, and the toolkit then shows its own source text.
        if (!context || !sourceText)
            return QString();
        // The standard button names are mapped to "String" keys. Through Lang_GetString they come
        // from the loaded file, or from the built-in Korean texts when the file lacks them.
        if (qstrcmp(context, "QPlatformTheme") == 0) {
            static const struct {
                const char *source;
                const char *key;
            } buttons[] = {{"OK", "ButtonOk"},         {"Cancel", "ButtonCancel"}, {"&Yes", "ButtonYes"},
                           {"&No", "ButtonNo"},        {"Abort", "ButtonAbort"},   {"Retry", "ButtonRetry"},
                           {"Ignore", "ButtonIgnore"}, {"Close", "ButtonClose"}};
            for (const auto &b : buttons) {
                if (qstrcmp(sourceText, b.source) == 0)
                    return Lang_GetString(QLatin1String(b.key));
            }
        }
        // Without Qt's translations of the language, every other toolkit word stays in the
        // toolkit's source language.
        if (!m_qt)
            return QString();
        const QString text = m_qt->translate(context, sourceText, disambiguation, n);
        // An empty answer from Qt's translations is looked up again under the context the word had
        // before it moved.
        return text.isEmpty() ? formerTranslation(context, sourceText, n) : text;
    }

    // Takes Qt's translations of the language of that name; none for a language Qt
    // does not know or has no translations of. True when that changed what it says.
    bool SetLanguage(const QString &name)
    {
        // Returns false when the language is unchanged, so the caller reinstalls nothing and no
        // windows are told of a change.
        const QLocale::Language language = toolkitLanguage(name);
        if (language == m_language)
            return false;
        m_language = language;
        // The previous language's translations are dropped before anything is loaded, so a failed
        // load leaves none.
        m_qt.reset();
        // The toolkit names kinds of file (the choosers' type column) in the language
        // of the default locale.
        QLocale::setDefault(language == QLocale::AnyLanguage ? QLocale::system() : QLocale(language));
        // For a language Qt does not know, there are no translations and the default locale goes
        // back to the system's.
        if (language == QLocale::AnyLanguage)
            return true;
        auto qt = std::make_unique<QTranslator>();
        // Looks for qtbase_ followed by the language in Qt's translations folder. When none is
        // found, m_qt stays null, but the result is still true because the default locale changed.
        if (qt->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            m_qt = std::move(qt);
        return true;
    }

private:
    // Qt 6 took some words of its file chooser into a class of their own ("Folder",
    // "Drive" in the type column); translations made for the chooser before that
    // keep them under the chooser's name, so they are looked for there too.
    QString formerTranslation(const char *context, const char *sourceText, int n) const
    {
        // The file chooser's former context is asked without the disambiguation.
        static const struct {
            const char *now;
            const char *before;
        } moved[] = {{"QAbstractFileIconProvider", "QFileDialog"}, {"QFileIconProvider", "QFileDialog"}};
        for (const auto &m : moved) {
            if (qstrcmp(context, m.now) == 0)
                return m_qt->translate(m.before, sourceText, nullptr, n);
        }
        return QString();
    }

    // Starts as AnyLanguage, so the first SetLanguage with a name Qt does not know returns false
    // and changes nothing.
    QLocale::Language m_language = QLocale::AnyLanguage;
    std::unique_ptr<QTranslator> m_qt;
};

// Installed once, owned by the application object; null without one.
TToolkitTexts *toolkitTexts()
{
    // The application is the parent, so the application deletes the translator. QPointer then
    // turns null, and a new translator is made only if an application exists again.
    static QPointer<TToolkitTexts> texts;
    if (!texts && QCoreApplication::instance()) {
        texts = new TToolkitTexts(QCoreApplication::instance());
        QCoreApplication::installTranslator(texts);
    }
    return texts;
}

void setToolkitLanguage(const QString &name)
{
    TToolkitTexts *texts = toolkitTexts();
    // Nothing is reinstalled when there is no application or the language did not change.
    if (!texts || !texts->SetLanguage(name))
        return;
    // Installing again tells the open windows that the words changed.
    QCoreApplication::removeTranslator(texts);
    QCoreApplication::installTranslator(texts);
}

} // namespace

bool Lang_Load(const QString &name, QWidget *window, bool apply, QString *appLang)
{
    // The translator is installed before any check, so the toolkit's buttons follow the table even
    // when this load fails.
    toolkitTexts();
    // The name is joined into "lang/<name>.lng", so a name with a slash or NUL, or an empty name,
    // is refused and the table is left untouched.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    // Painting waits instead of hiding the window: hiding would end a dialog's modal loop.
    const bool updating = window && window->updatesEnabled();
    if (updating)
        window->setUpdatesEnabled(false);
    // Painting is turned back on whichever way the function returns.
    const auto restore = qScopeGuard([&] {
        if (updating)
            window->setUpdatesEnabled(true);
    });

    // The file is taken from the shipped lang folder, and an empty text is treated as no file.
    QString text =
        ReadFile(ProgramFolder::shippedFile(QStringLiteral("lang/") + name + QStringLiteral(".lng")));
    if (text.startsWith(kByteOrderMark))
        text.remove(0, 1);
    // Korean is also the language of the built-in texts, which stand in for its file.
    if (text.isEmpty() && toolkitLanguage(name) == QLocale::Korean)
        setToolkitLanguage(name);
    if (text.isEmpty())
        return false;
    setToolkitLanguage(name);

    // The language name is reported only for a file that was read.
    if (appLang)
        *appLang = name;
    if (!g_pLangTable)
        g_pLangTable = std::make_unique<TMuHash>(kLangTableCapacity);
    // The previous language's keys are removed, so a key missing from the new file falls back to
    // the built-in text and never to the old translation.
    g_pLangTable->clear();
    {
        // Keys that differ only in case meet here; the one sorting last (lower case) wins.
        TMuHash parsed(kLangTableCapacity);
        parsed.parse(text, '\n', true);
        for (int i = 0; i < parsed.count; ++i)
            g_pLangTable->set(parsed.names.at(i).toUpper(), parsed.values.at(i));
    }
    // Only with apply and a window are the open window's controls translated at once. Other
    // windows pick the texts up when they apply the table themselves.
    if (apply && window)
        Lang_ApplyControl(g_pLangTable.get(), window);
    return true;
}

const TMuHash *Lang_Table()
{
    return g_pLangTable.get();
}

// The section and key are joined with a dot: ("Msg", "mlMsgSave") becomes "Msg.mlMsgSave", which
// is looked up as "MSG.MLMSGSAVE". Bars become line feeds, and unlike control values the result is
// not trimmed.
QString Lang_Get(const QString &section, const QString &key)
{
    if (key.isEmpty())
        return {};
    const QString full = section.isEmpty() ? key : section + QLatin1Char('.') + key;
    return lineBreaks(lookUp(g_pLangTable.get(), full));
}

// A line that is missing, or written with an empty value, falls back to the built-in text for that
// key.
QString Lang_GetString(const QString &key)
{
    const QString text = Lang_Get(QStringLiteral("String"), key);
    return text.isEmpty() ? builtInString(key) : text;
}

// A number outside both kLangMsgSlots and the built-in table gives "". The built-in text is
// replaced only by a non-empty translation. lineBreaks runs again so the bars in the built-in
// texts also become line feeds, as in mlMsgSaveOverwrite.
QString Lang_GetMsgIn(const QString &section, int number)
{
    if (number < 0 || number >= kLangMsgSlots || number >= int(kMessages.size()))
        return {};
    const BuiltInMessage &message = kMessages[size_t(number)];
    QString text = QString::fromUtf16(message.text);
    const QString translated = Lang_Get(section, QString::fromLatin1(message.name));
    if (!translated.isEmpty())
        text = translated;
    return lineBreaks(text);
}

// The numbered messages live in the "Msg" section.
QString Lang_GetMsg(int number)
{
    return Lang_GetMsgIn(QStringLiteral("Msg"), number);
}

// Checks only the built-in table, so a name is given even for a number that Lang_GetMsgIn refuses
// through kLangMsgSlots.
QString Lang_MsgName(int number)
{
    if (number < 0 || number >= int(kMessages.size()))
        return {};
    return QString::fromLatin1(kMessages[size_t(number)].name);
}

// The box is parented to the active window, which may be null when no window of the program has
// focus.
int Lang_MsgBox(const QString &caption, const QString &message, int flags)
{
    return MuDialogs::messageBox(QApplication::activeWindow(), caption, message, flags);
}

int Lang_MsgBoxId(const QString &caption, int number, int flags)
{
    return Lang_MsgBox(caption, Lang_GetMsg(number), flags);
}

int Lang_MsgBoxIds(int captionNumber, int messageNumber, int flags)
{
    return Lang_MsgBox(Lang_GetMsg(captionNumber), Lang_GetMsg(messageNumber), flags);
}

// The keys are upper-cased by lookUp, so the case of an object name does not matter.
void Lang_GetControlText(const TMuHash *table, const QString &name, QString &caption, QString &item,
                         QString &hint)
{
    caption = controlValue(table, name);
    hint = controlValue(table, name + QStringLiteral(".Hint"));
    item = controlValue(table, name + QStringLiteral(".Item"));
}

// Walks the tree depth first. Each container applies to itself before its children, and the simple
// controls end the descent.
void Lang_ApplyControl(const TMuHash *table, QWidget *control)
{
    if (!table || !control)
        return;
    applyToItself(table, control);
    for (QObject *object : control->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // Other windows (dialogs, popup menus) are translated on their own.
        if (!child || child->isWindow())
            continue;
        if (!applyToSimpleChild(table, child))
            Lang_ApplyControl(table, child);
    }
}

// The action's texts are set first, and then those of the menu it opens, if any.
void Lang_ApplyMenuItem(const TMuHash *table, QAction *item)
{
    if (!table || !item)
        return;
    applyAction(item, textsOf(table, item));
    if (QMenu *menu = item->menu())
        Lang_ApplyMenuItem(table, menu);
}

// A menu's caption becomes its title, and its hint goes to the action that opens it.
void Lang_ApplyMenuItem(const TMuHash *table, QMenu *menu)
{
    if (!table || !menu)
        return;
    const ControlTexts texts = textsOf(table, menu);
    if (!texts.caption.isEmpty())
        menu->setTitle(texts.caption);
    if (!texts.hint.isEmpty()) {
        menu->menuAction()->setToolTip(texts.hint);
        menu->menuAction()->setStatusTip(texts.hint);
    }
    for (QAction *action : menu->actions()) {
        // The menu's own action is skipped: passing it on would reach this menu again through
        // item->menu() and recurse without end.
        if (action != menu->menuAction())
            Lang_ApplyMenuItem(table, action);
    }
}

// Clears the menu and lists the .lng files of every data folder's lang subfolder. Each file name
// appears once, wherever it was found first. The finder's sub-folder and folder settings are
// restored afterwards.
int Lang_BuildMenu(QMenu *menu, TFindFile &finder, const std::function<void(QAction *)> &onChoose)
{
    if (!menu)
        return 0;
    menu->clear();
    // Only files straight in the language folder: those are the ones Lang_Load can read.
    const bool subFolders = finder.FindSubFolder;
    const bool withFolder = finder.ShowFolder();
    finder.FindSubFolder = false;
    finder.SetFolder(true);
    finder.SetExt(QStringLiteral("*.lng"));
    // The program folder's files and those shipped beside the executable, each name once.
    QStringList names;
    for (const QString &base : ProgramFolder::dataFolders()) {
        finder.SetDir(base + QStringLiteral("/lang/"));
        finder.Find();
        for (const QString &file : finder.FileList) {
            const QString name = MuExtractFileName(file);
            if (!names.contains(name))
                names << name;
        }
    }
    finder.FindSubFolder = subFolders;
    finder.SetFolder(withFolder);

    // Sorted, so the menu's order does not depend on the order of the folders.
    SortStringList(&names, 0);
    for (const QString &name : names) {
        QAction *item = menu->addAction(name);
        // The tooltip carries the file's name to Lang_NameOf. addAction gives the action no object
        // name, so translation passes leave this tooltip as set.
        item->setToolTip(name);
        item->setStatusTip(name);
        // The action is the connection's context, so the handler goes away with the action. A null
        // onChoose makes choosing do nothing.
        QObject::connect(item, &QAction::triggered, item, [item, onChoose] {
            if (onChoose)
                onChoose(item);
        });
    }
    // With no language files, the submenu's entry is hidden, and the return value is 0.
    menu->menuAction()->setVisible(!names.isEmpty());
    return int(names.size());
}

// The name is read back from the tooltip Lang_BuildMenu set. Any other kind of sender gives "".
QString Lang_NameOf(QObject *sender)
{
    if (auto *action = qobject_cast<QAction *>(sender))
        return action->toolTip();
    if (auto *widget = qobject_cast<QWidget *>(sender))
        return widget->toolTip();
    return {};
}

void Lang_Choose(const QString &name, QWidget *window, QString &appLang, bool &translate,
                 const std::function<void()> &saveOptions)
{
    // An empty name loads nothing.
    const bool loaded = !name.isEmpty() && Lang_Load(name, window, true, &appLang);
    // appLang takes the chosen name even when the load fails.
    appLang = name;
    // Every name except "korean" (in any case) and "" counts as a translation. For example,
    // "English" gives true and "Korean" gives false.
    translate = !name.isEmpty() && name.compare(QLatin1String("korean"), Qt::CaseInsensitive) != 0;
    // Options are saved only after a file was read. A Korean choice with no Korean file sets
    // appLang but saves nothing.
    if (loaded && saveOptions)
        saveOptions();
}
