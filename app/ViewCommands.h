#pragma once

#include "app/CommandTable.h"
#include "app/WindowModes.h"

// The commands on how the current document reads: Hanja and kana shown in Hangul. Both
// are toggles of window modes, bound to TWindowModes.
std::vector<TMuCommandRow<TWindowModes>> ViewCommandRows();
