/*
 * Two checkable rows, on F7 and F6, each with a null handler.
 */
#include "app/ViewCommands.h"

std::vector<TMuCommandRow<TWindowModes>> ViewCommandRows()
{
    using K = QKeySequence;
    return {
        {"actChangeHanja", u"한자를 한글로", {K(Qt::Key_F7)}, true, nullptr},
        {"actChangeJapan", u"일본어를 한글로", {K(Qt::Key_F6)}, true, nullptr},
    };
}
