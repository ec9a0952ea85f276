/*
 * Splits text in place at one separator unit. The end is found once, on the first call, because
 * the NULs written later would cut a fresh length short.
 */
#include "core/Mustrtok.h"

#include <algorithm>
#include <limits>
#include <string>

char16_t *TMuStrTok::strtok(char16_t *text, const char16_t *delim)
{
    if (!delim || *delim == u'\0')
        return nullptr;
    const char16_t separator = *delim;

    if (text) {
        const size_t length = std::char_traits<char16_t>::length(text);
        m_token = m_cursor = text;
        m_end = text + length;
        m_length = static_cast<int32_t>(std::min<size_t>(length, std::numeric_limits<int32_t>::max()));
    } else {
        m_token = m_cursor;
    }
    if (!m_cursor)
        return nullptr;

    for (; m_cursor < m_end; ++m_cursor) {
        if (*m_cursor == separator) {
            *m_cursor++ = u'\0';
            return m_token;
        }
    }
    // Text after the last separator is a final token; an empty remainder ends the walk, and later
    // calls return null.
    if (m_token < m_cursor)
        return m_token;
    m_cursor = nullptr;
    return nullptr;
}
