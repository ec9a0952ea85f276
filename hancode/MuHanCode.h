#pragma once

// Conversion between UTF-16 and the byte encodings the reader handles: KS
// (code page 949), KSSM (Johab), Shift-JIS (code page 932, "Jis" in the names),
// EUC-JP and UTF-8, and the Hangul readings of Hanja and kana.
//
// Everything is driven by one master table with a record per code point from
// U+0100 to U+FFFF, built into the program as a compressed blob (see
// tools/hancode) and unpacked by HanEncode_Init on first use, together with
// the reverse indexes and the direct lookup tables the converters run on.
//
// Byte text is char*, UTF-16 text char16_t*. A length below 0 means "up to the
// terminating NUL". Converters never report errors: what cannot be converted
// is replaced (a space when decoding, U+FFFD for a malformed UTF-8 sequence, "□"
// or two spaces when encoding).
// Decoders read only within the given length; a NUL byte ends the input.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

// The encodings of the text view; only ttKs and ttKssm matter here.
enum TMuEncodeType : int {
    ttKeep = 0,
    ttAuto = 1,
    ttKs = 2,
    ttKssm = 3,
    ttAscii = 4,
    ttJis = 5,
    ttEucJp = 6,
    ttUtf8 = 7,
    ttUnicode = 8,
    ttUnicode_Big = 9,
    ttMix = 10,
};

// One record of the master table (24 bytes); record n holds U+0100 + n.
struct THanCodeTable {
    uint16_t unicode;  // the code point
    uint16_t reserved; // always 0
    uint32_t utf8Code; // the 2 or 3 UTF-8 bytes, first byte highest; EF BF BD for surrogates
    uint16_t ks;       // code page 949 code, first byte high; 0xA1E0 ("□") when none
    uint16_t kssm;     // Johab code, first byte high; 0xD970 ("□") when none
    uint16_t sjis;     // code page 932 code; 0x003F ("?") when none; 0x00A1-0x00DF for half-width kana
    uint16_t sjis2;    // a second code page 932 code of the character, 0x003F when none
    uint16_t reading;  // Hangul reading of a Han character, else the code point itself
    char utf8Text[6];  // utf8Code as a NUL-terminated string
};
static_assert(sizeof(THanCodeTable) == 24, "a record is 24 bytes");

inline constexpr int HanCodeFirst = 0x0100;
inline constexpr int HanCodeRecords = 0x10000 - HanCodeFirst; // 65,280
inline constexpr uint16_t HanKsFill = 0xA1E0;
inline constexpr uint16_t HanKssmFill = 0xD970;
inline constexpr uint16_t HanSjisFill = 0x003F;

// One two-byte code held as a 16-bit value, the first byte in the high half.
struct _hancode_t {
    uint16_t code = 0;
    constexpr _hancode_t() = default;
    constexpr _hancode_t(uint16_t c) : code(c) {}
    constexpr operator uint16_t() const { return code; }
    constexpr unsigned char lead() const { return static_cast<unsigned char>(code >> 8); }
    constexpr unsigned char trail() const { return static_cast<unsigned char>(code & 0xFF); }
};

// ---- Converters into a caller-supplied destination.
// Each returns dst, sets count to the units or bytes written (without the
// terminating NUL it always writes). dst needs room for len + 1 units
// (decoders), 2 * len + 1 bytes (KS, KSSM) or 3 * len + 1 bytes (UTF-8); the
// allocating forms below allocate more.
char16_t *HanEncode_KsToUnicode(char16_t *dst, int &count, const char *src, int len);
char16_t *HanEncode_KssmToUnicode(char16_t *dst, int &count, const char *src, int len);
char16_t *HanEncode_JisToUnicode(char16_t *dst, int &count, const char *src, int len);
char16_t *HanEncode_EucJpToUnicode(char16_t *dst, int &count, const char *src, int len);
char16_t *HanEncode_UTF8ToUnicode(char16_t *dst, int &count, const char *src, int len);
// EUC-JP going on from the mode of the ISO-2022-JP escapes that the bytes before
// left (twoByte), which it updates: text decoded in parts gives the units of the
// whole when each part ends after a character.
char16_t *HanEncode_EucJpToUnicode(char16_t *dst, int &count, const char *src, int len, bool &twoByte);
char *HanEncode_UnicodeToKs(char *dst, int &count, const char16_t *src, int len);
char *HanEncode_UnicodeToKssm(char *dst, int &count, const char16_t *src, int len);
// Shift-JIS and EUC-JP: each unit as the code their decoders read back as it; "?"
// for a unit without one. dst needs room for 2 * len + 1 bytes.
char *HanEncode_UnicodeToJis(char *dst, int &count, const char16_t *src, int len);
char *HanEncode_UnicodeToEucJp(char *dst, int &count, const char16_t *src, int len);
char *HanEncode_UnicodeToUTF8(char *dst, int &count, const char16_t *src, int len);

// The codes a writer of ttKs, ttKssm, ttJis or ttEucJp gives each UTF-16 unit: entry u
// is the code (first byte high; below 0x100 a single byte) that the decoder of that
// encoding reads back as u alone, 0 when there is none (a surrogate, a character the
// encoding cannot hold). Entry 0 is 0. Null for any other encoding. Built once, then
// read-only: any thread may use it.
const uint16_t *HanEncode_WriteTable(TMuEncodeType type);

// ---- What a decoding could not keep.
// The bytes of src (len bytes, or up to a NUL) that the decoder of type (ttKs, ttKssm,
// ttJis, ttEucJp, ttUtf8) reads as something a writer of the same encoding would not
// write back as those bytes: a code without a character (read as a space), a lead byte
// alone or cut by the end, a malformed or cut UTF-8 sequence (U+FFFD), a second code
// of a character that has another, EUC-JP's three-byte codes and escapes. The walk
// stops where the decoder stops (a NUL). EUC-JP goes on from the escape mode twoByte,
// which it updates, as HanEncode_EucJpToUnicode does. first is the offset of the first
// byte counted, -1 when none; the bytes counted are returned.
struct THanLoss {
    int64_t bytes = 0;
    int64_t first = -1;
    void add(int64_t at, int64_t n)
    {
        if (n > 0 && first < 0)
            first = at;
        bytes += n;
    }
};
// decoded, when given, is what the decoder made of the same bytes (count units): a
// look at it tells most texts that lost nothing without the walk.
THanLoss HanEncode_LostBytes(TMuEncodeType type, const char *src, int len, bool &twoByte,
                             const char16_t *decoded = nullptr, int count = 0);

// ---- Allocating forms: the result belongs to the caller.
// Sizes: decoders 2 * len + 10 units; KS, KSSM, Shift-JIS and EUC-JP encoders 2 * len + 10 bytes;
// the UTF-8 encoder 6 * len + 13 bytes (len after resolving a negative one).
std::unique_ptr<char16_t[]> HanEncode_KsToUnicode(int &count, const char *src, int len);
std::unique_ptr<char16_t[]> HanEncode_KssmToUnicode(int &count, const char *src, int len);
std::unique_ptr<char16_t[]> HanEncode_JisToUnicode(int &count, const char *src, int len);
std::unique_ptr<char16_t[]> HanEncode_EucJpToUnicode(int &count, const char *src, int len);
std::unique_ptr<char16_t[]> HanEncode_UTF8ToUnicode(int &count, const char *src, int len);
std::unique_ptr<char[]> HanEncode_UnicodeToKs(int &count, const char16_t *src, int len);
std::unique_ptr<char[]> HanEncode_UnicodeToKssm(int &count, const char16_t *src, int len);
std::unique_ptr<char[]> HanEncode_UnicodeToJis(int &count, const char16_t *src, int len);
std::unique_ptr<char[]> HanEncode_UnicodeToEucJp(int &count, const char16_t *src, int len);
std::unique_ptr<char[]> HanEncode_UnicodeToUTF8(int &count, const char16_t *src, int len);

// Units a decoder may write for len input bytes, and bytes an encoder may
// write for len units, both with the terminating NUL.
size_t HanEncode_DecodeCapacity(int len);
size_t HanEncode_KsEncodeCapacity(int len);
size_t HanEncode_UTF8EncodeCapacity(int len);

// ---- Readings and predicates.
bool HanEncode_Char_HanjaToHan(char16_t &ch);   // Hanja -> its reading
char16_t *HanEncode_HanjaToHan(char16_t *text); // ... for a whole text
bool HanEncode_Char_HanjaCheck(char16_t ch);    // a Han character with a reading
bool HanEncode_Char_JapanCheck(char16_t ch);    // U+3041 to U+30F6
bool HanEncode_Char_JapToHan(char16_t &ch);     // kana -> its reading
void HanEncode_JapToHan(char16_t *text);        // ... for a whole text
bool HanEncode_Char_JapToHan(unsigned char &lead, unsigned char &trail, int type); // KS (2) or KSSM (3)
void HanEncode_JapToHan(char *text, int type);

// ---- Table access.
bool HanEncode_Init();
const THanCodeTable *HanEncode_Table(); // the 65,280 records

enum class HanIndex { Ks, Kssm, Unicode, Sjis, Sjis2 };
// Reverse index of one column: entry c is the record whose column holds c, 0 for none.
const int32_t *HanEncode_Index(HanIndex which);

using HanCompare = int (*)(const char *key, const THanCodeTable *rec);
int HanEncode_Find(const THanCodeTable *table, HanCompare cmp, const char *key);
int HanComp_Ks(const char *key, const THanCodeTable *rec);
int HanComp_Kssm(const char *key, const THanCodeTable *rec);
int HanComp_Unicode(const char *key, const THanCodeTable *rec);
int HanComp_Utf8(const char *key, const THanCodeTable *rec);

// KS and KSSM text into each other in place; buf must have room for a NUL at
// the position where the walk stops (at most buf[len]).
char *HanEncode_Buf(TMuEncodeType from, TMuEncodeType to, char *buf, int len);

// ---- UTF-8 primitives.
bool EncodeChar_UnicodeToUTF8(char *dst, int &count, char16_t ch); // 1-3 bytes and a NUL
// Decodes one NUL-terminated sequence; a code point above U+FFFF comes whole
// in out (the decoder splits it into a surrogate pair). A NUL inside the
// sequence gives out = 0. False for a stray continuation byte.
bool EncodeChar_UTF8ToUnicode(char32_t &out, int &count, const char *src);
bool encode_UNICODE_UTF8(char *dst, int &count, char16_t ch);
bool encode_UNICODE_UTF8(char *dst, int &count, const char16_t *src, int n);
int _unicode_to_utf8(unsigned char *dst, unsigned char lo, unsigned char hi);

// ---- Kanji table (Shift-JIS <-> KS / KSSM in place) and helpers.
bool Read_KanjiTable();
// The Kanji table as bytes: four little-endian 32-bit byte counts, then nine
// groups (Shift-JIS, KS, KSSM order for each of the three search variants)
// of four arrays of two-byte codes, first byte first.
const unsigned char *HanEncode_KanjiTable(size_t &size);
void HanEncode_JisToHan(int type, char *text, int len);
void HanEncode_HanToJis(int type, char *text, int len);
bool Check_JisCode(const unsigned char *code, unsigned char lead, unsigned char trail);
int HanEncode_Char_JisToHan(int type, unsigned char &lead, unsigned char &trail);
int GetJisIndex(unsigned short code);
int GetJisIndex(_hancode_t &code);
int codecmp(const void *a, const void *b);
int codecmp2(const void *a, const void *b);
int mu_strcpy(char *dst, const char *src);

// name resolved against the folder path (see the .cpp).
QString MuGetFileName(QString path, QString name);
