#include "platform/AnsiCodePage.h"

#include <QList>
#include <QtEndian>

#include <cerrno>
#include <iconv.h>

namespace {

constexpr const char *kAnsiName = "CP949";
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char *kUtf16Name = "UTF-16LE";
constexpr const char *kUtf32Name = "UTF-32LE";
#else
constexpr const char *kUtf16Name = "UTF-16BE";
constexpr const char *kUtf32Name = "UTF-32BE";
#endif

// One conversion descriptor per thread and direction: an iconv_t keeps shift
// state and must not be shared between threads.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible; on return in/inLeft point after what was
    // taken and the result is errno of the stop (0 when everything was taken).
    int convert(const char *&in, size_t &inLeft, char *&out, size_t &outLeft)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in);
        const size_t rc = iconv(m_cd, &src, &inLeft, &out, &outLeft);
        const int error = rc == static_cast<size_t>(-1) ? errno : 0;
        in = src;
        return error;
    }

private:
    iconv_t m_cd;
};

Converter &decoder()
{
    thread_local Converter converter(kUtf16Name, kAnsiName);
    return converter;
}

Converter &encoder()
{
    thread_local Converter converter(kAnsiName, kUtf32Name);
    return converter;
}

} // namespace

namespace AnsiCodePage {

QString fromAnsi(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    Converter &conv = decoder();
    if (!conv.valid())
        return QString::fromLatin1(bytes.data(), bytes.size());

    // CP949 never yields more UTF-16 units than it had bytes.
    QString result(bytes.size(), Qt::Uninitialized);
    const char *in = bytes.data();
    size_t inLeft = static_cast<size_t>(bytes.size());
    char *const outStart = reinterpret_cast<char *>(result.data());
    char *out = outStart;
    size_t outLeft = static_cast<size_t>(result.size()) * sizeof(char16_t);
    while (inLeft > 0) {
        const int error = conv.convert(in, inLeft, out, outLeft);
        if (error == 0 || error == E2BIG)
            break;
        // An invalid or cut-off sequence: one replacement character for its
        // first byte, then carry on.
        if (outLeft < sizeof(char16_t))
            break;
        const char16_t replacement = 0xFFFD;
        memcpy(out, &replacement, sizeof replacement);
        out += sizeof replacement;
        outLeft -= sizeof replacement;
        if (error == EINVAL)
            break;
        ++in;
        --inLeft;
    }
    result.truncate(static_cast<qsizetype>((out - outStart) / sizeof(char16_t)));
    return result;
}

QByteArray toAnsi(QStringView text)
{
    if (text.isEmpty())
        return {};
    // Through UTF-32, so that each refused character is one step of 4 bytes.
    const QList<uint> ucs4 = text.toUcs4();
    Converter &conv = encoder();
    if (!conv.valid())
        return text.toLatin1();

    QByteArray result(ucs4.size() * 2, Qt::Uninitialized);
    const char *in = reinterpret_cast<const char *>(ucs4.constData());
    size_t inLeft = static_cast<size_t>(ucs4.size()) * sizeof(uint);
    char *const outStart = result.data();
    char *out = outStart;
    size_t outLeft = static_cast<size_t>(result.size());
    while (inLeft > 0) {
        const int error = conv.convert(in, inLeft, out, outLeft);
        if (error == 0 || error == E2BIG || outLeft == 0)
            break;
        *out++ = '?';
        --outLeft;
        in += sizeof(uint);
        inLeft -= sizeof(uint);
    }
    result.truncate(out - outStart);
    return result;
}

} // namespace AnsiCodePage
