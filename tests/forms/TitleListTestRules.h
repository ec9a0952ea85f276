#pragma once

#include "services/TitleListRules.h"

#include <QString>

// Rules of the title-list tests.
namespace TitleListTest {

inline TListType rule(int type, const QString &text1, int pos1, const QString &text2 = QString(),
                      int pos2 = 0, int show = 0)
{
    TListType r;
    r.type = type;
    r.use = 1;
    r.show = show;
    r.cond[0].setText(text1);
    r.cond[0].pos = pos1;
    r.cond[1].setText(text2);
    r.cond[1].pos = pos2;
    return r;
}

// Writes the rules with default options to store; the next load reads them.
inline void writeRules(const TListStore &store, std::initializer_list<TListType> rules)
{
    TTitleListRules written;
    for (const TListType &r : rules)
        ListType_Add(written, r);
    ListType_Save(written, store);
}

} // namespace TitleListTest
