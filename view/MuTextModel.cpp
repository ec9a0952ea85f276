#include "view/MuTextModel.h"

#include "core/FileNameBytes.h"
#include "core/Mubufuni.h"
#include "core/Mufilebase.h"
#include "core/Mufileinfo.h"
#include "core/MulibDisk.h"
#include "core/MulibFileType.h"
#include "core/MulibString.h"
#include "core/Muutil.h"
#include "core/MuutilHtml.h"
#include "hancode/EncodingDetect.h"
#include "view/MuPageBuffer.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

const QString g_sZipSplitStr = AddressLevelMark.toString();

const QString TMuTextModel::ErrorUnsupported = QStringLiteral("LoadUnsupported");
const QString TMuTextModel::ErrorImageOff = QStringLiteral("LoadImageOff");
const QString TMuTextModel::ErrorUnreadable = QStringLiteral("LoadUnreadable");
const QString TMuTextModel::ErrorMissing = QStringLiteral("LoadMissing");
const QString TMuTextModel::ErrorNoPermission = QStringLiteral("LoadNoPermission");
const QString TMuTextModel::ErrorFolder = QStringLiteral("LoadFolder");
const QString TMuTextModel::ErrorTooLarge = QStringLiteral("LoadTooLarge");
const QString TMuTextModel::ErrorNoMemory = QStringLiteral("LoadNoMemory");

namespace {

// Zero units (or bytes) kept after every text and every raw byte block.
constexpr int kTail = 4;
// Spare bytes after the raw bytes, so that byte-wise readers find zeros.
constexpr int kRawSpare = 4096;
// The largest document the model holds: sizes are 32-bit, with room for the spare.
constexpr int64_t kMaxRaw = INT_MAX - 2 * kRawSpare;

// The large blocks of a load (the bytes read, the decoded text) are written whole right
// after they are made: in large pages their first touch costs a fault per 2 MB instead
// of one per 4 KB. Released with std::free like any other.
template <typename T> T *allocUnits(size_t n)
{
    return static_cast<T *>(MuPageBuffer::allocBlock(std::max<size_t>(n, 1) * sizeof(T)));
}

int unitLength(const char16_t *s)
{
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

int unitLength(const char16_t *s, int len)
{
    int n = 0;
    while (n < len && s[n])
        ++n;
    return n;
}

// ---------------------------------------------------------------- growing output

// Units appended into one malloc block that doubles when full; at() hands it over.
class UnitWriter {
public:
    explicit UnitWriter(size_t reserve) { grow(reserve); }
    bool ok() const { return m_ok; }
    void put(char16_t c)
    {
        if (m_len + 1 + kTail > m_cap && !grow(m_cap * 2))
            return;
        m_buf[m_len++] = c;
    }
    void put(const char16_t *p, size_t n)
    {
        if (m_len + n + kTail > m_cap && !grow(std::max(m_cap * 2, m_len + n + kTail)))
            return;
        std::memcpy(m_buf + m_len, p, n * 2);
        m_len += n;
    }
    void fill(char16_t c, size_t n)
    {
        if (m_len + n + kTail > m_cap && !grow(std::max(m_cap * 2, m_len + n + kTail)))
            return;
        std::fill_n(m_buf + m_len, n, c);
        m_len += n;
    }
    size_t size() const { return m_len; }
    char16_t *release()
    {
        std::fill_n(m_buf + m_len, kTail, u'\0');
        char16_t *p = m_buf;
        m_buf = nullptr;
        return p;
    }
    ~UnitWriter() { std::free(m_buf); }
    UnitWriter(const UnitWriter &) = delete;
    UnitWriter &operator=(const UnitWriter &) = delete;

private:
    bool grow(size_t cap)
    {
        if (!m_ok)
            return false;
        cap = std::max<size_t>(cap, 64);
        if (cap > size_t(INT_MAX)) {
            m_ok = false;
            return false;
        }
        auto *p = static_cast<char16_t *>(std::realloc(m_buf, cap * 2));
        if (!p) {
            m_ok = false;
            return false;
        }
        m_buf = p;
        m_cap = cap;
        return true;
    }
    char16_t *m_buf = nullptr;
    size_t m_len = 0;
    size_t m_cap = 0;
    bool m_ok = true;
};

bool isBlank(char16_t c, bool space, bool tab, bool crlf)
{
    return (space && (c == u' ' || c == 0x3000)) || (tab && c == u'\t') ||
           (crlf && (c == u'\r' || c == u'\n'));
}

bool isDigits(const char16_t *p, int n)
{
    for (int k = 0; k < n; ++k)
        if (p[k] < u'0' || p[k] > u'9')
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------- trimming and marks

const char16_t *Trim_Beg(const char16_t *text, int len, bool space, bool tab, bool crlf)
{
    if (!text)
        return text;
    if (len < 0)
        len = unitLength(text);
    int i = 0;
    while (i < len && isBlank(text[i], space, tab, crlf))
        ++i;
    return text + i;
}

char16_t *Trim_Beg(char16_t *text, int len, bool space, bool tab, bool crlf)
{
    return const_cast<char16_t *>(Trim_Beg(static_cast<const char16_t *>(text), len, space, tab, crlf));
}

int Trim_End(char16_t *text, int len, bool space, bool tab, bool crlf, bool cut)
{
    if (!text)
        return 0;
    if (len < 0)
        len = unitLength(text);
    while (len > 0 && isBlank(text[len - 1], space, tab, crlf)) {
        --len;
        if (cut)
            text[len] = 0;
    }
    return std::max(len, 0);
}

int Text_RemoveMarks(char16_t *text, int len, bool ruby, bool image)
{
    if (!text || len <= 0)
        return 0;
    const int key = MuUtils::MarkKeyLength;
    int w = 0;
    for (int i = 0; i < len;) {
        const char16_t c = text[i];
        if (ruby && c == MuUtils::RubyMarkChar && i + key < len && isDigits(text + i + 1, key)) {
            i += 1 + key;
            continue;
        }
        if (image && c == MuUtils::ImageMarkChar && i + key + 1 < len && isDigits(text + i + 1, key) &&
            text[i + key + 1] == u'\n') {
            i += 1 + key; // the mark's LF stays as the line end
            continue;
        }
        text[w++] = c;
        ++i;
    }
    if (w < len)
        text[w] = 0;
    return w;
}

// ---------------------------------------------------------------- address helpers

QString FileName_Convert(const QString &name, int width)
{
    const int slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString folder = name.left(slash + 1);
    const QString file = name.mid(slash + 1);
    QString out;
    for (int i = 0; i < file.size();) {
        if (!file[i].isDigit() || file[i].unicode() > 0x7F) {
            out += file[i++];
            continue;
        }
        int j = i;
        while (j < file.size() && file[j].unicode() >= u'0' && file[j].unicode() <= u'9')
            ++j;
        const QString digits = file.mid(i, j - i);
        out += digits.size() < width ? digits.rightJustified(width, u'0') : digits;
        i = j;
    }
    return Str_Decode((folder + out).toLower());
}

// ---------------------------------------------------------------- the model

void TMuTextModel::FreeDeleter::operator()(void *p) const
{
    std::free(p);
}

namespace {

// Reading a file in blocks of this size lets a load report progress and stop.
constexpr int64_t kReadBlock = 4 << 20;

} // namespace

template <typename T> T *TMuTextModel::allocBlock(size_t n)
{
    T *block = n * sizeof(T) <= m_allocLimit ? allocUnits<T>(n) : nullptr;
    if (!block)
        m_shortOfMemory = true;
    return block;
}

TMuTextModel::TMuTextModel() = default;
TMuTextModel::~TMuTextModel() = default;

void TMuTextModel::Free()
{
    releaseText();
    m_raw.reset();
    m_rawSize = 0;
    m_rawSource = {};
    m_diskPrint = {};
    m_imageDocument = false;
    m_editedText = false;
    m_heldAsUnicode = false;
    m_arrangedText = false;
    m_replaced.reset();
    m_replacedLen = 0;
    ClearMarks(false);
}

void TMuTextModel::ClearMarks(bool programWide)
{
    if (programWide) {
        QMutexLocker lock(&MuUtils::htmlMarksLock());
        MuUtils::MuLib_clearRubyData();
        MuUtils::MuLib_clearImgData();
        m_marks.ruby.clear();
        m_marks.image.clear();
    }
    m_rubyData.clear();
    m_imgData.clear();
    m_rubyText = false;
    m_imgText = false;
}

void TMuTextModel::releaseText()
{
    m_text.reset();
    m_textLen = 0;
}

void TMuTextModel::adoptText(char16_t *text, int len)
{
    if (text)
        m_text.reset(text, FreeDeleter{});
    else
        m_text.reset();
    m_textLen = len;
}

bool TMuTextModel::setDecodedText(const char16_t *units, int len)
{
    char16_t *p = allocBlock<char16_t>(size_t(len) + kTail);
    if (!p)
        return false;
    if (len > 0)
        std::memcpy(p, units, size_t(len) * 2);
    std::fill_n(p + len, kTail, u'\0');
    adoptText(p, len);
    return true;
}

bool TMuTextModel::allocRaw(int64_t len)
{
    m_raw.reset();
    m_rawSize = 0;
    if (len < 0 || len > kMaxRaw)
        return false;
    m_raw.reset(allocBlock<char>(size_t(len) + kRawSpare));
    if (!m_raw)
        return false;
    std::memset(m_raw.get() + len, 0, kTail);
    m_rawSize = int(len);
    return true;
}

void TMuTextModel::SetRawData(const char *data, int len)
{
    releaseText();
    m_rawSource = {};
    m_imageDocument = false;
    m_heldAsUnicode = false;
    m_arrangedText = false;
    m_replaced.reset();
    m_replacedLen = 0;
    if (!allocRaw(std::max(len, 0)))
        return;
    if (len > 0)
        std::memcpy(m_raw.get(), data, size_t(len));
}

bool TMuTextModel::Text_CheckCode(TMuEncodeType &encode, int &bomLen)
{
    const bool mix = encode == ttMix;
    // Bytes read back from the file only for this look go again after it; bytes held
    // for a decoding under way stay.
    const bool held = bool(m_raw);
    reloadRaw();
    const TEncodingFound found = EncodingDetect::encodingOf(m_raw.get(), m_rawSize, true, mix);
    encode = found.encode;
    bomLen = found.markLength;
    if (!held)
        letRawGo();
    return true;
}

bool TMuTextModel::reloadRaw()
{
    if (m_raw)
        return true;
    if (m_replaced)
        return rawFromReplaced();
    if (m_rawSource.path.isEmpty())
        return false;
    // Only the bytes the text was decoded from: a file that changed since is not read,
    // unless it still starts with them (it only grew, or was written over with the same).
    const QFileInfo fi(m_rawSource.path);
    const bool same =
        fi.isFile() && fi.size() == m_rawSource.fileSize && fi.lastModified() == m_rawSource.modified;
    const bool mayHoldThem = m_rawSource.prefixHash && fi.isFile() && fi.size() >= m_rawSize;
    if (!same && !mayHoldThem)
        return false;
    QFile file(m_rawSource.path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const RawSource source = m_rawSource;
    const int size = m_rawSize;
    if (!allocRaw(size))
        return false;
    int64_t done = 0;
    while (done < size && !stopAsked()) {
        const qint64 n = file.read(m_raw.get() + done, std::min<int64_t>(size - done, kReadBlock));
        if (n <= 0)
            break;
        done += n;
    }
    if (done != size ||
        (!same && source.prefixHash && qHash(QByteArrayView(m_raw.get(), size)) != *source.prefixHash)) {
        m_raw.reset();
        return false;
    }
    m_rawSource = source;
    return true;
}

void TMuTextModel::letRawGo()
{
    if (!m_rawSource.path.isEmpty() || m_replaced)
        m_raw.reset();
}

bool TMuTextModel::rawFromReplaced()
{
    const int size = m_rawSize;
    if (!allocRaw(size)) {
        m_rawSize = size;
        return false;
    }
    auto *p = reinterpret_cast<unsigned char *>(m_raw.get());
    p[0] = 0xFF;
    p[1] = 0xFE;
    const char16_t *units = m_replaced.get();
    for (int i = 0; i < m_replacedLen; ++i) {
        p[2 + 2 * i] = uint8_t(units[i] & 0xFF);
        p[3 + 2 * i] = uint8_t(units[i] >> 8);
    }
    return true;
}

void TMuTextModel::letDecodedBytesGo(const char *from, const char *to) const
{
#if defined(__unix__)
    if (m_rawSource.path.isEmpty())
        return;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t a = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t b = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
    if (b > a)
        madvise(reinterpret_cast<void *>(a), b - a, MADV_DONTNEED);
#else
    (void)from, (void)to;
#endif
}

QString TMuTextModel::GetText() const
{
    if (!m_text)
        return QString();
    return QString::fromUtf16(m_text.get(), unitLength(m_text.get(), m_textLen));
}

namespace {

// An encoding in its own right, as against "detect" and "the one in use".
bool isNamedEncoding(TMuEncodeType type)
{
    return type != ttAuto && type != ttKeep;
}

} // namespace

void TMuTextModel::SetText(QString text)
{
    const TMuEncodeType document = isNamedEncoding(EncodeType) ? EncodeType : ttUnicode;
    // The text (a re-flow of the document) still stands for the file it was read from.
    const TFileFingerprint print = m_diskPrint;
    Free();
    m_diskPrint = print;
    Modified = false;
    m_shortOfMemory = false;
    const qsizetype units = text.size();
    if (units > (kMaxRaw - 2) / 2)
        return;
    if ((size_t(units) + kTail) * 2 > m_allocLimit) {
        m_shortOfMemory = true;
        return;
    }
    try {
        // The zero units every decoded text ends in; a string of its own grows where it
        // lies, so a large text is never held twice here.
        text.resize(units + kTail, QChar(u'\0'));
        const auto holder = std::make_shared<QString>(std::move(text));
        m_replaced = std::shared_ptr<char16_t[]>(holder, reinterpret_cast<char16_t *>(holder->data()));
    } catch (const std::bad_alloc &) {
        m_shortOfMemory = true;
        return;
    }
    m_replacedLen = int(units);
    m_rawSize = int(2 * units + 2);
    m_heldAsUnicode = true;
    EncodeType = m_decodedWith = document;
}

void TMuTextModel::SetArrangedText(QString text)
{
    SetText(std::move(text));
    m_arrangedText = m_heldAsUnicode;
}

bool TMuTextModel::ReplaceDecodedText(const QString &text)
{
    const qsizetype units = text.size();
    if (units > (kMaxRaw - 2) / 2)
        return false;
    Block<char> raw(allocBlock<char>(size_t(2 * units + 2) + kRawSpare));
    if (!raw || !setDecodedText(reinterpret_cast<const char16_t *>(text.utf16()), int(units)))
        return false;
    m_rawSource = {};
    auto *p = reinterpret_cast<unsigned char *>(raw.get());
    p[0] = 0xFF;
    p[1] = 0xFE;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = text[i].unicode();
        p[2 + 2 * i] = uint8_t(u & 0xFF);
        p[3 + 2 * i] = uint8_t(u >> 8);
    }
    std::memset(p + 2 * units + 2, 0, kTail);
    m_replaced.reset();
    m_replacedLen = 0;
    m_raw = std::move(raw);
    m_rawSize = int(2 * units + 2);
    m_imageDocument = false;
    m_editedText = true;
    m_heldAsUnicode = true;
    return true;
}

// ---------------------------------------------------------------- decoding

bool TMuTextModel::Text_Encode(TMuEncodeType type)
{
    // Bytes that cannot be read again leave the text as it is, with its encoding.
    m_encodingRefusal = TEncodingRefusal::None;
    if (!reloadRaw()) {
        if (m_text) {
            if (type != m_decodedWith)
                m_encodingRefusal = TEncodingRefusal::FileChanged;
            EncodeType = m_decodedWith;
        }
        return false;
    }
    const bool ok = decodeRaw(type);
    m_decodedWith = EncodeType;
    letRawGo();
    return ok;
}

bool TMuTextModel::decodeRaw(TMuEncodeType type)
{
    const TMuEncodeType asked = type;
    int bomLen = 0;
    if (type == ttAuto || type == ttMix)
        Text_CheckCode(type, bomLen);
    else if (type != ttAscii)
        bomLen = EncodingDetect::markLength(m_raw.get(), m_rawSize);
    EncodeType = type;
    if (!m_heldAsUnicode) {
        m_readWithMark = bomLen > 0;
        m_endsAtNul = false;
        m_readLoss = {};
        // Another encoding's mark is read past, and no save of this one writes it.
        if (bomLen > 0 && !EncodingDetect::isMarkOf(type, m_raw.get()))
            m_readLoss.add(0, bomLen);
    }

    char *p = m_raw.get() + bomLen;
    const int len = m_rawSize - bomLen;
    if (len < 0)
        return false;
    if (Options.IgnoreNULL)
        replaceNulls(p, len, type);

    releaseText();
    const bool decoded = decodeRawAs(asked, type, p, len);
    if (decoded && !m_heldAsUnicode)
        noteLineEnds();
    return decoded;
}

bool TMuTextModel::decodeRawAs(TMuEncodeType asked, TMuEncodeType type, const char *p, int len)
{
    if (asked == ttMix && (type == ttKs || type == ttKssm || type == ttJis || type == ttMix)) {
        EncodeType = ttMix;
        return decodeMixed(p, len);
    }
    switch (type) {
    case ttKs:
    case ttKssm:
    case ttJis:
    case ttEucJp:
    case ttUtf8:
        return decodeBytes(type, p, len);
    case ttAscii:
        return decodeAscii(p, len);
    case ttUnicode_Big:
        return decodeUtf16(p, len, true);
    default: // ttUnicode, and ttKeep or anything else read the same way
        return decodeUtf16(p, len, false);
    }
}

void TMuTextModel::noteLineEnds()
{
    const std::u16string_view text(m_text.get(), size_t(std::max(m_textLen, 0)));
    size_t lf = 0, crlf = 0;
    for (size_t at = text.find(u'\n'); at != text.npos; at = text.find(u'\n', at + 1)) {
        ++lf;
        crlf += at > 0 && text[at - 1] == u'\r';
    }
    m_linesEndCrlf = crlf > 0 && crlf == lf;
}

void TMuTextModel::noteCutAt(const char *rest, const char *end)
{
    // Any byte after the NUL is left out, zero padding too: a save over the file would
    // drop it. A text that replaced the file's keeps the file's note.
    m_endsAtNul = m_endsAtNul || rest < end;
}

void TMuTextModel::TReadLoss::add(qint64 offset, qint64 n)
{
    if (n > 0 && firstOffset < 0)
        firstOffset = offset;
    bytes += n;
}

void TMuTextModel::countLoss(TMuEncodeType type, const char *p, int len, bool &twoByte, const char16_t *units,
                             int count)
{
    if (m_heldAsUnicode)
        return;
    const THanLoss loss = HanEncode_LostBytes(type, p, len, twoByte, units, count);
    m_readLoss.add(qint64(p - m_raw.get()) + loss.first, loss.bytes);
}

void TMuTextModel::replaceNulls(char *p, int len, TMuEncodeType type)
{
    const qint64 base = qint64(p - m_raw.get());
    const auto lost = [&](int at, int n) {
        if (!m_heldAsUnicode)
            m_readLoss.add(base + at, n);
    };
    switch (type) {
    case ttAscii: // read as spaces there, and counted
        return;
    case ttKs:
    case ttKssm:
    case ttJis:
    case ttEucJp:
    case ttUtf8:
    case ttMix:
        for (char *z = p; (z = static_cast<char *>(std::memchr(z, 0, size_t(p + len - z))));) {
            lost(int(z - p), 1);
            *z++ = ' ';
        }
        return;
    case ttUnicode:
        for (int i = 0; i + 1 < len; i += 2)
            if (p[i] == 0 && p[i + 1] == 0) {
                lost(i, 2);
                p[i] = ' ';
            }
        return;
    default:
        for (int i = 0; i + 1 < len; i += 2)
            if (p[i] == 0 && p[i + 1] == 0) {
                lost(i, 2);
                p[i + 1] = ' ';
            }
        return;
    }
}

namespace {

using DecodeFn = char16_t *(*)(char16_t *, int &, const char *, int);

DecodeFn decoderFor(TMuEncodeType type)
{
    switch (type) {
    case ttKssm:
        return HanEncode_KssmToUnicode;
    case ttJis:
        return HanEncode_JisToUnicode;
    case ttEucJp:
        return HanEncode_EucJpToUnicode;
    case ttUtf8:
        return HanEncode_UTF8ToUnicode;
    default:
        return HanEncode_KsToUnicode;
    }
}

// Units a transform goes through between two looks at a stop request, less one.
constexpr int kStopCheckMask = (1 << 20) - 1;
// Bytes decoded between two looks at a stop request.
constexpr int kDecodeBlock = 4 << 20;

// Whether the character before a cut right after s[j] ends there in every mode of the
// encoding, so that the next block starts where the whole text has a character. For
// the two-byte encodings and UTF-8 that is after a byte below 0x80 following another:
// no lead byte is below 0x80 and a sequence broken by one ends before it. For EUC-JP
// that is after a byte that cannot trail (a control byte or a space), which both of
// its modes read on its own, but for ESC and the two bytes an escape takes.
bool cutsAfter(TMuEncodeType type, const unsigned char *s, int j)
{
    if (type != ttEucJp)
        return s[j] < 0x80 && j > 0 && s[j - 1] < 0x80;
    const unsigned b = s[j];
    return (b - 1u < 0x20u || b == 0x7F) && b != 0x1B && j >= 2 && s[j - 1] != 0x1B && s[j - 2] != 0x1B;
}

// The UTF-8 decoder counts the zero unit that ends a cut sequence; the text ends before it.
int withoutTrailingZero(const char16_t *p, int count)
{
    while (count > 0 && p[count - 1] == 0)
        --count;
    return count;
}

// Gives unused room back; a block that cannot shrink stays as it is.
char16_t *shrinkUnits(char16_t *p, size_t units)
{
    auto *q = static_cast<char16_t *>(std::realloc(p, std::max<size_t>(units, 1) * 2));
    return q ? q : p;
}

} // namespace

void TMuTextModel::SetDecodeBlock(int bytes)
{
    m_decodeBlock = bytes > 0 ? bytes : kDecodeBlock;
}

int TMuTextModel::decodeBlockEnd(TMuEncodeType type, const char *p, int from, int len) const
{
    // A place to cut is looked for up to a quarter block past the block's end; the
    // rest goes whole when none comes.
    const int window = std::max(m_decodeBlock / 4, 16);
    if (len - from <= m_decodeBlock + window)
        return len;
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const int last = from + m_decodeBlock + window;
    for (int j = from + m_decodeBlock - 1; j < last; ++j)
        if (cutsAfter(type, s, j))
            return j + 1;
    return len;
}

bool TMuTextModel::decodeBytes(TMuEncodeType type, const char *p, int len)
{
    // A NUL ends the text (they are spaces by now when IgnoreNULL is on): the last
    // block takes it, so that its decoder reads the text's end as the whole one would.
    if (const void *nul = std::memchr(p, 0, size_t(len))) {
        const int end = int(static_cast<const char *>(nul) - p) + 1;
        noteCutAt(p + end, p + len);
        len = end;
    }
    // The converters' room; pages never written are never touched.
    char16_t *out = allocBlock<char16_t>(HanEncode_DecodeCapacity(len) + kTail);
    if (!out)
        return false;
    // In blocks, so that a stop is seen within one block's time. Each block ends after
    // a character, and EUC-JP hands its escape mode on.
    const DecodeFn decode = decoderFor(type);
    bool twoByte = false;
    if (m_control)
        m_control->BeginStep(len);
    int count = 0;
    for (int i = 0; i < len;) {
        if (stopAsked()) {
            std::free(out);
            return false;
        }
        if (m_control)
            m_control->Done = i;
        const int end = decodeBlockEnd(type, p, i, len);
        int n = 0;
        bool lossMode = twoByte;
        if (type == ttEucJp) {
            HanEncode_EucJpToUnicode(out + count, n, p + i, end - i, twoByte);
        } else {
            decode(out + count, n, p + i, end - i);
        }
        countLoss(type, p + i, end - i, lossMode, out + count, n);
        letDecodedBytesGo(p + i, p + end);
        count += n;
        i = end;
        if (m_blockHook && i < len)
            m_blockHook(i);
    }
    count = withoutTrailingZero(out, count);
    std::fill_n(out + count, kTail, u'\0');
    adoptText(shrinkUnits(out, size_t(count) + kTail), count);
    return true;
}

bool TMuTextModel::decodeMixed(const char *p, int len)
{
    char16_t *out = allocBlock<char16_t>(HanEncode_DecodeCapacity(len) + kTail);
    if (!out)
        return false;
    int count = 0;
    int nextCheck = kDecodeBlock;
    int i = 0;
    while (i < len && p[i]) {
        if (i >= nextCheck) {
            nextCheck = i + kDecodeBlock;
            if (stopAsked()) {
                std::free(out);
                return false;
            }
        }
        int end = i;
        while (end < len && p[end] && p[end] != '\n')
            ++end;
        if (end < len && p[end] == '\n')
            ++end;
        const TMuEncodeType lineType = EncodingDetect::encodingOf(p + i, end - i, false, false).encode;
        int n = 0;
        // Without the Unicode tests a line is CP949, Johab or Shift-JIS.
        const TMuEncodeType readAs = lineType == ttUtf8 ? ttKs : lineType;
        decoderFor(readAs)(out + count, n, p + i, end - i);
        bool oneByteMode = false;
        countLoss(readAs, p + i, end - i, oneByteMode, out + count, n);
        count += n;
        i = end;
    }
    if (i < len)
        noteCutAt(p + i + 1, p + len);
    std::fill_n(out + count, kTail, u'\0');
    adoptText(shrinkUnits(out, size_t(count) + kTail), count);
    return true;
}

bool TMuTextModel::decodeAscii(const char *p, int len)
{
    char16_t *out = allocBlock<char16_t>(size_t(len) + kTail);
    if (!out)
        return false;
    // A byte from 0x80 reads as the Latin-1 character, which KS writes otherwise.
    for (int i = 0; i < len; ++i) {
        out[i] = p[i] ? char16_t(uint8_t(p[i])) : u' ';
        if (out[i] >= 0x80 || !p[i])
            lostByte(p + i);
    }
    std::fill_n(out + len, kTail, u'\0');
    adoptText(out, len);
    return true;
}

bool TMuTextModel::decodeUtf16(const char *p, int len, bool bigEndian)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const int units = len / 2;
    const int hi = bigEndian ? 0 : 1, lo = bigEndian ? 1 : 0;
    int n = 0;
    while (n < units && (s[2 * n] | s[2 * n + 1]))
        ++n;
    if (n < units)
        noteCutAt(p + 2 * n + 2, p + len);
    else if (len % 2)
        lostByte(p + len - 1); // half a unit
    char16_t *out = allocBlock<char16_t>(size_t(n) + kTail);
    if (!out)
        return false;
    for (int i = 0; i < n; ++i)
        out[i] = char16_t(s[2 * i + hi] << 8 | s[2 * i + lo]);
    std::fill_n(out + n, kTail, u'\0');
    adoptText(out, n);
    return true;
}

// ---------------------------------------------------------------- transforms

bool TMuTextModel::Text_Indent(bool htmlByType)
{
    ++m_decodeCount;
    m_shortOfMemory = false;
    // The image document is one image mark in UTF-16LE: no other reading and no
    // transform applies to it.
    if (m_imageDocument)
        return Text_Encode(ttUnicode);
    if (!m_heldAsUnicode)
        m_displayChanged = false;
    if (!decodeDocument() || !m_text || stopAsked())
        return false;
    if (htmlByType)
        htmlByType = TMuFileBase::getFileTypeEx(m_documentPath) == MuFileTypes::TYPE_HTML;
    // Converted as HTML again, a re-flowed text would lose the line breaks the re-flow gave it.
    if ((Options.ViewHtml || htmlByType) && !m_editedText && !m_arrangedText)
        Text_Html();
    if (Options.ReplaceQuot && !stopAsked())
        Text_Replace_Quot();
    if (Options.ReplaceWideChar && !stopAsked())
        Text_Replace_WideChar();
    if (!m_editedText && !stopAsked())
        Text_Ruby();
    if (stopAsked())
        return false;
    if (Options.Indent)
        Text_Trim(Options.IndentSize, Options.TrimLine);
    else if (Options.TrimLine)
        Text_Trim(0, true);
    return !stopAsked();
}

bool TMuTextModel::decodeDocument()
{
    if (!m_heldAsUnicode)
        return Text_Encode(EncodeType);
    // The text is read from its UTF-16 copy; the encoding stays the one the file was
    // read in, which a save writes: another asked for has nothing to read.
    const TMuEncodeType document = m_decodedWith;
    const bool other = isNamedEncoding(EncodeType) && EncodeType != document;
    const bool decoded = adoptReplaced() || Text_Encode(ttUnicode);
    EncodeType = m_decodedWith = document;
    if (other)
        m_encodingRefusal = TEncodingRefusal::TextChanged;
    return decoded;
}

bool TMuTextModel::RefusesEncoding(TMuEncodeType type, bool changing)
{
    const bool refused = type != ttKeep && type != EncodeType && (m_heldAsUnicode || changing);
    m_encodingRefusal = refused ? TEncodingRefusal::TextChanged : TEncodingRefusal::None;
    return refused;
}

bool TMuTextModel::adoptReplaced()
{
    if (!m_replaced || unitLength(m_replaced.get(), m_replacedLen) < m_replacedLen)
        return false;
    m_encodingRefusal = TEncodingRefusal::None;
    letRawGo();
    m_text = m_replaced;
    m_textLen = m_replacedLen;
    return true;
}

char16_t *TMuTextModel::ownText()
{
    if (m_text.get() == m_replaced.get() && !setDecodedText(m_text.get(), m_textLen))
        return nullptr;
    return m_text.get();
}

void TMuTextModel::takeMarks(bool ruby, bool image)
{
    if (ruby) {
        m_rubyText = m_marks.ruby.present;
        if (m_rubyText)
            m_rubyData.assign(m_marks.ruby.data(), true);
        else
            m_rubyData.clear();
    }
    if (image) {
        m_imgText = m_marks.image.present;
        if (m_imgText)
            m_imgData.assign(m_marks.image.data(), true);
        else
            m_imgData.clear();
    }
}

bool TMuTextModel::Text_Html()
{
    if (!m_text)
        return false;
    TMuBufUni out;
    if (!MuUtils::getHtmlToText(&out, m_text.get(), true, Options.ImageUse, m_marks, stopFlag()))
        return false;
    if (!setDecodedText(out.get(), out.size()))
        return false;
    takeMarks(true, true);
    return true;
}

bool TMuTextModel::Text_Replace_Quot()
{
    if (!m_text)
        return false;
    if (!Options.ReplaceQuot)
        return true;
    char16_t *p = m_text.get();
    for (int i = 0; i < m_textLen && p[i]; ++i) {
        if ((i & kStopCheckMask) == 0 && stopAsked())
            return false;
        char16_t to = 0;
        switch (p[i]) {
        case 0x2018:
        case 0x2019:
        case 0xFF07:
        case 0x2032:
            to = u'\'';
            break;
        case 0x201C:
        case 0x201D:
        case 0xFF02:
        case 0x2033:
            to = u'"';
            break;
        case 0xFF01:
            to = u'!';
            break;
        case 0xFF1F:
            to = u'?';
            break;
        case 0x3000:
        case 0x00A0:
            to = u' ';
            break;
        default:
            break;
        }
        if (to == 0)
            continue;
        if (!(p = ownText()))
            return false;
        p[i] = to;
        m_displayChanged = true;
    }
    return true;
}

bool TMuTextModel::Text_Replace_WideChar()
{
    if (!m_text)
        return false;
    if (!Options.ReplaceWideChar)
        return true;
    char16_t *p = m_text.get();
    for (int i = 0; i < m_textLen && p[i]; ++i) {
        if ((i & kStopCheckMask) == 0 && stopAsked())
            return false;
        const char16_t c = p[i];
        if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A) || (c >= 0xFF10 && c <= 0xFF19)) {
            if (!(p = ownText()))
                return false;
            p[i] = char16_t(c - 0xFEE0);
            m_displayChanged = true;
        }
    }
    return true;
}

bool TMuTextModel::Text_Ruby()
{
    if (!Options.RubyUse || !m_text)
        return false;
    static const QStringList opens = {QStringLiteral("《"), QStringLiteral("(덧말:")};
    static const QStringList closes = {QStringLiteral("》"), QStringLiteral(")")};
    TMuBufUni out;
    if (!MuUtils::getTextToRuby(&out, m_text.get(), &opens, &closes, m_marks, stopFlag()))
        return false;
    // The converter ends its output with an LF of its own; without dropping it a
    // short document would gain a line end at every load and save.
    int n = out.size();
    if (n > 0 && out.get()[n - 1] == u'\n')
        --n;
    if (!setDecodedText(out.get(), n))
        return false;
    takeMarks(true, false);
    return true;
}

bool TMuTextModel::writesLineEndBack(const char16_t *p, int end, int len) const
{
    // Trimming ends every line in an LF, which a save writes as the file's line end:
    // CR LF when the file's lines end so, whatever the text held there before.
    if (end >= len)
        return false;
    if (p[end] == u'\n')
        return true;
    return end + 1 < len && p[end + 1] == u'\n' && m_linesEndCrlf;
}

bool TMuTextModel::Text_Trim(int indentSize, bool trimEnd)
{
    if (!m_text)
        return false;
    const char16_t *p = m_text.get();
    const int len = unitLength(p, m_textLen);
    const size_t indent = size_t(std::max(indentSize, 0));
    // A text whose indented form could not be held stays as it is.
    const size_t lines = size_t(std::count(p, p + len, u'\n') + std::count(p, p + len, u'\r')) + 1;
    if (indent > 0 && (size_t(INT_MAX) - size_t(len)) / (indent + 1) < lines)
        return false;
    UnitWriter out(size_t(len) + size_t(len) / 8 + 4096);
    int i = 0;
    int nextCheck = 0;
    while (i < len) {
        if (i >= nextCheck) {
            nextCheck = i + kStopCheckMask + 1;
            if (stopAsked())
                return false;
        }
        int end = i;
        while (end < len && p[end] != u'\r' && p[end] != u'\n')
            ++end;
        const char16_t *from = Trim_Beg(p + i, end - i, true, true, true);
        int n = int(p + end - from);
        if (trimEnd)
            while (n > 0 && isBlank(from[n - 1], true, true, true))
                --n;
        if (n > 0) {
            out.fill(u' ', indent);
            out.put(from, size_t(n));
        }
        out.put(u'\n');
        if (!m_displayChanged)
            m_displayChanged = n != end - i || (n > 0 && indent > 0) || !writesLineEndBack(p, end, len);
        i = end;
        if (i < len && p[i] == u'\r')
            ++i;
        else if (i < len) // LF
            ++i;
        if (i < len && p[i] == u'\n' && i > 0 && p[i - 1] == u'\r')
            ++i;
        if (!out.ok())
            return false;
    }
    if (!out.ok())
        return false;
    const int count = int(out.size());
    adoptText(out.release(), count);
    return true;
}

// ---------------------------------------------------------------- loading

bool TMuTextModel::resolveDocument(const QString &fileName, int pos, QString &path)
{
    if (!m_nodeMan.set(m_owner, fileName, pos))
        return false;
    path = m_nodeMan.getTempFile(m_owner);
    return true;
}

bool TMuTextModel::resolvedFileInfo(TMuFileInfo &info)
{
    return m_nodeMan.getFileInfo(m_owner, &info);
}

void TMuTextModel::loadImageDocument(const QString &path)
{
    // "}00001" and LF as UTF-16LE, no byte-order mark.
    static const QString mark = QString(MuUtils::ImageMarkChar) + QStringLiteral("00001\n");
    QByteArray bytes(mark.size() * 2, '\0');
    for (qsizetype i = 0; i < mark.size(); ++i) {
        bytes[2 * i] = char(mark[i].unicode() & 0xFF);
        bytes[2 * i + 1] = char(mark[i].unicode() >> 8);
    }
    SetRawData(bytes.constData(), int(bytes.size()));
    m_imageDocument = true;
    m_imgData.clear();
    m_imgText = true;
    m_imgData.set(u"00001", path);
}

void TMuTextModel::setChangedError()
{
    m_loadErrorInfo = {QStringLiteral("LoadChanged"), {QFileInfo(m_documentPath).fileName()}};
    m_loadError = m_loadErrorInfo.text();
}

QString TMuTextModel::DiskFileError(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return ErrorMissing;
    if (fi.isDir())
        return ErrorFolder;
    if (!fi.isReadable())
        return ErrorNoPermission;
    return fi.isFile() ? QString() : ErrorUnreadable;
}

bool TMuTextModel::readPlainFile(const QString &path, int maxSize, TMuLoadControl *control)
{
    // A file saved again while it is read is read again; one that keeps changing fails.
    // A file that only grows (a log another program writes) opens as it stood when the
    // read began: a change after the bytes read is no change of the document.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QFileInfo fi(path);
        // Folders, pipes and devices are no documents; opening a pipe could block.
        if (!fi.exists() || !fi.isFile()) {
            // A member that was never taken out of a damaged archive is no missing file
            // of the reader's: only the disk file's own state is a reason.
            m_loadError = DiskFileError(fi.exists() ? path : m_address.file());
            return false;
        }
        RawSource before{path, fi.size(), fi.lastModified(), std::nullopt};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_loadError = DiskFileError(path);
            if (m_loadError.isEmpty())
                m_loadError = ErrorUnreadable;
            return false;
        }
        int64_t length = file.size();
        if (length < 0)
            return false;
        // The times and identity of the file the bytes come from, to tell later whether it changed.
        const FileNameBytes::FileFacts opened = FileNameBytes::factsOfOpen(file.handle());
        // Bytes written between the look and the opening are after the document's end.
        length = std::min<int64_t>(length, before.fileSize);
        if (maxSize > 0 && maxSize < length)
            length = maxSize;
        if (length > kMaxRaw) {
            m_loadError = ErrorTooLarge;
            return false;
        }
        if (!allocRaw(length)) {
            m_loadError = ErrorNoMemory;
            return false;
        }
        if (control)
            control->Total = length;
        int64_t done = 0;
        while (done < length) {
            if (control && control->Cancelled()) {
                Free();
                return false;
            }
            const qint64 n = file.read(m_raw.get() + done, std::min(length - done, kReadBlock));
            if (n < 0) {
                Free();
                m_loadError = ErrorUnreadable;
                return false;
            }
            if (n == 0) // the file shrank while being read
                break;
            done += n;
            if (control)
                control->Done = done;
            if (m_blockHook && done < length)
                m_blockHook(done);
        }
        m_rawSize = int(done);
        std::memset(m_raw.get() + done, 0, kTail);
        if (done < length)
            continue;
        const QFileInfo after(path);
        if (after.size() == before.fileSize && after.lastModified() == before.modified) {
            // The bytes go once decoded; they are read again from the file when needed.
            before.prefixHash = qHash(QByteArrayView(m_raw.get(), done));
            before.cutShort = SafeFile::cutShortCopiesBeside(path);
            m_rawSource = before;
            takeDiskFingerprint(done, opened);
            return true;
        }
        if (after.size() > before.fileSize && startsWithRaw(path, done, control)) {
            before.prefixHash = qHash(QByteArrayView(m_raw.get(), done));
            before.grew = true;
            before.cutShort = SafeFile::cutShortCopiesBeside(path);
            m_rawSource = before;
            // What grew after the bytes read is a change a save must not write over.
            takeDiskFingerprint(done, opened);
            return true;
        }
        if (control && control->Cancelled()) {
            Free();
            return false;
        }
    }
    Free();
    setChangedError();
    return false;
}

void TMuTextModel::takeDiskFingerprint(int64_t read, const FileNameBytes::FileFacts &opened)
{
    // Only a document read from the start of the file to its end stands for the file as
    // read; one that could not be told matches no file, so that a write over it asks.
    m_diskPrint = read == m_rawSource.fileSize ? FileFingerprint_Of(m_raw.get(), read, opened)
                                               : FileFingerprint_MatchingNone();
    // A link the file was read through is no link put at its name later.
    FileFingerprint_NoteName(m_diskPrint, m_address.file());
}

bool TMuTextModel::startsWithRaw(const QString &path, int64_t len, TMuLoadControl *control) const
{
    // Opened again by its name: a file put in the place of the one read is compared too.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray block(int(std::min(len, kReadBlock)), Qt::Uninitialized);
    for (int64_t done = 0; done < len;) {
        if (control && control->Cancelled())
            return false;
        const qint64 n = file.read(block.data(), std::min<int64_t>(len - done, block.size()));
        if (n <= 0 || std::memcmp(block.constData(), m_raw.get() + done, size_t(n)) != 0)
            return false;
        done += n;
    }
    return true;
}

bool TMuTextModel::FileConvert_Iss(const QString &path)
{
    if (FileType_Check(path) != 5)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr int kHeader = 154, kRecord = 64, kEntry = 5;
    const QByteArray header = file.read(kHeader);
    if (header.size() < kHeader)
        return false;
    const auto *h = reinterpret_cast<const unsigned char *>(header.constData());
    const int skip = h[150] | h[151] << 8;
    const int records = h[152] | h[153] << 8;
    const int64_t start = kHeader + int64_t(kEntry) * skip;
    // Only records that lie wholly in the file, whatever the header claims.
    const int64_t whole = std::max<int64_t>(0, (file.size() - start) / kRecord);
    const int64_t count = std::min<int64_t>(records, whole);
    QByteArray out;
    if (count > 0) {
        if (!file.seek(start))
            return false;
        const QByteArray body = file.read(count * kRecord);
        const int64_t got = body.size() / kRecord;
        out.reserve(got * (kRecord + 2));
        for (int64_t r = 0; r < got; ++r) {
            const char *rec = body.constData() + r * kRecord;
            int n = int(strnlen(rec, kRecord));
            while (n > 0 &&
                   (rec[n - 1] == '\t' || rec[n - 1] == '\n' || rec[n - 1] == '\r' || rec[n - 1] == ' '))
                --n;
            out.append(rec, n);
            out.append("\r\n", 2);
        }
    }
    SetRawData(out.constData(), int(out.size()));
    return m_raw != nullptr;
}

void TMuTextModel::SetAddress(const TDocAddress &address)
{
    m_address = address;
    FileName = address.toString();
}

bool TMuTextModel::LoadFromFile(const TDocAddress &address, TMuEncodeType type, int &pos, int maxSize,
                                const GetPosEvent &onGetPos)
{
    try {
        QString path;
        if (!BeginLoad(address, pos, onGetPos, path) || !ReadDocument(path, type, maxSize))
            return false;
        FinishLoad(pos);
        return true;
    } catch (const std::exception &) {
        Free();
        return false;
    }
}

bool TMuTextModel::BeginLoad(const TDocAddress &address, int &pos, const GetPosEvent &onGetPos, QString &path)
{
    PrepareLoad(address, pos, onGetPos);
    return ResolveLoad(path);
}

void TMuTextModel::PrepareLoad(const TDocAddress &address, int &pos, const GetPosEvent &onGetPos)
{
    m_loadError.clear();
    m_loadErrorInfo = {};
    Free();
    Modified = false;
    m_zipFileList.clear();
    m_documentPath.clear();
    ClearMarks(true);

    TDocAddress start = address;
    if (onGetPos)
        onGetPos(start.toString(), pos);
    if (pos >= 0)
        start.setPosition(pos);
    if (pos != -888 && pos != -999)
        pos = start.position();
    start.setPosition(pos);
    SetAddress(start);
}

bool TMuTextModel::unopenedContainer()
{
    // Its own bytes are no text to show: a book read as text shows its zip bytes.
    TNode *last = m_nodeMan.getNodeLast();
    if (!last || last->hasChild())
        return false;
    const int type = last->getType();
    return type == MuFileTypes::TYPE_ZIP || type == MuFileTypes::TYPE_EBOOK;
}

bool TMuTextModel::ResolveLoad(QString &path)
{
    const bool resolved = m_nodeMan.setLevels(m_owner, m_address.levels());
    // A disk file whose name is not UTF-8 is read through a link Qt can name.
    if (resolved)
        path = FileNameBytes::reachable(m_nodeMan.getTempFile(m_owner));
    // An extraction the tree refused or stopped: its reason is the load's.
    m_loadErrorInfo = m_nodeMan.getLastErrorInfo();
    m_loadError = m_loadErrorInfo.text();
    // A disk file that is missing or locked says so rather than fail without a reason.
    if (!resolved && m_loadError.isEmpty() && !m_address.levels().isEmpty())
        m_loadError = DiskFileError(m_address.levels().first());
    if (!resolved || !m_loadError.isEmpty())
        return false;
    // No road reaches the file (its name holds a NUL, or no link could be made).
    if (path.isEmpty()) {
        m_loadError = ErrorUnreadable;
        return false;
    }
    m_documentPath = path;
    if (unopenedContainer()) {
        m_loadError = ErrorUnreadable;
        return false;
    }
    if (!TMuFileBase::isSupportFile(path, false)) {
        m_loadError = ErrorUnsupported;
        return false;
    }
    if (TMuFileBase::isImageFile(path, false) && !Options.ImageUse) {
        m_loadError = ErrorImageOff;
        return false;
    }
    return true;
}

bool TMuTextModel::ReadDocument(const QString &path, TMuEncodeType type, int maxSize, TMuLoadControl *control)
{
    m_documentPath = path;
    const bool image = TMuFileBase::isImageFile(path, false);
    if (image)
        loadImageDocument(path);
    else if (!FileConvert_Iss(path) && !readPlainFile(path, maxSize, control))
        return false;

    if (type == ttKeep) // keep the encoding in use
        type = EncodeType == ttKeep ? ttAuto : EncodeType;
    EncodeType = image ? ttUnicode : type;
    if (TMuFileBase::getFileTypeEx(path) == MuFileTypes::TYPE_HTML)
        Options.ViewHtml = true;
    if (control)
        control->Step = int(TMuLoadStep::Decode);
    if (image) {
        Text_Indent(false);
    } else {
        // A book's chapter brings its pictures in the program's tables: the conversions
        // go on from a copy of them, made under the lock, and hold no lock themselves.
        {
            QMutexLocker lock(&MuUtils::htmlMarksLock());
            MuUtils::MuLib_copyMarks(m_marks);
        }
        struct ControlScope {
            TMuLoadControl *&slot;
            TMuLoadControl *outer;
            ~ControlScope() { slot = outer; }
        } scope{m_control, std::exchange(m_control, control)};
        const bool decoded = Text_Indent(false);
        takeMarks(true, true);
        if (!decoded && !(control && control->Cancelled())) {
            // Nothing of a decoding that failed is shown: the reason goes to the caller.
            Free();
            if (m_loadError.isEmpty())
                m_loadError = m_shortOfMemory ? ErrorNoMemory : ErrorUnreadable;
            return false;
        }
    }
    if (control && control->Cancelled()) {
        Free();
        return false;
    }
    return true;
}

void TMuTextModel::CopyDocumentTo(TMuTextModel &to)
{
    to.Free();
    to.Options = Options;
    to.EncodeType = EncodeType;
    to.m_decodeBlock = m_decodeBlock;
    to.m_blockHook = m_blockHook;
    to.m_allocLimit = m_allocLimit;
    if (m_raw && to.allocRaw(m_rawSize))
        std::memcpy(to.m_raw.get(), m_raw.get(), size_t(m_rawSize));
    else
        to.m_rawSize = m_rawSize;
    to.m_rawSource = m_rawSource;
    to.m_diskPrint = m_diskPrint;
    to.m_text = m_text;
    to.m_textLen = m_textLen;
    to.m_replaced = m_replaced;
    to.m_replacedLen = m_replacedLen;
    to.m_imageDocument = m_imageDocument;
    to.m_editedText = m_editedText;
    to.m_heldAsUnicode = m_heldAsUnicode;
    to.m_arrangedText = m_arrangedText;
    to.m_readWithMark = m_readWithMark;
    to.m_linesEndCrlf = m_linesEndCrlf;
    to.m_readLoss = m_readLoss;
    to.m_displayChanged = m_displayChanged;
    to.m_decodedWith = m_decodedWith;
    to.m_endsAtNul = m_endsAtNul;
    to.m_rubyText = m_rubyText;
    to.m_imgText = m_imgText;
    to.m_rubyData.assign(&m_rubyData, true);
    to.m_imgData.assign(&m_imgData, true);
    to.m_marks.ruby.copyFrom(m_marks.ruby);
    to.m_marks.image.copyFrom(m_marks.image);
    to.m_documentPath = m_documentPath;
}

bool TMuTextModel::ReadAgain(bool htmlByType, TMuLoadControl *control)
{
    struct ControlScope {
        TMuLoadControl *&slot;
        TMuLoadControl *outer;
        ~ControlScope() { slot = outer; }
    } scope{m_control, std::exchange(m_control, control)};
    return Text_Indent(htmlByType);
}

void TMuTextModel::TakeReading(TMuTextModel &from)
{
    const TEncodingRefusal refused = from.m_encodingRefusal;
    const QString error = m_loadError;
    const TExtractError errorInfo = m_loadErrorInfo;
    TakeDocument(from);
    m_encodingRefusal = refused;
    Options = from.Options;
    m_marks.ruby.copyFrom(from.m_marks.ruby);
    m_marks.image.copyFrom(from.m_marks.image);
    m_loadError = error;
    m_loadErrorInfo = errorInfo;
}

void TMuTextModel::TakeDocument(TMuTextModel &from)
{
    Free();
    m_raw = std::move(from.m_raw);
    m_rawSize = std::exchange(from.m_rawSize, 0);
    m_rawSource = std::exchange(from.m_rawSource, {});
    m_diskPrint = std::exchange(from.m_diskPrint, {});
    m_text = std::move(from.m_text);
    m_textLen = std::exchange(from.m_textLen, 0);
    m_replaced = std::move(from.m_replaced);
    m_replacedLen = std::exchange(from.m_replacedLen, 0);
    m_imageDocument = from.m_imageDocument;
    m_editedText = from.m_editedText;
    m_heldAsUnicode = from.m_heldAsUnicode;
    m_arrangedText = from.m_arrangedText;
    m_readWithMark = from.m_readWithMark;
    m_linesEndCrlf = from.m_linesEndCrlf;
    m_readLoss = from.m_readLoss;
    m_displayChanged = from.m_displayChanged;
    EncodeType = from.EncodeType;
    m_decodedWith = from.m_decodedWith;
    m_encodingRefusal = TEncodingRefusal::None;
    m_endsAtNul = from.m_endsAtNul;
    Options.ViewHtml = from.Options.ViewHtml;
    m_rubyText = from.m_rubyText;
    m_imgText = from.m_imgText;
    m_rubyData.assign(&from.m_rubyData, true);
    m_imgData.assign(&from.m_imgData, true);
    m_decodeCount += from.m_decodeCount;
    m_loadError = from.m_loadError;
    m_loadErrorInfo = from.m_loadErrorInfo;
    m_documentPath = from.m_documentPath;
    from.Free();
}

void TMuTextModel::FailLoad(const QString &reason)
{
    Free();
    m_loadError = reason;
    m_loadErrorInfo = {};
}

void TMuTextModel::FinishLoad(int &pos)
{
    // The address as resolved; its size is the decoded length.
    TMuFileInfo info;
    if (resolvedFileInfo(info)) {
        info.setPos(pos);
        info.setLastPos(pos);
        info.setSize(m_textLen);
        info.setDate(MuUtils::currentTimeMillis());
        SetAddress(TDocAddress::fromRecord(info));
    }
    if (pos == -888)
        pos = 0;
    else if (pos == -999)
        pos = m_textLen - 1;
}

// ---------------------------------------------------------------- saving

namespace {

bool holdsMarks(std::u16string_view text, bool ruby, bool image)
{
    return (ruby && text.find(u'\x7F') != text.npos) || (image && text.find(u'}') != text.npos);
}

// The units up to the first zero unit within len.
std::u16string_view untilZero(const char16_t *text, int len)
{
    return std::u16string_view(text, size_t(unitLength(text, len)));
}

} // namespace

std::u16string_view TMuTextModel::TextToSave(std::u16string &holder) const
{
    if (!m_text)
        return {};
    const std::u16string_view text = untilZero(m_text.get(), m_textLen);
    // The marks point into this view's tables; they mean nothing in a file.
    if (!holdsMarks(text, m_rubyText, m_imgText))
        return text;
    holder.assign(text);
    holder.resize(size_t(Text_RemoveMarks(holder.data(), int(holder.size()), m_rubyText, m_imgText)));
    return holder;
}

TSaveSource TMuTextModel::SaveSource() const
{
    TSaveSource source;
    source.encode = EncodeType;
    source.readWithMark = m_readWithMark;
    source.linesEndCrlf = m_linesEndCrlf;
    if (!m_address.isEmpty())
        source.file = m_address.file();
    return source;
}

TSaveText TMuTextModel::SaveText(TSavePiece piece, std::u16string_view given,
                                 std::shared_ptr<const void> own) const
{
    TSaveText text;
    if (piece == TSavePiece::Document) {
        auto holder = std::make_shared<std::u16string>();
        text.units = TextToSave(*holder);
        if (!holder->empty())
            text.own = std::move(holder);
        else
            text.own = PinText();
        return text;
    }
    text.units = given.substr(0, std::min(given.find(u'\0'), given.size()));
    text.own = std::move(own);
    if (!holdsMarks(text.units, m_rubyText, m_imgText))
        return text;
    auto holder = std::make_shared<std::u16string>(text.units);
    holder->resize(size_t(Text_RemoveMarks(holder->data(), int(holder->size()), m_rubyText, m_imgText)));
    text.units = *holder;
    text.own = std::move(holder);
    return text;
}

bool TMuTextModel::SaveToFile(const QString &fileName, TMuEncodeType type, const char16_t *text, int len,
                              bool append)
{
    if (type == ttAuto) {
        if (reloadRaw())
            type = EncodingDetect::encodingOf(m_raw.get(), m_rawSize, true, false).encode;
        else
            type = EncodeType;
        letRawGo();
    }
    TSaveChoice choice;
    choice.fileName = fileName;
    choice.encode = type;
    choice.append = append;
    // A text of the caller's own (wrapped rows, a selection) is written with the line
    // ends it holds.
    choice.piece = text ? TSavePiece::OwnText : TSavePiece::Document;
    std::u16string_view given;
    if (text)
        given = std::u16string_view(text, size_t(unitLength(text, len < 0 ? INT_MAX : len)));
    const TSaveText units = SaveText(choice.piece, given);
    if (units.units.empty())
        return false;
    const std::optional<TSaveOrder> order = MuSaveOrder_Build(SaveSource(), choice, units);
    return order && MuTextWriter_Save(*order).written;
}
