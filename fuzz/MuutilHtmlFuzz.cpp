// HTML-to-text conversion and ruby notation over UTF-16 text: the first byte picks
// the converter and its switches, the rest is the page or text.
#include "core/MuHash.h"
#include "core/Mubufuni.h"
#include "core/MuutilHtml.h"
#include "fuzz/support/FuzzEnv.h"

#include <QStringList>

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t selector = FuzzEnv::takeByte(data, size);
    const QString input = FuzzEnv::utf16(data, size);
    const std::u16string text(reinterpret_cast<const char16_t *>(input.utf16()), size_t(input.size()));

    TMuBufUni out;
    if (selector & 1) {
        MuUtils::getHtmlToText(&out, text.c_str(), QString(), selector & 2, selector & 4);
    } else {
        // The markers of the text view, and a pair of ASCII ones that fuzzed text meets often.
        static const QStringList opens = {QStringLiteral("《"), QStringLiteral("(덧말:"),
                                          QStringLiteral("[")};
        static const QStringList closes = {QStringLiteral("》"), QStringLiteral(")"), QStringLiteral("]")};
        MuUtils::getTextToRuby(&out, text.c_str(), &opens, &closes);
    }
    if (out.size() < 0)
        __builtin_trap();
    MuUtils::MuLib_clearRubyData();
    MuUtils::MuLib_clearImgData();
    return 0;
}
