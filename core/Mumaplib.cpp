/*
 * Converts map coordinates between decimal-degree text and packed degree-minute-second text, and
 * measures the great-circle distance between two points given in either form. Both converters read
 * numbers with leadingNumber and cut digits through truncated, so a value that a double holds a
 * hair low still lands on its digit. They handle a leading "-" by converting the rest and putting
 * the sign back. Map_Dist first brings each coordinate to decimal through Map_XyToGoogle, which
 * leaves decimal text alone, then applies the haversine formula on a sphere of EarthRadiusMetres.
 */
#include "core/Mumaplib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

// Distances scale with it: one degree of longitude on the equator is 6371000 x pi / 180, about
// 111194 m.
constexpr double EarthRadiusMetres = 6371000.0;

// Larger values have no meaning as degrees and would overflow the packed numbers.
constexpr double MaxDegrees = 1e7;

// Slack, in units of the last kept place, added before a value is truncated, so
// that 0.025 held as 0.02499999... still gives 25000 millionths.
constexpr double TruncSlack = 1e-6;

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The number at the start of a text: blanks, an optional sign, digits, and
// (when fraction is set) a "." and more digits. The C locale's decimal point
// whatever the process locale says; 0 when there is no number, NaN when it is
// too large for a double.
double leadingNumber(const QString &text, bool fraction)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    QString number;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        number += text[i++];
    while (i < text.size() && isAsciiDigit(text[i]))
        number += text[i++];
    if (fraction && i < text.size() && text[i] == u'.') {
        number += text[i++];
        while (i < text.size() && isAsciiDigit(text[i]))
            number += text[i++];
    }
    // A lone sign, or a lone "." when fraction is set, has no digits and reads as 0.
    const bool hasDigits = std::any_of(number.cbegin(), number.cend(), isAsciiDigit);
    if (!hasDigits)
        return 0.0;
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN(); // too large to hold
}

int64_t truncated(double value)
{
    return static_cast<int64_t>(std::floor(value + TruncSlack));
}

double truncTo(double value, double scale)
{
    // Cuts value to steps of 1/scale: truncTo(0.0083333, 1e4) gives 0.0083.
    return static_cast<double>(truncated(value * scale)) / scale;
}

bool startsNegative(const QString &text, QString &magnitude)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(u'-'))
        return false;
    magnitude = trimmed.mid(1);
    return true;
}

double toRadians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

QString Map_GoogleToXy(const QString &text)
{
    if (!text.contains(u'.'))
        return text;
    QString magnitude;
    if (startsNegative(text, magnitude))
        return QStringLiteral("-") + Map_GoogleToXy(magnitude);

    const double value = leadingNumber(text, true);
    // Text too large for a double, or of 1e7 degrees or more, comes back unchanged.
    if (!std::isfinite(value) || value < 0 || value >= MaxDegrees)
        return text;
    const auto degrees = static_cast<int64_t>(std::trunc(leadingNumber(text, false)));
    const double minutesAll = (value - static_cast<double>(degrees)) * 60.0;
    const int64_t minutes = truncated(minutesAll);
    // For 127.025, minutesAll is 1.5 and minutes is 1, giving 30000 thousandths of seconds,
    // printed as 3000 hundredths: "12701" + "3000". The max keeps the seconds at 0 when the slack
    // rounded the minutes up past minutesAll.
    const int64_t secondsMilli =
        std::max<int64_t>(0, truncated((minutesAll - static_cast<double>(minutes)) * 60000.0));
    return QString::asprintf("%05lld%04lld", static_cast<long long>(degrees * 100 + minutes),
                             static_cast<long long>(secondsMilli / 10));
}

QString Map_XyToGoogle(const QString &text)
{
    if (text.contains(u'.'))
        return text;
    QString magnitude;
    if (startsNegative(text, magnitude))
        return QStringLiteral("-") + Map_XyToGoogle(magnitude);

    const double read = leadingNumber(text, false);
    if (!std::isfinite(read) || read < 0 || read >= MaxDegrees * 1e6)
        return text;
    const auto n = static_cast<int64_t>(read);
    // n is degrees x 1000000 + minutes x 10000 + hundredths of seconds; the seconds become minutes
    // cut to four places.
    const double minutes =
        static_cast<double>((n / 10000) % 100) + truncTo(static_cast<double>(n % 10000) * 0.01 / 60.0, 1e4);
    // For 127013000 the parts are 127 degrees, 1 minute and 3000 hundredths (30 s, 0.5 minute), so
    // 1.5 minutes / 60 = 0.025 and the result is 127.025.
    const double degrees = static_cast<double>(n / 1000000) + truncTo(minutes / 60.0, 1e6);
    const int64_t whole = truncated(degrees);
    const int64_t millionths = std::max<int64_t>(0, truncated((degrees - static_cast<double>(whole)) * 1e6));
    QString result = QString::asprintf("%03lld.%06lld", static_cast<long long>(whole),
                                       static_cast<long long>(std::min<int64_t>(millionths, 999999)));
    // Only one leading zero is removed: 37 degrees gives "37.500000", 5 degrees gives "05.000000".
    if (result.startsWith(u'0'))
        result.remove(0, 1);
    return result;
}

int Map_Dist(const QString &lat1, const QString &lon1, const QString &lat2, const QString &lon2)
{
    // A coordinate without a number reads as 0; one too large for a double reads as NaN.
    const double phi1 = toRadians(leadingNumber(Map_XyToGoogle(lat1), true));
    const double lam1 = toRadians(leadingNumber(Map_XyToGoogle(lon1), true));
    const double phi2 = toRadians(leadingNumber(Map_XyToGoogle(lat2), true));
    const double lam2 = toRadians(leadingNumber(Map_XyToGoogle(lon2), true));
    const double sinPhi = std::sin((phi2 - phi1) / 2);
    const double sinLam = std::sin((lam2 - lam1) / 2);
    double a = sinPhi * sinPhi + std::cos(phi1) * std::cos(phi2) * sinLam * sinLam;
    // A NaN coordinate makes a non-finite, which is the -1 case.
    if (!std::isfinite(a))
        return -1;
    a = std::clamp(a, 0.0, 1.0); // rounding can step just outside
    const double c = 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
    // Truncated to whole metres; half the circumference, about 20015086 m, fits an int.
    return static_cast<int>(EarthRadiusMetres * c);
}

double Map_Dist_Km(const QString &lat1, const QString &lon1, const QString &lat2, const QString &lon2)
{
    const int metres = Map_Dist(lat1, lon1, lat2, lon2);
    return metres < 0 ? -1.0 : metres * 0.001;
}
