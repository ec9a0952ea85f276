#pragma once

#include "core/MubufTemplate.h"

#include <QChar>
#include <QString>

class TMuBufUni;

// Units of TMuBufUni: UTF-16, compared as unsigned 16-bit values.
struct MuBufUniTraits {
    using Unit = char16_t;
    using String = QString;

    static int value(Unit u) { return u; }
    static int upper(Unit u) { return static_cast<int>(QChar::toUpper(char32_t(u))); }
    static bool isLeftBlank(Unit u) { return u == 9 || u == 10 || u == 13 || u == 32 || u == 0x3000; }
    static bool isRightBlank(Unit u) { return isLeftBlank(u) || u == 0x7F; }
    // A unit that counts as text on a page (not markup or blank).
    static bool isTextUnit(Unit u)
    {
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u > 0xFF;
    }
    static const Unit *empty() { return u""; }
    static const Unit *data(const QString &s) { return reinterpret_cast<const char16_t *>(s.utf16()); }
    static QString make(const Unit *p, int n) { return QString(reinterpret_cast<const QChar *>(p), n); }
    static QString toQString(const Unit *p, int n) { return make(p, n); }
};

extern template class TMuBuf<TMuBufUni, MuBufUniTraits>;

// A growable buffer of UTF-16 units, always NUL-terminated. Documents are decoded
// into it unit by unit; pages are cut apart with its range members.
class TMuBufUni : public TMuBuf<TMuBufUni, MuBufUniTraits> {
public:
    using TMuBuf::TMuBuf;
};

// A thin text builder over one TMuBufUni; calls chain.
class StringBuilder {
public:
    StringBuilder() = default;
    StringBuilder(const StringBuilder &) = delete;
    StringBuilder &operator=(const StringBuilder &) = delete;

    void clear() { buf.clear(); }
    StringBuilder &set(const QString &text);
    StringBuilder &append(const QString &text);
    StringBuilder &append(char16_t c);
    // Inserts text before the unit at index at (0 <= at < length()); another index changes nothing.
    StringBuilder &insert(int at, const QString &text);
    int indexOf(const QString &text) const { return buf.indexOf(0, text, false); }
    int length() const { return buf.size(); }
    const char16_t *get() const { return buf.get(); }
    QString toString() const { return buf.getData(); }

private:
    TMuBufUni buf;
};
