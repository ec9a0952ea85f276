#pragma once

#include "platform/SafeFile.h"

#include <QString>

// What a reader is told when a save fails: the file's name, the reason the system gave
// and, where another name or place would help, a hint to save it there instead, in the
// interface's language.
QString SaveFailure_Message(const QString &fileName, SafeFile::TWriteFailure reason);
