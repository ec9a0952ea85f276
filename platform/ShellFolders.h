#pragma once

#include <QString>

// The shell's special folders, known by their Windows folder numbers (CSIDL)
// because settings and callers use those numbers, mapped to the user's folders
// on this desktop (QStandardPaths, XDG user folders).
namespace ShellFolders {

enum Csidl : int {
    Desktop = 0x00,   // the desktop shown to the user
    Programs = 0x02,  // the menu of programs: per-user .desktop entries
    Documents = 0x05, // "My Documents"
    Startup = 0x07,   // programs started at log-in: the XDG autostart folder
    Music = 0x0d,
    Videos = 0x0e,
    DesktopDirectory = 0x10, // the desktop folder
    Fonts = 0x14,
    AppData = 0x1a,      // per-user settings
    LocalAppData = 0x1c, // per-user data
    InternetCache = 0x20,
    Pictures = 0x27,
    Profile = 0x28, // the user's home folder
    // The downloads folder has no shell folder number; this one is ours.
    Downloads = 0x1000,
};

// The folder's path without a trailing "/"; an empty text for a number this
// desktop has no folder for. The folder may not exist yet.
QString path(int csidl);

// The folder a file chooser starts in: wanted when it names an existing folder, else
// the user's documents folder when there is one, else the home folder (else "/"). An
// account without a documents folder is common; no caller need report it.
QString startFolder(const QString &wanted);

} // namespace ShellFolders
