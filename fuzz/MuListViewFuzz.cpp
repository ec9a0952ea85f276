// Fuzzes the keyed list's column texts: the column declaration table (read through
// the table reader), header-file lines, record texts and the sum over them. Input:
// an optional declaration table, a form feed, then header lines; an odd first byte
// reads the bytes as UTF-8, an even one as CP949.
#include "controls/MuListView.h"
#include "core/MuHash.h"
#include "platform/AnsiCodePage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const QString text =
        (size > 0 && (data[0] & 1)) ? QString::fromUtf8(bytes) : AnsiCodePage::fromAnsi(bytes);

    const qsizetype formFeed = text.indexOf(u'\f');
    const QString declTable =
        formFeed < 0 ? QStringLiteral("caption\twidth\ttag\talign\nA/a\t10\t1\t1\nB/b\t20\t0\t2\n")
                     : text.left(formFeed);
    const QString headerText = formFeed < 0 ? text : text.mid(formFeed + 1);

    TMuListColumns columns;
    columns.Build(TMuListColumns::ParseDecls(declTable));
    QStringList lines = TMuListColumns::SplitLines(headerText);
    std::vector<TMuListShownColumn> shown;
    bool complete = false;
    if (columns.ParseHeader(lines, shown, complete))
        columns.setShown(std::move(shown));

    QStringList captions;
    for (int k = 0; k < columns.shownCount(); ++k) {
        captions << columns.shown()[size_t(k)].caption;
        (void)columns.keyOf(k);
        (void)columns.tagOf(k);
    }
    (void)columns.restCaptions(captions);
    (void)TMuListColumns::HeaderFileLines(captions, {});

    const std::unique_ptr<TMuHash> rec = TMuListColumns::RecordFromText(headerText);
    (void)TMuListColumns::RecordText(*rec);
    (void)columns.SumRecord({rec.get()}, headerText.left(64), true);
    return 0;
}
