#pragma once

// Font files registered with the system for the views (process-wide); the last view to
// go unregisters those still registered.

#include "view/MuViewTypes.h"

#include <QFont>
#include <QString>

void MuView_Font_Add(const QString &path);
// Unregisters a registered font and deletes its file.
void MuView_Font_Del(const QString &path);
void MuView_Font_Clear();

// How glyphs are drawn for the view's font smoothing setting.
QFont::StyleStrategy MuView_FontStrategy(TMuFontSmoothType type);
