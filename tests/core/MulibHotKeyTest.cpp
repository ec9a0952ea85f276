/*
 * Tests the hot-key conversions between packed integer values, display texts and Qt key events. As
 * the paired cases show, a value keeps the key code in its low byte and adds 0x2000 for Shift,
 * 0x4000 for Ctrl and 0x8000 for Alt. Texts list the modifiers in the order Alt, Ctrl, Shift. The
 * tests are independent and need no setup.
 */
#include "core/Mulib.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

namespace {

TEST(MulibHotKey, ValuesToTexts)
{
    // Worked example: 0xE070 is 0x8000 + 0x4000 + 0x2000 + 0x70, so all three modifiers precede
    // the name of key 0x70 (112), which the splitting test reads back as 112.
    const struct {
        int value;
        // With withKey false, a value whose low byte is 0 gives an empty text, while true lists
        // its modifiers alone. Values that carry a key give the same text either way.
        bool withKey;
        const char16_t *text;
    } cases[] = {
        {0x4041, true, u"Ctrl+A"},
        {0x4041, false, u"Ctrl+A"},
        {0xE070, true, u"Alt+Ctrl+Shift+F1"},
        {0x2000 + 107, true, u"Shift+Num+"},
        {0x8000, false, u""},
        {0x8000, true, u"Alt"},
        {0x6000, true, u"Ctrl+Shift"},
        {0, false, u""},
        {0, true, u""},
        {3, true, u"Ctrl+Break"},
        {3, false, u"Ctrl+Break"},
        {0x8073, true, u"Alt+F4"},
        {0x4024, true, u"Ctrl+Home"},
        {108, true, u"NumSep"},
        {110, true, u"n"}, // the keypad decimal key has no name: its code's character
        {0x4000 + 49, true, u"Ctrl+1"},
        {0x2000 + 144, true, u"Shift+NumLock"},
        {0x4100, true, u"Ctrl"}, // a key code whose low byte is 0 gives no character
        {0x10041, true, u"A"},   // bits above Alt are no modifier; only the low byte shows
        // Keys whose character would be a blank, a control character or none at all.
        {0x4000 + 32, true, u"Ctrl+Space"},
        {27, true, u"Esc"},
        {0x2000 + 9, true, u"Shift+Tab"},
        {0x8000 + 8, true, u"Alt+BkSp"},
        {0x4000 + 188, true, u"Ctrl+Comma"},
        {0x4000 + 190, true, u"Ctrl+Period"},
        {222, true, u"Apostrophe"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HotKeyToString(c.value, c.withKey), QString::fromUtf16(c.text))
            << std::hex << c.value << " withKey " << c.withKey;
    }
}

TEST(MulibHotKey, TextsToValues)
{
    // Parsing ignores case and blanks around the parts. Modifiers are added rather than or-ed, so
    // "Alt+Alt+A" carries 2 × 0x8000 = 0x10000 above the key. A lone letter gives its upper-case
    // code, "ZA" gives 0, and "Ctrl+1" and "Ctrl+[" keep only the Ctrl bit.
    const struct {
        const char16_t *text;
        int value;
    } cases[] = {
        {u"Ctrl+A", 0x4041},
        {u"Alt+Ctrl+Shift+F1", 0xE070},
        {u"ctrl + break", 3},
        {u"  CTRL+BREAK ", 3},
        {u" alt + f4 ", 0x8073},
        {u"Ctrl+Home", 0x4024},
        {u"numsep", 108},
        {u"Ctrl+1", 0x4000},
        {u"Ctrl+F13", 0x4046},
        {u"Alt+Alt+A", 0x10041},
        {u"Shift+Num+", 0x204E},
        {u"shift+num*", 0x2000 + 106},
        {u"Ctrl+a", 0x4041},
        {u"Ctrl+[", 0x4000},
        {u"", 0},
        {u"+", 0},
        {u"Z", 'Z'},
        {u"ZA", 0},
        {u"Ctrl+Alt+Shift+Enter", 0xE000 + 13},
        {u"ctrl+space", 0x4000 + 32},
        {u"Esc", 27},
        {u"Shift+Comma", 0x2000 + 188},
        {u"Ctrl+BracketLeft", 0x4000 + 219},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StringToHotKey(QString::fromUtf16(c.text), false), c.value)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(MulibHotKey, KeyNames)
{
    // Func_HotKeyToString names only keys that have a word of their own, so a letter key and code
    // 110 get an empty text. Func_StringToHotKey answers 0 for a single letter or an empty text.
    EXPECT_EQ(Func_HotKeyToString(110), QString());
    EXPECT_EQ(Func_HotKeyToString(65), QString());
    EXPECT_EQ(Func_HotKeyToString(13), QStringLiteral("Enter"));
    EXPECT_EQ(Func_HotKeyToString(144), QStringLiteral("NumLock"));
    EXPECT_EQ(Func_StringToHotKey(QStringLiteral("F12")), 123);
    EXPECT_EQ(Func_StringToHotKey(QStringLiteral("pgdn")), 34);
    EXPECT_EQ(Func_StringToHotKey(QStringLiteral("X")), 0);
    EXPECT_EQ(Func_StringToHotKey(QString()), 0);

    // Every named key reads back from its name.
    for (int vk = 0; vk < 256; ++vk) {
        // Reading each name back in lower case checks that lookup ignores case and that no two
        // codes share a name, since a shared name would read back as only one of them.
        const QString name = Func_HotKeyToString(vk);
        if (!name.isEmpty()) {
            EXPECT_EQ(Func_StringToHotKey(name.toLower()), vk) << vk;
        }
    }
}

TEST(MulibHotKey, KeyEventsToTexts)
{
    // This overload drops the Meta modifier and gives the same text for both values of its last
    // flag. It also shows a lone modifier for key 0, unlike the packed form with withKey false.
    const struct {
        Qt::KeyboardModifiers shift;
        int vk;
        const char16_t *text;
    } cases[] = {
        {Qt::ControlModifier, 'A', u"Ctrl+A"},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 116, u"Alt+Ctrl+Shift+F5"},
        {Qt::ShiftModifier | Qt::KeypadModifier, 107, u"Shift+Num+"},
        {Qt::ControlModifier, 0, u"Ctrl"},
        {Qt::MetaModifier, 'Q', u"Q"},
        {Qt::NoModifier, 0, u""},
        {Qt::ControlModifier, 32, u"Ctrl+Space"},
        {Qt::NoModifier, 27, u"Esc"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HotKeyToString(c.shift, c.vk, false), QString::fromUtf16(c.text));
        EXPECT_EQ(HotKeyToString(c.shift, c.vk, true), QString::fromUtf16(c.text));
    }
    // A key press as the main window sees it.
    const int vk = KeyCodes::virtualKey(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(HotKeyToString(Qt::ShiftModifier, vk, false), QStringLiteral("Shift+Num+"));
}

TEST(MulibHotKey, SplittingAValue)
{
    // The packed value is split into Qt modifiers and a key code. The last flag admits a
    // modifier-only value such as 0x8000, which fails without it, and 0 always fails. Code 3 comes
    // back with Ctrl set, matching its "Ctrl+Break" text.
    Qt::KeyboardModifiers shift;
    int vk = -1;
    EXPECT_TRUE(StringToHotKey(0xE070, shift, vk, true));
    EXPECT_EQ(shift, Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(vk, 112);

    EXPECT_TRUE(StringToHotKey(0x2000 + 107, shift, vk, true));
    EXPECT_EQ(shift, Qt::ShiftModifier);
    EXPECT_EQ(vk, 'N'); // the "+" of "Num+" splits the text

    EXPECT_TRUE(StringToHotKey(0x8000, shift, vk, true));
    EXPECT_EQ(shift, Qt::AltModifier);
    EXPECT_EQ(vk, 0);

    EXPECT_FALSE(StringToHotKey(0x8000, shift, vk, false));
    EXPECT_FALSE(StringToHotKey(0, shift, vk, true));

    EXPECT_TRUE(StringToHotKey(3, shift, vk, true));
    EXPECT_EQ(shift, Qt::ControlModifier);
    EXPECT_EQ(vk, 3);
}

TEST(MulibHotKey, TextsRoundTripForListedKeys)
{
    // Not 107: the "+" of "Num+" splits its text.
    const int keys[] = {'A', 'Z', 13,  33,  36, 45, 96, 105, 106, 108, 109,
                        111, 112, 123, 144, 8,  9,  27, 32,  186, 222};
    // Each key is tried bare, with each modifier alone and with all three, and the text is built
    // and parsed with the same flag.
    const int modifiers[] = {0, HOTKEY_ALT, HOTKEY_CTRL, HOTKEY_SHIFT,
                             HOTKEY_ALT | HOTKEY_CTRL | HOTKEY_SHIFT};
    for (const int key : keys) {
        for (const int modifier : modifiers) {
            const QString text = HotKeyToString(key | modifier, true);
            EXPECT_EQ(StringToHotKey(text, true), key | modifier) << text.toStdString();
        }
    }
}

TEST(MulibHotKey, EveryKeyOfAKeyboardHasATextOfItsOwnThatSurvivesTrimming)
{
    // A hot-key list is stored as trimmed "text=code" lines: two keys sharing a text,
    // or a text that trimming changes, would make a hot key fire on the wrong key or
    // never.
    const Qt::Key qtKeys[] = {
        Qt::Key_Space,     Qt::Key_Tab,         Qt::Key_Escape,    Qt::Key_Backspace,    Qt::Key_Comma,
        Qt::Key_Period,    Qt::Key_Semicolon,   Qt::Key_Equal,     Qt::Key_Minus,        Qt::Key_Slash,
        Qt::Key_QuoteLeft, Qt::Key_BracketLeft, Qt::Key_Backslash, Qt::Key_BracketRight, Qt::Key_Apostrophe,
        Qt::Key_Print,     Qt::Key_Help,        Qt::Key_Meta,      Qt::Key_Menu,         Qt::Key_A,
        Qt::Key_5};
    QStringList seen;
    for (const Qt::Key key : qtKeys) {
        const QString text = HotKeyToString(Qt::ControlModifier, KeyCodes::virtualKey(key), false);
        EXPECT_EQ(text, text.trimmed()) << key;
        EXPECT_FALSE(seen.contains(text)) << text.toStdString();
        seen << text;
    }
}

TEST(MulibHotKey, ManyModifiersWrapWithoutOverflow)
{
    QString text;
    for (int i = 0; i < 70000; ++i)
        text += QStringLiteral("Alt+");
    // 70000 × 0x8000 = 2,293,760,000, which exceeds INT_MAX, so the expectation is the unsigned
    // product converted to int, a negative number. The parser must reach that value rather than
    // overflow a signed sum.
    EXPECT_EQ(StringToHotKey(text, false), static_cast<int>(70000u * 0x8000u));
}

} // namespace
