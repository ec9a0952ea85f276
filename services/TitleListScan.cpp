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

// The lines of a text, found as far as they are asked for, so that a scan that
// stops early does not walk the rest of the text. A trailing empty piece is no line.
// Lines end at LF; in a text whose first CR has no LF after it (old captures with CR
// alone) they end at CR too, as the view's rows do.
class LineIndex {
public:
    LineIndex(const char16_t *text, int size) : m_text(text), m_size(size)
    {
        if (size > 0)
            m_starts.push_back(0);
        m_complete = size <= 0;
    }

    // Whether line n exists.
    bool has(int n)
    {
        while (int(m_starts.size()) <= n && !m_complete)
            findNext();
        return n >= 0 && n < int(m_starts.size());
    }

    int last()
    {
        while (!m_complete)
            findNext();
        return int(m_starts.size()) - 1;
    }

    // The line nearest to n that exists (0 for an empty text).
    int clamp(int64_t n)
    {
        if (n <= 0)
            return 0;
        const int wanted = int(std::min<int64_t>(n, INT_MAX));
        return has(wanted) ? wanted : std::max(0, last());
    }

    int start(int n) const { return m_starts[size_t(n)]; }

    // The end of line n (which exists), before its line-end unit.
    int end(int n)
    {
        if (has(n + 1))
            return start(n + 1) - 1;
        return endsLine(m_size - 1) ? m_size - 1 : m_size;
    }

private:
    // Whether the unit at p ends a line; the first CR settles whether CR alone does.
    bool endsLine(int p)
    {
        const char16_t c = m_text[p];
        if (c == u'\n')
            return true;
        if (c != u'\r')
            return false;
        if (m_crOnly < 0)
            m_crOnly = (p + 1 >= m_size || m_text[p + 1] != u'\n') ? 1 : 0;
        return m_crOnly == 1;
    }

    void findNext()
    {
        int p = m_starts.back();
        if (m_crOnly == 0)
            p = int(std::find(m_text + p, m_text + m_size, u'\n') - m_text);
        else
            while (p < m_size && !endsLine(p))
                ++p;
        if (p + 1 >= m_size)
            m_complete = true;
        else
            m_starts.push_back(p + 1);
    }

    const char16_t *m_text;
    int m_size;
    std::vector<int> m_starts;
    bool m_complete = false;
    int m_crOnly = -1; // unknown until the first CR
};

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
    LineIndex lines(data, size);

    int found = 0;
    int lastTarget = -1;
    for (int n = 0; found < options.maxTitles && lines.has(n); ++n) {
        const int begin = lines.start(n);
        const int end = lines.end(n);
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

        const int target = lines.clamp(int64_t(n) + show);
        lastTarget = target;
        ++found;
        if (onTitle)
            onTitle(TitleScanHit{kind, std::move(title), lines.start(target), n, target});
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
