#pragma once

#include <QString>

// The program's folders and files, set once when the main window is created
// (AppPaths_Set). The folders end with "/".
extern QString g_sAppPath;      // the program folder
extern QString g_sLangPath;     // language files
extern QString g_sFontPath;     // bitmap fonts
extern QString g_sBookMarkFile; // the bookmark list
extern QString g_sListFile;     // the title-list rules
extern QString g_sListFileDef;  // their shipped defaults
extern QString g_sOpenFilter;   // the open dialog's filter text, read by the file panel

// Sets the globals above from the program folder and the program's base name.
void AppPaths_Set();
