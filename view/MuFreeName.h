#pragma once

#include <QString>

// A name in folder (ending in "/") that names no entry yet: name itself when free, else
// "stem (2).ext", "stem (3).ext", ..., counting on from a " (n)" the stem ends in; the
// bytes of a name that is not UTF-8 are kept. The stem is shortened when the name
// would pass what a file system takes, by whole characters of the name's own encoding
// (UTF-8, or the two-byte encoding its bytes read as). Names are as
// FileNameBytes::decode keeps their bytes. The name is free when asked: a writer that
// takes it must still refuse to replace what another program made there since.
QString MuFreeName_Beside(const QString &folder, const QString &name);
