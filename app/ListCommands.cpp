/*
 * Builds the command rows of the recent-file and favourite-folder commands, each tying an action's
 * object name to the TListCommands member that runs it.
 */
#include "app/ListCommands.h"

std::vector<TMuCommandRow<TListCommands>> ListCommandRows()
{
    using C = TListCommands;
    using K = QKeySequence;
    // Each row gives the name, its caption, its key sequences, a flag and the handler; the two
    // clear commands get an empty key list, so no shortcut.
    return {
        {"actFolderAdd", u"즐겨찾기 추가", {K(Qt::CTRL | Qt::Key_QuoteLeft)}, false, &C::actFolderAddExecute},
        {"actFileOpenHistory",
         u"최근 작업문서",
         {K(Qt::ALT | Qt::Key_F3)},
         false,
         &C::actFileOpenHistoryExecute},
        {"actFolderOpen", u"즐겨찾기 열기", {K(Qt::CTRL | Qt::Key_F3)}, false, &C::actFolderOpenExecute},
        {"mnuHistoryClear", u"최근문서 초기화", {}, false, &C::mnuHistoryClearClick},
        {"mnuFavorClear", u"즐겨찾기 초기화", {}, false, &C::mnuFavorClearClick},
    };
}
