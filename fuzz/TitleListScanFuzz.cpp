// The title scan over arbitrary text with a fixed rule set.
//
// First byte: bits 0-1 the mode (plain, book, archive), bit 2 blank folding; the
// rest is the text as UTF-16LE units.
#include "services/TitleListRules.h"
#include "services/TitleListScan.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

TListType rule(int type, const char16_t *text1, int pos1, const char16_t *text2, int pos2, int show)
{
    TListType r;
    r.type = type;
    r.use = 1;
    r.show = show;
    r.cond[0].setText(QString::fromUtf16(text1));
    r.cond[0].pos = pos1;
    r.cond[1].setText(QString::fromUtf16(text2));
    r.cond[1].pos = pos2;
    return r;
}

const TListTypes &rules()
{
    static const TListTypes table = [] {
        TListTypes t;
        t.add(rule(1, u"[제 목]", 1, u"", 0, 0));
        t.add(rule(1, u"[번 호]", 1, u"/", -1, 1));
        t.add(rule(1, u"a", 2, u"b", 3, -5));
        t.add(rule(2, u"자료실", -1, u"바이트", -1, 0));
        t.add(rule(2, u"AB", 1, u"", 0, 2147483647));
        t.add(rule(3, u"보낸이:", 1, u"받는이", -1, 0));
        t.add(rule(3, u"x", -1, u"y", 5, -2147483647));
        return t;
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TitleScanOptions options;
    options.mode = TitleScanMode(data[0] % 3);
    options.trimSpace = data[0] & 4;
    QString text(qsizetype((size - 1) / 2), Qt::Uninitialized);
    for (size_t i = 1; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));

    int last = -1;
    TitleList_Scan(text, rules(), options, [&](const TitleScanHit &hit) {
        // Titles come in text order and point into the text.
        if (hit.line < last || hit.pos < 0 || hit.pos > text.size() || hit.title.contains(u'\t'))
            __builtin_trap();
        last = hit.line;
    });
    TitleList_TrimSpace(text);
    return 0;
}
