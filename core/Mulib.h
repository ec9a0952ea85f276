#pragma once

// The core helper functions in one include: string helpers, whole-file text and the
// other topic headers of the helper library.
#include "core/MulibDate.h"
#include "core/MulibDisk.h"
#include "core/MulibFileType.h"
#include "core/MulibHotKey.h"
#include "core/MulibInput.h"
#include "core/MulibString.h"
#include "core/MulibTextFile.h"
