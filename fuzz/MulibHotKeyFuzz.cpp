// Hot-key texts both ways: the input as a settings text and as a key name, and its
// first four bytes as a hot-key value turned into text and back.
#include "core/MulibHotKey.h"
#include "fuzz/support/FuzzEnv.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzEnv::utf16(data, size);
    const int fromText = StringToHotKey(text, true);
    HotKeyToString(fromText, true);
    Func_StringToHotKey(text);
    Func_StringToHotKey(QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)));

    int value = 0;
    std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
    Func_HotKeyToString(value);
    Func_HotKeyToString(value & 0xFF);
    const QString shown = HotKeyToString(value, value & 1);
    StringToHotKey(shown, true);
    Qt::KeyboardModifiers mods;
    int vk = 0;
    StringToHotKey(value, mods, vk, true);
    HotKeyToString(Qt::KeyboardModifiers(value & 0x1E000000), vk, true);
    return 0;
}
