/*
 * Checks title-list rules from several sides. TitleList_FindText and TListTypes::match sort a line
 * into kind 1, 2 or 3, or -1 for no kind, and the rule table enforces its size limits. Condition
 * texts are cut to 199 units, and a rule turns into a text form and back. The rule store is loaded
 * and saved through a TListStore that names a rule file and a defaults file and says whether the
 * registry is used. The fixture writes UTF-16LE files with a byte-order mark and clears the
 * program's registry key before and after each test, so tests in registry mode leave nothing
 * behind.
 */
#include "services/TitleListRules.h"

#include "core/MuConfig.h"
#include "core/MuHash.h"
#include "platform/RegistryStore.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Writes the mark FF FE and then each unit low byte first, whatever the host, so "A" becomes FF FE
// 41 00; the file-comparison test relies on these exact bytes.
QByteArray utf16le(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

// An in-use rule of the given kind with two conditions; position 1 means column 1 and -1 anywhere,
// and the Positions cases show that 0 never matches for the first condition but means anywhere for
// the second.
TListType rule(int type, const QString &text1, int pos1, const QString &text2 = QString(), int pos2 = 0)
{
    TListType r;
    r.type = type;
    r.use = 1;
    r.cond[0].setText(text1);
    r.cond[0].pos = pos1;
    r.cond[1].setText(text2);
    r.cond[1].pos = pos2;
    return r;
}

int matchLine(const TListTypes &types, const QString &line, int *show = nullptr)
{
    // Both outputs start at -7 before match runs; only show is handed back, and only when asked
    // for.
    int s = -7, d = -7;
    const int kind = types.match(reinterpret_cast<const char16_t *>(line.utf16()), int(line.size()), s, d);
    if (show)
        *show = s;
    return kind;
}

// ---------------------------------------------------------------- finding and matching

TEST(TitleListFindText, FirstPlaceWithRoomForTheNeedle)
{
    // The units are a, b, é, X, y, z, space, x, y, z (10 in all): the first "Xyz" starts at 3 and
    // the second "xyz" at 7.
    const char16_t line[] = u"ab\u00E9Xyz xyz";
    // ASCII letters fold both ways, and the result points into the line itself.
    EXPECT_EQ(TitleList_FindText(line, u"XYZ", 10, 3), line + 3);
    EXPECT_EQ(TitleList_FindText(line, u"xyz", 10, 3), line + 3);
    EXPECT_EQ(TitleList_FindText(line, u"\u00C9", 10, 1), nullptr) << "only ASCII letters fold";
    EXPECT_EQ(TitleList_FindText(line, u"\u00E9", 10, 1), line + 2);
    // A length of 9 still leaves room for the match at 3 to 5.
    EXPECT_EQ(TitleList_FindText(line, u"xyz", 9, 3), line + 3);
    EXPECT_EQ(TitleList_FindText(line + 4, u"xyz", 6, 3), line + 7);
    // From unit 7 with length 2 there is no room for three units.
    EXPECT_EQ(TitleList_FindText(line + 7, u"xyz", 2, 3), nullptr) << "line shorter than the needle";
    EXPECT_EQ(TitleList_FindText(line, u"", 10, 0), nullptr);

    const char16_t withNul[] = {u'a', 0, u'x', u'y', u'z', 0};
    // The length says 5, but the NUL at index 1 stops the search before "xyz".
    EXPECT_EQ(TitleList_FindText(withNul, u"xyz", 5, 3), nullptr) << "a NUL ends the line";
}

class TitleListMatch : public ::testing::Test {
protected:
    TListTypes types;
};

TEST_F(TitleListMatch, Positions)
{
    struct Case {
        const char *name;
        TListType r;
        QString line;
        int kind;
    };
    // A column position checks only the first occurrence: in "abab" with position 3 the first "ab"
    // sits at column 1, so the rule fails although a second "ab" starts at column 3.
    const Case cases[] = {
        {"at column 1", rule(1, "[번 호]", 1), "[번 호] 123", 1},
        {"not at column 1", rule(1, "[번 호]", 1), " x[번 호] 123", -1},
        {"column 3", rule(1, "제목", 3), "1 제목 abc", 1},
        {"first occurrence wrong, second right", rule(1, "ab", 3), "abab", -1},
        {"first occurrence right", rule(1, "ab", 1), "abab", 1},
        {"anywhere", rule(1, "받는이", -1), "xx 받는이: 누구", 1},
        {"pos 0 never matches", rule(1, "ab", 0), "ab", -1},
        {"ASCII folding", rule(1, "from:", 1), "FROM: someone", 1},
        {"fullwidth letters exact", rule(1, "\uFF21", -1), "\uFF41", -1},
        {"Hangul exact", rule(1, "제목", -1), "제 목", -1},
        {"needle past the line's end", rule(1, "abcd", 2), "xabc", -1},
        {"second condition anywhere", rule(1, "[", 1, "번", -1), "[ 번 호 ]", 1},
        {"second condition 0 is anywhere", rule(1, "[", 1, "번", 0), "[ 번 호 ]", 1},
        {"second condition absent", rule(1, "[", 1, "제", -1), "[ 번 호 ]", -1},
        {"second condition first occurrence wrong", rule(1, "[", 1, "x", 4), "[x x", -1},
        {"second condition at its column", rule(1, "[", 1, "x", 2), "[x x", 1},
    };
    for (const Case &c : cases) {
        // The table is cleared for each case, so only that case's rule decides.
        types.clear();
        ASSERT_TRUE(types.add(c.r));
        EXPECT_EQ(matchLine(types, c.line), c.kind) << c.name;
    }
}

TEST_F(TitleListMatch, KindsAndRulesInOrderAndUnusedRulesSkipped)
{
    TListType mail = rule(3, "abc", -1);
    mail.show = 2;
    mail.dellen = 9;
    TListType unused = rule(1, "abc", -1);
    unused.use = 0;
    TListType board = rule(1, "zzz", -1);
    board.show = -1;
    ASSERT_TRUE(types.add(mail));
    ASSERT_TRUE(types.add(unused));
    ASSERT_TRUE(types.add(board));

    int show = 0, dellen = 0;
    const QString line = "abc zzz";
    // "abc zzz" fits both mail (kind 3) and board (kind 1); kind 1 comes back even though mail was
    // added first. The unused "abc" rule is skipped, so board's show -1 and dellen 0 are returned.
    EXPECT_EQ(types.match(reinterpret_cast<const char16_t *>(line.utf16()), 7, show, dellen), 1);
    EXPECT_EQ(show, -1);
    EXPECT_EQ(dellen, 0);
    // Only mail fits, so its kind and its show and dellen values are returned.
    EXPECT_EQ(types.match(u"abc", 3, show, dellen), 3);
    EXPECT_EQ(show, 2);
    EXPECT_EQ(dellen, 9);
    // With no match the kind is -1 and both outputs are reset to 0.
    EXPECT_EQ(types.match(u"none", 4, show, dellen), -1);
    EXPECT_EQ(show, 0);
    EXPECT_EQ(dellen, 0);
}

TEST(TitleListTable, LimitsOf50PerKindAnd150InAll)
{
    TListTypes types;
    // Only kinds 1 to 3 are accepted.
    EXPECT_FALSE(types.add(rule(0, "a", 1)));
    EXPECT_FALSE(types.add(rule(4, "a", 1)));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(types.add(rule(1, "a", 1)));
    // The 51st rule of one kind is refused.
    EXPECT_FALSE(types.add(rule(1, "a", 1)));
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(types.add(rule(2, "a", 1)));
        ASSERT_TRUE(types.add(rule(3, "a", 1)));
    }
    EXPECT_EQ(types.total(), 150);
    // With 150 rules in all, one more is refused; kind 0 never holds any rules.
    EXPECT_FALSE(types.add(rule(3, "a", 1)));
    EXPECT_TRUE(types.kind(0).empty());
    types.clear();
    EXPECT_EQ(types.total(), 0);
    EXPECT_TRUE(types.add(rule(1, "a", 1)));
}

TEST(TitleListCond, TextIsCutAt199UnitsWithoutSplittingAPair)
{
    TListTypeCond cond;
    // 300 units are cut to 199, and a 0 is written right after the kept text.
    cond.setText(QString(300, u'가'));
    EXPECT_EQ(cond.len, 199);
    EXPECT_EQ(cond.text[199], 0);
    // 198 letters plus one surrogate pair make 200 units; a cut at 199 would split the pair, so
    // the whole pair goes and 198 units remain.
    cond.setText(QString(198, u'a') + QStringLiteral("\U0001F600"));
    EXPECT_EQ(cond.len, 198);
    // An embedded NUL ends the text.
    cond.setText(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    EXPECT_EQ(cond.getText(), "ab");
}

// ---------------------------------------------------------------- text form

TEST(TitleListTextForm, RoundTripAndLengthFollowsTheText)
{
    TListType r = rule(2, "자료실", 3, "Down", -1);
    r.show = -2;
    r.dellen = 4;
    // The text form is a list of name=value fields split by U+0003, starting with data1 to data3;
    // an empty data3 is still written.
    const QString text = ListType_ToString(r);
    EXPECT_TRUE(text.startsWith(QStringLiteral("data1=자료실\u0003data2=Down\u0003data3=\u0003")));
    EXPECT_TRUE(text.contains(QStringLiteral("\u0003show=-2\u0003type=2\u0003")));

    TListType back;
    ASSERT_TRUE(ListType_FromString(back, text));
    EXPECT_EQ(ListType_ToString(back), text);
    // len follows the text: "자료실" gives 3.
    EXPECT_EQ(back.cond[0].len, 3);

    // A stored length beyond the text must not let the matcher read past it.
    ASSERT_TRUE(ListType_FromString(back, QStringLiteral("data1=ab\u0003len1=5000\u0003pos1=1\u0003type=1")));
    // The stored 5000 gives way to the text's 2 units; use is not in the string and reads as 0.
    EXPECT_EQ(back.cond[0].len, 2);
    EXPECT_EQ(back.use, 0);
    // 250 units are cut to the limit of 199.
    ASSERT_TRUE(ListType_FromString(back, QStringLiteral("data1=") + QString(250, u'x')));
    EXPECT_EQ(back.cond[0].len, 199);
}

// ---------------------------------------------------------------- the rule file

class TitleListFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry key is cleared, so a value left by an earlier run cannot take part.
        RegistryStore().deleteKey(QStringLiteral("/SoftWare/marlune"));
        // Both files lie in a fresh directory, with registry mode off.
        store = TListStore{dir + "/marlune.lst", dir + "/marlune.lst.def", false};
    }
    // The program's rules and options.
    TTitleListRules rules;
    void TearDown() override { RegistryStore().deleteKey(QStringLiteral("/SoftWare/marlune")); }

    void write(const QString &path, const QString &text) { TestEnv::writeBytes(path, utf16le(text)); }

    static QString listFile(const QString &rows, const QString &format = QString())
    {
        // Rows go in [@List], Save.Position=3 always goes in [App], and a Format line in [Info] is
        // added only when one is given.
        QString text = "[@List]\r\n" + rows + "\r\n\r\n[App]\r\nSave.Position=3\r\n";
        if (!format.isEmpty())
            text += "\r\n[Info]\r\nFormat=" + format + "\r\n";
        return text;
    }

    QString dir = TestEnv::freshDir();
    TListStore store;
};

TEST_F(TitleListFile, SavesTheExactBytesToTheRuleFileOnly)
{
    write(store.defFile, listFile("1,1,0,0,def,1,,0,,0,,0"));
    // No rule file yet, so the rule comes from the defaults file; its bytes are kept for the check
    // after saving.
    ListType_Load(rules, store, false);
    ASSERT_EQ(rules.types.total(), 1);
    const QByteArray defBytes = TestEnv::readBytes(store.defFile);

    rules.types.clear();
    TListType board = rule(1, "[번 호]", 1, "제 목", -1);
    ASSERT_TRUE(rules.types.add(rule(3, "받는이", -1)));
    ASSERT_TRUE(rules.types.add(board));
    rules.option.saveSize = false;
    rules.option.width = 300;
    rules.option.left = 12;
    ASSERT_TRUE(ListType_Save(rules, store));
    // After a save the rules count as not loaded, and the width goes back to NotSet.
    EXPECT_FALSE(rules.loaded);
    EXPECT_EQ(rules.option.width, TListOption::NotSet);

    EXPECT_EQ(TestEnv::readBytes(store.defFile), defBytes) << "the defaults stay untouched";
    // Rows are written kind 1 before kind 3, whatever the order they were added in. With Save.Size
    // off the width of 300 is not stored and App.Width reads -9999, while App.Left keeps 12.
    // Format, Version and the [Option] section are written too.
    const QString expected = QStringLiteral(
        "[@List]\r\n"
        "1,1,0,0,[번 호],1,제 목,-1,,0,,0\r\n"
        "3,1,0,0,받는이,-1,,0,,0,,0\r\n\r\n"
        "[App]\r\nApp.Height=-9999\r\nApp.Left=12\r\nApp.Top=-9999\r\nApp.TopWindow=1\r\n"
        "App.Width=-9999\r\nSave.Position=3\r\nSave.Size=0\r\n\r\n"
        "[Info]\r\nFormat=type,use,line,del,title1,pos1,title2,pos2,title3,pos3,title4,pos4\r\n"
        "Version=3.0\r\n\r\n"
        "[Option]\r\nSelect.Close=1\r\nTitleList.Trim=1\r\n");
    EXPECT_EQ(TestEnv::readBytes(store.file), utf16le(expected));

    ListType_Load(rules, store, false);
    ASSERT_EQ(rules.types.total(), 2);
    EXPECT_EQ(rules.types.kind(1)[0].cond[1].getText(), "제 목");
    // Save.Position and Save.Size come back from the saved file.
    EXPECT_EQ(rules.option.posMode, 3);
    EXPECT_FALSE(rules.option.saveSize);
}

TEST_F(TitleListFile, DefaultsOnlyForAStoreOfAtMostOneEntry)
{
    write(store.defFile, listFile("1,1,0,0,def,1,,0,,0,,0"));
    // A file holding a single entry counts as empty, so the defaults file is read.
    write(store.file, "[App]\r\nSave.Position=2\r\n");
    ListType_Load(rules, store, true);
    EXPECT_EQ(rules.types.total(), 1) << "one entry: the defaults are read";

    write(store.file, "[App]\r\nSave.Position=2\r\nSave.Size=0\r\n");
    ListType_Load(rules, store, true);
    // Two entries count as the user's own settings: no rules are taken from the defaults, and
    // Save.Position=2 is read.
    EXPECT_EQ(rules.types.total(), 0) << "options without rules are the user's own";
    EXPECT_EQ(rules.option.posMode, 2);

    QFile::remove(store.file);
    QFile::remove(store.defFile);
    rules.option.posMode = 5;
    // With neither file, the built-in copy gives 15 rules and resets posMode to 1 over the preset
    // 5.
    ListType_Load(rules, store, true);
    EXPECT_EQ(rules.types.total(), 15) << "no defaults file: the built-in copy of the shipped one";
    EXPECT_EQ(rules.option.posMode, 1);
    EXPECT_EQ(rules.option.width, TListOption::NotSet);
    EXPECT_TRUE(rules.option.trimSpace);
}

// The rule editor's first OK adds a rule to what was loaded and saves: whether the
// defaults came from a file or from nowhere, the saved store holds them all.
TEST_F(TitleListFile, TheFirstSaveKeepsTheDefaultsEvenWithoutTheDefaultsFile)
{
    // The first round copies the shipped defaults beside the store and the second has no defaults
    // file; both must give 15 rules.
    for (const bool withFile : {true, false}) {
        QFile::remove(store.file);
        if (withFile)
            TestEnv::writeBytes(store.defFile, TestEnv::readBytes(QCoreApplication::applicationDirPath() +
                                                                  "/marlune.lst.def"));
        else
            QFile::remove(store.defFile);
        ListType_Load(rules, store, true);
        ASSERT_EQ(rules.types.total(), 15) << withFile;
        ASSERT_TRUE(rules.types.add(rule(1, "[새 규칙]", 1)));
        ASSERT_TRUE(ListType_Save(rules, store));

        // The defaults are removed before reloading, so all 16 rules must come from the saved
        // file: kind 1 holds the 6 shipped rules plus the new one.
        QFile::remove(store.defFile);
        ListType_Load(rules, store, true);
        EXPECT_EQ(rules.types.total(), 16) << withFile;
        EXPECT_EQ(rules.types.kind(1).size(), 7u);
        EXPECT_EQ(rules.types.kind(3).size(), 4u);
    }
}

TEST_F(TitleListFile, LoadOnlyOnceUnlessForced)
{
    write(store.file, listFile("1,1,0,0,one,1,,0,,0,,0"));
    ListType_Load(rules, store, false);
    write(store.file, listFile("1,1,0,0,one,1,,0,,0,,0\r\n2,1,0,0,two,1,,0,,0,,0"));
    // An unforced second load keeps the first result, even though the file now holds two rows.
    ListType_Load(rules, store, false);
    EXPECT_EQ(rules.types.total(), 1);
    ListType_Load(rules, store, true);
    EXPECT_EQ(rules.types.total(), 2);
}

TEST_F(TitleListFile, RowsAreReadByTheFormatAndCellsTrimmed)
{
    // Columns are matched by name through Format: line goes to show, del to dellen, and an unknown
    // column is ignored. Cells are trimmed, so " b " reads as "b"; a use cell that is no number
    // gives 0.
    write(store.file, listFile(" b ,2,  1,7, 5 , 자료\r\n"
                               ",2,1,0,0,1\r\n"
                               "c,3,-1,0,-1,메일 ,extra",
                               "title1,type,pos1,del,line,use,unknown"));
    ListType_Load(rules, store, true);
    ASSERT_EQ(rules.types.kind(2).size(), 1u);
    const TListType &r = rules.types.kind(2)[0];
    EXPECT_EQ(r.cond[0].getText(), "b");
    EXPECT_EQ(r.cond[0].pos, 1);
    EXPECT_EQ(r.dellen, 7);
    EXPECT_EQ(r.show, 5);
    EXPECT_EQ(r.use, 0) << "\"자료\" is no number";
    ASSERT_EQ(rules.types.kind(3).size(), 1u);
    EXPECT_EQ(rules.types.kind(3)[0].show, -1);
    EXPECT_EQ(rules.types.total(), 2) << "the row with an empty first text is skipped";
}

TEST_F(TitleListFile, BadOrFullKindsAreSkippedAndLaterRowsRead)
{
    QStringList rows;
    // Of the 60 kind-1 rows only board0 to board49 are kept; the kind-9 row is dropped, and the
    // later kind-2 and kind-3 rows are still read.
    for (int i = 0; i < 60; ++i)
        rows << QStringLiteral("1,1,0,0,board%1,1").arg(i);
    rows << "9,1,0,0,badkind,1";
    rows << "2,1,0,0,download,1";
    rows << "3,1,0,0,mail,1";
    write(store.file, listFile(rows.join("\r\n")));
    ListType_Load(rules, store, true);
    EXPECT_EQ(rules.types.kind(1).size(), 50u);
    EXPECT_EQ(rules.types.kind(1)[49].cond[0].getText(), "board49");
    EXPECT_EQ(rules.types.kind(2).size(), 1u);
    EXPECT_EQ(rules.types.kind(3).size(), 1u);
}

TEST_F(TitleListFile, ReadingEndsAt150)
{
    QStringList rows;
    for (int kind = 1; kind <= 3; ++kind) {
        // 55 rows per kind: each kind keeps 50, and the total stops at 150.
        for (int i = 0; i < 55; ++i)
            rows << QStringLiteral("%1,1,0,0,t%2,1").arg(kind).arg(i);
    }
    write(store.file, listFile(rows.join("\r\n")));
    ListType_Load(rules, store, true);
    EXPECT_EQ(rules.types.total(), 150);
    for (int kind = 1; kind <= 3; ++kind)
        EXPECT_EQ(rules.types.kind(kind).size(), 50u);
}

TEST_F(TitleListFile, LongTextsAreCutOnReading)
{
    // A 500-unit text is cut to 199 when read.
    write(store.file, listFile("1,1,0,0," + QString(500, u'x') + ",-1"));
    ListType_Load(rules, store, true);
    ASSERT_EQ(rules.types.total(), 1);
    EXPECT_EQ(rules.types.kind(1)[0].cond[0].len, 199);
}

TEST_F(TitleListFile, SaveReportsAFailedWriteAndKeepsTheOldFile)
{
    write(store.file, listFile("1,1,0,0,one,1"));
    const QByteArray before = TestEnv::readBytes(store.file);
    // A copy of the store points into a folder that does not exist; the save must fail, create
    // nothing and leave the real file unchanged.
    TListStore bad = store;
    bad.file = dir + "/missing-folder/marlune.lst";
    EXPECT_FALSE(ListType_Save(rules, bad));
    EXPECT_FALSE(QFile::exists(bad.file));
    EXPECT_EQ(TestEnv::readBytes(store.file), before);
}

TEST_F(TitleListFile, RegistryModeUsesTheTitleListValueAndTheDefaultFile)
{
    write(store.defFile, listFile("1,1,0,0,def,1"));
    // In registry mode the rules are read from the defaults file; saving writes no rule file.
    store.regSave = true;
    ListType_Load(rules, store, true);
    ASSERT_EQ(rules.types.total(), 1);
    ASSERT_TRUE(ListType_Save(rules, store));
    EXPECT_FALSE(QFile::exists(store.file));

    RegistryStore reg;
    ASSERT_TRUE(reg.openKey("/SoftWare/marlune/App", false));
    // value_or turns a missing value into an empty string, so the contains check fails instead of
    // throwing.
    EXPECT_TRUE(reg.readString("TitleList").value_or(QString()).contains("1,1,0,0,def,1,,0,,0,,0"));
    EXPECT_EQ(reg.readDword("RegSave"), 1);

    QFile::remove(store.defFile);
    // With the defaults file gone, the rule still comes back from the registry.
    ListType_Load(rules, store, true);
    EXPECT_EQ(rules.types.total(), 1);
}

TEST(TitleListShippedRules, ReadAndClassifyABoardCapture)
{
    // The build copies the shipped rules beside every executable, this test's too.
    const QString shipped = QCoreApplication::applicationDirPath() + "/marlune.lst.def";
    ASSERT_TRUE(QFile::exists(shipped));
    const QByteArray bytes = TestEnv::readBytes(shipped);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));

    const std::unique_ptr<TMuConfig> config =
        ListType_OpenStore(TListStore{TestEnv::freshDir() + "/marlune.lst", shipped, false});
    TListOption option;
    // posMode is preset to 4 to show that reading the shipped file sets it to 1.
    option.posMode = 4;
    TListTypes types;
    ListType_ReadStore(*config, option, types);
    EXPECT_EQ(option.posMode, 1);
    EXPECT_EQ(types.kind(1).size(), 6u);
    EXPECT_EQ(types.kind(2).size(), 5u);
    EXPECT_EQ(types.kind(3).size(), 4u);

    // Sample lines with their expected kinds; the last two hold title words but must stay
    // unclassified (-1).
    const std::pair<QString, int> lines[] = {
        {"[제 목] 오늘 정모 공지", 1},
        {"[번 호] 1234 / 5678   [제 목] 안녕하세요", 1},
        {"제 목 : 질문 있습니다", 1},
        {"번호 : 17   제목 : 가입 인사", 1},
        {"[화일명] HANGUL.ZIP", 2},
        {"자료실 12번  game.zip (12,345 바이트)", 2},
        {"보낸이:hong    받는이:kim", 3},
        {"FROM: a@example.com  TO: b@example.com", 3},
        {"본문에 제 목 : 이 들어 있는 줄", -1},
        {"오늘 자료실에 갔다", -1},
    };
    for (const auto &[line, kind] : lines)
        EXPECT_EQ(matchLine(types, line), kind) << line.toStdString();
}

TEST(TitleListPaths, DefaultsBesideTheProgram)
{
    // Passing true gives a store with registry mode on, and both file names end with the rule
    // file's name.
    const TListStore store = ListType_DefaultStore(true);
    EXPECT_TRUE(store.file.endsWith("/marlune.lst"));
    EXPECT_TRUE(store.defFile.endsWith("/marlune.lst.def"));
    EXPECT_TRUE(store.regSave);
}

} // namespace
