/*
 * Builds the command-table rows for the document commands. Each row pairs a command name with its
 * caption, its key sequences, a false flag and the TFileCommands member that the table calls when
 * the command runs. The window implements those members and adds these rows with AddGroup.
 */
#include "app/FileCommands.h"

std::vector<TMuCommandRow<TFileCommands>> FileCommandRows()
{
    using C = TFileCommands;
    using K = QKeySequence;
    // Open answers Ctrl+O and Alt+O, close answers Alt+C and Ctrl+F4, and the previous file
    // answers both comma and "<". Close-all, save with word wrap and delete get no keys.
    return {
        {"actFileOpen",
         u"파일 열기",
         {K(Qt::CTRL | Qt::Key_O), K(Qt::ALT | Qt::Key_O)},
         false,
         &C::actFileOpenExecute},
        {"actFileClose",
         u"파일 닫기",
         {K(Qt::ALT | Qt::Key_C), K(Qt::CTRL | Qt::Key_F4)},
         false,
         &C::actFileCloseExecute},
        {"actFileCloseAll", u"모든 파일 닫기", {}, false, &C::actFileCloseAllExecute},
        {"actFileSave", u"저장", {K(Qt::CTRL | Qt::Key_S)}, false, &C::actFileSaveExecute},
        {"actFileSaveAs", u"새이름으로 저장", {K(Qt::ALT | Qt::Key_V)}, false, &C::actFileSaveAsExecute},
        {"actFileSaveWordWrap", u"자동줄바꿈 상태로 저장", {}, false, &C::actFileSaveWordWrapExecute},
        {"actFileReload", u"다시 읽기", {K(Qt::Key_F5)}, false, &C::actFileReloadExecute},
        {"actFileOpenPrev",
         u"이전 파일 열기",
         {K(Qt::Key_Comma), K(Qt::Key_Less)},
         false,
         &C::actFileOpenPrevExecute},
        {"actFileOpenNext", u"다음 파일 열기", {K(Qt::Key_Period)}, false, &C::actFileOpenNextExecute},
        {"actFileDel", u"파일 삭제", {}, false, &C::actFileDelExecute},
        {"actFileEdit", u"외부 편집기", {K(Qt::Key_F4)}, false, &C::actFileEditExecute},
    };
}
