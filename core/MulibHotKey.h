#pragma once

#include <QString>
#include <Qt>

// Hot keys: an int holding a virtual-key number (platform/KeyCodes.h) plus modifier
// flags while the program runs, and a short text such as "Alt+Ctrl+Shift+F5",
// "Ctrl+A" or "Shift+Num+" in the settings.

constexpr int HOTKEY_ALT = 0x8000;
constexpr int HOTKEY_CTRL = 0x4000;
constexpr int HOTKEY_SHIFT = 0x2000;
// The whole value of Ctrl+Break, written "Ctrl+Break".
constexpr int HOTKEY_CTRL_BREAK = 3;

// The name of a virtual-key number ("Enter", "PgUp", "Num7", "F12", "Space",
// "Esc", "Comma", ...), or an empty text for a number without one (letters and
// digits have none: their character is their text).
QString Func_HotKeyToString(int vk);

// The virtual-key number of a key name, letter case ignored; 0 for any other text.
int Func_StringToHotKey(const QString &name);

// The text of a hot-key value: the modifiers in the order Alt, Ctrl, Shift, then the
// key's name or, without one, the key number's low byte as a character of the ANSI
// code page, joined by "+". Without withKey a value without a key gives an empty text.
QString HotKeyToString(int hotKey, bool withKey);

// The text of a key event: the held modifiers (Alt, Ctrl and Shift; others are
// ignored) and the key, as above; a modifier pressed alone gives the modifier text.
// The flag has no effect.
QString HotKeyToString(Qt::KeyboardModifiers shift, int vk, bool withKey);

// The value of a hot-key text: upper-cased, spaces removed, split at "+"; "ALT",
// "CTRL" and "SHIFT" add their flags, a key name its number, another token from "A"
// to "Z" (by code units) the code of its first letter, anything else nothing; every
// token counts, so a name given twice is added twice. The flag has no effect.
int StringToHotKey(const QString &text, bool withKey);

// Splits a hot-key value into its modifiers and key number through its text; true
// when either is present.
bool StringToHotKey(int hotKey, Qt::KeyboardModifiers &shift, int &vk, bool withKey);
