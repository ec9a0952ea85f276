#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// String helpers shared by every part of the program.
//
// Functions that take a char16_t* work on NUL-terminated UTF-16 units and write in
// place; the "_Ansi" twins do the same on 8-bit text. Functions that take a QString
// return a new QString and leave their arguments alone. Null or empty arguments give
// the neutral result of each function (false, null, an empty text or the text as it
// was); nothing throws to the caller.
//
// Blanks are the four units TAB, LF, CR and space. "ASCII folding" makes only the
// letters A-Z and a-z equal; "case ignored" compares both texts upper-cased with
// Unicode simple case mapping, one character at a time, so positions never shift.

class TMuBufUni;

// ---- Comparison and search (ASCII folding) -------------------------------------

// 0 when equal with ASCII folding; else, at the first difference, the second text's
// unit minus the first text's unit, both unfolded (a null text counts as empty).
int wstrcmpi(const char16_t *first, const char16_t *second);

// As wstrcmpi over at most n units; terminators at the same place end it as equal.
int wstrncmpi(const char16_t *first, const char16_t *second, unsigned n);

// First position of text where n units (n < 0: the whole of find) equal find with
// ASCII folding; null when none or when find is null or empty. `ignored` is unused.
const char16_t *strstri(const char16_t *text, const char16_t *find, int ignored = 0, int n = -1);
char16_t *strstri(char16_t *text, const char16_t *find, int ignored = 0, int n = -1);

// Backward exact search: candidates start len(find) units before end and move one
// unit earlier each time; null once a candidate starts more than n units before end.
// The caller guarantees that the n units before end are readable.
const char16_t *strrstr(const char16_t *end, int n, const char16_t *find);

// First unit index i, 0 <= i < n - m, at which the m bytes of pattern stand in data.
const char16_t *MemPtr(const char16_t *data, int n, const void *pattern, int m);

// ---- Replacement ------------------------------------------------------------------

// Every occurrence of find replaced by repl, case ignored; replaced text is never
// searched again; an empty find leaves the text as it was.
QString Str_Replace(const QString &text, const QString &find, const QString &repl);

// The same result, produced through a text buffer.
QString Str_Replace3(const QString &text, const QString &find, const QString &repl);

// As Str_Replace, or only the first occurrence when all is 0.
QString Str_Replace2(const QString &text, const QString &find, const QString &repl, int all);

// Replaces inside the buffer (every occurrence, or the first when all is 0), case
// ignored. False only for a null buffer.
bool szStr_Replace(TMuBufUni *buffer, QStringView find, QStringView repl, int all);

// In place, for replacements that cannot lengthen the text (ASCII folding): false and
// no change when find is empty or repl is longer than find; otherwise true when
// anything was replaced (only the first match when all is 0).
bool szStr_ReplaceSmall(char16_t *text, QStringView find, QStringView repl, int all);

// Removes every unit equal to c, in place.
void szStrDelChar(char16_t *text, int c);
QString StrDelChar(const QString &text, int c);

// Every unit equal to from becomes to, in place.
void szStrReplaceChar(char16_t *text, int from, int to);
QString StrReplaceChar(const QString &text, int from, int to);

// ---- Digit filters, trimming and byte classes ------------------------------------------

// The ASCII digits and "-" of the text, in their order.
QString GetStrNum(const QString &text);

// "-" when it is the text's first unit, then every ASCII digit in order.
QString GetStrToNum(const QString &text);

// Cuts trailing blanks in place; the new length.
int StrCut(char16_t *text);
int AnsiStrCut(char *text);

// The text without blanks at both ends, or at its start only; other control units stay.
QStringView StrTrimBlanks(QStringView text);
QStringView StrTrimBlanksLeft(QStringView text);

// The first unit that is not a blank (the terminator when all are).
const char16_t *StrBeg(const char16_t *text);
char16_t *StrBeg(char16_t *text);
const char *StrBeg_Ansi(const char *text);
char *StrBeg_Ansi(char *text);

// The first blank (the terminator when there is none).
const char16_t *StrBegSpc(const char16_t *text);
char16_t *StrBegSpc(char16_t *text);
const char *StrBegSpc_Ansi(const char *text);
char *StrBegSpc_Ansi(char *text);

// The text without one trailing "\".
QString StrCutTailEsc(const QString &text);

// Class of byte i of 8-bit double-byte text: 0 single byte, 1 lead byte, 2 trail
// byte; -1 when the text ends before byte i.
int GetStrCodeType(const char *text, int i);

// A position in a text whose markup tags ("<" to the next ">") do not count. With
// exact, the index just after the n-th character outside tags; without, where a line
// of n columns breaks at a space. Characters at or above U+0080 take two columns; a
// surrogate pair is one character. 0 when n or that index is out of the text.
int GetStrPos(const QString &text, int n, bool exact);

// ---- Ranges ----------------------------------------------------------------------------
// A range runs from an opening marker through the first closing marker after it.
// Markers are found with ASCII folding.

// The first range, both markers included; "" when either marker is missing.
QString GetStr_Range(const QString &text, const QString &begin, const QString &end);

// As GetStr_Range with the markers' lengths given (negative: the whole marker); when
// end is missing, the text from begin to its end. `ignored` is unused.
QString GetStr_Range2(const QString &text, const QString &begin, const QString &end, int ignored, int nBegin,
                      int nEnd);

// out receives the first range of src; false (out unchanged) when src is null or
// empty, a marker is empty, src holds more than kMaxRangeSource units, or there is no
// range. out may be src.
bool szGetStr_Range(TMuBufUni *out, TMuBufUni *src, QStringView begin, QStringView end);

// Str_Replace_Range inside the buffer; false when the buffer is null or longer than
// kMaxRangeSource units, a marker is empty or nothing was replaced.
bool szStr_Replace_Range(TMuBufUni *buffer, QStringView begin, QStringView end, QStringView repl);

// Replaces ranges until none is left: each time the first range's exact text is
// replaced everywhere by repl (case ignored). A repl that holds a range itself is put
// in once per range, in one pass, since repeating would never end.
QString Str_Replace_Range(const QString &text, const QString &begin, const QString &end, const QString &repl);

// Longest source text the buffer range functions accept, in units.
inline constexpr int kMaxRangeSource = 81920000;

// ---- Keyed lookups and conversions ---------------------------------------------------

// The value of the first "name=value" line whose name equals name (case ignored);
// "" when there is none, the list is null or the line has at most 2 units.
QString GetMsgFromList(const QString &name, const QStringList *list);
QString GetMsgFromList(const QString &name, const QStringList &list);

// GetMsgFromList on the lines of text (CR LF, LF or CR end a line).
QString GetMsgFromBuffer(const QString &name, const QString &text);

// The title made safe for a file name: tags removed, a few entities decoded, none of
// < > [ ] | \ / : * ? ! " ' left, "=" turned into "-", blanks trimmed.
QString GetFileName(const QString &title);

// Letter-pair text: each unit's low byte as "A" + high nibble, "A" + low nibble.
QString BinToStr(const char16_t *data, int n);

// The inverse, in place: n receives the number of units decoded. Decoding stops at
// the first pair that is not two letters "A" to "P"; false then (true when the whole
// text was such pairs). The decoded units are NUL-terminated.
bool StrToBin(char16_t *text, int &n);

// Widens n units (n < 0: up to the terminator) to 32 bits, each unit followed by a
// zero unit, then a 32-bit zero; returns 2n + 2, the units written. out must hold
// that many.
int ConvUniCode(char16_t *out, const char16_t *text, int n);

// The text in the ANSI code page (CP949).
QByteArray WideToStr(const QString &text);

// Each "\u" and four hexadecimal digits becomes that unit.
QString UrlDecode_Json(const QString &text);

// URL decoding ("+" is a space, "%" and two letters or digits one unit; a decoded
// unit 0 ends the text), then units up to space trimmed at both ends.
QString Str_Decode(const QString &text);

// The system's message text for an error number (errno).
QString GetMsgFromErrorCode(unsigned code);

// The first n units with trailing blanks cut; keepDoubleByte keeps a surrogate pair
// whole by leaving it out when the cut would split it.
QString GetDataLen(const QString &text, int n, bool keepDoubleByte = false);
