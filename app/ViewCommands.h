#pragma once

#include "app/CommandTable.h"

// The commands on how the current document reads: Hanja and kana shown in Hangul.
class TViewCommands {
public:
    virtual ~TViewCommands() = default;
    virtual void actChangeHanjaExecute() = 0;
    virtual void actChangeJapanExecute() = 0;
};

std::vector<TMuCommandRow<TViewCommands>> ViewCommandRows();
