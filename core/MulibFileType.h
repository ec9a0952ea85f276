#pragma once

#include <QString>

// Classifies a file by its extension (any case) and, for a few kinds, by its first bytes:
// 6 e-book, 7 archive, 1 text, 2 HTML, 8 image, 5 song text ("IMPlay Song"),
// 3 word-processor document ("HWP Document File"), 4 old word-processor document
// ("(c) KSR Galmuri File"); 0 for anything else, a failed signature or an unreadable file.
// The kinds named by the extension alone are answered without touching the file.
int FileType_Check(const QString &path);
