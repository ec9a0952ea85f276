#pragma once

#include "core/MubufTemplate.h"

#include <QByteArray>
#include <QString>

class TMuBufAnsi;

// Units of TMuBufAnsi: bytes, compared as signed 8-bit values (0x80-0xFF are
// negative). Its string class is QByteArray holding ANSI code page (CP949) text.
struct MuBufAnsiTraits {
    using Unit = char;
    using String = QByteArray;

    static int value(Unit u) { return static_cast<signed char>(u); }
    // Upper-cases like the C library's byte comparison in the "C" locale: ASCII only.
    static int upper(Unit u) { return (u >= 'a' && u <= 'z') ? u - 32 : value(u); }
    static bool isLeftBlank(Unit u) { return u == 9 || u == 10 || u == 13 || u == 32; }
    static bool isRightBlank(Unit u) { return isLeftBlank(u) || u == 0x7F; }
    static bool isTextUnit(Unit u)
    {
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    }
    static const Unit *empty() { return ""; }
    static const Unit *data(const QByteArray &s) { return s.constData(); }
    static QByteArray make(const Unit *p, int n) { return QByteArray(p, n); }
    static QString toQString(const Unit *p, int n);
};

extern template class TMuBuf<TMuBufAnsi, MuBufAnsiTraits>;

// The 8-bit twin of TMuBufUni: the same members with bytes as units. Raw bytes
// go in by set(n) and writing through get().
class TMuBufAnsi : public TMuBuf<TMuBufAnsi, MuBufAnsiTraits> {
public:
    using TMuBuf::TMuBuf;
};
