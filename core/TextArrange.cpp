#include "core/TextArrange.h"

#include <algorithm>

namespace {

constexpr char16_t LineFeed = u'\n';
constexpr char16_t Blank = u' ';
// An unclosed quotation is forgotten after this many ordinary characters less one.
constexpr int QuoteLimit = 256;

constexpr char16_t fold(char16_t c)
{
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

std::optional<QString> TextArrange_Run(QStringView text, const TTextArrangeOptions &options,
                                       const std::atomic_bool *stop, std::atomic_int *percent)
{
    if (stop && stop->load())
        return std::nullopt;
    QString result;
    switch (options.mode) {
    case TTextArrangeMode::FixedWidth:
        result = TextArrange_FixedWidth(text, options.joinWithBlank, options.tolerance);
        break;
    case TTextArrangeMode::InsertLine:
        result = TextArrange_InsertLine(text);
        break;
    case TTextArrangeMode::Paragraph:
        result = TextArrange_Paragraph(text, options.quoteCheck);
        break;
    }
    if (stop && stop->load())
        return std::nullopt;
    if (percent)
        percent->store(100);
    return result;
}
