/*
 * Keeps a dictionary of name to text in two parallel vectors, sorted ordinally by name, plus a
 * waiting list for names added one at a time. add and attach put new names in m_pending, index
 * them in m_pendingAt and set m_unsettled. settle, called by the members that work on indexes and
 * by the name and value views, merges the waiting pairs under m_settleLock through addSorted. Bulk
 * loaders such as parse, LoadFromFile and addHash collect pairs and merge them once through
 * addAll. The file also holds the number readers behind getInt and getLong, the text and file
 * formats with m_mask between name and value, and the xorshift scrambler of buf_encode and
 * buf_decode.
 */
#include "core/MuHash.h"

#include "core/MulibString.h"
#include "core/MulibTextFile.h"
#include "platform/SafeFile.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <climits>
#include <ctime>
#include <string_view>

namespace {

// The capacity grows in steps of this many slots; see growCapacityTo.
constexpr int kGrowSlots = 256;
// Returned for empty or missing names, so callers get a NUL-terminated text rather than nullptr.
const char16_t kEmpty[] = u"";

std::u16string_view sv(QStringView s)
{
    // These views compare by UTF-16 unit value, which is the dictionary's sort order.
    return {s.utf16(), static_cast<size_t>(s.size())};
}

std::u16string_view sv(const QString &s)
{
    return {reinterpret_cast<const char16_t *>(s.constData()), static_cast<size_t>(s.size())};
}

const char16_t *textOf(const QString &s)
{
    // Empty strings map to kEmpty, so the pointer returned is never null.
    return s.isEmpty() ? kEmpty : reinterpret_cast<const char16_t *>(s.utf16());
}

// A private, NUL-terminated copy (never a shared or static string), so that the
// pointer handed out by get() stays put.
QString ownCopy(QStringView s)
{
    return s.isEmpty() ? QString() : QString(s.data(), s.size());
}

// Leading white space, an optional sign, then digits; stops at anything else.
// Saturates instead of overflowing.
int readLeadingInt(const char16_t *p)
{
    // Skips space and TAB through CR (units 9 to 13).
    while (*p == ' ' || (*p >= 9 && *p <= 13))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = std::min<int64_t>(n * 10 + (*p - '0'), int64_t(INT_MAX) + 1);
    n = negative ? -n : n;
    return static_cast<int>(std::clamp<int64_t>(n, INT_MIN, INT_MAX));
}

int64_t wholeInt64(QStringView s)
{
    // The whole text must be a number, so "12abc" gives 0 here, while readLeadingInt would give
    // 12.
    s = StrTrimBlanks(s);
    if (s.isEmpty())
        return 0;
    bool negative = false;
    if (s.front() == u'+' || s.front() == u'-') {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    int base = 10;
    // "$ff" and "0xFF" are read as hexadecimal; e.g. "-$10" gives -16.
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.sliced(1);
    } else if (s.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        s = s.sliced(2);
    }
    bool ok = false;
    const qulonglong n = s.toULongLong(&ok, base);
    // A second sign after the first is refused, so "+-5" gives 0.
    if (!ok || s.isEmpty() || s.front() == u'+' || s.front() == u'-')
        return 0;
    // The negative limit is one higher, so "-9223372036854775808" gives INT64_MIN; anything beyond
    // a limit gives 0 rather than a saturated value.
    const qulonglong limit = negative ? qulonglong(INT64_MAX) + 1 : qulonglong(INT64_MAX);
    if (n > limit)
        return 0;
    // Negated as unsigned, so INT64_MIN is reached without signed overflow.
    return negative ? static_cast<int64_t>(0 - n) : static_cast<int64_t>(n);
}

QString keyText(int key)
{
    return QString::number(key);
}

// The shared key of buf_encode and buf_decode; buf_setseed changes it for every later call.
std::atomic<uint32_t> g_seed{0x4D75'5F21u};

uint32_t nextKey(uint32_t &state)
{
    // A xorshift32 step with shifts 13, 17 and 5; a zero state would stay zero for good.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

uint32_t startState()
{
    const uint32_t seed = g_seed.load(std::memory_order_relaxed);
    return seed ? seed : 0x9E37'79B9u; // xorshift needs a non-zero state
}

int hexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr QStringView kScramblePrefix = u"mu_";

} // namespace

// ---------------------------------------------------------------- TMuHashTexts

const char16_t *TMuHashTexts::operator[](int i) const
{
    // Waiting pairs are merged first, so an index here matches the sorted order.
    m_owner.settle();
    if (i < 0 || static_cast<size_t>(i) >= m_list.size())
        return nullptr;
    // An index out of range gives nullptr; getName turns that into an empty text.
    return textOf(m_list[static_cast<size_t>(i)]);
}

QString TMuHashTexts::at(int i) const
{
    m_owner.settle();
    if (i < 0 || static_cast<size_t>(i) >= m_list.size())
        return QString();
    return m_list[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------- TMuHash

TMuHash::TMuHash(int capacity)
    : names(*this, m_names), values(*this, m_values), count(m_count), m_capacity(std::max(capacity, 0))
{
    // Only reserves; m_capacity is the count limit that attach checks, not a size.
    m_names.reserve(static_cast<size_t>(m_capacity));
    m_values.reserve(static_cast<size_t>(m_capacity));
}

TMuHash::~TMuHash() = default;

void TMuHash::clear()
{
    m_names.clear();
    m_values.clear();
    m_pending.clear();
    m_pendingAt.clear();
    m_unsettled.store(false, std::memory_order_release);
    m_count = 0;
}

void TMuHash::settle() const
{
    // The unlocked acquire load skips the lock when nothing waits; the second check under the lock
    // lets just one caller do the merge.
    if (!m_unsettled.load(std::memory_order_acquire))
        return;
    const std::lock_guard lock(m_settleLock);
    if (!m_unsettled.load(std::memory_order_relaxed))
        return;
    std::vector<Pair> pairs;
    // The waiting list is emptied before the merge, as addSorted requires.
    pairs.swap(m_pending);
    m_pendingAt.clear();
    addSorted(pairs);
    m_unsettled.store(false, std::memory_order_release);
}

QString *TMuHash::sortedValueOf(QStringView name) const
{
    // Binary search over m_names only; a name still waiting in m_pending is not found here.
    const auto it = std::lower_bound(m_names.begin(), m_names.end(), sv(name),
                                     [](const QString &a, std::u16string_view b) { return sv(a) < b; });
    if (it != m_names.end() && sv(*it) == sv(name))
        return &m_values[size_t(it - m_names.begin())];
    return nullptr;
}

QString *TMuHash::valueOf(QStringView name) const
{
    if (!m_unsettled.load(std::memory_order_acquire))
        return sortedValueOf(name);
    // Another reader may be settling meanwhile.
    const std::lock_guard lock(m_settleLock);
    if (QString *value = sortedValueOf(name))
        return value;
    // The keys of m_pendingAt are views of the names held in m_pending, and each maps to that
    // pair's index there.
    const auto at = m_pendingAt.find(sv(name));
    return at == m_pendingAt.end() ? nullptr : &m_pending[at->second].second;
}

// Only for a settled dictionary.
int TMuHash::lowerBound(QStringView name) const
{
    const auto it = std::lower_bound(m_names.begin(), m_names.end(), sv(name),
                                     [](const QString &a, std::u16string_view b) { return sv(a) < b; });
    return static_cast<int>(it - m_names.begin());
}

int TMuHash::getIndex(QStringView name) const
{
    // An unknown name gives -1 at once, without a settle.
    if (name.isEmpty() || !valueOf(name))
        return -1;
    settle();
    const int at = lowerBound(name);
    return (at < m_count && sv(m_names[static_cast<size_t>(at)]) == sv(name)) ? at : -1;
}

const char16_t *TMuHash::get(QStringView name, bool nullIfMissing) const
{
    // An empty name gives an empty text, never nullptr, even when nullIfMissing is set.
    if (name.isEmpty())
        return kEmpty;
    const QString *value = valueOf(name);
    if (!value)
        return nullIfMissing ? nullptr : kEmpty;
    return textOf(*value);
}

const char16_t *TMuHash::get(int key) const
{
    return get(keyText(key));
}

int TMuHash::getInt(QStringView name) const
{
    // A missing name reads as kEmpty and so gives 0.
    return readLeadingInt(get(name));
}

int TMuHash::leadingInt(const char16_t *text)
{
    // A null text, as get returns with nullIfMissing, gives 0.
    return text ? readLeadingInt(text) : 0;
}

int TMuHash::getInt(int key) const
{
    return getInt(keyText(key));
}

int64_t TMuHash::getLong(QStringView name) const
{
    return wholeInt64(QStringView(get(name)));
}

int64_t TMuHash::getLong(int key) const
{
    return getLong(keyText(key));
}

const char16_t *TMuHash::getName(int index) const
{
    const char16_t *name = names[index];
    return name ? name : kEmpty;
}

int TMuHash::set(QStringView name, int value)
{
    return add(name, QString::number(value));
}

int TMuHash::SetLong(QStringView name, int64_t value)
{
    return add(name, QString::number(value));
}

void TMuHash::growCapacityTo(int64_t needed)
{
    if (needed <= m_capacity)
        return;
    // Rounds the shortfall up to whole steps: with capacity 1024 and needed 1025, the result is
    // one step, so 1280.
    const int64_t steps = (needed - m_capacity + kGrowSlots - 1) / kGrowSlots;
    m_capacity = static_cast<int32_t>(std::min<int64_t>(m_capacity + steps * kGrowSlots, INT32_MAX));
}

int TMuHash::insertAt(int index, QStringView name, QString value)
{
    // The vectors themselves grow geometrically; the capacity is the count the
    // dictionary reports (and attach checks).
    growCapacityTo(int64_t{m_count} + 1);
    m_names.insert(m_names.begin() + index, ownCopy(name));
    m_values.insert(m_values.begin() + index, std::move(value));
    return ++m_count;
}

int TMuHash::add(QStringView name, QStringView value)
{
    if (name.isEmpty())
        return 0;
    // An existing name, sorted or still waiting, gets its value replaced in place, and the count
    // stays as it is.
    if (QString *stored = valueOf(name)) {
        *stored = ownCopy(value);
        return m_count;
    }
    growCapacityTo(int64_t{m_count} + 1);
    // A new name waits in m_pending; the sorted lists are not touched until the next settle.
    m_pending.emplace_back(ownCopy(name), ownCopy(value));
    m_pendingAt.emplace(sv(m_pending.back().first), m_pending.size() - 1);
    m_unsettled.store(true, std::memory_order_release);
    return ++m_count;
}

int TMuHash::add(QStringView name, int value)
{
    return add(name, QString::number(value));
}

int TMuHash::add(int key, QStringView value)
{
    return add(keyText(key), value);
}

int TMuHash::add(int key, int value)
{
    return add(keyText(key), QString::number(value));
}

int TMuHash::attach(QStringView name, QStringView value)
{
    // A full dictionary refuses attach; add raises the capacity only as far as each new name
    // needs, so the count can reach it.
    if (m_count >= m_capacity || name.isEmpty())
        return 0;
    QString *found = valueOf(name);
    if (!found)
        return add(name, value);
    QString &stored = *found;
    // contains is a substring test: with stored "ab,cd", attaching "b" is refused and returns 0.
    if (stored.contains(value))
        return 0;
    // Items are joined by commas; success returns the count.
    stored.append(u',').append(value);
    return m_count;
}

void TMuHash::addAll(std::vector<Pair> pairs)
{
    std::erase_if(pairs, [](const Pair &p) { return p.first.isEmpty(); });
    // A string the caller handed over alone is private already.
    for (Pair &p : pairs) {
        // Empty or shared strings are copied, so the dictionary holds a buffer of its own for
        // each.
        if (p.first.isEmpty() || !p.first.isDetached())
            p.first = ownCopy(p.first);
        if (p.second.isEmpty() || !p.second.isDetached())
            p.second = ownCopy(p.second);
    }
    // Waiting adds are merged first, because addSorted needs an empty waiting list.
    settle();
    addSorted(pairs);
    // Counted from the merged list, since replaced names add nothing to it.
    m_count = static_cast<int32_t>(m_names.size());
    growCapacityTo(m_count);
}

namespace {

// A pair's place in the sort: its name's first eight units packed so that comparing
// the numbers compares those units ordinally (missing units count as zero), and its
// index. Most comparisons end on the numbers without reading the names themselves,
// which lie scattered over the heap.
struct SortKey {
    uint64_t head;
    uint64_t tail;
    uint32_t at;
};

SortKey sortKeyOf(std::u16string_view name, size_t at)
{
    uint64_t units[2] = {0, 0};
    for (size_t i = 0; i < 8; ++i)
        units[i / 4] = units[i / 4] << 16 | (i < name.size() ? name[i] : 0);
    return {units[0], units[1], static_cast<uint32_t>(at)};
}

bool samePrefix(const SortKey &a, const SortKey &b)
{
    // Equal keys mean only that the first eight units match; the names themselves must still be
    // compared.
    return a.head == b.head && a.tail == b.tail;
}

} // namespace

// Merges pairs into the sorted lists; the waiting list must be empty. The caller
// updates the count.
void TMuHash::addSorted(std::vector<Pair> &pairs) const
{
    if (pairs.empty())
        return;
    std::vector<QString> names;
    std::vector<QString> values;
    names.reserve(m_names.size() + pairs.size());
    values.reserve(m_names.size() + pairs.size());
    size_t old = 0;
    const auto put = [&](Pair &pair) {
        const std::u16string_view name = sv(pair.first);
        // Old entries that sort before the new name are moved across first, which makes this a
        // merge of two ordered inputs.
        while (old < m_names.size() && sv(m_names[old]) < name) {
            names.push_back(std::move(m_names[old]));
            values.push_back(std::move(m_values[old]));
            ++old;
        }
        // The old entry of an equal name is skipped, so the new value takes its place.
        if (old < m_names.size() && sv(m_names[old]) == name)
            ++old; // replaced by the new value
        names.push_back(std::move(pair.first));
        values.push_back(std::move(pair.second));
    };
    // Names in strictly rising order need no sort; any repeat or fall sends the pairs through the
    // sort.
    const bool inOrder = std::adjacent_find(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
                             return sv(b.first) <= sv(a.first);
                         }) == pairs.end();
    if (inOrder) {
        for (Pair &pair : pairs)
            put(pair);
    } else {
        std::vector<SortKey> order;
        order.reserve(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i)
            order.push_back(sortKeyOf(sv(pairs[i].first), i));
        // Equal names stay in the order given, so that the last one read wins, as with
        // one add after another.
        std::sort(order.begin(), order.end(), [&pairs](const SortKey &a, const SortKey &b) {
            if (a.head != b.head)
                return a.head < b.head;
            if (a.tail != b.tail)
                return a.tail < b.tail;
            const std::u16string_view nameA = sv(pairs[a.at].first);
            const std::u16string_view nameB = sv(pairs[b.at].first);
            // Equal names fall back to their input index, so duplicates keep the order they were
            // given in.
            return nameA != nameB ? nameA < nameB : a.at < b.at;
        });
        for (size_t i = 0; i < order.size(); ++i) {
            // Of a run of equal names only the last one given is put; e.g. "a"=1 followed by "a"=2
            // stores 2.
            const bool replaced = i + 1 < order.size() && samePrefix(order[i], order[i + 1]) &&
                                  sv(pairs[order[i + 1].at].first) == sv(pairs[order[i].at].first);
            if (!replaced)
                put(pairs[order[i].at]);
        }
    }
    // Old entries after the last new name are moved across unchanged.
    for (; old < m_names.size(); ++old) {
        names.push_back(std::move(m_names[old]));
        values.push_back(std::move(m_values[old]));
    }
    m_names.swap(names);
    m_values.swap(values);
}

void TMuHash::setName(int index, QStringView name)
{
    if (index < 0 || index >= m_count || name.isEmpty())
        return;
    settle();
    // getIndex finds the new name in every pair, including the pair at index itself; if any pair
    // holds it, the rename is dropped.
    const int other = getIndex(name);
    if (other >= 0)
        return; // the same name (nothing to do) or another pair's name
    // The value is moved out before remove, then put back under the new name at its sorted place,
    // so the indexes between the two positions shift by one.
    QString value = std::move(m_values[static_cast<size_t>(index)]);
    remove(index);
    insertAt(lowerBound(name), name, std::move(value));
}

void TMuHash::remove(int index)
{
    if (index < 0 || index >= m_count)
        return;
    settle();
    m_names.erase(m_names.begin() + index);
    m_values.erase(m_values.begin() + index);
    --m_count;
}

QString TMuHash::toString(int sep) const
{
    settle();
    QString out;
    qsizetype size = 0;
    for (int i = 0; i < m_count; ++i)
        size += m_names[size_t(i)].size() + m_values[size_t(i)].size() + 2;
    out.reserve(size);
    for (int i = 0; i < m_count; ++i) {
        out += m_names[size_t(i)];
        out += QChar(m_mask);
        out += m_values[size_t(i)];
        out += QChar(char16_t(sep));
    }
    return out;
}

bool TMuHash::toString(TMuBufUni &out, int sep) const
{
    const QString text = toString(sep);
    out.set(static_cast<int>(text.size()) + 10);
    out.append(text);
    return true;
}

int TMuHash::parse(QStringView text, int sep, bool trimValues)
{
    if (text.isEmpty())
        return 0;
    // A text beginning with "mu_" is unscrambled first; one that fails to decode comes out empty
    // and gives 0.
    QString plain = text.startsWith(kScramblePrefix) ? buf_decode(text) : text.toString();
    if (plain.isEmpty())
        return 0;
    // A stray U+0000 is dropped: it must not end the text early.
    plain.remove(QChar(u'\0'));
    std::vector<Pair> pairs;
    // Records are split at sep, and name and value at the first m_mask; the name is always
    // trimmed, the value only with trimValues, and a record with an empty name or value is
    // dropped.
    for (QStringView record : QStringView(plain).split(QChar(char16_t(sep)), Qt::SkipEmptyParts)) {
        const qsizetype split = record.indexOf(QChar(m_mask));
        if (split < 0)
            continue;
        const QStringView name = StrTrimBlanks(record.first(split));
        QStringView value = record.sliced(split + 1);
        if (trimValues)
            value = StrTrimBlanks(value);
        if (!name.isEmpty() && !value.isEmpty())
            pairs.emplace_back(name.toString(), value.toString());
    }
    // Returns the number of pairs read, duplicates included, not the count afterwards.
    const int stored = static_cast<int>(pairs.size());
    addAll(std::move(pairs));
    return stored;
}

void TMuHash::addHash(const TMuHash *other)
{
    if (!other || other == this)
        return;
    other->settle();
    std::vector<Pair> pairs;
    pairs.reserve(other->m_names.size());
    for (size_t i = 0; i < other->m_names.size(); ++i)
        pairs.emplace_back(ownCopy(other->m_names[i]), ownCopy(other->m_values[i]));
    addAll(std::move(pairs));
}

void TMuHash::assign(const TMuHash *other, bool clearFirst)
{
    // Assigning to itself does nothing, even with clearFirst, so the contents are not lost.
    if (other == this)
        return;
    // Without clearFirst, other's pairs are merged over the current ones, and equal names take
    // other's values.
    if (clearFirst)
        clear();
    addHash(other);
}

int TMuHash::LoadFromFile(const QString &path)
{
    QString text = ReadFile_SkipNul(path);
    text.remove(u'\r');
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.isEmpty())
        return 0;
    text.remove(QChar(u'\0'));
    std::vector<Pair> pairs;
    // Lines are split at LF; a line without m_mask or with an empty name is skipped, while an
    // empty value is kept; the result is 1 even when no pair was read.
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype split = line.indexOf(QChar(m_mask));
        const QStringView name = split >= 0 ? StrTrimBlanks(line.first(split)) : QStringView();
        if (!name.isEmpty())
            pairs.emplace_back(name.toString(), ownCopy(StrTrimBlanks(line.sliced(split + 1))));
    }
    addAll(std::move(pairs));
    return 1;
}

int TMuHash::SaveToFile(const QString &path) const
{
    if (path.isEmpty())
        return 0;
    settle();
    QString text;
    for (int i = 0; i < m_count; ++i) {
        const QString &name = m_names[size_t(i)];
        const QString &value = m_values[size_t(i)];
        // Empty values are not written, nor are names beginning with "@Vorn#".
        if (value.isEmpty() || name.startsWith(u"@Vorn#"))
            continue;
        text += name + QChar(m_mask) + value + QStringLiteral("\r\n");
    }
    // UTF-16LE after FF FE, with CR LF after each pair; an empty dictionary still writes the mark.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.resize(2 + text.size() * 2);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
    return SafeFile::writeWhole(path, bytes) ? 1 : 0;
}

const char16_t *TMuHash::getDecode(QStringView name)
{
    // Not const, because the decoded text is kept in m_decoded, and the pointer returned refers to
    // it.
    m_decoded.set(buf_decode(QStringView(get(name))));
    return m_decoded.get();
}

int TMuHash::setEncode(QStringView name, QStringView value)
{
    set(name, buf_encode(value));
    return 1;
}

// ---------------------------------------------------------------- free functions

int HashComp(const TMuHash *a, const TMuHash *b)
{
    if (!a || !b)
        return -1;
    // Differing counts order the two dictionaries by count.
    if (a->count != b->count)
        return a->count - b->count;
    for (int i = 0; i < a->count; ++i) {
        // Only the values are compared, index by index; the names are not looked at.
        const std::u16string_view va(a->values[i]), vb(b->values[i]);
        if (va != vb)
            return va < vb ? -1 : 1;
    }
    return -1;
}

QString MuTimeToDate(const QString &format, int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm parts{};
    // localtime_r is the POSIX call; a failed conversion gives an empty text.
    if (!localtime_r(&t, &parts))
        return QString();
    const QByteArray fmt = format.toUtf8();
    char out[512];
    // strftime returns 0 when the result does not fit in 512 bytes, which gives an empty text;
    // longer results are cut to 100 units.
    const size_t n = std::strftime(out, sizeof out, fmt.constData(), &parts);
    return QString::fromUtf8(out, static_cast<qsizetype>(n)).left(100);
}

uint32_t buf_getseed()
{
    return g_seed.load(std::memory_order_relaxed);
}

void buf_setseed(uint32_t seed)
{
    g_seed.store(seed, std::memory_order_relaxed);
}

QString buf_encode(QStringView text)
{
    static constexpr char16_t hex[] = u"0123456789abcdef";
    QString out;
    out.reserve(kScramblePrefix.size() + text.size() * 4);
    out += kScramblePrefix;
    // Every call starts again from the seed, so equal texts encode alike under one seed, and
    // decoding needs that same seed.
    uint32_t state = startState();
    for (QChar c : text) {
        // Each unit is XORed with the low 16 bits of the next state and written as four lowercase
        // hex digits; e.g. "ab" becomes "mu_" followed by eight digits.
        const uint16_t v = c.unicode() ^ static_cast<uint16_t>(nextKey(state));
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QChar(hex[(v >> shift) & 0xF]);
    }
    return out;
}

QString buf_decode(QStringView text)
{
    if (!text.startsWith(kScramblePrefix))
        return text.toString();
    const QStringView body = text.sliced(kScramblePrefix.size());
    // A body whose length is not a multiple of four, or that holds any unit that is not a hex
    // digit, gives an empty text.
    if (body.size() % 4 != 0)
        return QString();
    QString out;
    out.reserve(body.size() / 4);
    uint32_t state = startState();
    for (qsizetype i = 0; i < body.size(); i += 4) {
        uint v = 0;
        for (qsizetype k = i; k < i + 4; ++k) {
            const int digit = hexDigit(body[k].unicode());
            if (digit < 0)
                return QString();
            v = v << 4 | uint(digit);
        }
        // XOR with the same key sequence restores each unit.
        out += QChar(static_cast<char16_t>(v ^ static_cast<uint16_t>(nextKey(state))));
    }
    return out;
}
