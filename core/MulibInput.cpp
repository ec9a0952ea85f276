/*
 * Checks digit-entry texts and reformats Korean number forms into groups joined by "-". Each
 * formatter first reduces its input to digits, through GetStrToNum from the string library or the
 * local asciiDigits. It then cuts the digits with splitGroups or joinGroups, both of which drop an
 * empty group together with its dash. The telephone formatter picks the area-code length with
 * areaCodeLength before cutting, and the licence formatter takes off a non-ASCII region prefix
 * first. No state is kept between calls.
 */
#include "core/MulibInput.h"

#include "core/MulibString.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Joins the non-empty groups with "-".
QString joinGroups(std::initializer_list<QString> groups)
{
    QString out;
    for (const QString &g : groups) {
        if (g.isEmpty())
            continue;
        if (!out.isEmpty())
            out += u'-';
        out += g;
    }
    return out;
}

// Cuts a text into groups of the given sizes; a size of -1 takes the rest.
QString splitGroups(const QString &digits, std::initializer_list<int> sizes)
{
    QString out;
    qsizetype at = 0;
    for (int size : sizes) {
        // Reading past the end with mid gives an empty group, so a short text just loses its later
        // groups. For example, "1234567" with {3, 3, 4, 4, -1} gives "123-456-7".
        const QString group = size < 0 ? digits.mid(at) : digits.mid(at, size);
        at += group.size();
        if (group.isEmpty())
            continue;
        if (!out.isEmpty())
            out += u'-';
        out += group;
    }
    return out;
}

// The length of the area code a telephone number's digits begin with.
int areaCodeLength(const QString &digits)
{
    // "050" is tested before the general "0" case because it also begins with "0". So "0505..."
    // gives 4, "031..." gives 3 and "1588..." gives 4.
    if (digits.startsWith(QStringLiteral("050")))
        return 4;
    if (digits.startsWith(QStringLiteral("02")))
        return 2;
    if (digits.startsWith(u'0'))
        return 3;
    return 4;
}

// The text without units up to U+0020 at either end.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString asciiDigits(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (isDigit(c))
            out += c;
    return out;
}

} // namespace

bool CheckNum(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), isDigit);
}

bool CheckTel(const QString &text)
{
    // An empty text is rejected here, while CheckNum accepts it.
    if (text.isEmpty() || !isDigit(text[0]))
        return false;
    return std::all_of(text.cbegin() + 1, text.cend(), [](QChar c) { return isDigit(c) || c == u'-'; });
}

bool CheckTelEx(const QString &text)
{
    // The length must exceed 4, so "1588" alone fails while "15881234" passes by its "15" start.
    if (text.size() <= 4 || !CheckNum(text))
        return false;
    return text.startsWith(u'0') || text.startsWith(QStringLiteral("15")) ||
           text.startsWith(QStringLiteral("16"));
}

QString GetSplitTel(const QString &text, bool maskLast)
{
    if (!text.isEmpty() && text[0].unicode() >= 0x3131) // a Hangul letter or anything after it
        return text;
    QString digits = GetStrToNum(text);
    // GetStrToNum keeps a leading "-" and every ASCII digit. The comparison with the text minus
    // all dashes therefore fails, and the text comes back unchanged, when any other unit was
    // present or the text begins with "-".
    if (QString(text).remove(u'-') != digits)
        return text;

    const int area = areaCodeLength(digits);
    QString last;
    // The last four digits are taken off before the area and exchange split. For example,
    // "0212345678" gives area "02", exchange "1234" and last "5678", so the result is
    // "02-1234-5678". With fewer than 4 digits there is no last group.
    if (digits.size() >= 4) {
        last = maskLast ? QStringLiteral("****") : digits.right(4);
        digits.chop(4);
    }
    return joinGroups({digits.left(area), digits.mid(area, 100), last});
}

QString GetSplitBankNo(const QString &text)
{
    return splitGroups(GetStrToNum(text), {3, 3, 4, 4, -1});
}

QString GetSplitLicNo(const QString &text)
{
    QString rest = trimBlanks(text).remove(u'-').remove(u' ');
    qsizetype regionEnd = 0;
    // The leading units at or above 0x80 form the region name; the scan stops at the first ASCII
    // unit.
    while (regionEnd < rest.size() && rest[regionEnd].unicode() >= 0x80)
        ++regionEnd;
    QString prefix = rest.left(regionEnd);
    QString digits = asciiDigits(rest.mid(regionEnd));
    // The newer numbers put a region code in digits where the name stood; keep
    // every digit beyond the ten of the number itself as that code.
    if (prefix.isEmpty() && digits.size() > 10) {
        prefix = digits.left(digits.size() - 10) + u'-';
        digits = digits.right(10);
    }
    // "1234567890" gives "12-345678-90", and "111234567890" gives "11-12-345678-90". The second
    // and third groups are added only after a non-empty first and second group.
    const QString first = digits.left(2);
    const QString second = digits.mid(2, 6);
    const QString third = digits.mid(8, 2);
    QString out = prefix + first;
    if (!first.isEmpty() && !second.isEmpty()) {
        out += u'-' + second;
        if (!third.isEmpty())
            out += u'-' + third;
    }
    return out;
}

void GetSplitJuminNo(const QString &text, QString &first, QString &second)
{
    // Each part is cut to at most its length and loses its trailing blanks. A text of 6 units or
    // fewer leaves second empty.
    first = GetDataLen(text, 6);
    second = GetDataLen(text.mid(6), 7);
}

QString ParseRegNo(const QString &text)
{
    // "1234567890" gives "123-45-67890".
    return splitGroups(GetStrToNum(text), {3, 2, -1});
}

QString ParseZipCode(const QString &text)
{
    // Only the first 6 digits count, so "12345678" gives "123-456".
    return splitGroups(GetStrToNum(text).left(6), {3, -1});
}
