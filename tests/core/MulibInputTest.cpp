/*
 * Tests the checks and formatters for numbers typed into forms: digit checks, telephone, account,
 * registration, postal and licence numbers, and splitting a resident number. Each formatter
 * returns a grouped copy of its input.
 */
#include "core/MulibInput.h"

#include <gtest/gtest.h>

namespace {

struct Check {
    const char16_t *text;
    bool num, tel, telEx;
};

TEST(MulibInput, Checks)
{
    // CheckNum accepts only ASCII digits, and empty text passes. CheckTel also allows "-", but not
    // at the start. Among these cases, CheckTelEx accepts eight digits starting 1588 or 1644 and
    // ten starting 02, but not 17001234 or shorter texts.
    const Check cases[] = {
        {u"", true, false, false},        {u"0123", true, true, false},    {u"02-123", false, true, false},
        {u"-02", false, false, false},    {u"1588", true, true, false}, // 4 units
        {u"15881234", true, true, true},  {u"16441234", true, true, true}, {u"0212345678", true, true, true},
        {u"17001234", true, true, false}, {u"0２", false, false, false}, // a full-width digit is not a digit
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(CheckNum(text), c.num) << text.toStdString();
        EXPECT_EQ(CheckTel(text), c.tel) << text.toStdString();
        EXPECT_EQ(CheckTelEx(text), c.telEx) << text.toStdString();
    }
}

struct Format {
    const char16_t *in;
    const char16_t *out;
};

TEST(MulibInput, TelephoneNumbersInGroups)
{
    // The group sizes follow the prefix: two digits for 02, three for 010, four for 0505, and
    // four-four for an eight-digit number starting 1588. Text that already holds hyphens stays as
    // it is.
    const Format cases[] = {
        {u"0212345678", u"02-1234-5678"},
        {u"01012345678", u"010-1234-5678"},
        {u"050512345678", u"0505-1234-5678"},
        {u"15881234", u"1588-1234"},
        {u"123", u"123"},
        {u"02-1234-5678", u"02-1234-5678"},
        {u"031-123-4567", u"031-123-4567"},
        {u"", u""},
        {u"tel 02", u"tel 02"},           // not only digits and "-"
        {u"-0212345678", u"-0212345678"}, // begins with "-"
        {u"ㄱ123", u"ㄱ123"},
        {u"전화", u"전화"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetSplitTel(QString::fromUtf16(c.in), false), QString::fromUtf16(c.out));

    // With the flag true, the last group becomes as many asterisks as it had digits.
    EXPECT_EQ(GetSplitTel("0212345678", true), "02-1234-****");
    EXPECT_EQ(GetSplitTel("123", true), "123"); // no last group to hide
}

TEST(MulibInput, DigitGroupsOfAccountAndRegistrationNumbers)
{
    // Hyphens already present are dropped and the digits regrouped: 3-3-4-4-2 for accounts and
    // 3-2-5 for registration numbers. A short input fills only the groups it reaches, non-digits
    // vanish, and postal codes keep six digits.
    EXPECT_EQ(GetSplitBankNo("1234567890123456"), "123-456-7890-1234-56");
    EXPECT_EQ(GetSplitBankNo("123-4567"), "123-456-7");
    EXPECT_EQ(GetSplitBankNo(""), "");
    EXPECT_EQ(ParseRegNo("1234567890"), "123-45-67890");
    EXPECT_EQ(ParseRegNo("123-45-67890"), "123-45-67890");
    EXPECT_EQ(ParseRegNo("1234"), "123-4");
    EXPECT_EQ(ParseRegNo("abc"), "");
    EXPECT_EQ(ParseZipCode("1234567"), "123-456");
    EXPECT_EQ(ParseZipCode("123456"), "123-456");
    EXPECT_EQ(ParseZipCode("12"), "12");
    EXPECT_EQ(ParseZipCode(""), "");
}

TEST(MulibInput, DriversLicenceNumbers)
{
    // Blanks and hyphens are dropped and the digits grouped 2-6-2 after any Hangul region name,
    // which stays attached. A digit region that is already hyphenated is left as it is.
    const Format cases[] = {
        {u"서울9112345678", u"서울91-123456-78"},
        {u" 서울 91-123456-78 ", u"서울91-123456-78"},
        {u"9112345678", u"91-123456-78"},
        {u"11-91-123456-78", u"11-91-123456-78"}, // a region code in digits
        {u"91123", u"91-123"},
        {u"91", u"91"},
        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetSplitLicNo(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

TEST(MulibInput, ResidentNumberHalves)
{
    QString first, second;
    GetSplitJuminNo("9001011234567", first, second);
    EXPECT_EQ(first, "900101");
    EXPECT_EQ(second, "1234567");
    GetSplitJuminNo("9001 ", first, second);
    EXPECT_EQ(first, "9001");
    EXPECT_EQ(second, "");
}

} // namespace
