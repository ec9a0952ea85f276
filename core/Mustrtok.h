#pragma once

#include <cstdint>

// A re-entrant tokenizer that splits a NUL-terminated UTF-16 text in place.
//
// The first call hands over the text; later calls pass nullptr and go on where
// the previous call stopped. Each separator found is overwritten with NUL and the
// token before it is returned, so empty tokens between two separators come back
// too; a trailing empty piece does not. The tokenizer does not own the text: the
// caller keeps it alive (and passes a private copy when it needs the text again).
class TMuStrTok {
public:
    TMuStrTok() = default;

    // The next token, or nullptr when the text is used up. Only the first unit of
    // delim is the separator; a null or empty delim gives nullptr and changes nothing.
    char16_t *strtok(char16_t *text, const char16_t *delim);

private:
    char16_t *m_token = nullptr;
    char16_t *m_cursor = nullptr;
    char16_t *m_end = nullptr;
    int32_t m_length = 0;
};
