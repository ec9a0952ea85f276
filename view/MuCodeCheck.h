#pragma once

// The tests the encoding detection is made of, each over the start of a text's bytes
// (defined with the model's detection, Text_CheckCode). Apart from the model so that a
// unit the model itself needs may judge a few bytes too (a file name's encoding).

#include "view/MuViewTypes.h"

#include <cstdint>
#include <vector>

// The UTF-16 test over the first 1,024 bytes: a byte-order mark, or enough zero
// high (or low) bytes among the characters (zero bytes that only end the data are
// padding and do not count). False when the data does not look like UTF-16.
bool CodeCheck_Unicode(TMuEncodeType &encode, int &bomLen, const char *data, int len);
// The statistics over the first 102,400 bytes: CP949, Johab or Shift-JIS (ttMix
// with mix when more than one kind is common; ttUnicode for a zero byte among the
// first 10 that is not part of the zero bytes ending the data). len < 0 means up to
// the first zero byte.
TMuEncodeType CodeCheck_KS(const char *data, int len, bool mix);

// The two detection tables: the same 1,231 characters, in CP949 and in Johab, sorted.
const std::vector<uint16_t> &CodeCheck_TableKs();
const std::vector<uint16_t> &CodeCheck_TableKssm();
