#include "core/MuutilHtml.h"

#include "core/MuHash.h"
#include "core/Mubufuni.h"
#include "core/Muutil.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace MuUtils {
namespace {

using Text = std::u16string;
using View = std::u16string_view;
constexpr size_t npos = View::npos;

constexpr int TableRoom = 1024;
constexpr size_t RubyScanLimit = 102400;
constexpr size_t EntityWindow = 9;
constexpr size_t RubyBaseMax = 5;
constexpr size_t RubyReadingPositions = 10;
// A page full of unclosed <li> tags would otherwise indent each item further than the last,
// making the text grow with the square of the item count.
constexpr int MaxIndentLevels = 16;

using MarkState = TMuMarkTable;

// The tables every caller without tables of its own shares, under htmlMarksLock().
TMuHtmlMarks &sharedMarks()
{
    static TMuHtmlMarks marks;
    return marks;
}

MarkState &rubyState()
{
    return sharedMarks().ruby;
}

MarkState &imageState()
{
    return sharedMarks().image;
}

// A stop asked of a long conversion, looked at every so many units.
constexpr size_t StopCheckUnits = 1 << 16;

bool stopAsked(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

struct Entity {
    const char16_t *name;
    size_t length;
    char16_t replacement;

    constexpr View view() const { return View(name, length); }
};

constexpr Entity Entities[] = {
#include "core/MuutilHtmlEntities.inc"
};
static_assert(std::size(Entities) == 105);
static_assert(std::is_sorted(std::begin(Entities), std::end(Entities),
                             [](const Entity &a, const Entity &b) { return a.view() < b.view(); }));

// The replacement of a whole entity ("&name;"), or 0 when the name is not in the table.
char16_t entityReplacement(View entity)
{
    const auto *it = std::lower_bound(std::begin(Entities), std::end(Entities), entity,
                                      [](const Entity &e, View name) { return e.view() < name; });
    return (it != std::end(Entities) && it->view() == entity) ? it->replacement : char16_t(0);
}

constexpr char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

constexpr bool isBlankOrControl(char16_t c)
{
    return c <= 0x20;
}

// True when needle stands in hay at index at, ASCII letters compared without case.
bool matchesAt(View hay, size_t at, View needle)
{
    if (at > hay.size() || hay.size() - at < needle.size())
        return false;
    for (size_t i = 0; i < needle.size(); ++i) {
        if (foldAscii(hay[at + i]) != foldAscii(needle[i]))
            return false;
    }
    return true;
}

size_t findNoCase(View hay, View needle, size_t from)
{
    if (needle.empty() || hay.size() < needle.size())
        return npos;
    const char16_t first = foldAscii(needle[0]);
    for (size_t i = from; i <= hay.size() - needle.size(); ++i) {
        if (foldAscii(hay[i]) == first && matchesAt(hay, i, needle))
            return i;
    }
    return npos;
}

size_t findBlank(View text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        if (isBlankOrControl(text[i]))
            return i;
    }
    return npos;
}

View trimmed(View text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && isBlankOrControl(text[b]))
        ++b;
    while (e > b && isBlankOrControl(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

constexpr bool isLineBlank(char32_t c)
{
    return c <= 0x20 || c == 0x3000;
}

// Scripts written without spaces between words: CJK ideographs (with radicals and
// compatibility forms), kana, CJK punctuation and the full-width forms.
constexpr bool isUnspacedScript(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3001 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF01 && c <= 0xFF9F) || (c >= 0x20000 && c <= 0x3FFFF);
}

// A page's line end between two words reads as one blank, except inside CJK writing.
bool lineEndNeedsBlank(char32_t before, char32_t after)
{
    if (isLineBlank(before) || isLineBlank(after))
        return false;
    return !(isUnspacedScript(before) && isUnspacedScript(after));
}

// The code point that ends text, a surrogate pair taken whole.
char32_t lastCodePoint(View text)
{
    if (text.empty())
        return 0;
    const char16_t low = text.back();
    if (QChar::isLowSurrogate(low) && text.size() > 1 && QChar::isHighSurrogate(text[text.size() - 2]))
        return QChar::surrogateToUcs4(text[text.size() - 2], low);
    return low;
}

// The code point that begins text at, a surrogate pair taken whole.
char32_t codePointAt(View text, size_t at)
{
    if (at >= text.size())
        return 0;
    const char16_t high = text[at];
    if (QChar::isHighSurrogate(high) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1]))
        return QChar::surrogateToUcs4(high, text[at + 1]);
    return high;
}

// Settles a line end met since the last text of out before text beginning with next:
// a blank where lineEndNeedsBlank says so.
void joinLineEnd(Text &out, bool &lineEnd, char32_t next)
{
    if (lineEnd && lineEndNeedsBlank(lastCodePoint(out), next))
        out += u' ';
    lineEnd = false;
}

void appendAfterLineEnd(Text &out, bool &lineEnd, View part)
{
    if (part.empty())
        return;
    joinLineEnd(out, lineEnd, codePointAt(part, 0));
    out.append(part);
}

Text removeAll(View text, View part)
{
    Text result;
    size_t i = 0;
    for (size_t at; (at = text.find(part, i)) != npos; i = at + part.size())
        result.append(text.substr(i, at - i));
    result.append(text.substr(i));
    return result;
}

View viewOf(const QString &s)
{
    return View(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

QStringView qview(View v)
{
    return QStringView(v.data(), qsizetype(v.size()));
}

// Searches a needle in a page that is scanned forwards only. An answer stays valid while
// the scan has not passed it, so a page full of unclosed elements is still read in one pass.
class ForwardFinder {
public:
    ForwardFinder(View hay, View needle) : m_hay(hay), m_needle(needle) {}

    size_t length() const { return m_needle.size(); }

    size_t find(size_t from)
    {
        if (m_searched && from >= m_from && (m_found == npos || from <= m_found))
            return m_found;
        m_searched = true;
        m_from = from;
        m_found = findNoCase(m_hay, m_needle, from);
        return m_found;
    }

private:
    View m_hay;
    View m_needle;
    bool m_searched = false;
    size_t m_from = 0;
    size_t m_found = npos;
};

// The page split into lines at CR LF, LF and CR, each line trimmed and followed by CR LF.
Text normaliseLines(View html)
{
    Text source;
    source.reserve(html.size() + 2);
    size_t i = 0;
    for (;;) {
        const size_t start = i;
        while (i < html.size() && html[i] != u'\r' && html[i] != u'\n')
            ++i;
        source.append(trimmed(html.substr(start, i - start)));
        source.append(u"\r\n");
        if (i >= html.size())
            break;
        if (html[i] == u'\r' && i + 1 < html.size() && html[i + 1] == u'\n')
            ++i;
        ++i;
    }
    return source;
}

// Text of a ruby part: tags removed, line ends joined like everywhere else on the page, trimmed.
Text plainRubyPart(View part)
{
    Text text;
    bool lineEnd = false;
    bool tagsLeft = true;
    for (size_t i = 0; i < part.size();) {
        if (tagsLeft && part[i] == u'<') {
            const size_t gt = part.find(u'>', i + 1);
            if (gt != npos) {
                i = gt + 1;
                continue;
            }
            tagsLeft = false;
        }
        if (part[i] == u'\r' || part[i] == u'\n')
            lineEnd = true;
        else {
            joinLineEnd(text, lineEnd, codePointAt(part, i));
            text += part[i];
        }
        ++i;
    }
    return Text(trimmed(text));
}

// The picture reference of an "<img" or "<image" tag, or an empty text when it has none.
Text imageReference(View tag)
{
    size_t at = findNoCase(tag, u"src=", 0);
    size_t nameLength = 4;
    if (at == npos) {
        at = findNoCase(tag, u"xlink:href=", 0);
        nameLength = 11;
    }
    if (at == npos)
        return {};
    size_t start = at + nameLength;
    View value;
    if (start < tag.size() && (tag[start] == u'"' || tag[start] == u'\'')) {
        const size_t end = tag.find(tag[start], start + 1);
        if (end == npos)
            return {};
        value = tag.substr(start + 1, end - start - 1);
    } else {
        while (start < tag.size() && isBlankOrControl(tag[start]))
            ++start;
        size_t end = findBlank(tag, start);
        if (end == npos)
            end = tag.find(u"/>", start);
        if (end == npos)
            return {};
        value = tag.substr(start, end - start);
    }
    Text reference = removeAll(removeAll(trimmed(value), u"\""), u"'");
    if (View(reference).starts_with(u"../"))
        reference = removeAll(reference, u"../");
    return reference;
}

class HtmlToText {
public:
    HtmlToText(View source, bool rubyUse, bool imageUse, TMuHtmlMarks &marks, const std::atomic<bool> *stop)
        : m_src(source), m_rubyUse(rubyUse), m_imageUse(imageUse), m_marks(marks), m_stop(stop)
    {
    }

    // The text; stopped tells a stop asked on the way (the text is then cut short).
    Text run(bool &stopped)
    {
        m_out.reserve(m_src.size());
        size_t nextCheck = StopCheckUnits;
        stopped = false;
        while (m_pos < m_src.size()) {
            if (m_pos >= nextCheck) {
                nextCheck = m_pos + StopCheckUnits;
                if (stopAsked(m_stop)) {
                    stopped = true;
                    break;
                }
            }
            const char16_t c = m_src[m_pos];
            if (c == u'\r' || c == u'\n') {
                m_lineEnd = true;
                ++m_pos;
            } else if (c == u'<' && m_markup)
                scanTag();
            else if (c == u'&')
                scanEntity();
            else {
                joinLineEnd(m_out, m_lineEnd, codePointAt(m_src, m_pos));
                m_out += c;
                ++m_pos;
            }
        }
        return std::move(m_out);
    }

    // The key of the image mark that ends the text (only blanks after it), else empty.
    Text trailingImageKey(View text) const
    {
        if (m_lastImageEnd == 0)
            return {};
        for (size_t i = m_lastImageEnd; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ' && c != u'\x7f' && c != u'\x3000')
                return {};
        }
        return Text(text.substr(m_lastImageEnd - MarkKeyLength - 1, MarkKeyLength));
    }

private:
    bool startsWith(View prefix) const { return matchesAt(m_src, m_pos, prefix); }

    // Text of the page, joined to the text before it across a line end of the page.
    void copyText(View text) { appendAfterLineEnd(m_out, m_lineEnd, text); }

    // Layout the converter makes (line breaks, indentation, marks): a line end of the
    // page before it adds nothing.
    void copyLayout(View text)
    {
        m_lineEnd = false;
        m_out.append(text);
    }

    // "<dl", "<dt" or "<dd" as a whole tag name.
    bool startsDefinitionTag(View name) const
    {
        const size_t next = m_pos + name.size();
        return startsWith(name) && next < m_src.size() &&
               (m_src[next] == u'>' || m_src[next] == u'/' || isBlankOrControl(m_src[next]));
    }

    // A list line: a line break and two spaces for each of levels.
    void copyListLine(int levels)
    {
        copyLayout(u"\n");
        m_out.append(size_t(2 * std::min(levels, MaxIndentLevels)), u' ');
    }

    // "<img" or "<image" followed by white space (the page's line ends count too).
    bool startsPictureTag(View name) const
    {
        const size_t next = m_pos + name.size();
        return startsWith(name) && next < m_src.size() && isBlankOrControl(m_src[next]);
    }

    bool startsLineBreakTag() const
    {
        for (View tag : {View(u"<br"), View(u"</h"), View(u"<p>"), View(u"</p>"), View(u"<tr"), View(u"</td"),
                         View(u"</div")}) {
            if (startsWith(tag))
                return true;
        }
        return false;
    }

    size_t afterClosing(ForwardFinder &closing, size_t from, size_t afterTag)
    {
        const size_t at = closing.find(from);
        return at == npos ? afterTag : at + closing.length();
    }

    void scanTag()
    {
        const size_t p = m_pos;
        const size_t gt = m_tagEnd.find(p + 1);
        if (gt == npos) {
            m_markup = false;
            m_out += u'<';
            ++m_pos;
            return;
        }
        const size_t afterTag = gt + 1;
        if (startsWith(u"<title"))
            m_pos = afterClosing(m_titleEnd, p + 6, afterTag);
        else if (startsWith(u"<head"))
            m_pos = afterClosing(m_headEnd, p + 5, afterTag);
        else if (startsWith(u"<style"))
            m_pos = afterClosing(m_styleEnd, p + 6, afterTag);
        else if (startsWith(u"<script"))
            m_pos = afterClosing(m_scriptEnd, p + 7, afterTag);
        else if (startsWith(u"<link") || startsWith(u"<meta"))
            m_pos = afterTag;
        else if (startsWith(u"<!--"))
            m_pos = afterClosing(m_commentEnd, p + 4, afterTag);
        else if (startsWith(u"<aside"))
            m_pos = afterAside(p, afterTag);
        else if (startsLineBreakTag() || startsDefinitionTag(u"<dl") || startsDefinitionTag(u"</dl")) {
            copyLayout(u"\n");
            m_pos = afterTag;
        } else if ((m_imageUse && startsPictureTag(u"<img")) || startsPictureTag(u"<image")) {
            writeImage(m_src.substr(p, afterTag - p));
            m_pos = afterTag;
        } else if (startsPictureTag(u"<img")) {
            writePlaceholder();
            m_pos = afterTag;
        } else if (startsWith(u"<li")) {
            ++m_listDepth;
            copyListLine(m_listDepth);
            m_pos = afterTag;
        } else if (startsDefinitionTag(u"<dt")) {
            copyListLine(m_listDepth);
            m_pos = afterTag;
        } else if (startsDefinitionTag(u"<dd")) {
            copyListLine(m_listDepth + 1);
            m_pos = afterTag;
        } else if (startsWith(u"</li")) {
            m_listDepth = std::max(0, m_listDepth - 1);
            m_pos = afterTag;
        } else if (m_rubyUse && startsWith(u"<ruby"))
            m_pos = writeRuby(p, afterTag);
        else
            m_pos = afterTag;
    }

    void scanEntity()
    {
        const size_t last = std::min(m_src.size() - 1, m_pos + EntityWindow);
        for (size_t i = m_pos + 1; i <= last; ++i) {
            if (m_src[i] != u';')
                continue;
            if (const char16_t c = entityReplacement(m_src.substr(m_pos, i - m_pos + 1))) {
                copyText(View(&c, 1));
                m_pos = i + 1;
                return;
            }
            break;
        }
        copyText(u"&");
        ++m_pos;
    }

    // Where the scan goes on after the aside at p: after its matching "</aside>", nested
    // asides counted; an aside that is never closed drops only its own tag.
    size_t afterAside(size_t p, size_t afterTag)
    {
        if (!m_asidesMatched)
            matchAsides();
        const auto it = std::lower_bound(m_asideEnds.begin(), m_asideEnds.end(), std::pair(p, size_t(0)));
        return (it != m_asideEnds.end() && it->first == p) ? it->second : afterTag;
    }

    // Pairs every "<aside" with its "</aside>" in one pass over the page.
    void matchAsides()
    {
        m_asidesMatched = true;
        std::vector<size_t> open;
        for (size_t i = m_src.find(u'<'); i != npos; i = m_src.find(u'<', i)) {
            if (matchesAt(m_src, i, u"<aside")) {
                open.push_back(i);
                i += 6;
            } else if (matchesAt(m_src, i, u"</aside>")) {
                if (!open.empty()) {
                    m_asideEnds.emplace_back(open.back(), i + 8);
                    open.pop_back();
                }
                i += 8;
            } else
                ++i;
        }
        std::sort(m_asideEnds.begin(), m_asideEnds.end());
    }

    void writePlaceholder()
    {
        copyText(viewOf(imagePlaceholderText()));
        m_out.append(u"\n\n");
    }

    void writeImage(View tag)
    {
        const Text reference = imageReference(tag);
        MarkState &images = m_marks.image;
        if (reference.empty() || images.full()) {
            writePlaceholder();
            return;
        }
        const QString key = images.nextKey();
        copyLayout(u"\n\n");
        m_out += ImageMarkChar;
        m_out.append(viewOf(key));
        m_out += u'\n';
        m_lastImageEnd = m_out.size();
        images.data()->set(key, qview(reference));
    }

    size_t writeRuby(size_t p, size_t afterTag)
    {
        const size_t close = m_rubyEnd.find(p);
        if (close == npos)
            return afterTag;
        const size_t end = close + m_rubyEnd.length();
        const size_t rt = findNoCase(m_src.substr(0, close), u"<rt", p);
        if (rt == npos)
            return end;
        const Text base = plainRubyPart(m_src.substr(p, rt - p));
        const Text reading = plainRubyPart(m_src.substr(rt, close - rt));
        MarkState &ruby = m_marks.ruby;
        if (base.empty() || reading.empty() || ruby.full()) {
            copyText(base);
            return end;
        }
        const QString key = ruby.nextKey();
        // The mark stands in front of its base, so the base decides the blank before it.
        joinLineEnd(m_out, m_lineEnd, codePointAt(base, 0));
        m_out += RubyMarkChar;
        m_out.append(viewOf(key));
        m_out.append(base);
        ruby.data()->set(key, qview(reading));
        return end;
    }

    View m_src;
    bool m_rubyUse;
    bool m_imageUse;
    TMuHtmlMarks &m_marks;
    const std::atomic<bool> *m_stop;
    Text m_out;
    size_t m_pos = 0;
    bool m_markup = true;
    bool m_lineEnd = false;
    int m_listDepth = 0;
    size_t m_lastImageEnd = 0;
    ForwardFinder m_tagEnd{m_src, u">"};
    ForwardFinder m_titleEnd{m_src, u"</title>"};
    ForwardFinder m_headEnd{m_src, u"</head>"};
    ForwardFinder m_styleEnd{m_src, u"</style>"};
    ForwardFinder m_scriptEnd{m_src, u"</script>"};
    ForwardFinder m_commentEnd{m_src, u"-->"};
    ForwardFinder m_rubyEnd{m_src, u"</ruby>"};
    bool m_asidesMatched = false;
    std::vector<std::pair<size_t, size_t>> m_asideEnds;
};

struct MarkerPair {
    Text open;
    Text close;
};

class RubyNotation {
public:
    RubyNotation(View text, const QStringList &opens, const QStringList &closes, MarkState &ruby,
                 const std::atomic<bool> *stop)
        : m_text(text), m_ruby(ruby), m_stop(stop)
    {
        for (qsizetype k = 0; k < opens.size(); ++k)
            m_markers.push_back({Text(viewOf(opens[k])), Text(viewOf(closes[k]))});
    }

    // False when the first 102,400 units hold no notation and no ruby mark exists yet.
    bool convert(Text &out)
    {
        const size_t limit = std::min(m_text.size(), RubyScanLimit);
        size_t a = 0;
        size_t nextCheck = StopCheckUnits;
        for (;;) {
            if (a >= m_text.size()) {
                out += u'\n';
                return true;
            }
            if (a >= limit && !m_ruby.present)
                return false;
            if (a >= nextCheck) {
                nextCheck = a + StopCheckUnits;
                if (stopAsked(m_stop))
                    return false;
            }
            const size_t next = convertAt(a, out);
            if (next == npos) {
                out += m_text[a];
                ++a;
            } else {
                a = next;
                m_copiedFrom = next;
            }
        }
    }

private:
    const MarkerPair *openerAt(size_t a) const
    {
        for (const MarkerPair &pair : m_markers) {
            if (matchesAt(m_text, a, pair.open))
                // A pair without both markers would match everywhere and never move on.
                return (pair.open.empty() || pair.close.empty()) ? nullptr : &pair;
        }
        return nullptr;
    }

    size_t closerPosition(size_t from, View close) const
    {
        for (size_t j = from; j < from + RubyReadingPositions && j < m_text.size(); ++j) {
            if (matchesAt(m_text, j, close))
                return j;
            if (!isJapan_Uni(m_text[j]))
                return npos;
        }
        return npos;
    }

    // Converts the notation whose opener stands at a into a ruby mark in out; the index
    // after its closer, or npos when there is none at a.
    size_t convertAt(size_t a, Text &out)
    {
        const MarkerPair *pair = openerAt(a);
        if (!pair)
            return npos;
        const size_t readingStart = a + pair->open.size();
        const size_t closer = closerPosition(readingStart, pair->close);
        if (closer == npos)
            return npos;
        // Only units copied unchanged since the last mark can become the base, so the
        // units taken back from out are exactly these.
        size_t baseLength = 0;
        while (baseLength < RubyBaseMax && a - baseLength > m_copiedFrom &&
               isHanja_Uni(m_text[a - baseLength - 1]))
            ++baseLength;
        MarkState &ruby = m_ruby;
        if (baseLength == 0 || ruby.full())
            return npos;
        const QString key = ruby.nextKey();
        out.resize(out.size() - baseLength);
        out += RubyMarkChar;
        out.append(viewOf(key));
        out.append(m_text.substr(a - baseLength, baseLength));
        ruby.data()->set(key, qview(m_text.substr(readingStart, closer - readingStart)));
        return closer + pair->close.size();
    }

    View m_text;
    MarkState &m_ruby;
    const std::atomic<bool> *m_stop;
    std::vector<MarkerPair> m_markers;
    size_t m_copiedFrom = 0;
};

bool fitsBuffer(size_t length)
{
    return length < size_t(INT_MAX) - 16;
}

} // namespace

QString imagePlaceholderText()
{
    return QStringLiteral("(그림 생략)");
}

bool getHtmlToText(TMuBufUni *out, const char16_t *html, const QString & /*basePath*/, bool rubyUse,
                   bool imageUse)
{
    return getHtmlToText(out, html, rubyUse, imageUse, sharedMarks(), nullptr);
}

bool getHtmlToText(TMuBufUni *out, const char16_t *html, bool rubyUse, bool imageUse, TMuHtmlMarks &marks,
                   const std::atomic<bool> *stop)
{
    if (!out || !html)
        return false;
    try {
        marks.ruby.data();
        marks.image.data();
        const Text source = normaliseLines(View(html));
        if (stopAsked(stop))
            return false;
        HtmlToText converter(source, rubyUse, imageUse, marks, stop);
        bool stopped = false;
        const Text text = converter.run(stopped);
        if (stopped || !fitsBuffer(text.size()))
            return false;
        const Text imageKey = converter.trailingImageKey(text);
        if (!out->set(text.c_str(), int(text.size())))
            return false;
        out->trim();
        // The trim takes the LF of a closing image mark, but readers need all its seven units.
        if (!imageKey.empty() && out->size() > MarkKeyLength) {
            const View rest(out->get() + (out->size() - MarkKeyLength - 1), MarkKeyLength + 1);
            if (rest[0] == ImageMarkChar && rest.substr(1) == imageKey)
                out->append(u'\n');
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool getTextToRuby(TMuBufUni *out, const char16_t *text, const QStringList *opens, const QStringList *closes)
{
    return getTextToRuby(out, text, opens, closes, sharedMarks(), nullptr);
}

bool getTextToRuby(TMuBufUni *out, const char16_t *text, const QStringList *opens, const QStringList *closes,
                   TMuHtmlMarks &marks, const std::atomic<bool> *stop)
{
    if (!out)
        return false;
    out->clear();
    if (!text || !opens || !closes || opens->isEmpty() || opens->size() != closes->size())
        return false;
    try {
        marks.ruby.data();
        const View source(text);
        Text converted;
        converted.reserve(source.size() + 1);
        if (!fitsBuffer(source.size()) ||
            !RubyNotation(source, *opens, *closes, marks.ruby, stop).convert(converted))
            return false;
        if (!fitsBuffer(converted.size()) || !out->set(converted.c_str(), int(converted.size())))
            return false;
    } catch (const std::bad_alloc &) {
        out->clear();
        return false;
    }
    return true;
}

QRecursiveMutex &htmlMarksLock()
{
    static QRecursiveMutex lock;
    return lock;
}

TMuHash *MuLib_getRubyData()
{
    return rubyState().data();
}

TMuHash *MuLib_getImgData()
{
    return imageState().data();
}

bool MuLib_isRubyText()
{
    return rubyState().present;
}

void MuLib_setRubyText(bool on)
{
    rubyState().present = on;
}

bool MuLib_isImgText()
{
    return imageState().present;
}

void MuLib_setImgText(bool on)
{
    imageState().present = on;
}

void MuLib_clearRubyData()
{
    rubyState().clear();
}

void MuLib_clearImgData()
{
    imageState().clear();
}

void MuLib_copyMarks(TMuHtmlMarks &to)
{
    to.ruby.copyFrom(rubyState());
    to.image.copyFrom(imageState());
}

TMuMarkTable::TMuMarkTable() = default;
TMuMarkTable::~TMuMarkTable() = default;

TMuHash *TMuMarkTable::data()
{
    if (!table)
        table = std::make_unique<TMuHash>(TableRoom);
    return table.get();
}

QString TMuMarkTable::nextKey()
{
    present = true;
    return getNumToHex(++counter);
}

void TMuMarkTable::clear()
{
    data()->clear();
    present = false;
    counter = 0;
}

void TMuMarkTable::copyFrom(TMuMarkTable &from)
{
    data()->assign(from.data(), true);
    counter = from.counter;
    present = from.present;
}

bool isHanja_Uni(char16_t c)
{
    return (c >= 0x2E80 && c <= 0x2EF3) || (c >= 0x2F00 && c <= 0x2FD5) || (c >= 0x3038 && c <= 0x303A) ||
           (c >= 0x3400 && c <= 0x9FA5);
}

bool isJapan_Uni(char16_t c)
{
    return c >= 0x3041 && c <= 0x30F6;
}

} // namespace MuUtils
