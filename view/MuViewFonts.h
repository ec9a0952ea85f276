#pragma once

// Font files registered with the system for the views (process-wide); the last view to
// go unregisters those still registered.

#include <QString>

void MuView_Font_Add(const QString &path);
// Unregisters a registered font and deletes its file.
void MuView_Font_Del(const QString &path);
void MuView_Font_Clear();
