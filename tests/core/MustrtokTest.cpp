/*
 * Checks TMuStrTok, a strtok-like splitter over writable UTF-16 text that keeps its position in
 * the object, so that two splitters can run side by side. The first call passes the text and later
 * calls pass null to go on, and each separator found is overwritten with NUL. Leading and inner
 * empty tokens are kept, while a final separator adds nothing. Only the first unit of the
 * delimiter string is used.
 */
#include "core/Mustrtok.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace {

// All tokens of a text, each as a QString; the text is split in a private copy.
QStringList tokens(const QString &text, const char16_t *delim)
{
    // The copy includes the NUL after the text, because strtok writes into it and stops there.
    std::vector<char16_t> copy(text.utf16(), text.utf16() + text.size() + 1);
    TMuStrTok tok;
    QStringList out;
    for (char16_t *t = tok.strtok(copy.data(), delim); t; t = tok.strtok(nullptr, delim))
        out << QString::fromUtf16(t);
    return out;
}

struct TokCase {
    const char *text;
    QStringList expected;
};

TEST(MuStrTok, SplitsAtTheSeparatorKeepingInnerEmptyTokens)
{
    // Worked: ',,' gives two empty tokens, one closed by each separator, and nothing after the
    // last; 'a,' gives only 'a'.
    const TokCase cases[] = {
        {"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {",a", {"", "a"}}, {"a,", {"a"}}, {"", {}},
        {",", {""}},         {",,", {"", ""}},         {"abc", {"abc"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokens(QString::fromLatin1(c.text), u","), c.expected) << c.text;
}

TEST(MuStrTok, OnlyTheFirstUnitOfTheDelimiterCounts)
{
    // Only ',' counts, so ';' stays inside the first token.
    EXPECT_EQ(tokens("a;b,c", u",;"), (QStringList{"a;b", "c"}));
}

TEST(MuStrTok, StaysAtTheEndOnceUsedUp)
{
    char16_t text[] = u"a,b";
    TMuStrTok tok;
    EXPECT_EQ(QString::fromUtf16(tok.strtok(text, u",")), "a");
    EXPECT_EQ(QString::fromUtf16(tok.strtok(nullptr, u",")), "b");
    EXPECT_EQ(tok.strtok(nullptr, u","), nullptr);
    EXPECT_EQ(tok.strtok(nullptr, u","), nullptr);
}

TEST(MuStrTok, NullOrEmptyDelimiterChangesNothing)
{
    char16_t text[] = u"a,b";
    TMuStrTok tok;
    // Neither call writes a NUL into the text.
    EXPECT_EQ(tok.strtok(text, u""), nullptr);
    EXPECT_EQ(tok.strtok(text, nullptr), nullptr);
    EXPECT_EQ(QString::fromUtf16(text), "a,b");
    // A later call with a real delimiter still starts from the beginning.
    EXPECT_EQ(QString::fromUtf16(tok.strtok(text, u",")), "a");
}

TEST(MuStrTok, ContinuingWithoutAStartGivesNothing)
{
    TMuStrTok tok;
    // A fresh splitter has no text to go on with.
    EXPECT_EQ(tok.strtok(nullptr, u","), nullptr);
}

TEST(MuStrTok, WritesNulOverEachSeparatorInPlace)
{
    char16_t text[] = u"ab,c";
    TMuStrTok tok;
    tok.strtok(text, u",");
    EXPECT_EQ(text[2], u'\0');
    EXPECT_EQ(text[3], u'c');
}

TEST(MuStrTok, TwoTokenizersWorkSideBySide)
{
    char16_t rows[] = u"a=1;b=2";
    TMuStrTok outer;
    QStringList pairs;
    for (char16_t *row = outer.strtok(rows, u";"); row; row = outer.strtok(nullptr, u";")) {
        // A new inner splitter per row leaves the outer one's position untouched, which a single
        // hidden position as in C strtok would not.
        TMuStrTok inner;
        char16_t *name = inner.strtok(row, u"=");
        char16_t *value = inner.strtok(nullptr, u"=");
        pairs << QString::fromUtf16(name) + ":" + QString::fromUtf16(value);
    }
    EXPECT_EQ(pairs, (QStringList{"a:1", "b:2"}));
}

} // namespace
