/*
 * Checks the mapping between a Qt key with its modifiers and the virtual-key number stored for it.
 * virtualKey is tested against a fixed table, and every number below 256 that qtKey knows must
 * come back unchanged through virtualKey. The keypad modifier selects number-pad codes for digits
 * and operators. Other modifiers, and the keypad modifier on keys such as Home or Enter, leave the
 * number as it is for the bare key.
 */
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

namespace {

// One expected mapping: the Qt key, the modifiers held with it, and the number virtualKey must
// return.
struct KeyCase {
    int qt;
    Qt::KeyboardModifiers modifiers;
    int vk;
};

TEST(KeyCodes, QtKeysGiveTheStoredNumbers)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    // Digits give 48 to 57 but 96 to 105 with the keypad modifier. Shift+Plus and bare Equal share
    // 187, and shifted symbols such as Exclam give their unshifted key's number. Backtab gives 9
    // like Tab, and unknown, zero and unmapped keys such as Hiragana give 0.
    const KeyCase cases[] = {
        {Qt::Key_A, none, 65},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 90},
        {Qt::Key_1, none, 49},
        {Qt::Key_1, pad, 97},
        {Qt::Key_0, pad, 96},
        {Qt::Key_9, pad, 105},
        {Qt::Key_F1, none, 112},
        {Qt::Key_F12, Qt::AltModifier, 123},
        {Qt::Key_F24, none, 135},
        {Qt::Key_Return, none, 13},
        {Qt::Key_Enter, pad, 13},
        {Qt::Key_Asterisk, pad, 106},
        {Qt::Key_Plus, pad, 107},
        {Qt::Key_Comma, pad, 108},
        {Qt::Key_Minus, pad, 109},
        {Qt::Key_Period, pad, 110},
        {Qt::Key_Slash, pad, 111},
        {Qt::Key_Home, pad, 36},
        {Qt::Key_Insert, pad, 45},
        {Qt::Key_Plus, Qt::ShiftModifier, 187},
        {Qt::Key_Equal, none, 187},
        {Qt::Key_Asterisk, Qt::ShiftModifier, 56},
        {Qt::Key_Exclam, Qt::ShiftModifier, 49},
        {Qt::Key_Minus, none, 189},
        {Qt::Key_Comma, none, 188},
        {Qt::Key_Period, none, 190},
        {Qt::Key_Slash, none, 191},
        {Qt::Key_Semicolon, none, 186},
        {Qt::Key_QuoteLeft, none, 192},
        {Qt::Key_BracketLeft, none, 219},
        {Qt::Key_Backslash, none, 220},
        {Qt::Key_Apostrophe, none, 222},
        {Qt::Key_Space, none, 32},
        {Qt::Key_Escape, none, 27},
        {Qt::Key_Backspace, none, 8},
        {Qt::Key_Tab, none, 9},
        {Qt::Key_Backtab, Qt::ShiftModifier, 9},
        {Qt::Key_PageUp, none, 33},
        {Qt::Key_PageDown, none, 34},
        {Qt::Key_End, none, 35},
        {Qt::Key_Home, none, 36},
        {Qt::Key_Left, none, 37},
        {Qt::Key_Up, none, 38},
        {Qt::Key_Right, none, 39},
        {Qt::Key_Down, none, 40},
        {Qt::Key_Delete, none, 46},
        {Qt::Key_CapsLock, none, 20},
        {Qt::Key_NumLock, none, 144},
        {Qt::Key_Shift, Qt::ShiftModifier, 16},
        {Qt::Key_Control, Qt::ControlModifier, 17},
        {Qt::Key_Alt, Qt::AltModifier, 18},
        {Qt::Key_Hangul, none, 21},
        {Qt::Key_Hangul_Hanja, none, 25},
        {Qt::Key_unknown, none, 0},
        {0, none, 0},
        {Qt::Key_Hiragana, none, 0},
    };
    for (const KeyCase &c : cases) {
        // The key is printed in hex because Qt key codes are large hex values.
        EXPECT_EQ(KeyCodes::virtualKey(c.qt, c.modifiers), c.vk)
            << "Qt key 0x" << std::hex << c.qt << " modifiers 0x" << c.modifiers.toInt();
    }
}

TEST(KeyCodes, EveryKnownNumberComesBackFromItsQtKey)
{
    int known = 0;
    for (int vk = 0; vk < 256; ++vk) {
        const QKeyCombination combination = KeyCodes::qtKey(vk);
        // A number without a Qt key is skipped, not counted as a failure.
        if (combination.key() == Qt::Key_unknown)
            continue;
        ++known;
        // For the round trip to work, qtKey must return the modifiers as well; without
        // KeypadModifier, 97 would come back as 49.
        EXPECT_EQ(KeyCodes::virtualKey(combination.key(), combination.keyboardModifiers()), vk) << vk;
    }
    // Requiring more than 100 known numbers stops a qtKey that returns unknown for almost
    // everything from passing the loop with no checks made.
    EXPECT_GT(known, 100);
    EXPECT_EQ(KeyCodes::qtKey(97).keyboardModifiers(), Qt::KeypadModifier);
    EXPECT_EQ(KeyCodes::qtKey(49).keyboardModifiers(), Qt::NoModifier);
    EXPECT_EQ(KeyCodes::qtKey(-1).key(), Qt::Key_unknown);
    // 0x10041 has 0x41 (65) in its low byte, which is a known number, so this catches a qtKey that
    // masks its input to one byte.
    EXPECT_EQ(KeyCodes::qtKey(0x10041).key(), Qt::Key_unknown);
}

} // namespace
