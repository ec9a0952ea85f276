/*
 * Reads, edits and writes caption lists of tagged SAMI text, plain text lines and S2K scripts,
 * keyed in a TMuHash by sync times written as nine-character right-justified names. For SAMI and
 * plain text, readSami strips markup and cuts the text into one caption per line. For S2K scripts,
 * readS2k gathers lines under each time start. Both fire OnReadBegin and OnRead progress, and
 * through finishRead they fire OnChange for every entry and then OnReadEnd. m_busy is set during a
 * read, which blocks another read, silences error reports and stops addSync from overwriting
 * entries. Add, Edit and the list merges go through addSync and editSync, which consult OnAdd and
 * OnEdit, and Save fills the body template for each caption through GetText before encoding and
 * writing the whole file.
 */
#include "controls/MuCaption.h"

#include "hancode/MuHanCode.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int ListRoom = 10240;
// The number of leading bytes passesTextCheck samples.
constexpr qsizetype TextCheckBytes = 2047;
// The strftime buffer; a stamp that does not fit comes back empty, because strftime then returns
// 0.
constexpr int StampRoom = 200;
// Removing ranges can join the ends of two into a new one; a few passes settle any
// real file, and a bound keeps a hostile one linear.
constexpr int MaxRangePasses = 16;
// Marks a line break inside a caption while the text is cut into sync blocks; storedCaption turns
// it back into a line break.
constexpr char16_t CaptionBreak = u'\x04';
const QString BreakTag = QStringLiteral("<BR>");

struct Caption {
    int sync;
    QString text;
};

// The class library's strict integer conversion: optional leading blanks and sign, then
// decimal digits only; the value must fit a nine-character name.
bool parseSync(QStringView text, int64_t &value)
{
    // Only spaces are skipped before the sign, and digits must run to the end, so trailing blanks
    // fail. A sign alone or an empty text fails, and the MaxSync check inside the loop stops v
    // from overflowing.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > TMuCaption::MaxSync)
            return false;
    }
    value = negative ? -v : v;
    return value >= TMuCaption::MinSync;
}

bool inSyncRange(int64_t sync)
{
    return sync >= TMuCaption::MinSync && sync <= TMuCaption::MaxSync;
}

// A number that orders syncs as their names (GetSyncWidth) order: blanks before "-"
// before digits, four bits a character.
uint64_t nameOrder(int sync)
{
    char digits[16];
    const char *end = std::to_chars(digits, digits + sizeof digits, sync).ptr;
    uint64_t order = 0;
    // Blanks give nibble 0, "-" gives 1 and the digits 2 to 11. Example: 5 orders as 0x7, -5 as
    // 0x17 and 42 as 0x64, so 5 < -5 < 42, just as the padded names compare.
    for (auto blanks = 9 - (end - digits); blanks > 0; --blanks)
        order <<= 4;
    for (const char *c = digits; c < end; ++c)
        order = order << 4 | (*c == '-' ? 1u : uint64_t(*c - '0') + 2);
    return order;
}

int syncOfName(QStringView name, bool &ok)
{
    int64_t v = 0;
    // Names are trimmed because they are padded with spaces; a name that fails to parse leaves ok
    // false and returns 0.
    ok = parseSync(name.trimmed(), v);
    return int(v);
}

// The entries of a caption list, copied so that handlers may change the list meanwhile.
std::vector<Caption> entries(const TMuHash &list)
{
    std::vector<Caption> out;
    out.reserve(size_t(list.count));
    for (int i = 0; i < list.count; ++i) {
        bool ok = false;
        const int sync = syncOfName(list.names.at(i), ok);
        // Entries whose name does not parse as a sync are left out.
        if (ok)
            out.push_back({sync, list.values.at(i)});
    }
    return out;
}

bool isLineBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

QString trimBlanks(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isLineBlank(text[b]))
        ++b;
    while (e > b && isLineBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b).toString();
}

QString cutTrailingBlanks(QStringView text)
{
    qsizetype e = text.size();
    // Wider than isLineBlank: every code up to the space is cut, control characters included.
    while (e > 0 && text[e - 1].unicode() <= 0x20)
        --e;
    return text.left(e).toString();
}

bool startsWithNoCase(QStringView text, qsizetype at, QStringView prefix)
{
    return at < text.size() && text.mid(at).startsWith(prefix, Qt::CaseInsensitive);
}

// Lines at CR LF, LF or CR; a final line end adds no empty line.
QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start).toString());
        // CR LF counts as one break, while a lone CR or LF ends a line by itself, so "a\r\rb"
        // gives "a", "" and "b".
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is the final line; empty text gives no lines.
    if (start < text.size())
        lines.append(text.mid(start).toString());
    return lines;
}

// The lines of text as splitLines cuts them, as views into it.
std::vector<QStringView> lineViews(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.push_back(text.sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.sliced(start));
    return lines;
}

// The lines of text (as splitLines cuts them), each followed by a line feed.
// Done in place: the text of a large file is not copied again.
void toUnixLines(QString &text)
{
    if (text.contains(u'\r')) {
        QChar *data = text.data();
        qsizetype to = 0;
        // Each CR becomes an LF and an LF right after it is skipped; to never passes i, so writes
        // never overtake reads. Example: "a\r\nb\rc" becomes "a\nb\nc", and then a closing LF is
        // added.
        for (qsizetype i = 0; i < text.size(); ++i, ++to) {
            const bool carriageReturn = data[i] == u'\r';
            data[to] = carriageReturn ? QChar(u'\n') : data[i];
            if (carriageReturn && i + 1 < text.size() && data[i + 1] == u'\n')
                ++i;
        }
        text.truncate(to);
    }
    // Empty text stays empty.
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
}

// Each line followed by a line feed.
QString joinLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + u'\n';
    return text;
}

// Removes every range from open to the next close, both included, ASCII case ignored.
// The text is compacted in place: what is still to be searched lies after what is
// already kept.
void removeRanges(QString &text, QStringView open, QStringView close)
{
    for (int pass = 0; pass < MaxRangePasses; ++pass) {
        qsizetype kept = 0;
        qsizetype from = 0;
        bool removed = false;
        for (;;) {
            const qsizetype at = text.indexOf(open, from, Qt::CaseInsensitive);
            const qsizetype end = at < 0 ? -1 : text.indexOf(close, at + open.size(), Qt::CaseInsensitive);
            const qsizetype stop = end < 0 ? text.size() : at;
            // Until the first removal, kept equals from and nothing needs copying. Example: "x<P
            // a>y<P b>z" with "<P " and ">" keeps "x", then copies "y" and "z" down and truncates
            // to "xyz".
            if (removed) {
                QChar *data = text.data();
                std::copy(data + from, data + stop, data + kept);
            }
            kept += stop - from;
            if (end < 0)
                break;
            from = end + close.size();
            removed = true;
        }
        // A pass with no match ends the loop. Otherwise the shortened text is searched again, up
        // to MaxRangePasses times, so a range made by joining two ends is also removed.
        if (!removed)
            break;
        text.truncate(kept);
    }
}

// Where the first range from open to the next close lies, both included: its start
// and length, or a length of -1 when there is none.
std::pair<qsizetype, qsizetype> firstRangeAt(const QString &text, QStringView open, QStringView close)
{
    const qsizetype at = text.indexOf(open, 0, Qt::CaseInsensitive);
    const qsizetype end = at < 0 ? -1 : text.indexOf(close, at + open.size(), Qt::CaseInsensitive);
    return end < 0 ? std::pair<qsizetype, qsizetype>{0, -1} : std::pair{at, end + close.size() - at};
}

// The first range from open to the next close, both included; "" when there is none.
QString firstRange(const QString &text, QStringView open, QStringView close)
{
    const auto [at, length] = firstRangeAt(text, open, close);
    return length < 0 ? QString() : text.mid(at, length);
}

// Keeps only the first range from open to the next close; nothing when there is none.
void keepFirstRange(QString &text, QStringView open, QStringView close)
{
    const auto [at, length] = firstRangeAt(text, open, close);
    if (length < 0) {
        text.clear();
        return;
    }
    // Truncating first and then removing the head leaves only the range. Without a range the text
    // is cleared, so a SAMI file with no BODY section reads as an empty list.
    text.truncate(at + length);
    text.remove(0, at);
}

// One pass: each pair of consecutive line feeds becomes one.
void collapseLineFeedPairs(QString &text)
{
    if (!text.contains(u"\n\n"))
        return;
    QChar *data = text.data();
    qsizetype to = 0;
    // A single pass: three line feeds become two, and four also become two.
    for (qsizetype i = 0; i < text.size(); ++i, ++to) {
        data[to] = data[i];
        if (data[i] == u'\n' && i + 1 < text.size() && data[i + 1] == u'\n')
            ++i;
    }
    text.truncate(to);
}

// One sync block per line: every "<SYNC " starts a line (a line break before it ends
// the line before), and every other line break becomes a placeholder inside its
// caption, in place. The lines are views into text.
std::vector<QStringView> syncBlockLines(QString &text)
{
    std::vector<QStringView> lines;
    QChar *data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const bool syncFollows =
            i + 1 < size && data[i + 1] == u'<' && startsWithNoCase(text, i + 1, u"<SYNC ");
        if (syncFollows) {
            // The views point into text's buffer; nothing in the loop resizes text, and the caller
            // must keep text unchanged while it uses them.
            lines.push_back(QStringView(data + start, (data[i] == u'\n' ? i : i + 1) - start));
            start = i + 1;
        } else if (data[i] == u'\n') {
            data[i] = CaptionBreak;
        }
    }
    if (start < size)
        lines.push_back(QStringView(data + start, size - start));
    return lines;
}

// A caption read from a SAMI or text line, in stored form.
QString storedCaption(QStringView text)
{
    // A single-line caption is only trimmed; a caption that is just "&nbsp;" or "<BR>" is stored
    // as empty text.
    if (!text.contains(CaptionBreak) && !text.contains(u'\r') && !text.contains(u'\n')) {
        QString caption = trimBlanks(text);
        if (caption.compare(u"&nbsp;", Qt::CaseInsensitive) == 0 ||
            caption.compare(BreakTag, Qt::CaseInsensitive) == 0)
            return {};
        return caption;
    }
    QString caption = text.toString();
    caption.replace(CaptionBreak, u'\n');
    caption.remove(u'\r');
    // Blanks and "<BR>" tags before a line break add nothing to it.
    QStringList lines = caption.split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QString &line = lines[i];
        // This repeats until neither a blank nor a tag ends the line, so "a <BR> " is cut to "a".
        // The tag test is case-sensitive, and readSami has already written "<BR>" in capitals.
        for (bool cut = true; cut;) {
            cut = false;
            while (line.endsWith(u' ')) {
                line.chop(1);
                cut = true;
            }
            while (line.endsWith(BreakTag)) {
                line.chop(BreakTag.size());
                cut = true;
            }
        }
    }
    caption = trimBlanks(lines.join(u'\n'));
    // Line breaks are stored as "<BR>" tags.
    caption.replace(u'\n', BreakTag);
    if (caption.compare(u"&nbsp;", Qt::CaseInsensitive) == 0 ||
        caption.compare(BreakTag, Qt::CaseInsensitive) == 0)
        return {};
    return caption;
}

// A SAMI line's sync text (into sync) and its caption text.
QStringView splitSyncBlock(QStringView line, QString &sync)
{
    sync.resize(0);
    const qsizetype gt = line.indexOf(u'>');
    if (gt < 0)
        return line;
    // Every digit and "-" up to the first ">" is collected, wherever it stands in the tag: "<SYNC
    // Start=1500>Hello" gives "1500" and the caption "Hello".
    for (qsizetype i = 0; i <= gt; ++i) {
        if ((line[i] >= u'0' && line[i] <= u'9') || line[i] == u'-')
            sync += line[i];
    }
    return line.sliced(gt + 1);
}

// The file's bytes, or false when it cannot be read or is too large.
bool readBytes(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    // The size is checked before reading, so an oversized file is never loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > TMuCaption::MaxFileBytes)
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// 8-bit text: UTF-8 after its byte-order mark, else CP949; decoded straight into the
// string (a decoder writes at most one unit per byte, and a NUL).
QString decode(const QByteArray &bytes)
{
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = QByteArrayView(bytes).sliced(utf8 ? 3 : 0);
    QString text(body.size() + 1, Qt::Uninitialized);
    auto *to = reinterpret_cast<char16_t *>(text.data());
    int count = 0;
    if (utf8)
        HanEncode_UTF8ToUnicode(to, count, body.data(), int(body.size()));
    else
        HanEncode_KsToUnicode(to, count, body.data(), int(body.size()));
    // count receives the number of UTF-16 units written, and the string is cut to it.
    text.truncate(count);
    return text;
}

// The file's text, NUL bytes left out.
bool readText(const QString &path, QString &text)
{
    QByteArray bytes;
    if (!readBytes(path, bytes))
        return false;
    // NUL bytes are dropped before decoding, so a stray zero byte neither ends the text nor
    // reaches a caption.
    bytes.removeIf([](char c) { return c == '\0'; });
    text = decode(bytes);
    return true;
}

bool readLines(const QString &path, QStringList &lines)
{
    QString text;
    if (!readText(path, text))
        return false;
    lines = splitLines(text);
    return true;
}

// Readable 8-bit text: the file opens and at most one in sixteen of its first bytes
// is zero (a stray NUL is no reason to refuse a caption file; UTF-16 text and
// binary files are far above that).
bool passesTextCheck(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(TextCheckBytes);
    // Example: 2047 sampled bytes allow up to 127 zeros, and an empty file passes.
    return head.count('\0') * 16 <= head.size();
}

} // namespace

TMuCaption::TMuCaption(QObject *owner) : QObject(owner), m_list(std::make_unique<TMuHash>(ListRoom))
{
    // The update stamp is taken when the object is made.
    m_updateTime = GetTimeString();
}

TMuCaption::~TMuCaption() = default;

void TMuCaption::newList()
{
    m_list = std::make_unique<TMuHash>(ListRoom);
}

void TMuCaption::reportError(const QString &path, const char *what)
{
    // Nothing is reported while a read runs, so errors raised inside handlers during a read stay
    // silent.
    if (!m_busy && OnErrorOpen)
        OnErrorOpen(this, path + QString::fromUtf8(what));
}

bool TMuCaption::failRead(const QString &path)
{
    newList();
    // m_busy is cleared before the report, so the error reaches OnErrorOpen and a new read is
    // allowed. An empty path, as Apply passes, reports nothing, and the list is left empty either
    // way.
    m_busy = false;
    if (!path.isEmpty())
        reportError(path, " 파일을 읽을 수 없습니다.");
    return false;
}

bool TMuCaption::Open(const QString &path)
{
    // A running read, a path that is not a file, or a file failing the zero-byte test returns
    // false without a report.
    if (m_busy || !QFileInfo(path).isFile() || !passesTextCheck(path))
        return false;
    // The ".s2k" extension, case ignored, selects the script reader; every other file is read as
    // SAMI or plain text.
    if (path.endsWith(QStringLiteral(".s2k"), Qt::CaseInsensitive))
        return OpenS2k(path);
    QString text;
    try {
        if (!readText(path, text)) {
            reportError(path, " 파일을 읽을 수 없습니다.");
            return false;
        }
        toUnixLines(text);
        return readSami(std::move(text), Source::File, path);
    } catch (const std::bad_alloc &) {
        return failRead(path);
    }
}

bool TMuCaption::Apply(const QStringList &lines)
{
    if (m_busy)
        return false;
    try {
        // Lines given directly always count as SAMI, see readSami.
        return readSami(joinLines(lines), Source::Lines, QString());
    } catch (const std::bad_alloc &) {
        return failRead(QString());
    }
}

bool TMuCaption::readSami(QString text, Source source, const QString &path)
{
    const bool fromFile = source == Source::File;
    // From a file, only text containing "<SAMI>" is read as captions; otherwise each line becomes
    // a caption at evenly spaced syncs.
    m_type = (!fromFile || text.contains(u"<SAMI>", Qt::CaseInsensitive)) ? ectCaption : ectText;
    // Only the first comment is taken. text.remove then removes every copy of that exact text, and
    // the comment later goes to OnReadInfo.
    const QString comment = fromFile ? firstRange(text, u"<!--", u"-->") : QString();
    if (!comment.isEmpty())
        text.remove(comment);
    if (fromFile && m_type == ectCaption)
        keepFirstRange(text, u"<BODY", u"</BODY>");
    // "<P " tags go whole, attributes included; title, script and style sections go with their
    // content.
    removeRanges(text, u"<P ", u">");
    removeRanges(text, u"<TITLE>", u"</TITLE>");
    removeRanges(text, u"<SCRIPT", u"</SCRIPT>");
    removeRanges(text, u"<STYLE", u"</STYLE>");
    for (const char16_t *tag : {u"<SAMI>", u"</SAMI>", u"<HEAD>", u"</HEAD>", u"<BODY>", u"</BODY>"})
        text.remove(QString::fromUtf16(tag), Qt::CaseInsensitive);
    for (const char16_t *tag : {u"<BR>", u"<FONT ", u"</FONT>", u" COLOR=", u" STYLE="}) {
        const QString capitals = QString::fromUtf16(tag);
        // Replacing each tag with itself, case ignored, writes it in capitals, so later
        // case-sensitive tests such as storedCaption's "<BR>" match.
        text.replace(capitals, capitals, Qt::CaseInsensitive);
    }
    text.remove(u'\r');

    // From here each return goes through failRead or finishRead, and both clear m_busy.
    m_busy = true;
    if (!comment.isEmpty() && OnReadInfo) {
        // OnReadInfo gets a copy, so a handler's change to it does not reach the text.
        QString info = comment;
        OnReadInfo(this, info);
    }
    collapseLineFeedPairs(text);
    // These views point into text, which is left unchanged until it is reset after the captions
    // are built.
    std::vector<QStringView> lines = m_type == ectCaption ? syncBlockLines(text) : lineViews(text);
    const int lineCount = int(lines.size());
    newList();
    if (OnReadBegin)
        OnReadBegin(this, 0, lineCount);

    // The captions go in together, with one sort, whatever order the file keeps its
    // syncs in; they are made in sync order, so that they lie in memory (and are
    // freed) in the order the list keeps them.
    struct Found {
        int sync;
        QStringView caption;
    };
    std::vector<Found> found;
    found.reserve(size_t(lineCount));
    QString syncText;
    int64_t added = 0;
    for (int i = 0; i < lineCount; ++i) {
        // Progress goes out every 100 lines, as 1, 101, 201 and so on.
        if (i % 100 == 0 && OnRead)
            OnRead(this, i + 1, lineCount);
        QStringView captionText = lines[size_t(i)];
        if (m_type == ectText)
            syncText = QString::number((added + 1) * m_addStep);
        else
            captionText = splitSyncBlock(captionText, syncText);
        // This is a text comparison: an empty text, "0" and any text starting with "-" become "1".
        if (syncText.isEmpty() || syncText.compare(u"0") <= 0)
            syncText = QStringLiteral("1");
        int64_t sync = 0;
        // A sync outside the range fails the whole read and empties the list; in text mode that
        // includes a step count that grows past MaxSync.
        if (!parseSync(syncText, sync))
            return failRead(path);
        // Empty caption text is skipped, but only after its sync has been checked.
        if (captionText.isEmpty())
            continue;
        found.push_back({int(sync), captionText});
        ++added;
    }
    // In the list's order; stable, and of equal syncs the last one read wins.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return nameOrder(a.sync) < nameOrder(b.sync); });
    std::vector<TMuHash::Pair> captions;
    captions.reserve(found.size());
    for (size_t k = 0; k < found.size(); ++k) {
        // After the stable sort, equal syncs sit together in read order, so taking the last of
        // each run keeps the last one read.
        if (k + 1 == found.size() || found[k + 1].sync != found[k].sync)
            captions.emplace_back(GetSyncWidth(found[k].sync), storedCaption(found[k].caption));
    }
    // The text is done with: its room serves the list's sort.
    found = {};
    lines = {};
    text = QString();
    // The captions go in already in name order, since nameOrder sorts the same way as the names.
    m_list->addAll(std::move(captions));
    finishRead(lineCount);
    return true;
}

bool TMuCaption::OpenS2k(const QString &path)
{
    if (m_busy)
        return false;
    if (!QFileInfo(path).isFile()) {
        reportError(path, " 파일이 존재하지 않습니다.");
        return false;
    }
    QStringList lines;
    try {
        if (!readLines(path, lines)) {
            reportError(path, " 파일을 읽을 수 없습니다.");
            return false;
        }
        return readS2k(lines, path);
    } catch (const std::bad_alloc &) {
        return failRead(path);
    }
}

bool TMuCaption::readS2k(const QStringList &source, const QString &path)
{
    m_busy = true;
    m_type = ectS2k;
    QStringList lines;
    for (const QString &line : source) {
        // Comment lines and ";" lines other than time starts are dropped first, so the counts sent
        // to OnRead cover only kept lines. A time start passes this filter only when "=" follows
        // "Start" directly, and each kept line is cut to MaxS2kLine.
        const bool comment = line.startsWith(u"//");
        const bool skipped =
            line.startsWith(u';') && !line.startsWith(u";set.Time.Start=", Qt::CaseInsensitive);
        if (!comment && !skipped)
            lines.append(line.left(MaxS2kLine));
    }
    const int lineCount = int(lines.size());
    newList();
    if (OnReadBegin)
        OnReadBegin(this, 0, lineCount);

    // The captions of the current sync gather here and go to the list when the sync
    // changes, so a long script is read in one pass.
    int64_t sync = -1;
    QString caption;
    bool gathered = false;
    // Writes the caption only if a line was gathered since the last time start.
    const auto flush = [&] {
        if (gathered)
            m_list->set(GetSyncWidth(int(sync)), caption);
        gathered = false;
    };
    for (int i = 0; i < lineCount; ++i) {
        if (i % 100 == 0 && OnRead)
            OnRead(this, i + 1, lineCount);
        const QString &line = lines[i];
        if (line.startsWith(u';')) {
            if (!line.startsWith(u";set.Time.Start", Qt::CaseInsensitive))
                continue;
            // 15 is the length of ";set.Time.Start"; blanks around the "=" are skipped.
            QStringView rest = QStringView(line).mid(15).trimmed();
            if (!rest.startsWith(u'='))
                continue;
            rest = rest.mid(1).trimmed();
            int64_t start = 0;
            // Only the leading digits count: "1500ms" gives 1500, and no digits give 0.
            for (qsizetype k = 0; k < rest.size() && rest[k] >= u'0' && rest[k] <= u'9'; ++k) {
                start = start * 10 + (rest[k].unicode() - u'0');
                if (start > MaxSync)
                    return failRead(path);
            }
            flush();
            // A start of 0 becomes sync 1.
            sync = start <= 0 ? 1 : start;
            // A sync met again continues from its stored caption, so its new lines are appended
            // after the old ones.
            caption = QString::fromUtf16(m_list->get(GetSyncWidth(int(sync))));
            continue;
        }
        // Lines before the first time start are ignored.
        if (sync < 0)
            continue;
        const QString text = cutTrailingBlanks(line);
        // Lines are joined with "<BR>". Once the caption reaches MaxS2kCaption no more lines are
        // appended, and the result is always cut to that length.
        if (caption.isEmpty())
            caption = text;
        else if (caption.size() < MaxS2kCaption)
            caption += BreakTag + text;
        caption.truncate(MaxS2kCaption);
        gathered = true;
    }
    flush();
    finishRead(lineCount);
    return true;
}

void TMuCaption::finishRead(int lineCount)
{
    // OnChange fires for every stored caption in list order, then OnReadEnd fires. m_busy is
    // cleared last, so handlers still see a read in progress.
    if (OnChange) {
        for (const Caption &c : entries(*m_list))
            OnChange(this, c.sync, c.text);
    }
    if (OnReadEnd)
        OnReadEnd(this, 0, lineCount);
    m_busy = false;
}

QString TMuCaption::GetText() const
{
    QString body;
    for (const QString &line : m_body)
        body += line + u'\n';
    QString text;
    for (const Caption &c : entries(*m_list)) {
        // The body template is repeated once per caption, with "($sync)" and "($text)" filled in
        // and case ignored; a sync at or below 0 is written as 1.
        QString block = body;
        block.replace(QStringLiteral("($sync)"), QString::number(c.sync <= 0 ? 1 : c.sync),
                      Qt::CaseInsensitive);
        QString caption = c.text;
        caption.remove(u'\r');
        caption.remove(u'\n');
        caption.replace(BreakTag, QStringLiteral("\n"), Qt::CaseInsensitive);
        caption = trimBlanks(caption);
        QString prepared;
        // An empty caption writes "&nbsp;" on a line of its own. Otherwise the text starts on a
        // new line and each caption line ends with "<BR>": "a<BR>b" becomes "\na<BR>\nb<BR>\n".
        if (caption.isEmpty()) {
            prepared = QStringLiteral("&nbsp;\n");
        } else {
            prepared = QStringLiteral("\n");
            for (const QString &line : caption.split(u'\n'))
                prepared += line + BreakTag + u'\n';
        }
        block.replace(QStringLiteral("($text)"), prepared, Qt::CaseInsensitive);
        text += block;
    }
    text.remove(u'\r');
    return text;
}

bool TMuCaption::Save(const QString &path)
{
    if (path.isEmpty())
        return false;
    try {
        QString head;
        for (const QString &line : m_head)
            head += line + u'\n';
        // The head and tail are built from m_head and m_tail, and OnSaveHead and OnSaveTail may
        // rewrite them before use.
        if (OnSaveHead)
            OnSaveHead(this, head);
        QString tail;
        for (const QString &line : m_tail)
            tail += line + u'\n';
        if (OnSaveTail)
            OnSaveTail(this, tail);
        QString all = head + GetText() + tail;
        all.remove(u'\r');
        QString file;
        // Every CR is dropped, and every line, the last one included, is then written with a CR LF
        // ending.
        for (const QString &line : splitLines(all))
            file += line + QStringLiteral("\r\n");
        int count = 0;
        const std::unique_ptr<char[]> bytes =
            HanEncode_UnicodeToKs(count, reinterpret_cast<const char16_t *>(file.utf16()), int(file.size()));
        // A null buffer from the encoder or a failed write returns false; the bytes go to SafeFile
        // in one call.
        return bytes && SafeFile::writeWhole(path, QByteArrayView(bytes.get(), count));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void TMuCaption::Clear()
{
    m_list->clear();
}

bool TMuCaption::addSync(int64_t sync, const QString &caption)
{
    // The range is checked first, so GetSyncWidth cannot return an empty name here.
    if (!inSyncRange(sync))
        return false;
    const bool exists = m_list->getIndex(GetSyncWidth(int(sync))) >= 0;
    // During a read an existing sync is never overwritten, and a new sync is added without asking
    // OnAdd.
    if (exists && m_busy)
        return false;
    QString syncText = QString::number(sync);
    QString text = caption;
    bool canChange = true;
    // Outside a read OnAdd is asked for every add. For an existing sync it gets a non-empty
    // question, and it may refuse through canChange or change the sync and the text.
    if (OnAdd && (exists || !m_busy)) {
        const QString msg = exists ? QStringLiteral("같은 싱크가 존재합니다.\n덮어쓰겠습니까?") : QString();
        OnAdd(this, msg, syncText, text, canChange);
    }
    int64_t target = 0;
    // The handler's sync text is parsed again, so a sync it set out of range makes the add fail.
    if (!canChange || !parseSync(syncText, target))
        return false;
    m_list->set(GetSyncWidth(int(target)), text);
    return true;
}

bool TMuCaption::Add(const QString &sync, const QString &caption)
{
    int64_t value = 0;
    return parseSync(sync, value) && addSync(value, caption);
}

bool TMuCaption::Add(int sync, const QString &caption)
{
    return addSync(sync, caption);
}

bool TMuCaption::editSync(int oldSync, int64_t newSync, const QString &caption)
{
    if (!inSyncRange(oldSync) || !inSyncRange(newSync))
        return false;
    const QString oldName = GetSyncWidth(oldSync);
    // An old sync that is not in the list makes this an add of the new sync.
    if (m_list->getIndex(oldName) < 0)
        return addSync(newSync, caption);
    QString oldText = QString::number(oldSync);
    QString newText = QString::number(newSync);
    QString text = caption;
    bool canChange = true;
    if (OnEdit)
        OnEdit(this, QString(), oldText, newText, text, canChange);
    int64_t target = 0;
    if (!canChange || !parseSync(newText, target))
        return false;
    // Removing before setting keeps the caption when a sync is edited to itself.
    m_list->remove(oldName);
    m_list->set(GetSyncWidth(int(target)), text);
    return true;
}

bool TMuCaption::Edit(const QString &oldSync, const QString &newSync, const QString &caption)
{
    int64_t oldValue = 0;
    int64_t newValue = 0;
    return parseSync(oldSync, oldValue) && parseSync(newSync, newValue) &&
           editSync(int(oldValue), newValue, caption);
}

bool TMuCaption::Edit(int oldSync, int newSync, const QString &caption)
{
    return editSync(oldSync, newSync, caption);
}

bool TMuCaption::Delete(const QString &sync)
{
    const QString name = GetSyncWidth(sync);
    // Text that is no valid sync returns false; a valid sync that is absent still returns true.
    if (name.isEmpty())
        return false;
    m_list->remove(name);
    return true;
}

bool TMuCaption::Delete(int sync)
{
    return Delete(QString::number(sync));
}

int TMuCaption::IndexOf(const QString &sync) const
{
    const QString name = GetSyncWidth(sync);
    return name.isEmpty() ? -1 : m_list->getIndex(name);
}

int TMuCaption::IndexOf(int sync) const
{
    return IndexOf(QString::number(sync));
}

QString TMuCaption::Get(const QString &sync) const
{
    const QString name = GetSyncWidth(sync);
    return name.isEmpty() ? QString() : QString::fromUtf16(m_list->get(name));
}

QString TMuCaption::Get(int sync) const
{
    return Get(QString::number(sync));
}

QString TMuCaption::EncodeCaption(const QString &text)
{
    // Trailing line blanks and every CR are dropped, and line feeds become tags: "a\r\nb\n" gives
    // "a<BR>b".
    qsizetype end = text.size();
    while (end > 0 && isLineBlank(text[end - 1]))
        --end;
    QString caption = text.left(end);
    caption.remove(u'\r');
    caption.replace(u'\n', BreakTag);
    return caption;
}

QString TMuCaption::DecodeCaption(const QString &text)
{
    QString caption = text;
    caption.remove(u'\r');
    caption.remove(u'\n');
    // Existing CRs and LFs are dropped first, so only "<BR>" and "<P>" tags, case ignored, make
    // line breaks.
    caption.replace(BreakTag, QStringLiteral("\n"), Qt::CaseInsensitive);
    caption.replace(QStringLiteral("<P>"), QStringLiteral("\n"), Qt::CaseInsensitive);
    return caption;
}

void TMuCaption::TagStrip()
{
    for (int i = 0; i < m_list->count; ++i) {
        const QString caption = m_list->values.at(i);
        QString text = caption;
        text.replace(BreakTag, QStringLiteral("\n"), Qt::CaseInsensitive);
        QString stripped;
        stripped.reserve(text.size());
        for (qsizetype k = 0; k < text.size(); ++k) {
            // A "<" with a later ">" starts a tag that is dropped up to that ">", while a "<"
            // without one stays. "<BR>" is turned into a line feed first and restored after, so
            // "a<FONT x>b</FONT><BR>c" gives "ab<BR>c".
            const qsizetype gt = text[k] == u'<' ? text.indexOf(u'>', k + 1) : -1;
            if (gt < 0)
                stripped += text[k];
            else
                k = gt;
        }
        stripped.replace(u'\n', BreakTag);
        // Only captions that changed are written back.
        if (stripped != caption)
            m_list->set(m_list->names.at(i), stripped);
    }
}

namespace {

// A list worth merging: not empty and not a single empty caption.
bool mergeable(const TMuHash *list)
{
    return list && list->count > 0 && !(list->count == 1 && list->values.at(0).isEmpty());
}

} // namespace

bool TMuCaption::AppendList(const TMuHash *list)
{
    if (!mergeable(list))
        return false;
    const std::vector<Caption> merged = entries(*list);
    const std::vector<Caption> own = entries(*m_list);
    // Example: own captions ending at 60000 and a merged list starting at 0 give an offset of
    // 61000, while a merged list starting at 500 is shifted by 60000 and lands at 60500.
    int64_t offset = 0;
    if (!own.empty()) {
        // A list starting at 0 or before would otherwise land among the first captions.
        offset = own.back().sync;
        if (!merged.empty() && merged.front().sync <= 0)
            offset += 1000;
    }
    // Each caption goes through addSync, so OnAdd may refuse or adjust any of them and
    // out-of-range results are dropped; the result is true either way.
    for (const Caption &c : merged)
        addSync(c.sync + offset, c.text);
    return true;
}

bool TMuCaption::AppendList(const TMuCaption *caption)
{
    return caption && AppendList(caption->List());
}

bool TMuCaption::insertList(int at, const TMuHash *list)
{
    if (!mergeable(list))
        return false;
    const int position = IndexOf(at);
    // With at most one own caption, or a non-negative at that is no stored sync, the list is
    // appended instead. A negative at that is not stored keeps position -1 and an offset of 0.
    if (m_list->count <= 1 || (at >= 0 && position < 0))
        return AppendList(list);
    const std::vector<Caption> own = entries(*m_list);
    std::vector<Caption> moved = entries(*list);
    if (moved.empty())
        return false;
    int64_t offset = 0;
    if (position >= 0) {
        const int atSync = own[size_t(position)].sync;
        // Example: inserting at 5000 a list that starts at 0 gives an offset of 6000; a list
        // starting at or after 5000 is shifted by only 10.
        offset = moved.front().sync < atSync ? int64_t(atSync) - moved.front().sync + 1000 : 10;
    }
    for (Caption &c : moved)
        c.sync = int(std::clamp<int64_t>(c.sync + offset, INT32_MIN, INT32_MAX));
    const size_t after = size_t(position + 1);
    if (after < own.size()) {
        // If the inserted list's last sync reaches the next own caption, every own caption from
        // there on moves up by that gap plus 1000: a list ending at 9000 with the next own caption
        // at 8000 gives a shift of 2000.
        const int64_t gap = int64_t(moved.back().sync) - own[after].sync;
        const int64_t shift = gap >= 0 ? gap + 1000 : 0;
        // Captions move from the last one backwards, so a shifted caption never lands on one not
        // yet moved; each move asks OnEdit.
        for (size_t k = own.size(); k-- > after;)
            editSync(own[k].sync, own[k].sync + shift, own[k].text);
    }
    for (const Caption &c : moved)
        addSync(c.sync, c.text);
    return true;
}

bool TMuCaption::InsertList(const QString &at, const TMuHash *list)
{
    int64_t value = 0;
    return parseSync(at, value) && insertList(int(value), list);
}

bool TMuCaption::InsertList(int at, const TMuHash *list)
{
    return inSyncRange(at) && insertList(at, list);
}

bool TMuCaption::InsertList(const QString &at, const TMuCaption *caption)
{
    return caption && InsertList(at, caption->List());
}

bool TMuCaption::InsertList(int at, const TMuCaption *caption)
{
    return caption && InsertList(at, caption->List());
}

QString TMuCaption::GetSyncWidth(int sync)
{
    if (!inSyncRange(sync))
        return {};
    // 42 gives "       42", the key form of the list; a sync out of range gives an empty name,
    // which callers treat as invalid.
    return QString::number(sync).rightJustified(9, u' ');
}

QString TMuCaption::GetSyncWidth(const QString &sync)
{
    int64_t value = 0;
    return parseSync(sync, value) ? GetSyncWidth(int(value)) : QString();
}

QString TMuCaption::GetTimeString() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    const QByteArray format = m_timeFormat.toUtf8();
    char stamp[StampRoom];
    // m_timeFormat is passed to strftime as the format.
    const size_t n = std::strftime(stamp, sizeof stamp, format.constData(), &local);
    return QString::fromUtf8(stamp, qsizetype(n));
}

QString TMuCaption::GetCreateTime()
{
    // The creation stamp is taken on the first request when none is set.
    if (m_createTime.isEmpty())
        m_createTime = GetTimeString();
    return m_createTime;
}

void TMuCaption::SetCreateTime(const QString &value)
{
    // An empty value stamps the current time.
    const QString stamp = value.isEmpty() ? GetTimeString() : value;
    if (stamp != m_createTime)
        m_createTime = stamp;
}

QString TMuCaption::GetUpdateTime()
{
    // Every call restamps, so a value set through SetUpdateTime lasts only until the next call
    // here.
    m_updateTime = GetTimeString();
    return m_updateTime;
}

void TMuCaption::SetUpdateTime(const QString &value)
{
    m_updateTime = value;
}
