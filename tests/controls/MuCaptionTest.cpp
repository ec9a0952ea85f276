/*
 * Exercises TMuCaption, which reads SAMI, plain-text and S2K caption files written in the ANSI
 * code page, keeps its captions in a list ordered by sync, and writes them back as SAMI. Files are
 * written with writeAnsi, and the stored list is read back with captionsOf as (sync, caption)
 * pairs to compare with the expected vectors. Event handlers such as OnChange, OnAdd, OnErrorOpen
 * and OnSaveTail are set as lambdas before the call that fires them. Further tests cover editing,
 * merging lists, converting caption text and the time stamps.
 */
#include "controls/MuCaption.h"

#include "platform/AnsiCodePage.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QString>
#include <QStringList>

#include <ostream>
#include <utility>
#include <vector>

// Lets gtest print QString values in failure messages, quoted and converted to UTF-8 by
// toStdString.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Captions = std::vector<std::pair<int, QString>>;

// Writes text as a CP949 file and returns its path.
QString writeAnsi(const QString &name, const QString &text)
{
    const QString path = TestEnv::freshDir(QStringLiteral("caption")) + u'/' + name;
    // The bytes come from AnsiCodePage::toAnsi, the same conversion that builds the expected save
    // output further down.
    TestEnv::writeBytes(path, AnsiCodePage::toAnsi(text));
    return path;
}

// The names hold the syncs as text and are trimmed before toInt, so padded names still read as
// numbers.
Captions captionsOf(const TMuCaption &doc)
{
    Captions out;
    const TMuHash *list = doc.List();
    for (int i = 0; i < list->count; ++i)
        out.emplace_back(list->names.at(i).trimmed().toInt(), list->values.at(i));
    return out;
}

// Covers lowercase tags, a STYLE comment block, a caption of only &nbsp; and a caption that runs
// over two lines with trailing spaces.
const QString SamiFixture = QStringLiteral("<sami>\n"
                                           "<head>\n"
                                           "<title>Test</title>\n"
                                           "<style type=\"text/css\"><!--\n"
                                           ".KRCC { Name:한국어; lang:ko-KR; }\n"
                                           "--></style>\n"
                                           "</head>\n"
                                           "<body>\n"
                                           "<sync start=1000><p class=KRCC>첫째<br>둘째\n"
                                           "<sync start=2000><p class=KRCC>&nbsp;\n"
                                           "<sync start=3000><p class=KRCC>셋째 줄  \n"
                                           "넷째\n"
                                           "</body>\n"
                                           "</sami>\n");

TEST(MuCaptionTest, SamiFileGivesItsCaptionsInOrder)
{
    TMuCaption doc;
    Captions changes;
    QString info;
    std::vector<std::pair<int, int>> progress;
    // OnChange fires once for each caption read, so the pairs it collects must match the stored
    // list.
    doc.OnChange = [&](QObject *, int sync, const QString &caption) { changes.emplace_back(sync, caption); };
    doc.OnReadInfo = [&](QObject *, QString &data) { info = data; };
    // Reading reports exactly two progress events: the begin event with 0 as current, and the end
    // event with the same max.
    doc.OnReadBegin = [&](QObject *, int current, int max) { progress.emplace_back(current, max); };
    doc.OnReadEnd = [&](QObject *, int current, int max) { progress.emplace_back(current, max); };

    ASSERT_TRUE(doc.Open(writeAnsi(QStringLiteral("a.smi"), SamiFixture)));
    // <br> comes back as <BR>, &nbsp; as an empty caption, and "셋째 줄  " followed by "넷째" as one
    // caption with the blanks cut and the lines joined by <BR>.
    const Captions expected{{1000, "첫째<BR>둘째"}, {2000, ""}, {3000, "셋째 줄<BR>넷째"}};
    EXPECT_EQ(captionsOf(doc), expected);
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(doc.CaptionType(), ectCaption);
    EXPECT_TRUE(info.startsWith("<!--") && info.endsWith("-->") && info.contains("KRCC"))
        << info.toStdString();
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0].first, 0);
    EXPECT_EQ(progress[0].second, progress[1].second);
}

TEST(MuCaptionTest, SamiSyncRules)
{
    // Syncs 0 and -5 both become 1, so "b" replaces "a". The \r\n, \r and \n line ends all end a
    // block. In "a <br>\n<BR>\nb<br>\n" the blank before the first break and the final break are
    // cut, giving a<BR><BR>b. A tag split over two lines is still removed. 45 sorts before
    // 123456789 even though it has fewer digits.
    const struct {
        const char *name;
        QString sami;
        Captions captions;
    } cases[] = {
        {"no body element", "<SAMI><SYNC Start=1000><P>a</SAMI>", {}},
        {"zero and negative syncs read as 1",
         "<SAMI><BODY><SYNC Start=0>a\n<SYNC Start=-5>b</BODY></SAMI>",
         {{1, "b"}}},
        {"blocks on one line",
         "<SAMI><BODY><SYNC Start=10>a<SYNC Start=20>b</BODY></SAMI>",
         {{10, "a"}, {20, "b"}}},
        {"trailing breaks and blanks cut",
         "<SAMI><BODY><SYNC Start=10>a <br>\n<BR>\nb<br>\n</BODY></SAMI>",
         {{10, "a<BR><BR>b"}}},
        {"a lone break is an empty caption", "<SAMI><BODY><SYNC Start=10><br></BODY></SAMI>", {{10, ""}}},
        {"syncs out of order; of equal syncs the last in the file wins",
         "<SAMI><BODY><SYNC Start=30>c\r\n<SYNC Start=10>a\r<SYNC Start=20>b\n<SYNC "
         "Start=10>a2\r\n</BODY></SAMI>",
         {{10, "a2"}, {20, "b"}, {30, "c"}}},
        {"tags across lines and blank lines inside a caption",
         "<SAMI><BODY><SYNC Start=10><P Class=\r\nKRCC>a\r\n\r\n\r\nb<P Class=x>c\n<SYNC "
         "Start=20>d</BODY></SAMI>",
         {{10, "a<BR><BR>bc"}, {20, "d"}}},
        {"names of negative and long syncs keep the list's order",
         "<SAMI><BODY><SYNC Start=7>x\n<SYNC Start=123456789>y\n<SYNC Start=45>z</BODY></SAMI>",
         {{7, "x"}, {45, "z"}, {123456789, "y"}}},
    };
    for (const auto &c : cases) {
        TMuCaption doc;
        // Open is expected to succeed even where nothing is read, as for the file with no BODY.
        EXPECT_TRUE(doc.Open(writeAnsi(QStringLiteral("s.smi"), c.sami))) << c.name;
        EXPECT_EQ(captionsOf(doc), c.captions) << c.name;
    }
}

// Each non-blank line becomes one caption, with syncs going up by 1000 from 1000. The blank line
// is skipped.
TEST(MuCaptionTest, PlainTextLinesStepByAddStep)
{
    TMuCaption doc;
    ASSERT_TRUE(doc.Open(writeAnsi(QStringLiteral("a.txt"), "one\r\n\r\ntwo\r\n")));
    EXPECT_EQ(doc.CaptionType(), ectText);
    EXPECT_EQ(captionsOf(doc), (Captions{{1000, "one"}, {2000, "two"}}));
}

// Apply reads bare SYNC lines with no SAMI or BODY wrapper, and the P tag's class is dropped from
// the text.
TEST(MuCaptionTest, ApplyReadsLinesAsSami)
{
    TMuCaption doc;
    const QStringList lines{"<SYNC Start=500><P Class=x>hello", "<SYNC Start=900>bye"};
    ASSERT_TRUE(doc.Apply(lines));
    EXPECT_EQ(captionsOf(doc), (Captions{{500, "hello"}, {900, "bye"}}));
}

TEST(MuCaptionTest, S2kScript)
{
    const QString script = QStringLiteral("// comment\n"
                                          "before any sync\n"
                                          ";Title=x\n"
                                          ";set.Time.Start=500\n"
                                          "하나  \n"
                                          "둘\n"
                                          ";SET.TIME.START=0\n"
                                          "zero\n");
    // Both names open as S2K, so the extension matches in either case. Comment lines and lines
    // before the first set.Time.Start are skipped, the key matches in any case, and a start of 0
    // becomes 1.
    for (const QString &name : {QStringLiteral("a.s2k"), QStringLiteral("b.S2K")}) {
        TMuCaption doc;
        int changes = 0;
        doc.OnChange = [&](QObject *, int, const QString &) { ++changes; };
        ASSERT_TRUE(doc.Open(writeAnsi(name, script)));
        EXPECT_EQ(doc.CaptionType(), ectS2k);
        EXPECT_EQ(captionsOf(doc), (Captions{{1, "zero"}, {500, "하나<BR>둘"}}));
        EXPECT_EQ(changes, 2);
    }
    TMuCaption doc;
    QString error;
    // Unlike Open on a missing file, OpenS2k reports the missing file through OnErrorOpen with the
    // path and the message.
    doc.OnErrorOpen = [&](QObject *, const QString &msg) { error = msg; };
    const QString missing = TestEnv::freshDir() + QStringLiteral("/none.s2k");
    EXPECT_FALSE(doc.OpenS2k(missing));
    EXPECT_EQ(error, missing + " 파일이 존재하지 않습니다.");
}

TEST(MuCaptionTest, S2kLinesAndCaptionsAreBounded)
{
    const QString longLine(40000, QLatin1Char('x'));
    TMuCaption doc;
    // Each of the three lines is cut to MaxS2kLine before the lines are joined with <BR>. The
    // joined text is then cut to MaxS2kCaption.
    ASSERT_TRUE(doc.OpenS2k(
        writeAnsi("long.s2k", ";set.Time.Start=1\n" + longLine + "\n" + longLine + "\n" + longLine + "\n")));
    const QString caption = doc.Get(1);
    EXPECT_EQ(caption.size(), TMuCaption::MaxS2kCaption);
    EXPECT_TRUE(caption.startsWith(QString(TMuCaption::MaxS2kLine, QLatin1Char('x')) + "<BR>x"));
}

TEST(MuCaptionTest, RefusedAndMalformedFiles)
{
    TMuCaption doc;
    int errors = 0;
    doc.OnErrorOpen = [&](QObject *, const QString &) { ++errors; };
    ASSERT_TRUE(doc.Apply({"<SYNC Start=1>keep"}));

    // UTF-16 and missing files are refused without an event, and the document stays.
    QByteArray utf16("\xFF\xFE");
    const QString text = QStringLiteral("<SAMI><BODY><SYNC Start=1000>a</BODY></SAMI>");
    // Appends text.size() * 2 bytes, one two-byte UTF-16 unit per character, in memory order after
    // the FF FE mark.
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const QString utf16Path = TestEnv::freshDir() + QStringLiteral("/u.smi");
    TestEnv::writeBytes(utf16Path, utf16);
    EXPECT_FALSE(doc.Open(utf16Path));
    EXPECT_FALSE(doc.Open(TestEnv::freshDir() + QStringLiteral("/missing.smi")));
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(doc.Get(1), "keep");

    // A sync that is no integer, or too large for its name, leaves an empty document.
    for (const char *sync : {"10-20", "99999999999", "1000000000"}) {
        // GetSyncWidth pads syncs to nine characters, so 1000000000, with ten digits, does not
        // fit. Each bad file empties the document, unlike the refused files above.
        ASSERT_TRUE(doc.Apply({"<SYNC Start=1>keep"}));
        const QString sami =
            QStringLiteral("<SAMI><BODY><SYNC Start=5>a\n<SYNC Start=%1>b</BODY></SAMI>").arg(sync);
        EXPECT_FALSE(doc.Open(writeAnsi("bad.smi", sami))) << sync;
        EXPECT_EQ(doc.Count(), 0) << sync;
    }
    // Each of the three malformed SAMI files raised OnErrorOpen once.
    EXPECT_EQ(errors, 3);
    EXPECT_FALSE(doc.OpenS2k(writeAnsi("bad.s2k", ";set.Time.Start=12345678901\nx\n")));
    EXPECT_EQ(doc.Count(), 0);
}

TEST(MuCaptionTest, SaveWritesExactLines)
{
    TMuCaption doc;
    ASSERT_TRUE(doc.Add(2000, ""));
    ASSERT_TRUE(doc.Add(1000, " 가<br>B "));
    // A sync of -3 is stored as 1. On save each caption becomes a SYNC line with a P tag, then one
    // line per part ending in <BR>, then a blank line. Blanks around the parts are cut, and an
    // empty caption is written as &nbsp;.
    ASSERT_TRUE(doc.Add(-3, "early"));
    QString head;
    doc.OnSaveHead = [&](QObject *, QString &data) { head = data; };
    doc.OnSaveTail = [&](QObject *, QString &data) { data += "<!-- end -->\n"; };
    const QString path = TestEnv::freshDir() + QStringLiteral("/out.smi");
    ASSERT_TRUE(doc.Save(path));
    // The head handler sees \n line ends, while the file has \r\n, so the line ends are converted
    // after the handlers run.
    EXPECT_EQ(head, "<SAMI>\n<BODY>\n");
    const QByteArray expected =
        AnsiCodePage::toAnsi(u"<SAMI>\r\n<BODY>\r\n"
                             "<SYNC START=1><P CLASS=Vorn_KRCC>\r\nearly<BR>\r\n\r\n"
                             "<SYNC START=1000><P CLASS=Vorn_KRCC>\r\n가<BR>\r\nB<BR>\r\n\r\n"
                             "<SYNC START=2000><P CLASS=Vorn_KRCC>&nbsp;\r\n\r\n"
                             "</BODY>\r\n</SAMI>\r\n<!-- end -->\r\n");
    EXPECT_EQ(TestEnv::readBytes(path), expected);

    // Read back, each caption keeps the break its last line was written with, which
    // the next save cuts again: the file comes out the same.
    TMuCaption again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(captionsOf(again), (Captions{{1, "early<BR>"}, {1000, "가<BR>B<BR>"}, {2000, ""}}));
    // Copying the tail handler makes the second save add the same trailing comment.
    again.OnSaveTail = doc.OnSaveTail;
    const QString copy = TestEnv::freshDir() + QStringLiteral("/copy.smi");
    ASSERT_TRUE(again.Save(copy));
    EXPECT_EQ(TestEnv::readBytes(copy), expected);
}

TEST(MuCaptionTest, SaveToAnUnwritablePathFails)
{
    TMuCaption doc;
    doc.Add(1000, "a");
    const QString file = TestEnv::freshDir() + QStringLiteral("/file");
    TestEnv::writeBytes(file, "old");
    // The first path lies under a regular file and the second is empty, so both saves fail and the
    // file keeps its old contents.
    EXPECT_FALSE(doc.Save(file + QStringLiteral("/sub.smi")));
    EXPECT_FALSE(doc.Save(QString()));
    EXPECT_EQ(TestEnv::readBytes(file), "old");
}

TEST(MuCaptionTest, GetTextUsesTheTemplates)
{
    TMuCaption doc;
    // ($SYNC) and ($Text) in the template are filled in for each caption. Sync 0 is shown as 1,
    // and the text is split at its breaks, one line per part, each ending in <BR>.
    doc.SetCaptionBody({"[($SYNC)]($Text)"});
    doc.Add(0, "a<BR>b");
    EXPECT_EQ(doc.GetText(), "[1]\na<BR>\nb<BR>\n\n");
}

TEST(MuCaptionTest, AddEditDeleteAndLookUp)
{
    TMuCaption doc;
    EXPECT_TRUE(doc.Add("1000", "a"));
    EXPECT_TRUE(doc.Add(1000, "b")); // no handler: replaced
    EXPECT_EQ(doc.Get(1000), "b");
    EXPECT_EQ(doc.Get("1000"), doc.Get(1000));

    QStringList messages;
    // The handler gets the overwrite question only for a sync that already exists, and an empty
    // message otherwise. Setting canChange to false makes Add return false and keeps the old
    // caption.
    doc.OnAdd = [&](QObject *, const QString &msg, QString &, QString &caption, bool &canChange) {
        messages << msg;
        canChange = caption != "refused";
    };
    EXPECT_FALSE(doc.Add(1000, "refused"));
    EXPECT_EQ(doc.Get(1000), "b");
    EXPECT_TRUE(doc.Add(500, "c"));
    EXPECT_EQ(messages, (QStringList{"같은 싱크가 존재합니다.\n덮어쓰겠습니까?", ""}));
    EXPECT_EQ(doc.IndexOf(500), 0);
    EXPECT_EQ(doc.IndexOf("1000"), 1);
    EXPECT_EQ(doc.IndexOf(7), -1);

    // Edit moves the caption to the new sync and leaves nothing at the old one. An Edit at a sync
    // with no caption adds one.
    EXPECT_TRUE(doc.Edit(1000, 1500, "moved"));
    EXPECT_EQ(doc.Get(1000), "");
    EXPECT_EQ(doc.Get(1500), "moved");
    EXPECT_TRUE(doc.Edit("42", "3000", "added")); // no caption at 42: added
    EXPECT_EQ(doc.Get(3000), "added");
    EXPECT_TRUE(doc.Delete(500));
    EXPECT_EQ(doc.Count(), 2);

    // Syncs that are no decimal integer, or do not fit, are refused.
    EXPECT_FALSE(doc.Add("12a", "x"));
    EXPECT_FALSE(doc.Add(1'000'000'000, "x"));
    EXPECT_FALSE(doc.Edit("x", "1", "x"));
    EXPECT_FALSE(doc.Delete("1.5"));
    EXPECT_EQ(doc.IndexOf(""), -1);
    EXPECT_EQ(doc.Get("abc"), "");
    EXPECT_EQ(doc.Count(), 2);
    doc.Clear();
    EXPECT_EQ(doc.Count(), 0);
}

TEST(MuCaptionTest, CaptionTextForms)
{
    EXPECT_EQ(TMuCaption::EncodeCaption("one\r\ntwo \t\r\n"), "one<BR>two");
    EXPECT_EQ(TMuCaption::DecodeCaption("one<br>two<P>three\r\n"), "one\ntwo\nthree");
    EXPECT_EQ(TMuCaption::DecodeCaption(TMuCaption::EncodeCaption("one\ntwo")), "one\ntwo");
    // Right-aligns the sync in nine characters: "1000" gets five leading spaces. Text that is not
    // a number gives an empty string.
    EXPECT_EQ(TMuCaption::GetSyncWidth(1000), "     1000");
    EXPECT_EQ(TMuCaption::GetSyncWidth("42"), "       42");
    EXPECT_EQ(TMuCaption::GetSyncWidth("x"), "");

    TMuCaption doc;
    doc.Add(1, "<FONT color=red>word</FONT><BR>second");
    doc.Add(2, "a < b");
    // Tags are removed but <BR> is kept. "a < b" is left as it is.
    doc.TagStrip();
    EXPECT_EQ(doc.Get(1), "word<BR>second");
    EXPECT_EQ(doc.Get(2), "a < b");
}

TEST(MuCaptionTest, MergingLists)
{
    TMuCaption other;
    other.Add(500, "x");
    other.Add(1500, "y");

    TMuCaption doc;
    doc.Add(1000, "a");
    doc.Add(2000, "b");
    // Here each sync of other is raised by 2000, the last sync, so 500 and 1500 become 2500 and
    // 3500.
    ASSERT_TRUE(doc.AppendList(&other));
    EXPECT_EQ(captionsOf(doc), (Captions{{1000, "a"}, {2000, "b"}, {2500, "x"}, {3500, "y"}}));

    TMuCaption inserted;
    inserted.Add(1000, "a");
    inserted.Add(2000, "b");
    // The block goes after sync 1000 at 2000 and 3000, and b is pushed from 2000 to 4000.
    ASSERT_TRUE(inserted.InsertList(1000, &other));
    EXPECT_EQ(captionsOf(inserted), (Captions{{1000, "a"}, {2000, "x"}, {3000, "y"}, {4000, "b"}}));

    TMuCaption front;
    front.Add(1000, "a");
    front.Add(2000, "b");
    // With -1 the block goes first at its own syncs, and a and b are pushed from 1000 and 2000 to
    // 2500 and 3500.
    ASSERT_TRUE(front.InsertList(-1, &other));
    EXPECT_EQ(captionsOf(front), (Captions{{500, "x"}, {1500, "y"}, {2500, "a"}, {3500, "b"}}));

    // A list starting at 0 stays after the last caption.
    TMuCaption zero;
    zero.Add(0, "z");
    zero.Add(10, "w");
    TMuCaption target;
    target.Add(1000, "a");
    // 0 and 10 end at 2000 and 2010, not at 1000, where z would meet a.
    ASSERT_TRUE(target.AppendList(&zero));
    EXPECT_EQ(captionsOf(target), (Captions{{1000, "a"}, {2000, "z"}, {2010, "w"}}));

    TMuCaption empty;
    // An empty list, a list holding only an empty caption and a null list are all refused.
    EXPECT_FALSE(doc.AppendList(&empty));
    empty.Add(1, "");
    EXPECT_FALSE(doc.InsertList(1000, &empty));
    EXPECT_FALSE(doc.AppendList(static_cast<const TMuHash *>(nullptr)));
}

TEST(MuCaptionTest, TimeStamps)
{
    TMuCaption doc;
    // The format is applied to the current date, so "%Y" gives this year. An unset or empty create
    // time falls back to it, and the update time always reads it. A 300-character format gives an
    // empty string.
    doc.SetTimeFormat("%Y");
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_EQ(doc.GetTimeString(), year);
    EXPECT_EQ(doc.GetCreateTime(), year);
    doc.SetCreateTime("2001.01.01");
    EXPECT_EQ(doc.GetCreateTime(), "2001.01.01");
    doc.SetCreateTime("");
    EXPECT_EQ(doc.GetCreateTime(), year);
    doc.SetUpdateTime("old");
    EXPECT_EQ(doc.GetUpdateTime(), year);
    doc.SetTimeFormat(QString(300, QLatin1Char('x')));
    EXPECT_EQ(doc.GetTimeString(), "");
}

} // namespace
