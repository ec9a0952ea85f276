#pragma once

#include <QString>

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

} // namespace ProgramFolder
