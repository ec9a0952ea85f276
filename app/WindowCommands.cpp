/*
 * Lists the window's own commands as rows of the shared command table, each pairing an action
 * name, caption, key sequence, a boolean flag (true on the two toggles) and its TWindowCommands
 * handler.
 */
#include "app/WindowCommands.h"

std::vector<TMuCommandRow<TWindowCommands>> WindowCommandRows()
{
    using C = TWindowCommands;
    using K = QKeySequence;
    return {
        {"actTabPrev", u"이전 탭", {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}, false, &C::actTabPrevExecute},
        {"actTabNext", u"다음 탭", {K(Qt::CTRL | Qt::Key_Tab)}, false, &C::actTabNextExecute},
        {"actExit", u"프로그램종료", {K(Qt::ALT | Qt::Key_X)}, false, &C::actExitExecute},
        {"actAppTheme", u"다크 테마 사용", {K(Qt::CTRL | Qt::Key_K)}, true, &C::actAppThemeExecute},
        {"actAppTransparent", u"투명 모드 사용", {K(Qt::CTRL | Qt::Key_F12)}, true, nullptr},
    };
}
