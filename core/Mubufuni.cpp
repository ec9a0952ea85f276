/*
 * Instantiates the UTF-16 buffer template and implements StringBuilder's chaining members, each
 * forwarding to its single buffer and returning itself.
 */
#include "core/Mubufuni.h"
#include "core/MubufTemplateImpl.h"

template class TMuBuf<TMuBufUni, MuBufUniTraits>;

StringBuilder &StringBuilder::set(const QString &text)
{
    buf.set(text);
    return *this;
}

StringBuilder &StringBuilder::append(const QString &text)
{
    buf.append(text);
    return *this;
}

StringBuilder &StringBuilder::append(char16_t c)
{
    buf.append(c);
    return *this;
}

StringBuilder &StringBuilder::insert(int at, const QString &text)
{
    if (at < 0 || at >= buf.size())
        return *this;
    // Builds head, new text and tail in a second buffer reserved for both lengths, then copies it
    // back; "abcd" with at 2 and "XY" becomes "abXYcd".
    TMuBufUni joined(buf.size() + static_cast<int>(text.size()));
    joined.append(buf.get(), 0, at);
    joined.append(text);
    joined.append(buf.get(), at, buf.size() - at);
    buf.set(&joined);
    return *this;
}
