/*
 * Tests the MulibDate helpers. DecodeTime formats a time value through a strftime-style mask in
 * local time, and StringToTime reads such stamps back. ParseDate and ParseTime fill token masks
 * from stamp texts, DecodeDate and the three-int DecodeTime split texts into numbers, and
 * ConvertComma groups digits by thousands. Each time test sets its zone through LocalZone, so
 * results do not depend on the machine's zone.
 */
#include "core/MulibDate.h"

#include <QByteArray>
#include <QDateTime>
#include <gtest/gtest.h>

#include <ctime>

namespace {

// Local time for one test: a POSIX zone rule, so no time-zone database is needed.
class LocalZone {
public:
    // Saves TZ and whether it was set at all, then sets the rule. tzset makes the C library reread
    // TZ both here and in the destructor, so later tests see the previous zone again.
    explicit LocalZone(const char *rule) : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", rule);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_had;
};

// POSIX zone rules: Seoul is a fixed offset with no summer time, and Berlin's rule adds summer
// time between its two dates.
constexpr const char *Seoul = "KST-9";
constexpr const char *Berlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// 20 January 2020, 13:45:09 in Seoul.
constexpr int64_t JanuaryMoment = 1579495509;

TEST(MulibDate, StampOfATimeValueIsLocalTime)
{
    LocalZone zone(Seoul);
    EXPECT_EQ(DecodeTime(JanuaryMoment, "%Y%m%d%H%M%S"), "20200120134509");
    EXPECT_EQ(DecodeTime(JanuaryMoment, "%Y-%m-%d"), "2020-01-20");
    // An empty mask gives empty text.
    EXPECT_EQ(DecodeTime(JanuaryMoment, QString()), "");
    // Past 2038: times are 64-bit.
    EXPECT_EQ(DecodeTime(2224724400, "%Y%m%d%H%M%S"), "20400701120000");
}

TEST(MulibDate, ZeroOrNegativeTimeMeansNow)
{
    LocalZone zone(Seoul);
    // A zero time means the current moment: its stamp read back lies within five seconds of
    // std::time. A negative time likewise gives the current year.
    const QString now = DecodeTime(0, "%Y%m%d%H%M%S");
    ASSERT_EQ(now.size(), 14);
    const int64_t back = StringToTime(now);
    EXPECT_LE(std::abs(back - static_cast<int64_t>(std::time(nullptr))), 5);
    EXPECT_EQ(DecodeTime(-5, "%Y").size(), 4);
}

TEST(MulibDate, TooLongTimeTextGivesEmpty)
{
    LocalZone zone(Seoul);
    // A 150-character prefix still fits the output, but a 250-character mask gives empty text.
    EXPECT_EQ(DecodeTime(JanuaryMoment, QString(150, u'x') + "%Y"), QString(150, u'x') + "2020");
    EXPECT_EQ(DecodeTime(JanuaryMoment, QString(250, u'x')), "");
    EXPECT_EQ(DecodeTime(INT64_MAX, "%Y"), ""); // beyond any calendar year
}

TEST(MulibDate, StringToTimeReadsStampsBack)
{
    struct Case {
        const char *zone;
        const char *stamp;
        int64_t expected;
    };
    // Stamps are read with or without separators, and a date alone means local midnight, hence the
    // subtraction. An empty text, "0" and letters give -1.
    const Case cases[] = {
        {Seoul, "20200120134509", JanuaryMoment},
        {Seoul, "2020-01-20 13:45:09", JanuaryMoment},
        {Seoul, "20200120", JanuaryMoment - (13 * 3600 + 45 * 60 + 9)},
        {Seoul, "20400701120000", 2224724400},
        {Berlin, "20200701120000", 1593597600}, // summer time, found by the C library
        {Seoul, "", -1},
        {Seoul, "0", -1},
        {Seoul, "abc", -1},
    };
    for (const auto &c : cases) {
        LocalZone zone(c.zone);
        EXPECT_EQ(StringToTime(c.stamp), c.expected) << c.stamp << " in " << c.zone;
    }
}

TEST(MulibDate, StampRoundTripsThroughBothDirections)
{
    LocalZone zone(Berlin);
    // Each value goes through a stamp and back, including a summer-time moment in Berlin and
    // values past 32 bits.
    for (int64_t t :
         {int64_t(1), JanuaryMoment, int64_t(1593597600), int64_t(2224724400), int64_t(4102444800)})
        EXPECT_EQ(StringToTime(DecodeTime(t, "%Y%m%d%H%M%S")), t) << t;
}

TEST(MulibDate, MasksFilledFromStamps)
{
    struct Case {
        const char *stamp;
        const char *mask;
        const char *expected;
    };
    // Tokens are YY, YYYY, MM, DD, HH, HH24, MI and SS. A stamp of 15 characters yields no date,
    // and "2020012" reads its single day digit as day 2. A stamp with no day leaves the result
    // empty.
    const Case cases[] = {
        {"20200120134509", "YY-MM-DD HH24:MI", "20-01-20 13:45"},
        {"20200120134509", "YYYY.MM.DD", "2020.01.20"},
        {"20200120134509", "YY-MM-DD", "20-01-20"},
        {"20200120134509", "HH:MI:SS", "13:45:09"},
        {"20200120", "YY-MM-DD HH24:MI", "20-01-20 00:00"},
        {"20000105", "YY/MM/DD", "00/01/05"},
        {"0", "YY-MM-DD", ""},                         // year 0 leaves YY empty
        {"202001201345091", "YY-MM-DD", ""},           // 15 characters: nothing is read
        {"202001201345091", "no tokens", "no tokens"}, // nothing to fill is still whole
        {"20200120134509", "yy-mm-dd", "yy-mm-dd"},    // tokens are found case-sensitively
        {"20200120134509", "YY yy", "20 20"},          // once found, replaced in any case
        {"", "YY-MM-DD", ""},
        {"2020012", "YY-MM-DD", "20-01-02"},
        {"202001", "YY-MM-DD", ""}, // no day
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseDate(c.stamp, c.mask), c.expected) << c.stamp << " / " << c.mask;
}

TEST(MulibDate, MasksFilledFromTimes)
{
    // ParseTime reads a time with or without colons.
    EXPECT_EQ(ParseTime("134509", "HH24:MI:SS"), "13:45:09");
    EXPECT_EQ(ParseTime("13:45", "HH:MI"), "13:45");
    EXPECT_EQ(ParseTime("", "HH:MI"), "");
}

TEST(MulibDate, DecodeDateTable)
{
    struct Case {
        const char *text;
        int year, month, day;
        bool ok;
    };
    // DecodeDate fills the numbers it finds even when it returns false. Month 13 and day 45 are
    // accepted, while day 0 and an empty or short text give false.
    const Case cases[] = {
        {"2020-01-20", 2020, 1, 20, true}, {"2020/13/45", 2020, 13, 45, true},
        {"20200120", 2020, 1, 20, true},   {"", 0, 0, 0, false},
        {"200001", 20, 0, 1, false},       {"2020-01-00", 2020, 1, 0, false},
    };
    for (const auto &c : cases) {
        int y = -7, m = -7, d = -7;
        EXPECT_EQ(DecodeDate(c.text, y, m, d), c.ok) << c.text;
        EXPECT_EQ(y, c.year) << c.text;
        EXPECT_EQ(m, c.month) << c.text;
        EXPECT_EQ(d, c.day) << c.text;
    }
}

TEST(MulibDate, DecodeTimeTable)
{
    struct Case {
        const char *text;
        int hour, minute, second;
        bool ok;
    };
    // Any separator splits the parts, and a lone number is the hour. Leading blanks make the text
    // fail and leave all three numbers at 0.
    const Case cases[] = {
        {"13:45", 13, 45, 0, true}, {"134509", 13, 45, 9, true}, {"13-45/09", 13, 45, 9, true},
        {"7", 7, 0, 0, true},       {"", 0, 0, 0, false},        {"  1345", 0, 0, 0, false},
    };
    for (const auto &c : cases) {
        int h = -7, m = -7, s = -7;
        EXPECT_EQ(DecodeTime(QString::fromLatin1(c.text), h, m, s), c.ok) << c.text;
        EXPECT_EQ(h, c.hour) << c.text;
        EXPECT_EQ(m, c.minute) << c.text;
        EXPECT_EQ(s, c.second) << c.text;
    }
}

TEST(MulibDate, DigitGrouping)
{
    struct Case {
        int64_t n;
        int width;
        const char *expected;
    };
    // A positive width pads on the left and a negative width on the right, and a longer result is
    // never cut. INT64_MIN is grouped in full, with no overflow on negation.
    const Case cases[] = {
        {1234567, 0, "1,234,567"},
        {-1234, 0, "-1,234"},
        {123456, 0, "123,456"},
        {12, 0, "12"},
        {0, 0, "0"},
        {5, 4, "   5"},
        {5, -4, "5   "},
        {1234567, 3, "1,234,567"}, // a longer text is not cut
        {INT64_MIN, 0, "-9,223,372,036,854,775,808"},
        {int64_t(5) << 32, 0, "21,474,836,480"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ConvertComma(c.n, c.width), c.expected) << c.n << " width " << c.width;
        EXPECT_EQ(ConvertComma64(c.n, c.width), c.expected) << c.n << " width " << c.width;
    }
    // The text form groups any characters by threes from the right, so "abcdefg" becomes
    // "a,bcd,efg".
    EXPECT_EQ(ConvertComma(QStringLiteral("abcdefg"), 0), "a,bcd,efg");
    EXPECT_EQ(ConvertComma(QStringLiteral("-"), 0), "-");
    EXPECT_EQ(ConvertComma(QString(), 0), "");
}

TEST(MulibDate, HugeWidthsStayBounded)
{
    // Widths of either sign are capped, so the result is 1024 characters long.
    EXPECT_EQ(ConvertComma(1, INT_MAX).size(), 1024);
    EXPECT_EQ(ConvertComma(1, INT_MIN).size(), 1024);
}

} // namespace
