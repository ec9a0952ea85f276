#pragma once

#include "app/CommandTable.h"

// The commands of the window itself: switching tabs, the end of the program, the
// dark skin and the see-through mode (a toggle of a window mode, app/WindowModes.h).
class TWindowCommands {
public:
    virtual ~TWindowCommands() = default;
    virtual void actTabPrevExecute() = 0;
    virtual void actTabNextExecute() = 0;
    virtual void actExitExecute() = 0;
    virtual void actAppThemeExecute() = 0;
};

std::vector<TMuCommandRow<TWindowCommands>> WindowCommandRows();
