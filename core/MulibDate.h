#pragma once

#include <QString>

#include <cstdint>

// Date, time and number texts.
//
// Points in time are kept as 14-digit local-time stamps, YYYYMMDDHHMMSS, made by
// DecodeTime(t, "%Y%m%d%H%M%S") and read back by StringToTime. Time values are
// 64-bit seconds since 1970 (UTC). Stamps are shown through masks whose tokens
// are "YYYY", "YY", "MM", "DD", "HH24", "HH" (the same 24-hour clock), "MI" and
// "SS"; every other part of a mask is copied.

// The local time of t (0 or below: now) formatted by the C library's time
// formatting; an empty text when the time cannot be converted or the result
// would exceed 200 characters.
QString DecodeTime(int64_t t, const QString &format);

// The time value of a stamp read as local time: of its digits the first eight are
// the date and the rest the time of day; -1 when the date has no year, month or
// day above 0 or the time cannot be represented.
int64_t StringToTime(const QString &stamp);

// The mask with its tokens filled from a stamp (at most 14 characters); an empty
// text for an empty stamp or when a token's value is missing.
QString ParseDate(const QString &stamp, const QString &mask);

// The same for a time of day (hour, minute, second digits) and the tokens
// "HH24", "HH", "MI" and "SS".
QString ParseTime(const QString &time, const QString &mask);

// Reads year, month and day from a text such as "20200120" or "2020-01-20"
// ("-" and "/" are dropped, the rest is read as YYYYMMDD aligned to the right).
// True when all three are 1 or more; the outputs are written in any case.
bool DecodeDate(const QString &text, int &year, int &month, int &day);

// Reads hour, minute and second from a text such as "134509" or "13:45" ("-",
// "/" and ":" are dropped, the rest is read as HHMMSS aligned to the left).
// False, with all three 0, when there is no hour.
bool DecodeTime(const QString &text, int &hour, int &minute, int &second);

// The decimal digits of n with "," between groups of three ("-1,234"). A width
// other than 0 aligns the text in that many characters with spaces: to the right
// when positive, to the left when negative; a longer text is not cut. Widths
// beyond 1,024 count as 1,024.
QString ConvertComma(int64_t n, int width);
QString ConvertComma64(int64_t n, int width);

// The same grouping applied to a given text (its characters are not checked).
QString ConvertComma(const QString &digits, int width);
