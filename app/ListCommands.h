#pragma once

#include "app/CommandTable.h"

// The commands of the recent-file list and the favourite folders.
class TListCommands {
public:
    virtual ~TListCommands() = default;
    virtual void actFolderAddExecute() = 0;
    virtual void actFileOpenHistoryExecute() = 0;
    virtual void actFolderOpenExecute() = 0;
    virtual void mnuHistoryClearClick() = 0;
    virtual void mnuFavorClearClick() = 0;
};

std::vector<TMuCommandRow<TListCommands>> ListCommandRows();
