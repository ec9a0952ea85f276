#include "core/MulibHotKey.h"

#include "core/Mubufuni.h"
#include "core/MulibString.h"
#include "core/Mustrtok.h"
#include "platform/AnsiCodePage.h"

#include <QStringView>

#include <array>

namespace {

struct KeyName {
    int vk;
    const char16_t *name;
};

// Keys from Backspace to Space and the punctuation keys have names too: their
// characters would be blanks, control characters or, above 0x80, no character of
// the code page at all, so a text made of them could not be stored and read back.
constexpr std::array<KeyName, 55> kKeyNames{{
    {8, u"BkSp"},          {9, u"Tab"},         {13, u"Enter"},
    {20, u"Caps"},         {27, u"Esc"},        {32, u"Space"},
    {33, u"PgUp"},         {34, u"PgDn"},       {35, u"End"},
    {36, u"Home"},         {37, u"Left"},       {38, u"Up"},
    {39, u"Right"},        {40, u"Down"},       {45, u"Ins"},
    {46, u"Del"},          {96, u"Num0"},       {97, u"Num1"},
    {98, u"Num2"},         {99, u"Num3"},       {100, u"Num4"},
    {101, u"Num5"},        {102, u"Num6"},      {103, u"Num7"},
    {104, u"Num8"},        {105, u"Num9"},      {106, u"Num*"},
    {107, u"Num+"},        {108, u"NumSep"},    {109, u"Num-"},
    {111, u"Num/"},        {112, u"F1"},        {113, u"F2"},
    {114, u"F3"},          {115, u"F4"},        {116, u"F5"},
    {117, u"F6"},          {118, u"F7"},        {119, u"F8"},
    {120, u"F9"},          {121, u"F10"},       {122, u"F11"},
    {123, u"F12"},         {144, u"NumLock"},   {186, u"Semicolon"},
    {187, u"Equal"},       {188, u"Comma"},     {189, u"Minus"},
    {190, u"Period"},      {191, u"Slash"},     {192, u"QuoteLeft"},
    {219, u"BracketLeft"}, {220, u"Backslash"}, {221, u"BracketRight"},
    {222, u"Apostrophe"},
}};

const QString kCtrlBreak = QStringLiteral("Ctrl+Break");

void addModifier(QString &text, const char *name)
{
    if (!text.isEmpty())
        text += QLatin1Char('+');
    text += QLatin1String(name);
}

// The key's name, or its number's low byte as one character of the ANSI code page.
QString keyText(int key)
{
    QString text = Func_HotKeyToString(key);
    if (text.isEmpty() && key != 0) {
        const char byte = static_cast<char>(key & 0xFF);
        if (byte != 0)
            text = AnsiCodePage::fromAnsi(QByteArrayView(&byte, 1));
    }
    return text;
}

QString joinKey(const QString &modifiers, const QString &key)
{
    if (modifiers.isEmpty())
        return key;
    if (key.isEmpty())
        return modifiers;
    return modifiers + QLatin1Char('+') + key;
}

// The text upper-cased with its spaces removed, in a buffer the tokenizer may cut.
void prepare(TMuBufUni &buffer, const QString &text)
{
    buffer.set(text.toUpper());
    buffer.delChar(0, u' ');
}

// The key number a token other than a modifier stands for; 0 when none.
int tokenKey(QStringView token)
{
    const int named = Func_StringToHotKey(token.toString());
    if (named != 0)
        return named;
    if (token.compare(u"A") >= 0 && token.compare(u"Z") <= 0)
        return token.front().unicode();
    return 0;
}

template <typename Visit> void forEachToken(TMuBufUni &buffer, Visit visit)
{
    TMuStrTok tokenizer;
    for (char16_t *token = tokenizer.strtok(buffer.get(), u"+"); token;
         token = tokenizer.strtok(nullptr, u"+"))
        visit(QStringView(token));
}

} // namespace

QString Func_HotKeyToString(int vk)
{
    for (const KeyName &entry : kKeyNames) {
        if (entry.vk == vk)
            return QString::fromUtf16(entry.name);
    }
    return QString();
}

int Func_StringToHotKey(const QString &name)
{
    for (const KeyName &entry : kKeyNames) {
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.vk;
    }
    return 0;
}

QString HotKeyToString(int hotKey, bool withKey)
{
    if (hotKey == HOTKEY_CTRL_BREAK)
        return kCtrlBreak;
    QString modifiers;
    int key = hotKey;
    if ((key >> 15) == 1) {
        addModifier(modifiers, "Alt");
        key &= ~HOTKEY_ALT;
    }
    if ((key >> 14) == 1) {
        addModifier(modifiers, "Ctrl");
        key &= ~HOTKEY_CTRL;
    }
    if ((key >> 13) == 1) {
        addModifier(modifiers, "Shift");
        key &= ~HOTKEY_SHIFT;
    }
    if (key == 0 && !withKey)
        return QString();
    return joinKey(modifiers, keyText(key));
}

QString HotKeyToString(Qt::KeyboardModifiers shift, int vk, bool)
{
    QString modifiers;
    if (shift.testFlag(Qt::AltModifier))
        addModifier(modifiers, "Alt");
    if (shift.testFlag(Qt::ControlModifier))
        addModifier(modifiers, "Ctrl");
    if (shift.testFlag(Qt::ShiftModifier))
        addModifier(modifiers, "Shift");
    return joinKey(modifiers, keyText(vk));
}

int StringToHotKey(const QString &text, bool)
{
    TMuBufUni buffer;
    prepare(buffer, text);
    if (wstrcmpi(buffer.get(), u"CTRL+BREAK") == 0)
        return HOTKEY_CTRL_BREAK;
    // Unsigned, so that a text naming a modifier very often wraps instead of overflowing.
    unsigned value = 0;
    forEachToken(buffer, [&value](QStringView token) {
        if (token == u"ALT")
            value += HOTKEY_ALT;
        else if (token == u"CTRL")
            value += HOTKEY_CTRL;
        else if (token == u"SHIFT")
            value += HOTKEY_SHIFT;
        else
            value += static_cast<unsigned>(tokenKey(token));
    });
    return static_cast<int>(value);
}

bool StringToHotKey(int hotKey, Qt::KeyboardModifiers &shift, int &vk, bool withKey)
{
    if (hotKey == HOTKEY_CTRL_BREAK) {
        // Its text would read as Ctrl and the letter B.
        shift = Qt::ControlModifier;
        vk = HOTKEY_CTRL_BREAK;
        return true;
    }
    TMuBufUni buffer;
    prepare(buffer, HotKeyToString(hotKey, withKey));
    shift = Qt::NoModifier;
    vk = 0;
    forEachToken(buffer, [&](QStringView token) {
        if (token == u"ALT")
            shift |= Qt::AltModifier;
        else if (token == u"CTRL")
            shift |= Qt::ControlModifier;
        else if (token == u"SHIFT")
            shift |= Qt::ShiftModifier;
        else
            vk = tokenKey(token);
    });
    return vk != 0 || shift != Qt::NoModifier;
}
