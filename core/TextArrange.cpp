#include "core/TextArrange.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr char16_t LineFeed = u'\n';
constexpr char16_t Blank = u' ';
// An unclosed quotation is forgotten after this many ordinary characters less one.
constexpr int QuoteLimit = 256;

constexpr char16_t fold(char16_t c)
{
    if (c < 0x2018)
        return c;
    switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x2032:
    case 0xFF07:
        return u'\'';
    case 0x201C:
    case 0x201D:
    case 0x2033:
    case 0xFF02:
        return u'"';
    case 0xFF01:
        return u'!';
    case 0xFF1F:
        return u'?';
    default:
        return c;
    }
}

constexpr bool isQuote(char16_t c)
{
    return c == u'\'' || c == u'"';
}

// Output written through a raw pointer into a string that doubles its room when full.
class Output {
public:
    explicit Output(qsizetype room)
    {
        m_text.resize(std::max<qsizetype>(room, 16));
        m_data = m_text.data();
    }

    void put(char16_t c)
    {
        if (m_size == m_text.size())
            grow(1);
        m_data[m_size++] = QChar(c);
    }
    void put(QStringView part)
    {
        if (m_text.size() - m_size < part.size())
            grow(part.size());
        std::copy(part.begin(), part.end(), m_data + m_size);
        m_size += part.size();
    }
    // The units of [from, to) without carriage returns, folded.
    void putPrepared(const char16_t *from, const char16_t *to)
    {
        if (m_text.size() - m_size < to - from)
            grow(to - from);
        QChar *out = m_data + m_size;
        for (; from != to; ++from) {
            if (*from != u'\r')
                *out++ = QChar(fold(*from));
        }
        m_size = out - m_data;
    }
    void putRepeated(char16_t c, qsizetype count)
    {
        if (m_text.size() - m_size < count)
            grow(count);
        std::fill_n(m_data + m_size, count, QChar(c));
        m_size += count;
    }
    // Room for count units written straight through the pointer, then kept by advance().
    QChar *room(qsizetype count)
    {
        if (m_text.size() - m_size < count)
            grow(count);
        return m_data + m_size;
    }
    void advance(qsizetype count) { m_size += count; }
    bool empty() const { return m_size == 0; }
    char16_t last() const { return m_data[m_size - 1].unicode(); }

    QString take()
    {
        const bool slack = m_text.size() - m_size > m_size / 8 + 4096;
        m_text.truncate(m_size);
        if (slack)
            m_text.squeeze();
        m_data = nullptr;
        return std::move(m_text);
    }

private:
    void grow(qsizetype needed)
    {
        m_text.resize(m_text.size() + std::max(m_text.size(), needed));
        m_data = m_text.data();
    }

    QString m_text;
    QChar *m_data = nullptr;
    qsizetype m_size = 0;
};

// Calls each(line) for every line of text; a final line feed adds no empty line.
template <typename Each> void forEachLine(QStringView text, Each each)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(LineFeed, start);
        if (end < 0)
            end = text.size();
        each(text.mid(start, end - start));
        start = end + 1;
    }
}

// The by-paragraph walk over a prepared text.
class ParagraphFlow {
public:
    ParagraphFlow(QStringView text, bool quoteCheck)
        : m_text(text), m_quoteCheck(quoteCheck), m_out(text.size() + text.size() / 4 + 4096)
    {
    }

    QString run()
    {
        m_i = firstNonBlank();
        m_start = m_i;
        for (; m_i < m_text.size(); ++m_i) {
            const char16_t c = m_text[m_i].unicode();
            if (c == u'"')
                doubleQuote();
            else if (c == u'\'')
                singleQuote();
            else if (c == LineFeed)
                lineFeed();
            else if (c == u'.')
                fullStop();
            else if (m_skip)
                afterBreak(c);
            else
                ordinary(c);
        }
        return m_out.take();
    }

private:
    qsizetype firstNonBlank() const
    {
        qsizetype i = 0;
        while (i < m_text.size() &&
               (m_text[i] == Blank || m_text[i] == u'\x3000' || m_text[i] == u'\t' || m_text[i] == LineFeed))
            ++i;
        return i;
    }

    char16_t next() const { return m_i + 1 < m_text.size() ? m_text[m_i + 1].unicode() : char16_t(0); }

    void breakLine()
    {
        m_out.put(LineFeed);
        m_skip = true;
    }

    void doubleQuote()
    {
        if (!m_quoteCheck) {
            m_out.put(u'"');
            return;
        }
        m_double = m_double == 0 ? 1 : 0;
        quotation(u'"', m_double == 1);
    }

    void singleQuote()
    {
        if (!m_quoteCheck) {
            m_out.put(u'\'');
            return;
        }
        m_single = m_single == 0 ? 1 : 0;
        if (m_double != 0) {
            m_single = 0;
            m_out.put(u'\'');
            return;
        }
        quotation(u'\'', m_single == 1);
    }

    // An opening quote starts a line of its own and swallows the blanks after it; a
    // closing quote ends its line and leaves an empty line after the quotation.
    void quotation(char16_t quote, bool opening)
    {
        if (opening) {
            breakLine();
            m_out.put(quote);
            while (m_i + 1 < m_text.size() &&
                   (m_text[m_i + 1] == Blank || m_text[m_i + 1] == LineFeed || m_text[m_i + 1] == u'\t'))
                ++m_i;
            return;
        }
        m_out.put(quote);
        breakLine();
        if (next() != LineFeed)
            m_out.put(LineFeed);
    }

    void lineFeed()
    {
        const char16_t before = m_i > m_start ? m_text[m_i - 1].unicode() : char16_t(0);
        if (m_i > m_start && before != u'.' && !isQuote(before)) {
            m_out.put(Blank);
            return;
        }
        if (!m_quoteCheck) {
            m_out.put(LineFeed);
            return;
        }
        if (next() == LineFeed)
            breakLine();
        else
            m_skip = false;
    }

    void fullStop()
    {
        m_skip = false;
        m_out.put(u'.');
        const char16_t n = next();
        if (n == u'.' || isQuote(n))
            return;
        // A sentence inside an open quotation stays with the rest of the quotation.
        if (m_double == 0 && m_single == 0)
            breakLine();
    }

    void afterBreak(char16_t c)
    {
        if (c == Blank || c == u'\t')
            return;
        m_skip = false;
        m_out.put(c);
    }

    void ordinary(char16_t c)
    {
        countQuoted(m_double);
        countQuoted(m_single);
        m_out.put(c);
        if ((c == u'-' || c == u'=') && next() == LineFeed) {
            breakLine();
            ++m_i;
        }
    }

    static void countQuoted(int &counter)
    {
        if (counter != 0 && ++counter >= QuoteLimit)
            counter = 0;
    }

    QStringView m_text;
    bool m_quoteCheck;
    Output m_out;
    qsizetype m_i = 0;
    qsizetype m_start = 0;
    int m_double = 0;
    int m_single = 0;
    bool m_skip = false;
};

} // namespace

QString TextArrange_Prepare(QStringView text)
{
    Output out(text.size());
    for (const QChar c : text) {
        if (c != u'\r')
            out.put(fold(c.unicode()));
    }
    return out.take();
}

int TextArrange_Width(QStringView line)
{
    int width = 0;
    for (const QChar c : line)
        width += c.unicode() >= 0x8000 ? 2 : 1;
    return width;
}

QString TextArrange_Paragraph(QStringView text, bool quoteCheck)
{
    const QString prepared = TextArrange_Prepare(text);
    return ParagraphFlow(prepared, quoteCheck).run();
}

QString TextArrange_FixedWidth(QStringView text, bool joinWithBlank, int tolerance)
{
    const QString prepared = TextArrange_Prepare(text);
    int widest = 0;
    forEachLine(prepared, [&](QStringView line) { widest = std::max(widest, TextArrange_Width(line)); });
    // 64-bit: a tolerance far below zero must not wrap the bound around.
    const int64_t paragraphEnd = int64_t(widest) - tolerance;
    Output out(prepared.size() + prepared.size() / 8 + 16);
    // The blank of a join goes between the joined line and its follower.
    bool blankDue = false;
    forEachLine(prepared, [&](QStringView line) {
        const bool joined = TextArrange_Width(line) >= paragraphEnd;
        if (!line.isEmpty() && isQuote(line.front().unicode()) && joined) {
            out.put(line);
        } else if (joined && !out.empty() && isQuote(out.last())) {
            out.put(LineFeed);
            out.put(line);
        } else {
            if (blankDue)
                out.put(Blank);
            out.put(line);
            if (!joined)
                out.put(LineFeed);
        }
        blankDue = joinWithBlank && joined;
    });
    return out.take();
}

QString TextArrange_InsertLine(QStringView text)
{
    const QString prepared = TextArrange_Prepare(text);
    Output out(prepared.size() + prepared.size() / 2 + 16);
    int blankLines = 0;
    bool started = false;
    forEachLine(prepared, [&](QStringView line) {
        while (!line.isEmpty() && (line.back() == Blank || line.back() == u'\r' || line.back() == LineFeed))
            line.chop(1);
        if (line.isEmpty()) {
            ++blankLines;
            return;
        }
        if (started)
            out.put(LineFeed);
        if (blankLines > 1)
            out.put(LineFeed);
        out.put(line);
        out.put(LineFeed);
        started = true;
        blankLines = 0;
    });
    return out.take();
}

// The re-flow a job runs reads the text once in the order of the three walks above,
// removing carriage returns and folding quotes as it goes, and writes one output: no
// prepared copy of the whole text. It must give exactly what the walks above give.
namespace {

// The questions of one run: whether to go on, with the share of the work done.
class Progress {
public:
    Progress(const TTextArrangeGoOn &goOn, qsizetype work, qsizetype block)
        : m_goOn(goOn), m_work(std::max<qsizetype>(work, 1)), m_block(std::max<qsizetype>(block, 1))
    {
    }

    // Cheap between two blocks; false from the first "stop" on.
    bool go(qsizetype done)
    {
        if (done < m_due)
            return true;
        return ask(done);
    }
    bool finish() { return !m_stopped && m_goOn(100); }
    qsizetype block() const { return m_block; }

private:
    bool ask(qsizetype done)
    {
        if (m_stopped)
            return false;
        if (!m_goOn(int(std::min<qsizetype>(99, done * 100 / m_work)))) {
            m_stopped = true;
            m_due = std::numeric_limits<qsizetype>::min();
            return false;
        }
        m_due = done + m_block;
        return true;
    }

    const TTextArrangeGoOn &m_goOn;
    qsizetype m_work;
    qsizetype m_block;
    qsizetype m_due = 0;
    bool m_stopped = false;
};

// body(from, to) over [begin, end) in blocks, progress asked before each at offset +
// from; false once stopped.
template <typename Body>
bool inBlocks(Progress &progress, qsizetype offset, qsizetype begin, qsizetype end, Body body)
{
    while (begin < end) {
        if (!progress.go(offset + begin))
            return false;
        const qsizetype to = std::min(end, begin + progress.block());
        body(begin, to);
        begin = to;
    }
    return true;
}

// Width of [from, to) once prepared: carriage returns vanish, folded full-width units
// count 1. Written without branches, so the compiler can take many units at once.
qsizetype preparedWidth(const char16_t *from, const char16_t *to)
{
    qsizetype wide = 0;
    qsizetype narrowed = 0;
    for (const char16_t *c = from; c != to; ++c) {
        wide += *c >= 0x8000;
        narrowed +=
            int(*c == u'\r') + int(*c == 0xFF01) + int(*c == 0xFF02) + int(*c == 0xFF07) + int(*c == 0xFF1F);
    }
    return (to - from) + wide - narrowed;
}

// Whether preparing may change [from, to): a carriage return or a unit in a folded range.
bool needsPreparing(const char16_t *from, const char16_t *to)
{
    int found = 0;
    for (const char16_t *c = from; c != to; ++c)
        found |= int(*c == u'\r') | int(char16_t(*c - 0x2018) <= 0x2033 - 0x2018) |
                 int(char16_t(*c - 0xFF01) <= 0xFF1F - 0xFF01);
    return found != 0;
}

// The first line feed in [from, to), or to.
qsizetype lineFeedIn(const char16_t *p, qsizetype from, qsizetype to)
{
    const qsizetype at = QStringView(p + from, to - from).indexOf(LineFeed);
    return at < 0 ? to : from + at;
}

// The by-paragraph walk of ParagraphFlow over the raw text: "next" and "before" look
// past carriage returns and see folded units.
class ParagraphPass {
public:
    ParagraphPass(QStringView text, bool quoteCheck, Progress &progress)
        : m_p(text.utf16()), m_n(text.size()), m_quoteCheck(quoteCheck), m_progress(progress),
          m_out(m_n + m_n / 8 + 4096)
    {
    }

    std::optional<QString> run()
    {
        for (m_i = 0; m_i < m_n && isLeadingBlank(m_p[m_i]); ++m_i) {
            if (!m_progress.go(m_i))
                return std::nullopt;
        }
        m_start = m_i;
        for (; m_i < m_n; ++m_i) {
            if (!m_progress.go(m_i))
                return std::nullopt;
            if (!m_skip) {
                copyPlainRun();
                if (m_i == m_n)
                    break;
            }
            const char16_t raw = m_p[m_i];
            if (raw == u'\r')
                continue;
            const char16_t c = fold(raw);
            if (c == u'"')
                doubleQuote();
            else if (c == u'\'')
                singleQuote();
            else if (c == LineFeed)
                lineFeed();
            else if (c == u'.')
                fullStop();
            else if (m_skip)
                afterBreak(c);
            else
                ordinary(c);
        }
        return m_out.take();
    }

private:
    // Units the walk copies as they are, outside a break: everything but carriage
    // returns, quotes, line feeds, full stops, separator marks and folded units.
    static bool isPlain(char16_t c)
    {
        if (c < 0x80)
            return c != u'\r' && c != u'"' && c != u'\'' && c != LineFeed && c != u'.' && c != u'-' &&
                   c != u'=';
        const bool mayFold =
            char16_t(c - 0x2018) <= 0x2033 - 0x2018 || char16_t(c - 0xFF01) <= 0xFF1F - 0xFF01;
        return !mayFold || fold(c) == c;
    }

    // Copies the plain units from the current one on, at most a short run, as ordinary()
    // would one by one; the current unit is then the first unit left.
    void copyPlainRun()
    {
        constexpr qsizetype MaxRun = 4096;
        const qsizetype limit = std::min(m_n, m_i + MaxRun);
        QChar *out = m_out.room(limit - m_i);
        qsizetype end = m_i;
        for (; end < limit && isPlain(m_p[end]); ++end)
            *out++ = QChar(m_p[end]);
        m_out.advance(end - m_i);
        countQuoted(m_double, end - m_i);
        countQuoted(m_single, end - m_i);
        m_i = end;
    }

    static bool isLeadingBlank(char16_t c)
    {
        return c == Blank || c == u'\x3000' || c == u'\t' || c == LineFeed || c == u'\r';
    }

    // Index of the first unit after i that is not a carriage return, or the end.
    qsizetype after(qsizetype i) const
    {
        for (++i; i < m_n && m_p[i] == u'\r'; ++i) {
        }
        return i;
    }
    char16_t next() const
    {
        const qsizetype i = after(m_i);
        return i < m_n ? fold(m_p[i]) : char16_t(0);
    }
    // The unit before the current one; only asked past the first unit of the walk.
    char16_t before() const
    {
        qsizetype i = m_i - 1;
        while (m_p[i] == u'\r')
            --i;
        return fold(m_p[i]);
    }

    void breakLine()
    {
        m_out.put(LineFeed);
        m_skip = true;
    }

    void doubleQuote()
    {
        if (!m_quoteCheck) {
            m_out.put(u'"');
            return;
        }
        m_double = m_double == 0 ? 1 : 0;
        quotation(u'"', m_double == 1);
    }

    void singleQuote()
    {
        if (!m_quoteCheck) {
            m_out.put(u'\'');
            return;
        }
        m_single = m_single == 0 ? 1 : 0;
        if (m_double != 0) {
            m_single = 0;
            m_out.put(u'\'');
            return;
        }
        quotation(u'\'', m_single == 1);
    }

    void quotation(char16_t quote, bool opening)
    {
        if (opening) {
            breakLine();
            m_out.put(quote);
            for (qsizetype i = after(m_i); i < m_n && isDroppedAfterQuote(m_p[i]); i = after(m_i)) {
                m_i = i;
                if (!m_progress.go(m_i))
                    return;
            }
            return;
        }
        m_out.put(quote);
        breakLine();
        if (next() != LineFeed)
            m_out.put(LineFeed);
    }
    static bool isDroppedAfterQuote(char16_t c) { return c == Blank || c == LineFeed || c == u'\t'; }

    void lineFeed()
    {
        const char16_t previous = m_i > m_start ? before() : char16_t(0);
        if (m_i > m_start && previous != u'.' && !isQuote(previous)) {
            m_out.put(Blank);
            return;
        }
        if (!m_quoteCheck) {
            m_out.put(LineFeed);
            return;
        }
        if (next() == LineFeed)
            breakLine();
        else
            m_skip = false;
    }

    void fullStop()
    {
        m_skip = false;
        m_out.put(u'.');
        const char16_t n = next();
        if (n == u'.' || isQuote(n))
            return;
        if (m_double == 0 && m_single == 0)
            breakLine();
    }

    void afterBreak(char16_t c)
    {
        if (c == Blank || c == u'\t')
            return;
        m_skip = false;
        m_out.put(c);
    }

    void ordinary(char16_t c)
    {
        countQuoted(m_double);
        countQuoted(m_single);
        m_out.put(c);
        if ((c == u'-' || c == u'=') && next() == LineFeed) {
            breakLine();
            m_i = after(m_i);
        }
    }

    static void countQuoted(int &counter, qsizetype units = 1)
    {
        if (counter != 0 && (counter += int(units)) >= QuoteLimit)
            counter = 0;
    }

    const char16_t *m_p;
    qsizetype m_n;
    bool m_quoteCheck;
    Progress &m_progress;
    Output m_out;
    qsizetype m_i = 0;
    qsizetype m_start = 0;
    int m_double = 0;
    int m_single = 0;
    bool m_skip = false;
};

// Fixed width in two reads: the widest line first, then line by line, each line's
// width measured before it is written.
std::optional<QString> fixedWidthPass(QStringView text, bool joinWithBlank, int tolerance, Progress &progress)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype widest = 0;
    qsizetype width = 0;
    const bool measured = inBlocks(progress, 0, 0, n, [&](qsizetype from, qsizetype to) {
        while (from < to) {
            const qsizetype end = lineFeedIn(p, from, to);
            width += preparedWidth(p + from, p + end);
            if (end == to)
                break;
            widest = std::max(widest, width);
            width = 0;
            from = end + 1;
        }
    });
    if (!measured)
        return std::nullopt;
    widest = std::max(widest, width);
    const int64_t paragraphEnd = int64_t(widest) - tolerance;

    Output out(n + n / 8 + 16);
    bool blankDue = false;
    for (qsizetype start = 0; start < n;) {
        if (!progress.go(n + start))
            return std::nullopt;
        qsizetype end = start;
        width = 0;
        for (;;) {
            const qsizetype blockEnd = std::min(n, end + progress.block());
            const qsizetype found = lineFeedIn(p, end, blockEnd);
            width += preparedWidth(p + end, p + found);
            end = found;
            if (found < blockEnd || found == n)
                break;
            if (!progress.go(n + end))
                return std::nullopt;
        }
        // Carriage returns after the last line feed make no line of their own.
        if (end == n && width == 0)
            break;
        qsizetype first = start;
        while (first < end && p[first] == u'\r')
            ++first;
        const bool joined = width >= paragraphEnd;
        const bool opensWithQuote = first < end && isQuote(fold(p[first]));
        if (!(joined && opensWithQuote)) {
            if (joined && !out.empty() && isQuote(out.last()))
                out.put(LineFeed);
            else if (blankDue)
                out.put(Blank);
        }
        const bool copied = inBlocks(progress, n, start, end, [&](qsizetype from, qsizetype to) {
            if (needsPreparing(p + from, p + to))
                out.putPrepared(p + from, p + to);
            else
                out.put(QStringView(p + from, to - from));
        });
        if (!copied)
            return std::nullopt;
        if (!joined)
            out.put(LineFeed);
        blankDue = joinWithBlank && joined;
        start = end + 1;
    }
    return out.take();
}

// Blank lines in one walk: a line's blanks wait until a later unit shows they are not
// trailing, and its leading line feeds are written with its first other unit.
std::optional<QString> insertLinePass(QStringView text, Progress &progress)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    Output out(n + n / 2 + 16);
    qsizetype blankLines = 0;
    qsizetype waitingBlanks = 0;
    bool started = false;
    bool lineEmpty = true;
    auto endLine = [&] {
        if (lineEmpty) {
            ++blankLines;
        } else {
            out.put(LineFeed);
            started = true;
            blankLines = 0;
        }
        lineEmpty = true;
        waitingBlanks = 0;
    };
    const bool walked = inBlocks(progress, 0, 0, n, [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = p[i];
            if (c == LineFeed) {
                endLine();
            } else if (c == Blank) {
                ++waitingBlanks;
            } else if (c != u'\r') {
                if (lineEmpty) {
                    if (started)
                        out.put(LineFeed);
                    if (blankLines > 1)
                        out.put(LineFeed);
                    lineEmpty = false;
                }
                if (waitingBlanks > 0) {
                    out.putRepeated(Blank, waitingBlanks);
                    waitingBlanks = 0;
                }
                out.put(fold(c));
            }
        }
    });
    if (!walked)
        return std::nullopt;
    if (!lineEmpty)
        endLine();
    return out.take();
}

} // namespace

std::optional<QString> TextArrange_RunAsking(QStringView text, const TTextArrangeOptions &options,
                                             const TTextArrangeGoOn &goOn, qsizetype blockUnits)
{
    const bool twoReads = options.mode == TTextArrangeMode::FixedWidth;
    Progress progress(goOn, twoReads ? 2 * text.size() : text.size(), blockUnits);
    if (!progress.go(0))
        return std::nullopt;
    std::optional<QString> result;
    switch (options.mode) {
    case TTextArrangeMode::FixedWidth:
        result = fixedWidthPass(text, options.joinWithBlank, options.tolerance, progress);
        break;
    case TTextArrangeMode::InsertLine:
        result = insertLinePass(text, progress);
        break;
    case TTextArrangeMode::Paragraph:
        result = ParagraphPass(text, options.quoteCheck, progress).run();
        break;
    }
    if (!result || !progress.finish())
        return std::nullopt;
    return result;
}

std::optional<QString> TextArrange_Run(QStringView text, const TTextArrangeOptions &options,
                                       const std::atomic_bool *stop, std::atomic_int *percent)
{
    const TTextArrangeGoOn goOn = [stop, percent](int done) {
        if (percent)
            percent->store(done, std::memory_order_relaxed);
        return !(stop && stop->load(std::memory_order_relaxed));
    };
    return TextArrange_RunAsking(text, options, goOn);
}
