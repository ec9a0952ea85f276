#pragma once

// HTML-to-text conversion and ruby notation.
//
// Converted text carries two kinds of marks that point into process-wide tables:
//  - ruby mark:  U+007F, a five-digit key, then the base text; the ruby table maps the key to
//    the reading that is drawn above the base;
//  - image mark: "}", a five-digit key and LF (seven units), always after two LFs so that the
//    picture stands in a paragraph of its own; the image table maps the key to the picture's
//    reference.
// Keys are "00001", "00002", ... counted per table until the table is cleared, so at most
// 99,999 marks of each kind fit between two clears; past that, ruby stays plain text and a
// picture becomes the placeholder text. Text that itself holds U+007F or "}" is not escaped.
// The tables are shared by every thread that converts or decodes (a document loading on a
// worker, a book's chapter being converted, the window's own decoding): whoever fills or
// reads them, from the conversion to the last use of a table pointer, holds htmlMarksLock().

#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

class TMuBufUni;
class TMuHash;

namespace MuUtils {

// One kind of mark: its table, its last key and whether a mark was written since the clear.
struct TMuMarkTable {
    TMuMarkTable();
    ~TMuMarkTable();
    TMuMarkTable(const TMuMarkTable &) = delete;
    TMuMarkTable &operator=(const TMuMarkTable &) = delete;

    std::unique_ptr<TMuHash> table;
    int32_t counter = 0;
    bool present = false;

    TMuHash *data();
    // A sixth key digit would break every reader of the marks.
    static constexpr int32_t LastKey = 99999;
    bool full() const { return counter >= LastKey; }
    QString nextKey();
    void clear();
    // The same table, key count and flag as from.
    void copyFrom(TMuMarkTable &from);
};

// The ruby and image marks one conversion writes: a caller's own tables, held by no lock.
struct TMuHtmlMarks {
    TMuMarkTable ruby;
    TMuMarkTable image;
};

inline constexpr char16_t RubyMarkChar = u'\x7f';
inline constexpr char16_t ImageMarkChar = u'}';
inline constexpr int MarkKeyLength = 5;
// Units of an image mark: "}", the key and its LF.
inline constexpr int ImageMarkLength = MarkKeyLength + 2;

// Who fills or reads the program-wide ruby and image tables holds this (recursive: a
// holder may call anything here).
QRecursiveMutex &htmlMarksLock();

// Written in place of a picture that gets no image mark, always followed by two LFs.
QString imagePlaceholderText();

// Converts the NUL-terminated page html into plain text with ruby and image marks, replacing
// out's content. Head, title, styles, scripts, comments and asides are dropped, block ends
// become LFs, list items and definition list entries (<dt>, <dd>) indented lines and 105
// named entities their characters. A line end of the page between two non-blank
// characters reads as one blank, except between two characters of CJK writing (Han, kana,
// CJK punctuation, full-width forms), which join directly. rubyUse turns <ruby> elements into ruby marks,
// imageUse turns "<img " tags into image marks ("<image " always gives one). basePath is not used by the
// conversion. False when out or html is null (out unchanged) or the text does not fit memory.
bool getHtmlToText(TMuBufUni *out, const char16_t *html, const QString &basePath, bool rubyUse,
                   bool imageUse);
// The same with the caller's own tables, which the marks go to; false also when stop
// was set on the way (checked every 64 Ki units).
bool getHtmlToText(TMuBufUni *out, const char16_t *html, bool rubyUse, bool imageUse, TMuHtmlMarks &marks,
                   const std::atomic<bool> *stop);

// Turns ruby notation into ruby marks: up to five Han units followed by opens[k], up to nine
// kana and closes[k]. True when out holds the converted text (with one LF appended); false
// when out is null, text is null, the marker lists are missing, empty or of different
// lengths, or no ruby mark exists after the first 102,400 units (and none was written since
// the last clear of the ruby table).
bool getTextToRuby(TMuBufUni *out, const char16_t *text, const QStringList *opens, const QStringList *closes);
bool getTextToRuby(TMuBufUni *out, const char16_t *text, const QStringList *opens, const QStringList *closes,
                   TMuHtmlMarks &marks, const std::atomic<bool> *stop);

// The ruby table (key to reading) and the image table (key to picture reference), made
// on first use.
TMuHash *MuLib_getRubyData();
TMuHash *MuLib_getImgData();

// Set when a mark of that kind was written since the last clear.
bool MuLib_isRubyText();
void MuLib_setRubyText(bool on);
bool MuLib_isImgText();
void MuLib_setImgText(bool on);

// Empties the table, clears its flag and restarts its keys at "00001".
void MuLib_clearRubyData();
void MuLib_clearImgData();
// Copies both program-wide tables, their key counts and flags (hold htmlMarksLock()).
void MuLib_copyMarks(TMuHtmlMarks &to);

// Han characters (radicals, CJK symbols U+3038-U+303A, Extension A and the unified block up
// to U+9FA5) and kana (U+3041-U+30F6).
bool isHanja_Uni(char16_t c);
bool isJapan_Uni(char16_t c);

} // namespace MuUtils
