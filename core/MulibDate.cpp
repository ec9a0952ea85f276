#include "core/MulibDate.h"

#include "core/MulibString.h"

#include <climits>
#include <ctime>
#include <cwchar>
#include <string>

static_assert(sizeof(time_t) >= 8, "time values are 64-bit seconds");

namespace {

// Room of the time-formatting buffer, in characters.
constexpr size_t TimeTextRoom = 200;

// The widest alignment ConvertComma pads to.
constexpr int MaxWidth = 1024;

bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// The text without units up to U+0020 at either end.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The integer at the start of a text the way C's atoi reads it: leading white
// space, an optional sign, then digits up to the first other unit; 0 when there
// are none. Values beyond the int range stop at its ends.
int leadingInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

QString twoDigits(int value)
{
    return QString::asprintf("%02d", value);
}

// Replaces a token of a mask, when the mask holds it exactly, by value (every
// occurrence, case ignored, as the masks have always been filled).
void fillToken(QString &text, const QString &token, const QString &value)
{
    if (text.contains(token, Qt::CaseSensitive))
        text = Str_Replace(text, token, value);
}

QString dateValue(int value, const QString &digits)
{
    return value > 0 ? digits : QString();
}

QString timeValue(int value)
{
    return value >= 0 ? twoDigits(value) : QString();
}

void fillTimeTokens(QString &text, int hour, int minute, int second)
{
    fillToken(text, QStringLiteral("HH24"), timeValue(hour));
    fillToken(text, QStringLiteral("HH"), timeValue(hour));
    fillToken(text, QStringLiteral("MI"), timeValue(minute));
    fillToken(text, QStringLiteral("SS"), timeValue(second));
}

// A filled mask is only whole when every token found a value: its length is then
// the mask's, less the two characters that "HH24" gives up.
QString checkedLength(const QString &result, const QString &mask)
{
    const qsizetype expected = mask.size() - (mask.contains(QStringLiteral("HH24")) ? 2 : 0);
    return result.size() == expected ? result : QString();
}

QString alignTo(const QString &text, int width)
{
    if (width > 0)
        return text.rightJustified(std::min(width, MaxWidth), u' ');
    if (width < 0)
        return text.leftJustified(width < -MaxWidth ? MaxWidth : -width, u' ');
    return text;
}

} // namespace

QString DecodeTime(int64_t t, const QString &format)
{
    const time_t when = t > 0 ? static_cast<time_t>(t) : std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&when, &local))
        return {};
    // The wide form keeps the result independent of the locale's 8-bit encoding;
    // wchar_t holds whole code points here and is converted straight back.
    wchar_t buffer[TimeTextRoom];
    const std::wstring wideFormat = format.toStdWString();
    const size_t n = std::wcsftime(buffer, TimeTextRoom, wideFormat.c_str(), &local);
    return QString::fromWCharArray(buffer, static_cast<qsizetype>(n));
}

bool DecodeDate(const QString &text, int &year, int &month, int &day)
{
    QString digits =
        Str_Replace(Str_Replace(text, QStringLiteral("-"), QString()), QStringLiteral("/"), QString());
    digits = digits.rightJustified(8, u' ');
    year = leadingInt(digits.mid(0, 4));
    month = leadingInt(digits.mid(4, 2));
    day = leadingInt(digits.mid(6, 2));
    return year >= 1 && month >= 1 && day >= 1;
}

bool DecodeTime(const QString &text, int &hour, int &minute, int &second)
{
    hour = minute = second = 0;
    QString digits = text;
    for (const QString &sep : {QStringLiteral("-"), QStringLiteral("/"), QStringLiteral(":")})
        digits = Str_Replace(digits, sep, QString());
    digits = digits.leftJustified(6, u' ');
    const QString h = trimBlanks(digits.mid(0, 2));
    if (h.isEmpty())
        return false;
    hour = leadingInt(h);
    minute = leadingInt(trimBlanks(digits.mid(2, 2)));
    second = leadingInt(trimBlanks(digits.mid(4, 2)));
    return true;
}

int64_t StringToTime(const QString &stamp)
{
    const QString digits = GetStrToNum(stamp);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // A stamp without a date would otherwise become a time in the year 0.
    if (!DecodeDate(digits, year, month, day))
        return -1;
    DecodeTime(digits.mid(8), hour, minute, second);
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

QString ParseDate(const QString &stamp, const QString &mask)
{
    if (stamp.isEmpty())
        return {};
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    const QString padded = stamp.leftJustified(14, u' ');
    if (padded.size() == 14) {
        DecodeDate(padded.left(8), year, month, day);
        DecodeTime(padded.mid(8, 6), hour, minute, second);
    }
    QString result = mask;
    fillToken(result, QStringLiteral("YYYY"), dateValue(year, QString::asprintf("%04d", year)));
    fillToken(result, QStringLiteral("YY"), dateValue(year, twoDigits(year % 100)));
    fillToken(result, QStringLiteral("MM"), dateValue(month, twoDigits(month)));
    fillToken(result, QStringLiteral("DD"), dateValue(day, twoDigits(day)));
    fillTimeTokens(result, hour, minute, second);
    return checkedLength(result, mask);
}

QString ParseTime(const QString &time, const QString &mask)
{
    if (time.isEmpty())
        return {};
    int hour = -1, minute = -1, second = -1;
    DecodeTime(time, hour, minute, second);
    QString result = mask;
    fillTimeTokens(result, hour, minute, second);
    return checkedLength(result, mask);
}

QString ConvertComma(const QString &digits, int width)
{
    const bool negative = digits.startsWith(u'-');
    const QString body = negative ? digits.mid(1) : digits;
    const qsizetype head = body.size() % 3;
    QString grouped = body.left(head);
    for (qsizetype i = head; i < body.size(); i += 3) {
        if (i > 0)
            grouped += u',';
        grouped += body.mid(i, 3);
    }
    if (negative)
        grouped.prepend(u'-');
    return alignTo(grouped, width);
}

QString ConvertComma(int64_t n, int width)
{
    return ConvertComma(QString::number(n), width);
}

QString ConvertComma64(int64_t n, int width)
{
    return ConvertComma(QString::number(n), width);
}
