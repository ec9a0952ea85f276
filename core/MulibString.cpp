/*
 * Provides the string toolkit used by the rest of the program, for QString values as well as
 * NUL-terminated UTF-16 or ANSI buffers and TMuBufUni buffers. Case-insensitive work comes in two
 * forms. foldAscii folds only ASCII letters and serves the raw-buffer comparisons and the range
 * searches. upperSameLength upper-cases any character without changing lengths, so indexes found
 * in the upper-cased copy can slice the original; Str_Replace and its relatives rely on it. The
 * range functions find a begin marker and the next end marker through findRange, then extract or
 * replace that span. The buffer variants copy the buffer into a QString, work on it and write the
 * result back with storeText.
 */
#include "core/MulibString.h"

#include "core/Mubufuni.h"
#include "platform/AnsiCodePage.h"

#include <QChar>
#include <QtDebug>

#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace {

// Only these four units count as blanks for isBlank; other control characters do not.
constexpr char16_t kTab = 9, kLf = 10, kCr = 13, kSpace = 32;

template <typename Unit> bool isBlank(Unit c)
{
    return c == kTab || c == kLf || c == kCr || c == kSpace;
}

char16_t foldAscii(char16_t c)
{
    // Only a to z move; every other unit, non-ASCII letters included, is returned as it is.
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

size_t unitLength(const char16_t *text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Upper-cases one character at a time with the simple Unicode mapping, keeping the
// length of every character, so an index into the result is an index into the text
// ("ß" stays "ß" instead of turning into "SS").
QString upperSameLength(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A valid surrogate pair is mapped as one code point. If its upper case would fit in one
        // unit, the pair is kept unchanged, so positions i and i+1 still hold two units.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            if (QChar::requiresSurrogates(up)) {
                o[i] = QChar::highSurrogate(up);
                o[i + 1] = QChar::lowSurrogate(up);
            } else {
                o[i] = c;
                o[i + 1] = text[i + 1].unicode();
            }
            ++i;
            continue;
        }
        const char32_t up = QChar::toUpper(char32_t(c));
        // A single unit whose upper case would need a surrogate pair is kept as it is, so the
        // length can never grow.
        o[i] = QChar::requiresSurrogates(up) ? c : char16_t(up);
    }
    return out;
}

// Replaces occurrences of find, comparing upper-cased texts; never rescans repl.
QString replaceIgnoringCase(const QString &text, QStringView find, QStringView repl, bool all)
{
    if (find.isEmpty() || text.isEmpty())
        return text;
    const QString upperText = upperSameLength(text);
    const QString upperFind = upperSameLength(find);
    qsizetype at = upperText.indexOf(upperFind);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    const QStringView source(text);
    qsizetype from = 0;
    while (at >= 0) {
        // Slices come from the original text, not the upper-cased copy, so unmatched parts keep
        // their case. The positions agree because upperSameLength keeps every length.
        out += source.sliced(from, at - from);
        out += repl;
        from = at + find.size();
        if (!all)
            break;
        // The search resumes in the text just past the match. Repl is never part of upperText, so
        // it is never searched.
        at = upperText.indexOf(upperFind, from);
    }
    out += source.sliced(from);
    return out;
}

// First index at or after from where needle stands with ASCII folding; -1 when none.
qsizetype indexOfFolded(QStringView hay, QStringView needle, qsizetype from)
{
    const qsizetype m = needle.size();
    if (m == 0 || from < 0)
        return -1;
    // The bound i + m <= hay.size() keeps the inner loop from reading past the end of hay.
    const char16_t first = foldAscii(needle[0].unicode());
    for (qsizetype i = from; i + m <= hay.size(); ++i) {
        if (foldAscii(hay[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < m && foldAscii(hay[i + k].unicode()) == foldAscii(needle[k].unicode()))
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

struct Range {
    qsizetype start = -1; // -1: begin marker missing
    qsizetype end = -1;   // one past the end marker; -1: end marker missing
};

// Begin is searched from 0, and end only after the whole begin marker. In "a<b>c" with "<" and
// ">", start is 1 and end is 4, which gives the span "<b>".
Range findRange(QStringView text, QStringView begin, QStringView end)
{
    Range r;
    if (begin.isEmpty() || end.isEmpty())
        return r;
    r.start = indexOfFolded(text, begin, 0);
    if (r.start < 0)
        return r;
    const qsizetype e = indexOfFolded(text, end, r.start + begin.size());
    if (e >= 0)
        r.end = e + end.size();
    return r;
}

QStringView rangeText(QStringView text, const Range &r)
{
    // The result is an empty view when either marker is missing. Both markers are non-empty, so a
    // found range is never empty.
    return (r.start >= 0 && r.end > r.start) ? text.sliced(r.start, r.end - r.start) : QStringView();
}

// Replaces each range once, left to right, never looking into the inserted repl.
QString replaceRangesOnePass(const QString &text, QStringView begin, QStringView end, QStringView repl)
{
    QString out;
    QStringView rest(text);
    for (;;) {
        // Each search runs on the rest after the previous range, so an unclosed begin marker ends
        // the loop and the rest is copied unchanged.
        const Range r = findRange(rest, begin, end);
        if (r.start < 0 || r.end < 0)
            break;
        out += rest.first(r.start);
        out += repl;
        rest = rest.sliced(r.end);
    }
    out += rest;
    return out;
}

// Range replacement on a text: the first range's exact text replaced everywhere,
// until none is left. The loop cannot end when repl holds a range itself; such a
// repl is put in once per range instead. The round limit guards the rare repl that
// rebuilds a range together with the text around it.
QString replaceRanges(const QString &text, QStringView begin, QStringView end, QStringView repl,
                      bool &changed)
{
    changed = false;
    if (begin.isEmpty() || end.isEmpty() || text.isEmpty())
        return text;
    if (!rangeText(repl, findRange(repl, begin, end)).isEmpty()) {
        QString out = replaceRangesOnePass(text, begin, end, repl);
        changed = out != text;
        return out;
    }
    QString current = text;
    // "x<a>y<b>z" with an empty repl takes three rounds: the first removes "<a>", the second
    // "<b>", and the third finds nothing and returns "xyz".
    const qsizetype maxRounds = text.size() + 1;
    for (qsizetype round = 0; round < maxRounds; ++round) {
        const QStringView found = rangeText(current, findRange(current, begin, end));
        if (found.isEmpty())
            return current;
        // The exact text found, not the markers, is replaced everywhere in the current text,
        // compared upper-cased. Equal spans elsewhere go out in the same round.
        QString next = replaceIgnoringCase(current, found, repl, true);
        // A round that changes nothing would be repeated identically, so the loop stops here.
        if (next == current)
            return current;
        current = std::move(next);
        changed = true;
    }
    qWarning("Str_Replace_Range: stopped after %lld rounds; the replacement keeps making new ranges",
             static_cast<long long>(maxRounds));
    return current;
}

template <typename Unit> Unit *firstBlank(Unit *text, bool wantBlank)
{
    // The scan stops at the first unit whose blank state equals wantBlank, or at the terminating
    // NUL; a null pointer gives null.
    if (!text)
        return nullptr;
    while (*text && isBlank(*text) != wantBlank)
        ++text;
    return text;
}

template <typename Unit> int cutTrailingBlanks(Unit *text)
{
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n])
        ++n;
    while (n > 0 && isBlank(text[n - 1]))
        --n;
    // The NUL is written in place at the new length and that length is returned; "ab \t" becomes
    // "ab" and returns 2.
    text[n] = 0;
    return static_cast<int>(n);
}

int hexValue(char16_t c)
{
    if (isAsciiDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Cuts every unit up to U+0020 at either end, control characters included, whereas trimBlanks cuts
// only the four blank units.
QString trimUpToSpace(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= kSpace)
        ++b;
    while (e > b && text[e - 1].unicode() <= kSpace)
        --e;
    return text.mid(b, e - b);
}

QString trimBlanks(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text[b].unicode()))
        ++b;
    while (e > b && isBlank(text[e - 1].unicode()))
        --e;
    return text.mid(b, e - b);
}

// Index just after the tag that starts at i ("<" to the next ">", else the end).
qsizetype skipTag(const QString &text, qsizetype i)
{
    // An unclosed "<" makes the whole rest of the text one tag.
    const qsizetype close = text.indexOf(u'>', i + 1);
    return close < 0 ? text.size() : close + 1;
}

qsizetype charUnits(const QString &text, qsizetype i)
{
    // A high surrogate followed by a low one is one character of two units; a lone surrogate
    // counts as one unit.
    return (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
}

int charColumns(char16_t c)
{
    // Each unit from 0x80 counts as two display columns, and ASCII as one.
    return c >= 0x80 ? 2 : 1;
}

// The buffer's text, every counted unit included.
QString bufferText(const TMuBufUni &buffer)
{
    // Uses size() rather than the first NUL, so embedded zero units are kept.
    return buffer.get() ? QString(reinterpret_cast<const QChar *>(buffer.get()), buffer.size()) : QString();
}

bool storeText(TMuBufUni &buffer, const QString &text)
{
    return buffer.set(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<int>(text.size()));
}

// The range functions on buffers refuse sources beyond this many units.
bool rangeSourceAccepted(const TMuBufUni *buffer)
{
    // A null buffer, an empty one and one over kMaxRangeSource units are all refused.
    return buffer && buffer->get() && buffer->size() > 0 && buffer->size() <= kMaxRangeSource;
}

} // namespace

// ---- Comparison and search ------------------------------------------------------------

int wstrcmpi(const char16_t *first, const char16_t *second)
{
    // ~0u as the count lets the comparison run until the first difference or the shared NUL.
    return wstrncmpi(first, second, ~0u);
}

int wstrncmpi(const char16_t *first, const char16_t *second, unsigned n)
{
    // A null pointer compares as an empty text.
    static constexpr char16_t empty = 0;
    const char16_t *a = first ? first : &empty;
    const char16_t *b = second ? second : &empty;
    for (unsigned i = 0; i < n; ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return int(b[i]) - int(a[i]);
        // Both texts ended together after matching, so they are equal.
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

const char16_t *strstri(const char16_t *text, const char16_t *find, int, int n)
{
    if (!text || !find || !*find || n == 0)
        return nullptr;
    // A negative n compares the whole of find; otherwise only its first n units must match.
    const unsigned count = n < 0 ? static_cast<unsigned>(unitLength(find)) : static_cast<unsigned>(n);
    const char16_t first = foldAscii(*find);
    // The folded first unit is checked cheaply before the full wstrncmpi at that position.
    for (const char16_t *p = text; *p; ++p) {
        if (foldAscii(*p) == first && wstrncmpi(p, find, count) == 0)
            return p;
    }
    return nullptr;
}

char16_t *strstri(char16_t *text, const char16_t *find, int ignored, int n)
{
    return const_cast<char16_t *>(strstri(static_cast<const char16_t *>(text), find, ignored, n));
}

const char16_t *strrstr(const char16_t *end, int n, const char16_t *find)
{
    if (!end || !find || !*find || n <= 0)
        return nullptr;
    const size_t len = unitLength(find);
    // The first candidate ends exactly at end, and each next one starts one unit earlier while
    // find still fits within the n units before end. The match nearest end wins, compared exactly
    // and without folding.
    for (size_t back = len; back <= static_cast<size_t>(n); ++back) {
        const char16_t *candidate = end - back;
        if (std::memcmp(candidate, find, len * sizeof(char16_t)) == 0)
            return candidate;
    }
    return nullptr;
}

const char16_t *MemPtr(const char16_t *data, int n, const void *pattern, int m)
{
    if (!data || !pattern || m <= 0)
        return nullptr;
    for (int i = 0; i < n - m; ++i) {
        if (std::memcmp(data + i, pattern, static_cast<size_t>(m)) == 0)
            return data + i;
    }
    return nullptr;
}

// ---- Replacement ----------------------------------------------------------------------

QString Str_Replace(const QString &text, const QString &find, const QString &repl)
{
    return replaceIgnoringCase(text, find, repl, true);
}

QString Str_Replace2(const QString &text, const QString &find, const QString &repl, int all)
{
    return replaceIgnoringCase(text, find, repl, all != 0);
}

QString Str_Replace3(const QString &text, const QString &find, const QString &repl)
{
    // all = 1 replaces every occurrence, as Str_Replace does, but through a TMuBufUni copy.
    TMuBufUni buffer(text);
    szStr_Replace(&buffer, find, repl, 1);
    return bufferText(buffer);
}

bool szStr_Replace(TMuBufUni *buffer, QStringView find, QStringView repl, int all)
{
    if (!buffer)
        return false;
    // Nothing to search for, or nothing to search in, counts as success.
    if (find.isEmpty() || buffer->size() == 0)
        return true;
    try {
        const QString text = bufferText(*buffer);
        const QString replaced = replaceIgnoringCase(text, find, repl, all != 0);
        // The buffer is rewritten only when the text changed; an unchanged result returns true
        // without storing.
        return replaced == text || storeText(*buffer, replaced);
    } catch (const std::bad_alloc &) {
        qWarning("szStr_Replace: out of memory; the buffer is unchanged");
        return false;
    }
}

bool szStr_ReplaceSmall(char16_t *text, QStringView find, QStringView repl, int all)
{
    // The work is done in place, so repl may not be longer than find; the write pointer then never
    // passes the read pointer.
    if (!text || find.isEmpty() || repl.size() > find.size())
        return false;
    const qsizetype m = find.size();
    char16_t *write = text;
    const char16_t *read = text;
    bool replaced = false;
    while (*read) {
        // Once one replacement has been made with all == 0, matching stays off and the rest is
        // copied as it is.
        bool match = (all || !replaced);
        for (qsizetype k = 0; match && k < m; ++k)
            match = read[k] && foldAscii(read[k]) == foldAscii(find[k].unicode());
        if (match) {
            for (QChar c : repl)
                *write++ = c.unicode();
            read += m;
            replaced = true;
        } else {
            *write++ = *read++;
        }
    }
    *write = 0;
    return replaced;
}

void szStrDelChar(char16_t *text, int c)
{
    // The loop stops at the terminator, so a zero unit could never match.
    if (!text || c == 0)
        return;
    char16_t *write = text;
    for (const char16_t *read = text; *read; ++read) {
        if (*read != c)
            *write++ = *read;
    }
    *write = 0;
}

QString StrDelChar(const QString &text, int c)
{
    // A value outside one UTF-16 unit cannot occur in the text, so the text is returned as it is.
    if (c < 0 || c > 0xFFFF)
        return text;
    QString out = text;
    out.remove(QChar(char16_t(c)));
    return out;
}

void szStrReplaceChar(char16_t *text, int from, int to)
{
    // to is cut to 16 bits, and a zero to would end the text at the first replaced unit.
    if (!text || from == 0)
        return;
    for (char16_t *p = text; *p; ++p) {
        if (*p == from)
            *p = char16_t(to);
    }
}

QString StrReplaceChar(const QString &text, int from, int to)
{
    if (from < 0 || from > 0xFFFF)
        return text;
    QString out = text;
    out.replace(QChar(char16_t(from)), QChar(char16_t(to)));
    return out;
}

// ---- Digit filters, trimming and byte classes -------------------------------------------

QString GetStrNum(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (isAsciiDigit(c.unicode()) || c == u'-')
            out += c;
    }
    return out;
}

QString GetStrToNum(const QString &text)
{
    QString out;
    // Only a leading "-" is kept, as a sign; "-12-34" gives "-1234", while GetStrNum keeps every
    // dash.
    if (text.startsWith(u'-'))
        out += u'-';
    for (QChar c : text) {
        if (isAsciiDigit(c.unicode()))
            out += c;
    }
    return out;
}

int StrCut(char16_t *text)
{
    return cutTrailingBlanks(text);
}

int AnsiStrCut(char *text)
{
    return cutTrailingBlanks(text);
}

QStringView StrTrimBlanks(QStringView text)
{
    text = StrTrimBlanksLeft(text);
    while (!text.isEmpty() && isBlank(text.back().unicode()))
        text.chop(1);
    return text;
}

QStringView StrTrimBlanksLeft(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front().unicode()))
        text = text.sliced(1);
    return text;
}

const char16_t *StrBeg(const char16_t *text)
{
    return firstBlank(text, false);
}

char16_t *StrBeg(char16_t *text)
{
    return firstBlank(text, false);
}

const char *StrBeg_Ansi(const char *text)
{
    return firstBlank(text, false);
}

char *StrBeg_Ansi(char *text)
{
    return firstBlank(text, false);
}

const char16_t *StrBegSpc(const char16_t *text)
{
    return firstBlank(text, true);
}

char16_t *StrBegSpc(char16_t *text)
{
    return firstBlank(text, true);
}

const char *StrBegSpc_Ansi(const char *text)
{
    return firstBlank(text, true);
}

char *StrBegSpc_Ansi(char *text)
{
    return firstBlank(text, true);
}

QString StrCutTailEsc(const QString &text)
{
    // Only one trailing backslash is removed.
    return text.endsWith(u'\\') ? text.chopped(1) : text;
}

int GetStrCodeType(const char *text, int i)
{
    if (!text || i < 0)
        return -1;
    // The walk starts at byte 0 because a byte's type depends on what came before it. A byte at or
    // above 0x80 is a lead (1), and the byte right after a lead is a trail (2) even below 0x80;
    // the rest are single (0). For bytes B0 41 41, index 1 is 2 and index 2 is 0. An index at or
    // past the NUL gives -1.
    bool afterLead = false;
    for (int k = 0;; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[k]);
        if (b == 0)
            return -1;
        const int type = afterLead ? 2 : (b >= 0x80 ? 1 : 0);
        if (k == i)
            return type;
        afterLead = type == 1;
    }
}

int GetStrPos(const QString &text, int n, bool exact)
{
    const qsizetype len = text.size();
    // n is a character count, and 0 means no cut point, which is also what an n at or past the
    // length gives.
    if (n <= 0 || n >= len || len > std::numeric_limits<int>::max())
        return 0;

    qsizetype m = len;
    int chars = 0;
    // Characters are counted outside tags, and m becomes the unit just after the nth.
    // "<b>abc</b>de" with n 2 gives m = 5.
    for (qsizetype i = 0; i < len;) {
        if (text[i] == u'<') {
            i = skipTag(text, i);
            continue;
        }
        i += charUnits(text, i);
        if (++chars == n) {
            m = i;
            break;
        }
    }
    // A cut at the very end is no cut.
    if (m <= 0 || m >= len)
        return 0;
    if (exact)
        return static_cast<int>(m);

    // The second pass counts display columns and breaks at a space. It returns the space itself
    // when the columns equal n there, and otherwise the unit after the previous space. "ab cd ef"
    // with n 4 returns 3, so the break falls before "cd".
    int columns = 0;
    qsizetype afterLastSpace = -1;
    for (qsizetype i = 0; i < len;) {
        const char16_t c = text[i].unicode();
        if (c == u'<') {
            i = skipTag(text, i);
            continue;
        }
        if (c == u' ') {
            if (columns >= n)
                return static_cast<int>(columns == n || afterLastSpace < 0 ? i : afterLastSpace);
            afterLastSpace = i + 1;
        }
        columns += charColumns(c);
        i += charUnits(text, i);
    }
    // When no space comes at or after n columns, the last space is used if the text is wider than
    // n; otherwise the length is returned.
    return static_cast<int>(columns > n && afterLastSpace >= 0 ? afterLastSpace : len);
}

// ---- Ranges ---------------------------------------------------------------------------

QString GetStr_Range(const QString &text, const QString &begin, const QString &end)
{
    return rangeText(text, findRange(text, begin, end)).toString();
}

QString GetStr_Range2(const QString &text, const QString &begin, const QString &end, int, int nBegin,
                      int nEnd)
{
    try {
        const QStringView b =
            nBegin < 0 ? QStringView(begin) : QStringView(begin).first(qMin<qsizetype>(nBegin, begin.size()));
        const QStringView e =
            nEnd < 0 ? QStringView(end) : QStringView(end).first(qMin<qsizetype>(nEnd, end.size()));
        const Range r = findRange(text, b, e);
        if (r.start < 0)
            return QString();
        // Unlike GetStr_Range, a missing end marker yields everything from the begin marker on.
        return r.end < 0 ? text.sliced(r.start) : text.sliced(r.start, r.end - r.start);
    } catch (const std::bad_alloc &) {
        return QString();
    }
}

bool szGetStr_Range(TMuBufUni *out, TMuBufUni *src, QStringView begin, QStringView end)
{
    if (!out || !rangeSourceAccepted(src) || begin.isEmpty() || end.isEmpty())
        return false;
    try {
        const QStringView text(src->get(), src->size());
        const QStringView found = rangeText(text, findRange(text, begin, end));
        if (found.isEmpty())
            return false;
        // When out and src are the same buffer, found points into it, so it is first copied into a
        // QString before being stored.
        if (out == src)
            return storeText(*out, found.toString());
        return out->set(found.utf16(), static_cast<int>(found.size()));
    } catch (const std::exception &e) {
        qWarning("szGetStr_Range: %s", e.what());
        return false;
    }
}

bool szStr_Replace_Range(TMuBufUni *buffer, QStringView begin, QStringView end, QStringView repl)
{
    if (!rangeSourceAccepted(buffer) || begin.isEmpty() || end.isEmpty())
        return false;
    try {
        bool changed = false;
        const QString replaced = replaceRanges(bufferText(*buffer), begin, end, repl, changed);
        // Returns true only when something was replaced and stored.
        return changed && storeText(*buffer, replaced);
    } catch (const std::exception &e) {
        qWarning("szStr_Replace_Range: %s", e.what());
        return false;
    }
}

QString Str_Replace_Range(const QString &text, const QString &begin, const QString &end, const QString &repl)
{
    bool changed = false;
    return replaceRanges(text, begin, end, repl, changed);
}

// ---- Keyed lookups and conversions ------------------------------------------------------

QString GetMsgFromList(const QString &name, const QStringList *list)
{
    if (!list || name.isEmpty())
        return QString();
    for (const QString &line : *list) {
        const qsizetype eq = line.indexOf(u'=');
        // The key must match the whole text before the first "=", case ignored, and the first
        // matching line wins.
        if (eq < 0 || QStringView(line).first(eq).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        return line.size() <= 2 ? QString() : line.sliced(eq + 1);
    }
    return QString();
}

QString GetMsgFromList(const QString &name, const QStringList &list)
{
    return GetMsgFromList(name, &list);
}

QString GetMsgFromBuffer(const QString &name, const QString &text)
{
    QString lines = text;
    // CRLF is changed to LF before any lone CR, so a CRLF does not leave an empty line between two
    // lines.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    const QStringList list = lines.split(u'\n');
    return GetMsgFromList(name, &list);
}

QString GetFileName(const QString &title)
{
    // Tags are stripped before the entities are decoded, so a decoded "&lt;" is never taken as a
    // tag opener.
    QString s = Str_Replace_Range(title, QStringLiteral("<"), QStringLiteral(">"), QString());
    static const std::pair<const char *, const char *> steps[] = {
        {"&nbsp;", " "}, {"&quot;", ""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"\n", ""},
        {"\r", ""},      {"\t", ""},     {"\\", ""},    {"/", ""},     {":", ""},      {"*", ""},
        {"?", ""},       {"\"", ""},     {"'", ""},     {"<", "["},    {">", "]"},     {"|", ""},
        {"[", ""},       {"]", ""},      {"=", "-"},    {"!", ""},
    };
    // The steps run in table order over the whole text with Str_Replace. "&lt;" becomes "<", then
    // "[", and is finally deleted with the brackets. Because "&amp;" comes after "&lt;",
    // "&amp;lt;" ends as the literal "&lt;".
    for (const auto &[find, repl] : steps)
        s = Str_Replace(s, QLatin1String(find), QLatin1String(repl));
    return trimBlanks(s);
}

QString BinToStr(const char16_t *data, int n)
{
    if (!data || n <= 0)
        return QString();
    QString out(qsizetype(n) * 2, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        // Only the low byte of each unit is kept, written as two letters from A to P with the high
        // nibble first; 0x3F gives "DP".
        const unsigned low = data[i] & 0xFFu;
        out[2 * i] = QChar(char16_t(u'A' + (low >> 4)));
        out[2 * i + 1] = QChar(char16_t(u'A' + (low & 0xFu)));
    }
    return out;
}

bool StrToBin(char16_t *text, int &n)
{
    n = 0;
    if (!text)
        return false;
    auto isPairLetter = [](char16_t c) { return c >= u'A' && c <= u'P'; };
    const char16_t *read = text;
    // Decodes in place, each pair of letters from A to P becoming one unit, so "DP" gives 0x3F.
    // The output never overtakes the input because two letters make one unit.
    while (isPairLetter(read[0]) && isPairLetter(read[1])) {
        text[n++] = char16_t((read[0] - u'A') * 16 + (read[1] - u'A'));
        read += 2;
    }
    // Returns true only when every unit was part of a decoded pair.
    const bool whole = *read == 0;
    text[n] = 0;
    return whole;
}

int ConvUniCode(char16_t *out, const char16_t *text, int n)
{
    if (!out)
        return 0;
    if (!text)
        n = 0;
    else if (n < 0)
        n = static_cast<int>(unitLength(text));
    // Each unit is followed by a zero unit, so out needs room for 2n + 2 units; the returned count
    // includes the two closing zeros.
    for (int i = 0; i < n; ++i) {
        out[2 * i] = text[i];
        out[2 * i + 1] = 0;
    }
    out[2 * n] = 0;
    out[2 * n + 1] = 0;
    return 2 * n + 2;
}

QByteArray WideToStr(const QString &text)
{
    return AnsiCodePage::toAnsi(text);
}

QString UrlDecode_Json(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype len = text.size();
    for (qsizetype i = 0; i < len; ++i) {
        if (text[i] == u'\\' && i + 5 < len && text[i + 1] == u'u') {
            int value = 0;
            bool hex = true;
            for (int k = 2; k < 6 && hex; ++k) {
                const int v = hexValue(text[i + k].unicode());
                hex = v >= 0;
                value = value * 16 + v;
            }
            if (hex) {
                out += QChar(char16_t(value));
                i += 5;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString Str_Decode(const QString &text)
{
    // A letter that is not a hex digit counts as 0, so "%G1" decodes to unit 0x01.
    auto digitValue = [](char16_t c) {
        const int v = hexValue(c);
        return v < 0 ? 0 : v;
    };
    auto isAlnum = [](char16_t c) { return isAsciiDigit(c) || isAsciiLetter(c); };
    QString out;
    const qsizetype len = text.size();
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'+') {
            out += u' ';
        } else if (c == u'%' && i + 2 < len && isAlnum(text[i + 1].unicode()) &&
                   isAlnum(text[i + 2].unicode())) {
            const int value = 16 * digitValue(text[i + 1].unicode()) + digitValue(text[i + 2].unicode());
            // An escape decoding to 0, such as "%00", ends the text at that point.
            if (value == 0)
                break;
            out += QChar(char16_t(value));
            i += 2;
        } else {
            out += QChar(c);
        }
    }
    // The decoded text is trimmed of units up to U+0020 at both ends.
    return trimUpToSpace(out);
}

QString GetMsgFromErrorCode(unsigned code)
{
    // The message comes from the standard library's system error category for this code.
    return QString::fromStdString(std::system_category().message(static_cast<int>(code)));
}

QString GetDataLen(const QString &text, int n, bool keepDoubleByte)
{
    if (n <= 0)
        return QString();
    qsizetype len = qMin<qsizetype>(n, text.size());
    // With keepDoubleByte set, a cut that would split a surrogate pair drops the high half too.
    // Trailing blanks are then cut, so "ab  cd" with n 4 gives "ab".
    if (keepDoubleByte && len > 0 && len < text.size() && text[len - 1].isHighSurrogate() &&
        text[len].isLowSurrogate())
        --len;
    while (len > 0 && isBlank(text[len - 1].unicode()))
        --len;
    return text.first(len);
}
