#pragma once

#include <Qt>

// Key numbers as the program stores them: hot keys, key tables and settings keep
// the Windows virtual-key numbers (65 for A, 112 for F1, 96 to 105 for the keypad
// digits), so stored settings stay valid. These map Qt's keys to them and back.
namespace KeyCodes {

// Virtual-key numbers the program's key handling names.
enum VirtualKeyNumber : int {
    VkBack = 8,
    VkReturn = 13,
    VkEscape = 27,
    VkSpace = 32,
    VkPrior = 33,
    VkNext = 34,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkDelete = 46,
    Vk0 = '0',
    Vk9 = '9',
    VkNumpad0 = 96,
    VkMultiply = 106,
    VkAdd = 107,
    VkSubtract = 109,
    VkDivide = 111,
    // The main keyboard's "=" / "+" and "-" / "_" keys.
    VkOemPlus = 187,
    VkOemMinus = 189
};

// The virtual-key number of a Qt key; 0 when the key has none. Keys of the numeric
// keypad are told apart by Qt::KeypadModifier (keypad "1" gives 97, the main "1"
// gives 49); other modifiers do not change the number. Punctuation that Qt reports
// as its shifted character (Key_Exclam for Shift+1) gives the key it sits on, as on
// a US keyboard.
int virtualKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The Qt key of a virtual-key number, with Qt::KeypadModifier for the keypad keys;
// Qt::Key_unknown when the number stands for no key Qt knows.
QKeyCombination qtKey(int virtualKey);

} // namespace KeyCodes
