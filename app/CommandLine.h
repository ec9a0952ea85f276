#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The documents named on the program's command line, read from the argument bytes
// themselves (what is left of argv once Qt has taken its own options): Qt's
// arguments() turns bytes that are not UTF-8 into U+FFFD and so loses the name.
// Each name keeps its bytes (see FileNameBytes); a relative one is joined to the
// current folder as bytes, so that a running instance gets the same file.
QStringList CommandLine_Documents(int argc, const char *const *argv);

// The same from arguments (the program's own first left out) and the current folder.
QStringList CommandLine_Documents(const QList<QByteArray> &arguments, const QByteArray &folder);
