// The dictionary's text form: the input as a text file of "name=value" lines (any
// byte-order mark, else CP949) or, by the first byte, as a text form with a chosen
// record separator and mask (scrambled "mu_" texts included); then every value is
// read as the numbers the program reads from it and the text form is made again.
#include "core/MuHash.h"
#include "fuzz/support/FuzzEnv.h"

namespace {

const char16_t separators[] = {u'\n', u'\r', u'\x01', u'\x02', u'\x03', u',', u';', u'\t'};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t mode = FuzzEnv::takeByte(data, size);
    TMuHash dict(16);
    if (mode & 1) {
        const QString path = FuzzEnv::writeInput(QStringLiteral("dict.txt"), data, size);
        if (path.isEmpty())
            return 0;
        dict.LoadFromFile(path);
    } else {
        if (mode & 2)
            dict.setMask(u':');
        const QString text = FuzzEnv::utf16(data, size);
        dict.parse(text, separators[(mode >> 2) & 7], mode & 32);
        buf_decode(text);
    }
    for (int i = 0; i < dict.count; ++i) {
        dict.getInt(i);
        dict.getLong(i);
        if (dict.getIndex(dict.names.at(i)) != i)
            __builtin_trap();
    }
    TMuHash copy(16);
    copy.setMask(dict.getMask());
    copy.parse(dict.toString(u'\n'), u'\n', false);
    if (mode & 64 && dict.count > 0) {
        dict.setName(0, dict.names.at(dict.count - 1) + QStringLiteral("~"));
        dict.attach(dict.names.at(0), QStringLiteral("x"));
        dict.remove(dict.count / 2);
    }
    return 0;
}
