#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its own files.
//
// The program folder is the executable's folder, or the folder named by the
// environment variable MARLUNE_HOME (tests and portable installs). Files the
// program writes go there while it is writable, else to $XDG_CONFIG_HOME/marlune.
namespace ProgramFolder {

// The base name of the executable's files: "marlune".
QString baseName();

// The program folder, without a trailing "/".
QString folder();

// The folder for files the program writes, created when missing; no trailing "/".
QString writableFolder();

// A file of the program's own beside the executable: baseName() + suffix
// (".ini", ".bmk", ".lst"), placed in the writable folder.
QString dataFile(const QString &suffix);

// A subfolder of the program folder ("lang", "font", "help"), ending with "/".
QString subFolder(const QString &name);

// The folders that may hold the program's shipped read-only data (lang/, help/, font/,
// the title-list defaults), in the order they are searched: the program folder, then
// the executable's folder when that is another one. So a program folder named by
// MARLUNE_HOME that is new and empty still finds what came with the program.
QStringList dataFolders();

// A shipped subfolder ("lang", "font", "help"), ending with "/": the first of the
// data folders that has it, else the program folder's.
QString shippedSubFolder(const QString &name);

// A shipped file by its path below a data folder ("marlune.lst.def", "lang/English.lng"):
// the first that exists, else the path in the program folder.
QString shippedFile(const QString &relative);

} // namespace ProgramFolder
