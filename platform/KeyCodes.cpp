/*
 * Translates between Qt key codes and the stored virtual-key numbers, in both directions. Digits,
 * letters, keypad digits and F1 to F24 are worked out from their ranges. Every other key is found
 * by a linear search of two pair tables: kKeypadKeys for keys Qt reports with Qt::KeypadModifier,
 * and kKeys for the rest. Several Qt keys share one number in kKeys, so virtualKey maps many keys
 * to one number. qtKey answers with the first pair for a number, so the order of the table decides
 * the round trip.
 */
#include "platform/KeyCodes.h"

#include <array>
#include <optional>

namespace KeyCodes {
namespace {

// One Qt key code and its virtual-key number. A Qt key may stand in both tables with different
// numbers: Key_Plus gives 107 on the keypad and 187 elsewhere.
struct KeyPair {
    int qt;
    int vk;
};

// Keys outside the letter, digit and function-key ranges; the first pair for a
// virtual-key number is the one qtKey() answers.
constexpr std::array kKeys{
    KeyPair{Qt::Key_Backspace, 8},
    KeyPair{Qt::Key_Tab, 9},
    KeyPair{Qt::Key_Backtab, 9},
    KeyPair{Qt::Key_Clear, 12},
    KeyPair{Qt::Key_Return, 13},
    KeyPair{Qt::Key_Enter, 13},
    KeyPair{Qt::Key_Shift, 16},
    KeyPair{Qt::Key_Control, 17},
    KeyPair{Qt::Key_Alt, 18},
    KeyPair{Qt::Key_AltGr, 18},
    KeyPair{Qt::Key_Pause, 19},
    KeyPair{Qt::Key_CapsLock, 20},
    KeyPair{Qt::Key_Hangul, 21},
    KeyPair{Qt::Key_Hangul_Hanja, 25},
    KeyPair{Qt::Key_Escape, 27},
    KeyPair{Qt::Key_Space, 32},
    KeyPair{Qt::Key_PageUp, 33},
    KeyPair{Qt::Key_PageDown, 34},
    KeyPair{Qt::Key_End, 35},
    KeyPair{Qt::Key_Home, 36},
    KeyPair{Qt::Key_Left, 37},
    KeyPair{Qt::Key_Up, 38},
    KeyPair{Qt::Key_Right, 39},
    KeyPair{Qt::Key_Down, 40},
    KeyPair{Qt::Key_Select, 41},
    KeyPair{Qt::Key_Printer, 42},
    KeyPair{Qt::Key_Execute, 43},
    KeyPair{Qt::Key_Print, 44},
    KeyPair{Qt::Key_SysReq, 44},
    KeyPair{Qt::Key_Insert, 45},
    KeyPair{Qt::Key_Delete, 46},
    KeyPair{Qt::Key_Help, 47},
    KeyPair{Qt::Key_Meta, 91},
    KeyPair{Qt::Key_Super_L, 91},
    KeyPair{Qt::Key_Super_R, 92},
    KeyPair{Qt::Key_Menu, 93},
    KeyPair{Qt::Key_Sleep, 95},
    KeyPair{Qt::Key_NumLock, 144},
    KeyPair{Qt::Key_ScrollLock, 145},
    KeyPair{Qt::Key_Back, 166},
    KeyPair{Qt::Key_Forward, 167},
    KeyPair{Qt::Key_Refresh, 168},
    KeyPair{Qt::Key_Stop, 169},
    KeyPair{Qt::Key_Search, 170},
    KeyPair{Qt::Key_Favorites, 171},
    KeyPair{Qt::Key_HomePage, 172},
    KeyPair{Qt::Key_VolumeMute, 173},
    KeyPair{Qt::Key_VolumeDown, 174},
    KeyPair{Qt::Key_VolumeUp, 175},
    KeyPair{Qt::Key_MediaNext, 176},
    KeyPair{Qt::Key_MediaPrevious, 177},
    KeyPair{Qt::Key_MediaStop, 178},
    KeyPair{Qt::Key_MediaTogglePlayPause, 179},
    KeyPair{Qt::Key_MediaPlay, 179},
    KeyPair{Qt::Key_LaunchMail, 180},
    KeyPair{Qt::Key_LaunchMedia, 181},
    KeyPair{Qt::Key_Launch0, 182},
    KeyPair{Qt::Key_Launch1, 183},
    // Punctuation keys of a US keyboard, unshifted and shifted.
    KeyPair{Qt::Key_Semicolon, 186},
    KeyPair{Qt::Key_Colon, 186},
    KeyPair{Qt::Key_Equal, 187},
    KeyPair{Qt::Key_Plus, 187},
    KeyPair{Qt::Key_Comma, 188},
    KeyPair{Qt::Key_Less, 188},
    KeyPair{Qt::Key_Minus, 189},
    KeyPair{Qt::Key_Underscore, 189},
    KeyPair{Qt::Key_Period, 190},
    KeyPair{Qt::Key_Greater, 190},
    KeyPair{Qt::Key_Slash, 191},
    KeyPair{Qt::Key_Question, 191},
    KeyPair{Qt::Key_QuoteLeft, 192},
    KeyPair{Qt::Key_AsciiTilde, 192},
    KeyPair{Qt::Key_BracketLeft, 219},
    KeyPair{Qt::Key_BraceLeft, 219},
    KeyPair{Qt::Key_Backslash, 220},
    KeyPair{Qt::Key_Bar, 220},
    KeyPair{Qt::Key_BracketRight, 221},
    KeyPair{Qt::Key_BraceRight, 221},
    KeyPair{Qt::Key_Apostrophe, 222},
    KeyPair{Qt::Key_QuoteDbl, 222},
    // Shifted digits.
    KeyPair{Qt::Key_ParenRight, '0'},
    KeyPair{Qt::Key_Exclam, '1'},
    KeyPair{Qt::Key_At, '2'},
    KeyPair{Qt::Key_NumberSign, '3'},
    KeyPair{Qt::Key_Dollar, '4'},
    KeyPair{Qt::Key_Percent, '5'},
    KeyPair{Qt::Key_AsciiCircum, '6'},
    KeyPair{Qt::Key_Ampersand, '7'},
    KeyPair{Qt::Key_Asterisk, '8'},
    KeyPair{Qt::Key_ParenLeft, '9'},
};

// Keys that mean something else on the numeric keypad.
constexpr std::array kKeypadKeys{
    KeyPair{Qt::Key_Asterisk, 106}, KeyPair{Qt::Key_Plus, 107},   KeyPair{Qt::Key_Comma, 108},
    KeyPair{Qt::Key_Minus, 109},    KeyPair{Qt::Key_Period, 110}, KeyPair{Qt::Key_Slash, 111},
};

// Starts of the ranges: '0' to '9' are 48 to 57, 'A' to 'Z' are 65 to 90, keypad digits are 96 to
// 105 and F1 to F24 are 112 to 135.
constexpr int kVkDigit0 = '0';
constexpr int kVkLetterA = 'A';
constexpr int kVkNumpad0 = 96;
constexpr int kVkF1 = 112;
// Both range checks exclude F1 + 24. So Key_F24 gives 135, while Key_F25 falls through to the
// tables, is not found there, and gives 0.
constexpr int kFunctionKeys = 24;

// Answers the number of the first pair whose Qt key matches, or nothing when none does.
template <std::size_t N> std::optional<int> findVk(const std::array<KeyPair, N> &table, int qt)
{
    for (const KeyPair &pair : table) {
        if (pair.qt == qt)
            return pair.vk;
    }
    return std::nullopt;
}

// Answers the Qt key of the first pair with this number. In kKeys this makes 9 give Key_Tab rather
// than Key_Backtab, and 91 give Key_Meta.
template <std::size_t N> std::optional<int> findQt(const std::array<KeyPair, N> &table, int vk)
{
    for (const KeyPair &pair : table) {
        if (pair.vk == vk)
            return pair.qt;
    }
    return std::nullopt;
}

} // namespace

int virtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // The ranges are tested before the tables. Key_7 with the keypad flag gives 96 + 7 = 103;
    // without the flag it gives 55.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? kVkNumpad0 : kVkDigit0) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return kVkLetterA + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        return kVkF1 + (qtKey - Qt::Key_F1);
    // The keypad table is searched only when the flag is set. Key_Minus gives 109 on the keypad
    // and otherwise falls through to kKeys for 189.
    if (keypad) {
        if (const auto vk = findVk(kKeypadKeys, qtKey))
            return *vk;
    }
    return findVk(kKeys, qtKey).value_or(0);
}

QKeyCombination qtKey(int virtualKey)
{
    // This check catches 48 to 57 first, so qtKey never returns the shifted-digit pairs of kKeys:
    // 49 gives Key_1, never Key_Exclam.
    if (virtualKey >= kVkDigit0 && virtualKey <= kVkDigit0 + 9)
        return QKeyCombination(Qt::Key(Qt::Key_0 + (virtualKey - kVkDigit0)));
    if (virtualKey >= kVkLetterA && virtualKey <= kVkLetterA + 25)
        return QKeyCombination(Qt::Key(Qt::Key_A + (virtualKey - kVkLetterA)));
    if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad0 + 9)
        return QKeyCombination(Qt::KeypadModifier, Qt::Key(Qt::Key_0 + (virtualKey - kVkNumpad0)));
    if (virtualKey >= kVkF1 && virtualKey < kVkF1 + kFunctionKeys)
        return QKeyCombination(Qt::Key(Qt::Key_F1 + (virtualKey - kVkF1)));
    // Keypad operators 106 to 111 come back with Qt::KeypadModifier, so virtualKey of the result
    // gives the same number again.
    if (const auto qt = findQt(kKeypadKeys, virtualKey))
        return QKeyCombination(Qt::KeypadModifier, Qt::Key(*qt));
    if (const auto qt = findQt(kKeys, virtualKey))
        return QKeyCombination(Qt::Key(*qt));
    return QKeyCombination(Qt::Key_unknown);
}

} // namespace KeyCodes
