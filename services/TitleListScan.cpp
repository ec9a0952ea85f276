#include "services/TitleListScan.h"

#include "core/Mufileinfo.h"
#include "services/TitleListRules.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

constexpr char16_t kChapterMark = 0x00FF;
constexpr int kEpubCode = 6;
constexpr int kArchiveCode = 7;

bool isLeadingBlank(char16_t c)
{
    return c == u' ' || c == 0x3000 || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isTrailingBlank(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u' ';
}

bool isBoxDrawing(char16_t c)
{
    return c >= 0x2500 && c <= 0x25A9;
}

// Offsets of the first unit of every line; a trailing empty piece is no line.
std::vector<int> lineStarts(const char16_t *text, int size)
{
    std::vector<int> starts;
    if (size <= 0)
        return starts;
    starts.push_back(0);
    const char16_t *end = text + size;
    for (const char16_t *p = std::find(text, end, u'\n'); p != end; p = std::find(p + 1, end, u'\n')) {
        if (p + 1 != end)
            starts.push_back(int(p + 1 - text));
    }
    return starts;
}

// Of the box-drawing and block characters only the first stays; TAB becomes a blank.
void foldTitle(QString &title)
{
    bool boxSeen = false;
    qsizetype out = 0;
    for (qsizetype i = 0; i < title.size(); ++i) {
        char16_t c = title.at(i).unicode();
        if (isBoxDrawing(c)) {
            if (boxSeen)
                continue;
            boxSeen = true;
        }
        if (c == u'\t')
            c = u' ';
        title[out++] = QChar(c);
    }
    title.truncate(out);
}

// TAB becomes a blank, runs of blanks shrink to one, blanks at the start go; the
// kept units move to the front and their count is returned.
int trimSpaceRange(char16_t *text, int length)
{
    int out = 0;
    bool lastBlank = true;
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i] == u'\t' ? u' ' : text[i];
        if (c == u' ' && lastBlank)
            continue;
        lastBlank = c == u' ';
        text[out++] = c;
    }
    return out;
}

} // namespace

TitleScanMode TitleList_ScanModeOf(int fileTypeCode)
{
    if (fileTypeCode == kEpubCode)
        return TitleScanMode::Book;
    if (fileTypeCode == kArchiveCode)
        return TitleScanMode::Archive;
    return TitleScanMode::Plain;
}

int TitleList_Scan(QStringView text, const TListTypes &rules, const TitleScanOptions &options,
                   const std::function<void(const TitleScanHit &)> &onTitle)
{
    // Positions are 32-bit; a text beyond that is scanned up to it.
    const int size = int(std::min<qsizetype>(text.size(), INT_MAX));
    const char16_t *data = reinterpret_cast<const char16_t *>(text.utf16());
    const std::vector<int> starts = lineStarts(data, size);
    const int lines = int(starts.size());

    int found = 0;
    int lastTarget = -1;
    for (int n = 0; n < lines && found < options.maxTitles; ++n) {
        const int begin = starts[n];
        const int end = n + 1 < lines ? starts[n + 1] - 1 : (data[size - 1] == u'\n' ? size - 1 : size);
        if (end - begin < 3)
            continue;
        int t = begin;
        while (t < end && isLeadingBlank(data[t]))
            ++t;

        const bool marked = t < end && data[t] == kChapterMark && options.mode != TitleScanMode::Plain;
        int kind = -1;
        int show = 0;
        int dellen = 0;
        if (marked)
            kind = ltBoard;
        else if (options.mode != TitleScanMode::Book)
            kind = rules.match(data + t, end - t, show, dellen);
        if (kind < ltBoard || kind > ltMail)
            continue;
        if (found > 0 && lastTarget == n)
            continue; // the previous header's entry already points at this line

        int titleBegin = marked ? t + 1 : t;
        int titleEnd = end;
        while (titleEnd > titleBegin && isTrailingBlank(data[titleEnd - 1]))
            --titleEnd;
        QString title = QString::fromUtf16(data + titleBegin, titleEnd - titleBegin);
        if (options.trimSpace)
            title = TitleList_TrimSpace(title);
        foldTitle(title);

        const int target = int(std::clamp<int64_t>(int64_t(n) + show, 0, lines - 1));
        lastTarget = target;
        ++found;
        if (onTitle)
            onTitle(TitleScanHit{kind, std::move(title), starts[target], n, target});
    }
    return found;
}

std::vector<TitleScanHit> TitleList_ScanAll(QStringView text, const TListTypes &rules,
                                            const TitleScanOptions &options)
{
    std::vector<TitleScanHit> hits;
    TitleList_Scan(text, rules, options, [&hits](const TitleScanHit &hit) { hits.push_back(hit); });
    return hits;
}

int TitleList_TrimSpace(char16_t *text)
{
    if (!text)
        return 0;
    const int n = trimSpaceRange(text, int(std::char_traits<char16_t>::length(text)));
    text[n] = 0;
    return n;
}

QString TitleList_TrimSpace(const QString &text)
{
    QString out = text;
    out.truncate(trimSpaceRange(reinterpret_cast<char16_t *>(out.data()), int(out.size())));
    return out;
}

QString TitleList_MakeItem(const QString &fileInfo, const QString &title, int pos)
{
    if (fileInfo.isEmpty())
        return QString();
    const std::unique_ptr<TMuFileInfo> info = getSplit(fileInfo);
    if (!info)
        return QString();
    info->setPos(pos);
    info->setMemo(QString(title).replace(u'\t', u' '));
    return info->toString();
}
