/*
 * Checks the sort keys that the shared MuSortName object and private TMuSortName makers build from
 * file names, keys compared as plain strings so that names order by the value of their digit runs.
 * Table cases give the expected key for each name, and a sort checks the order those keys produce.
 * The remaining tests cover long zero runs, caller-supplied buffers, switching the feature off and
 * non-ASCII text.
 */
#include "core/Musortname.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct KeyCase {
    const char *name;
    QString key;
};

// In these keys each digit run adds, after the padded name, a '-' and one control unit that is
// smaller the more zeros the run holds as written: 12 has none and gets the tab (9), 10 and 01
// have one and get the backspace (8), and 100 has two and gets unit 7.
const QString TAB = QStringLiteral("\t");
const QString BS = QStringLiteral("\b");

TEST(MuSortName, KeysOfNames)
{
    // Runs of 1 to 9 digits are padded to 9 and runs of 10 to 20 to 20, while a 21-digit run is
    // kept as it is. The dot before the extension is dropped in most cases, but .hidden.txt, name.
    // and dir.d/readme come back whole apart from lower-casing.
    const KeyCase cases[] = {
        {"abc12.txt", "abc000000012-" + TAB + "txt"},
        {"01.png", "000000001-" + BS + "png"},
        {"1.png", "000000001-" + TAB + "png"},
        {"a1b22.txt", "a000000001b000000022-" + TAB + "-" + TAB + "txt"},
        {"Page 7.jpg", "page 000000007-" + TAB + "jpg"},
        {"vol123456789012.zip", "vol00000000123456789012-" + BS + "zip"}, // one zero in the run
        {"x123456789.txt", "x123456789-" + TAB + "txt"},                  // 9 digits: no padding
        {"x1234567890.txt", "x00000000001234567890-" + BS + "txt"},       // 10 digits: to 20
        {"x123456789012345678901.txt", "x123456789012345678901-" + QString(QChar(7)) + "txt"}, // 21: as it is
        {"p100.jpg", "p000000100-" + QString(QChar(7)) + "jpg"},
        {"Readme", "readme"},
        {".hidden", ".hidden"},
        {".hidden.txt", ".hidden.txt"},
        {"Folder", "folder"},
        {"0", "0"},
        {"", ""},
        {"name.", "name."},
        {"ABC.TXT", "abctxt"},
        {"dir/sub/P3.JPG", "p000000003-" + TAB + "jpg"}, // only the file-name part counts
        {"dir\\p3.jpg", "p000000003-" + TAB + "jpg"},
        {"dir.d/readme", "dir.d/readme"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MuSortName.getSortName(QString::fromUtf8(c.name)), c.key) << c.name;
}

TEST(MuSortName, NumbersSortByValueThenByMoreZerosFirst)
{
    QStringList names = {"page10.jpg", "page2.jpg", "page1.jpg", "page01.jpg", "page001.jpg", "page100.jpg"};
    // Comparing keys with QString's operator< gives this order: page001, page01 and page1 share
    // the value 1 and sort with more zeros first, then 2, 10 and 100 follow by value.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return MuSortName.getSortName(a) < MuSortName.getSortName(b);
    });
    EXPECT_EQ(names, (QStringList{"page001.jpg", "page01.jpg", "page1.jpg", "page2.jpg", "page10.jpg",
                                  "page100.jpg"}));
}

TEST(MuSortName, ManyZerosStayApartAndSortFirst)
{
    // Eight, nine and ten zeros in runs of equal value.
    const QString eight = MuSortName.getSortName("000000001.x");
    const QString nine = MuSortName.getSortName("0000000001.x");
    const QString ten = MuSortName.getSortName("00000000001.x");
    const QString nineAlone = MuSortName.getSortName("000000000.x");
    // By the pattern above nine zeros would bring the control unit down to NUL. These checks hold
    // that no key contains one, and that eight- and nine-zero runs still get different keys, with
    // nine first.
    EXPECT_FALSE(eight.contains(QChar(0)));
    EXPECT_FALSE(nineAlone.contains(QChar(0)));
    EXPECT_NE(MuSortName.getSortName("00000000.x"), nineAlone);
    EXPECT_LT(MuSortName.getSortName("000000000.x"), MuSortName.getSortName("00000000.x"));
    EXPECT_LT(ten, nine);
    EXPECT_NE(eight, nine);
}

TEST(MuSortName, OwnBuffersGiveTheKeyBeforeLowerCasing)
{
    // With its own buffers passed, getSortName returns the key before lower-casing; with the first
    // buffer null it returns the name unchanged.
    TMuSortName maker;
    TMuBufUni stem, key, run;
    EXPECT_EQ(maker.getSortName("ABC1.TXT", &stem, &key, &run), "ABC000000001-" + TAB + "TXT");
    EXPECT_EQ(maker.getSortName("ABC1.TXT", nullptr, &key, &run), "ABC1.TXT");
}

TEST(MuSortName, SwitchedOffGivesTheLowerCasedName)
{
    TMuSortName maker;
    EXPECT_TRUE(maker.getFileSortAI());
    // Switched off, the maker only lower-cases. After switching it back on, the maker is cleared
    // before the next key is checked.
    maker.setFileSortAI(false);
    EXPECT_EQ(maker.getSortName("Page10.JPG"), "page10.jpg");
    maker.setFileSortAI(true);
    maker.clear();
    EXPECT_EQ(maker.getSortName("Page10.JPG"), "page000000010-" + BS + "jpg");
}

TEST(MuSortName, NonAsciiLettersAreLowerCasedToo)
{
    EXPECT_EQ(MuSortName.getSortName("ÄBC2.Ü"), "äbc000000002-" + TAB + "ü");
    // The full-width digit is not taken as a digit, so nothing is padded, yet the dot before the
    // extension is still dropped.
    EXPECT_EQ(MuSortName.getSortName("표지２.jpg"), "표지２jpg"); // a full-width digit is no digit
}

} // namespace
