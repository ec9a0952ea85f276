// The one builder of a save's order: the encoding, mark and line ends each choice of
// the reader gives for a document read from a file, the text each piece writes, and
// what is refused. A document whose text replaced its file's keeps the encoding the
// file was read in, whatever encoding is asked for after.
#include "view/MuSaveOrder.h"

#include "core/Muutil.h"
#include "tests/support/TestEnv.h"
#include "view/MuTextModel.h"

#include <QString>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("doc.txt"))
{
    const QString path = TestEnv::freshDir() + QLatin1Char('/') + name;
    TestEnv::writeBytes(path, bytes);
    return path;
}

bool load(TMuTextModel &m, const QString &path, TMuEncodeType type)
{
    m.Options.RubyUse = false;
    int pos = 0;
    return m.LoadFromFile(TDocAddress::parse(path), type, pos, -1);
}

std::u16string units(const QString &s)
{
    return s.toStdU16String();
}

} // namespace

TEST(MuSaveOrder, EachChoiceGivesItsEncodingMarkAndLineEnds)
{
    // A UTF-8 file without a mark whose lines end in CR LF; an ASCII one with LF.
    const QString own = writeFile(QStringLiteral("가나\r\n다라\r\n").toUtf8());
    const QString ascii = writeFile("plain\n", QStringLiteral("ascii.txt"));
    const QString other = TestEnv::freshDir() + QStringLiteral("/other.txt");
    const struct Case {
        const char *what;
        QString document;
        TSaveChoice choice;
        bool built;
        TMuEncodeType encode;
        bool mark, crlf;
    } cases[] = {
        {"kept: as read", own, {own, ttKeep, false, TSavePiece::Document}, true, ttUtf8, false, true},
        {"kept into another file",
         own,
         {other, ttKeep, false, TSavePiece::Document},
         true,
         ttUtf8,
         false,
         true},
        {"its own type over its own file: as read",
         own,
         {own, ttUtf8, false, TSavePiece::Document},
         true,
         ttUtf8,
         false,
         true},
        {"its own type into another file: the type's mark",
         own,
         {other, ttUtf8, false, TSavePiece::Document},
         true,
         ttUtf8,
         true,
         true},
        {"its own type appended to its own file",
         own,
         {own, ttUtf8, true, TSavePiece::Document},
         true,
         ttUtf8,
         true,
         true},
        {"a block of it over its own file",
         own,
         {own, ttUtf8, false, TSavePiece::Block},
         true,
         ttUtf8,
         true,
         true},
        {"a text of its own keeps its line ends",
         own,
         {other, ttKeep, false, TSavePiece::OwnText},
         true,
         ttUtf8,
         false,
         false},
        {"another type", own, {other, ttKs, false, TSavePiece::Document}, true, ttKs, true, true},
        {"UTF-16 always has its mark",
         own,
         {own, ttUnicode_Big, false, TSavePiece::Document},
         true,
         ttUnicode_Big,
         true,
         true},
        {"ASCII kept is KS", ascii, {ascii, ttKeep, false, TSavePiece::Document}, true, ttKs, false, false},
        {"ASCII is no type to choose",
         ascii,
         {other, ttAscii, false, TSavePiece::Document},
         false,
         ttAuto,
         false,
         false},
        {"a mixed reading cannot be written",
         ascii,
         {other, ttMix, false, TSavePiece::Document},
         false,
         ttAuto,
         false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMuTextModel m;
        ASSERT_TRUE(load(m, c.document, ttAuto));
        const std::optional<TSaveOrder> order =
            MuSaveOrder_Build(m.SaveSource(), c.choice, m.SaveText(c.choice.piece, u"x"));
        ASSERT_EQ(order.has_value(), c.built);
        if (!order)
            continue;
        EXPECT_EQ(order->path, c.choice.fileName);
        EXPECT_EQ(order->append, c.choice.append);
        EXPECT_EQ(order->format.encode, c.encode);
        EXPECT_EQ(order->format.byteOrderMark, c.mark);
        EXPECT_EQ(order->format.crlf, c.crlf);
    }
}

// Every piece is written up to its first zero unit and without the document's ruby
// marks; the document's own text is pinned, a copy only where marks were taken out.
TEST(MuSaveOrder, EachPieceWritesItsUnitsWithoutMarks)
{
    TMuTextModel plain;
    plain.SetText(QStringLiteral("글 text\n"));
    plain.Text_Indent();
    const TSaveText whole = plain.SaveText(TSavePiece::Document);
    EXPECT_EQ(whole.units, u"글 text\n");
    EXPECT_TRUE(plain.HoldsText(whole.own));

    TMuTextModel ruby;
    ruby.SetText(QStringLiteral("漢字《かんじ》 text"));
    ruby.Text_Indent();
    ASSERT_TRUE(ruby.IsRubyText());
    const std::u16string marked = units(ruby.GetText());
    ASSERT_NE(marked.find(char16_t(MuUtils::RubyMarkChar)), std::u16string::npos);
    const std::u16string withZero = std::u16string(u"앞") + char16_t(0) + u"뒤";
    const struct Case {
        const char *what;
        TSavePiece piece;
        std::u16string given;
        std::u16string written;
    } cases[] = {
        {"the document", TSavePiece::Document, {}, u"漢字 text"},
        {"a block of it", TSavePiece::Block, marked, u"漢字 text"},
        {"a text of its own", TSavePiece::OwnText, marked, u"漢字 text"},
        {"up to a zero unit", TSavePiece::OwnText, withZero, u"앞"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TSaveText text = ruby.SaveText(c.piece, c.given);
        EXPECT_EQ(std::u16string(text.units), c.written);
        EXPECT_FALSE(ruby.HoldsText(text.own)) << "marks were taken out of a copy";
    }
}

// A text that replaced its file's (a re-flow, a cut) has nothing to read in another
// encoding: a choice of one is refused and said why, the encoding stays the file's, and
// the save writes that one; a choice while a re-flow runs is refused the same way.
TEST(MuSaveOrder, AReplacedTextKeepsTheEncodingItsFileWasReadIn)
{
    const QString path = writeFile(QByteArray::fromHex("b0a1b3aa0d0ab4d9b6f30d0a"));
    TMuTextModel m;
    ASSERT_TRUE(load(m, path, ttKs));
    EXPECT_FALSE(m.RefusesEncoding(ttKssm, false)) << "the file as read may be read again";
    EXPECT_TRUE(m.RefusesEncoding(ttKssm, true)) << "not while a re-flow runs";
    EXPECT_EQ(m.EncodingRefusal(), TEncodingRefusal::TextChanged);

    ASSERT_TRUE(m.ReplaceDecodedText(QStringLiteral("가나 다라\n")));
    for (const TMuEncodeType asked : {ttKssm, ttUtf8, ttAuto}) {
        SCOPED_TRACE(int(asked));
        EXPECT_TRUE(m.RefusesEncoding(asked, false));
        EXPECT_EQ(m.EncodingRefusal(), TEncodingRefusal::TextChanged);
        // Asked for by a decoding all the same: read from the text, encoding kept.
        m.EncodeType = asked;
        ASSERT_TRUE(m.Text_Indent());
        EXPECT_EQ(m.EncodeType, ttKs);
        EXPECT_EQ(m.GetText(), QStringLiteral("가나 다라\n"));
        EXPECT_EQ(m.EncodingRefusal(),
                  asked == ttAuto ? TEncodingRefusal::None : TEncodingRefusal::TextChanged);
    }
    EXPECT_FALSE(m.RefusesEncoding(ttKs, false)) << "its own encoding is no change";
    EXPECT_FALSE(m.EncodingRefused());
    ASSERT_TRUE(m.SaveToFile(path, ttKeep, nullptr, -1, false));
    EXPECT_EQ(TestEnv::readBytes(path), QByteArray::fromHex("b0a1b3aa20b4d9b6f30d0a"));
}
