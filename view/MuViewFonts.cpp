/*
 * Keeps the font files this process registered with Qt's font database, keyed by path, in a list
 * made on the first Add. Add registers a path once and ignores a repeat. Del unregisters by the
 * stored id and deletes the file only when Qt confirms the removal. Clear removes entries from the
 * front of the list until it is empty.
 */
#include "view/MuViewFonts.h"

#include <QFile>
#include <QFontDatabase>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct RegisteredFont {
    QString path;
    int id;
};

// Made on first use; null until a font was registered.
std::unique_ptr<std::vector<RegisteredFont>> &registeredFonts()
{
    static std::unique_ptr<std::vector<RegisteredFont>> fonts;
    return fonts;
}

} // namespace

void MuView_Font_Add(const QString &path)
{
    if (path.isEmpty())
        return;
    auto &fonts = registeredFonts();
    if (!fonts)
        fonts = std::make_unique<std::vector<RegisteredFont>>();
    for (const RegisteredFont &f : *fonts) {
        if (f.path == path)
            return;
    }
    // The id is -1 when Qt could not load the file. The entry is kept anyway, so Del drops it
    // without unregistering anything.
    fonts->push_back({path, QFontDatabase::addApplicationFont(path)});
}

void MuView_Font_Del(const QString &path)
{
    auto &fonts = registeredFonts();
    if (path.isEmpty() || !fonts)
        return;
    const auto it =
        std::find_if(fonts->begin(), fonts->end(), [&](const RegisteredFont &f) { return f.path == path; });
    if (it == fonts->end())
        return;
    const int id = it->id;
    fonts->erase(it);
    if (id >= 0 && QFontDatabase::removeApplicationFont(id))
        QFile::remove(path);
}

void MuView_Font_Clear()
{
    auto &fonts = registeredFonts();
    if (!fonts)
        return;
    // Each pass removes the front entry, so the loop ends when the list empties.
    for (int i = 0; i < 2001 && !fonts->empty(); ++i)
        MuView_Font_Del(fonts->front().path);
}

QFont::StyleStrategy MuView_FontStrategy(TMuFontSmoothType type)
{
    switch (type) {
    case fstNone:
        return QFont::NoAntialias;
    case fstAntiAlias:
        // fstAntiAlias forbids subpixel antialiasing; fstClearType allows it.
        return QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias);
    case fstClearType:
        return QFont::PreferAntialias;
    case fstDefault:
        break;
    }
    return QFont::PreferDefault;
}
