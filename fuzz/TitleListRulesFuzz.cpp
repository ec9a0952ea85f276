// Rule file text and the rule text form from arbitrary bytes: the store is parsed,
// options and rules read, and the rules run over the same text.
//
// First byte: bit 0 chooses how the rest is decoded (UTF-16LE units or UTF-8).
#include "core/MuConfig.h"
#include "fuzz/support/FuzzEnv.h"
#include "services/TitleListRules.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void matchLines(const TListTypes &types, const QString &text)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    int show = 0, dellen = 0;
    qsizetype begin = 0;
    while (begin <= text.size()) {
        qsizetype end = text.indexOf(u'\n', begin);
        if (end < 0)
            end = text.size();
        types.match(units + begin, int(end - begin), show, dellen);
        begin = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = FuzzEnv::decode(data + 1, size - 1, data[0] & 1);

    // One store for every input: its constructor looks at the registry file.
    static TMuConfig config(1024);
    config.clear();
    config.parse(text);
    TListOption option;
    TListTypes types;
    ListType_ReadStore(config, option, types);
    matchLines(types, text);

    TListType rule;
    ListType_FromString(rule, text);
    types.clear();
    rule.type = 1;
    types.add(rule);
    matchLines(types, text);
    ListType_WriteStore(config, option, types);
    return 0;
}
