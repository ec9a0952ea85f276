#include "core/Mumaplib.h"

#include <gtest/gtest.h>

namespace {

struct Conversion {
    const char *in;
    const char *out;
};

TEST(MuMapLib, DecimalToPacked)
{
    const Conversion cases[] = {
        {"127.025", "127013000"},    {"37.5", "037300000"},      {"0.0", "000000000"},
        {"126.978388", "126584219"}, {"127013000", "127013000"}, // no ".": unchanged
        {"-37.5", "-037300000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Map_GoogleToXy(c.in), c.out) << c.in;
}

TEST(MuMapLib, PackedToDecimal)
{
    const Conversion cases[] = {
        {"127013000", "127.025000"},  {"037300000", "37.500000"},
        {"126584218", "126.978383"},  {"127.025", "127.025"}, // holds ".": unchanged
        {"-037300000", "-37.500000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Map_XyToGoogle(c.in), c.out) << c.in;
}

// Whole minutes and seconds that are exact in six decimals come back unchanged.
TEST(MuMapLib, PackedAndDecimalRoundTrip)
{
    for (const char *packed : {"127013000", "037300000", "035150000", "126450000"})
        EXPECT_EQ(Map_GoogleToXy(Map_XyToGoogle(packed)), packed) << packed;
}

TEST(MuMapLib, DistanceTakesEitherForm)
{
    EXPECT_EQ(Map_Dist("37.5", "127.025", "37.5", "127.025"), 0);
    EXPECT_EQ(Map_Dist("037300000", "127013000", "37.5", "127.025"), 0);
    // One degree of latitude on a sphere of 6,371 km is 111,194.9 m.
    EXPECT_EQ(Map_Dist("37.0", "127.0", "38.0", "127.0"), 111194);
    EXPECT_EQ(Map_Dist("037000000", "127000000", "038000000", "127000000"), 111194);
    EXPECT_DOUBLE_EQ(Map_Dist_Km("37.0", "127.0", "38.0", "127.0"), 111.194);
    // Antipodes: half the circumference, no rounding step past the end.
    EXPECT_EQ(Map_Dist("0.0", "0.0", "0.0", "180.0"), 20015086);
}

TEST(MuMapLib, UnreadableCoordinatesGiveNoDistance)
{
    const QString huge = QString(400, u'9') + ".5";
    EXPECT_EQ(Map_Dist(huge, "0.0", "0.0", "0.0"), -1);
    EXPECT_EQ(Map_Dist_Km(huge, "0.0", "0.0", "0.0"), -1.0);
    EXPECT_EQ(Map_GoogleToXy(huge), huge);
}

} // namespace
