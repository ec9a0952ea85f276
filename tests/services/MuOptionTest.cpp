/*
 * Tests loading and saving the settings record, the window settings and the recent lists.
 * startFrom replays a program start into a fixture-owned Program: Config_Load, then
 * LoadEntryOptions, LoadOptions and FileList_Load, all reading the same store. SaveOptions then
 * writes them back. Tests compare the loaded record with loadedDefaults or everySettingChanged;
 * the latter is built from SettingRows, so new rows are covered without edits here. reset deletes
 * the registry key and replaces the Program before and after each test and at each startFrom, so
 * no state carries between cases. The helpers decode the saved UTF-16LE text to check the mark,
 * the line ends and the section order.
 */
#include "services/MuOption.h"
#include "core/Mufileinfo.h"
#include "platform/AnsiCodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "services/FileList.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>
#include <variant>

// Failure messages show a record as the settings text it would be saved as.
void PrintTo(const TMuOption &option, std::ostream *os)
{
    // SaveOptions is handed a copy in a scratch store of size 256, so printing leaves the record
    // under test as it was.
    TMuConfig config(256);
    TMuOption copy = option;
    SaveOptions(config, copy, {}, {}, TMuOptionWindow()); // no file name: only the store is filled
    *os << "RegSave=" << option.RegSave << " FirstRun=" << option.FirstRun
        << " Translate=" << option.Translate << " KoreanUi=" << option.KoreanUi
        << " AppDebug=" << option.AppDebug << " FileReadPos=" << option.FileReadPos << "\n"
        << config.toSettingsText().toStdString();
}

namespace {

// Registry key of registry mode; reset deletes it so that a RegSave left by one test cannot send
// the next start to the registry.
const QString kRegKey = QStringLiteral("/SoftWare/marlune");

// An environment that does not depend on the machine running the tests.
TMuOptionEnv testEnv(bool korean = false)
{
    TMuOptionEnv env;
    env.KoreanSystem = korean;
    // One 1920x1080 monitor at the origin, so a stored place outside that rectangle gets moved by
    // loading.
    env.Monitors = {QRect(0, 0, 1920, 1080)};
    return env;
}

// The record as loading gives it from an empty store on a non-Korean system.
TMuOption loadedDefaults()
{
    TMuOption o;
    // An empty store counts as a first start, and on a non-Korean system that gives English with
    // translation on, as LanguageOfAFirstStart checks.
    o.FirstRun = true;
    o.AppLang = QStringLiteral("English");
    o.Translate = true;
    // Loading stamps the current settings date whatever date was stored, so every loaded record
    // carries it.
    o.AppDate = kSettingsDate;
    return o;
}

// Every stored setting moved away from its default, row by row from the one table, to
// values that load back unchanged.
TMuOption everySettingChanged()
{
    TMuOption o;
    for (const TSettingRow &row : SettingRows()) {
        // ReadOnly rows are read but never written and Unstored rows have no key, so neither could
        // come back from a save and load.
        if (row.flags & (TSettingRow::ReadOnly | TSettingRow::Unstored))
            continue;
        // row.field is a variant of member pointers, and the generic lambda picks the change by
        // the member's type: flip a bool, tag a string, move a number.
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(o.*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    o.*member = !(o.*member);
                else if constexpr (std::is_same_v<T, QString>)
                    o.*member = row.Key() + QStringLiteral("-값");
                else {
                    // Seven past the default, or the far end of the row's range.
                    const int moved = int(o.*member) + 7;
                    // For a row with range 0..5 and default 3, 10 is refused, so the field becomes
                    // hi, 5; with default 5 it becomes lo, 0.
                    o.*member = static_cast<T>(row.Accepts(moved)         ? moved
                                               : int(o.*member) == row.hi ? row.lo
                                                                          : row.hi);
                }
            },
            row.field);
    }
    // Values that loading would convert or that decide whether others are written.
    o.AppDate = kSettingsDate;
    o.AppLang = QStringLiteral("Japanese");
    o.Translate = true;
    o.SavePosition = true;
    o.SaveSize = true;
    o.FileTabSave = true;
    // Values such as a file-size mode of 7 or a tab size of 0 are changed on load, so values that
    // load back unchanged are chosen here instead.
    o.ShowStatusBarFileSize = 2;
    o.BitmapFontUse = ftBitmap;
    o.TextTabSize = 8;
    o.HanjaColor = int(0xFF00000D); // a system colour: top byte set
    return o;
}

QByteArray utf16le(const QString &text)
{
    // The FF FE mark, then each UTF-16 code unit low byte first; for example 'A' (0x0041) becomes
    // the bytes 41 00.
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

QString settingsText(const QString &path)
{
    const QByteArray bytes = TestEnv::readBytes(path);
    // An empty result without the mark lets the round-trip test report a save that did not write
    // UTF-16LE.
    if (!bytes.startsWith("\xFF\xFE"))
        return QString();
    // The two mark bytes are skipped and the count halved; an odd trailing byte is dropped, so 7
    // bytes give 2 characters.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
}

// Each entry of a recent-file list as its disk file, "@" and its position (a stored 0
// reads as none).
QStringList addresses(const QStringList &list)
{
    QStringList out;
    for (const QString &line : list) {
        TMuFileInfo info;
        // getSplit parses one recent-file line into info; std::max turns a negative position into
        // 0, so the addresses compare as plain text.
        getSplit(&info, line);
        out << info.getFile() + u'@' + QString::number(std::max(info.getPos(), 0));
    }
    return out;
}

QStringList sectionHeaders(const QString &text)
{
    QStringList headers;
    // The text is split on CR LF only, so this finds the headers of a file written with those line
    // ends.
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        if (line.startsWith(u'['))
            headers << line;
    return headers;
}

class MuOptionTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // A fresh process as far as the settings go: no store, no lists, no registry key.
    void reset()
    {
        // Deleting the key first matters because a start that finds registry mode reads the
        // registry instead of the file, as RegistryMode shows.
        RegistryStore().deleteKey(kRegKey);
        // emplace destroys the old Program and builds a new one in the same storage, so the
        // config, option and lists references stay bound to the live members.
        program.emplace();
    }

    // Loads as a starting program does: store, then record, window settings and lists.
    TMuOptionWindow startFrom(const QString &path, const TMuOptionEnv &env = testEnv())
    {
        reset();
        // The store is filled first; each later step reads from config, not from the file.
        Config_Load(config, option, path);
        // The program entry keys, such as App.Debug, are read before the rest, in the order a
        // starting program uses.
        LoadEntryOptions(config, option);
        TMuOptionWindow window;
        // env supplies the monitors and the system language that decide the window place and a
        // first start's language.
        LoadOptions(config, option, window, env);
        FileList_Load(config, lists);
        return window;
    }

    // The store, record and lists of one run of the program.
    struct Program {
        TMuConfig config;
        TMuOption option;
        // lists is built with a reference to option, which works only because option is declared,
        // and so constructed, before it.
        TRecentLists lists{option};
    };
    // Built in place when the fixture is created, so the references below never see an empty
    // optional.
    std::optional<Program> program{std::in_place};
    // These references are initialised after program because they are declared after it; declaring
    // them above it would bind them to an empty optional.
    TMuConfig &config = program->config;
    TMuOption &option = program->option;
    TRecentLists &lists = program->lists;

    // Each fixture gets its own fresh folder, and ini is the usual settings path inside it.
    QString dir = TestEnv::freshDir();
    QString ini = dir + QStringLiteral("/marlune.ini");
};

TEST_F(MuOptionTest, MissingEmptyOrUnreadableFileGivesTheDefaults)
{
    const QString empty = dir + "/empty.ini";
    TestEnv::writeBytes(empty, QByteArray());
    const QString markOnly = dir + "/mark.ini";
    TestEnv::writeBytes(markOnly, QByteArray("\xFF\xFE", 2));
    const QString folder = dir + "/folder.ini"; // a folder cannot be read as a file
    ASSERT_TRUE(QDir().mkpath(folder));
    // Three entries fall below the count that marks a real settings file, so this file still loads
    // as a first start.
    const QString three = dir + "/three.ini";
    TestEnv::writeBytes(three,
                        "[App]\r\nApp.Theme=0\r\n[Font]\r\nFontSize=22\r\n[Option]\r\nFile.Max=30\r\n");

    // Each source has to give exactly the same defaults; SCOPED_TRACE names the path in any
    // failure.
    for (const QString &path : {dir + "/missing.ini", empty, markOnly, folder, three}) {
        SCOPED_TRACE(path.toStdString());
        const TMuOptionWindow window = startFrom(path);
        EXPECT_EQ(option, loadedDefaults());
        EXPECT_EQ(option.BitmapFontHan, "Default");
        EXPECT_EQ(option.BitmapFontSpc, "Default");
        EXPECT_TRUE(option.UserHotKey.isEmpty());
        // The window flags come back false from every one of these sources.
        EXPECT_FALSE(window.TopWindow || window.ChangeHanja || window.ChangeJapan);
        EXPECT_TRUE(lists.Files.isEmpty());
        EXPECT_TRUE(lists.Folders.isEmpty());
    }

    // Four entries are a real settings file.
    const QString four = dir + "/four.ini";
    TestEnv::writeBytes(four, "[App]\r\nApp.Theme=0\r\nApp.Lang=korean\r\n[Font]\r\nFontSize=22\r\n"
                              "[Option]\r\nFile.Max=30\r\n");
    startFrom(four);
    // With four entries the file is no first start; the stored korean is kept as written and turns
    // translation off.
    EXPECT_FALSE(option.FirstRun);
    EXPECT_EQ(option.AppLang, "korean");
    EXPECT_FALSE(option.Translate);
}

TEST_F(MuOptionTest, DefaultsFromTheWindowAndTheDefaultView)
{
    TMuOptionEnv env = testEnv();
    env.FontName = QStringLiteral("NanumMyeongjo");
    env.FontSize = 16;
    env.FontColor = 0x111111;
    env.MemoColor = 0x222222;
    env.HanjaColor = 0x333333;
    env.HanjaHelp = false;
    env.JapanHelp = true;
    env.WindowState = 2;
    // A missing file is a first start, where font, colours, help flags and window state come from
    // env instead of the store.
    startFrom(dir + "/missing.ini", env);
    EXPECT_EQ(option.FontName, "NanumMyeongjo");
    EXPECT_EQ(option.FontSize, 16);
    EXPECT_EQ(option.FontColor, 0x111111);
    EXPECT_EQ(option.MemoColor, 0x222222);
    EXPECT_EQ(option.HanjaColor, 0x333333);
    EXPECT_FALSE(option.HanjaHelp);
    EXPECT_TRUE(option.JapanHelp);
    EXPECT_EQ(option.WindowState, 2);
}

TEST_F(MuOptionTest, EverySettingRoundTripsThroughTheFile)
{
    // Starting from the not-yet-existing ini still sets the store's file name, so the saves below
    // write there.
    startFrom(ini);
    option = everySettingChanged();
    // Lines in the form the recent-file list writes them, so that loading keeps them as they are.
    const QStringList files = {"/books/b.txt\t\u00010\t10\t0\t\t0\t-1\t0\t0\t",
                               "/books/a.txt\t\u00013\t9\t1600000000\t\t3\t-1\t0\t0\t"};
    lists.Files.append(files);
    lists.Folders.append({"/books/", "/home/me/"});
    option.BitmapFontHan = "myhan.han";
    option.BitmapFontEng = "myeng.eng";
    option.BitmapFontKgr = "mykgr.ksg";
    option.BitmapFontSpc = "myspc.spc";
    option.UserHotKey = "Ctrl+Q=8\nAlt+A=1";
    TMuOptionWindow window;
    window.TopWindow = true;
    window.ChangeHanja = true;
    window.ChangeJapan = true;
    window.FileTabs = {"/books/a.txt\t\u000142", "/books/c.txt\t\u00017"};
    // The window carries the settings that live outside the record: top-most, the Hanja and
    // Japanese switches and the open tabs.
    ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, window));
    const TMuOption saved = option;

    const QString text = settingsText(ini);
    ASSERT_FALSE(text.isEmpty()) << "no FF FE mark";
    // A bare LF anywhere matches, because every \n has to be preceded by \r.
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n"))) << "every line ends in CR LF";
    // Sections come out in sorted order, and '@' sorts before 'A', so the list sections lead.
    EXPECT_EQ(sectionHeaders(text), QStringList({"[@FileList]", "[@FileTab]", "[@FolderList]",
                                                 "[@UserHotKey]", "[App]", "[Font]", "[Option]"}));
    // A list section holds one entry per CR LF line.
    EXPECT_TRUE(text.contains("\r\n[@FileTab]\r\n/books/a.txt\t\u000142\r\n/books/c.txt\t\u00017\r\n"));

    const TMuOptionWindow back = startFrom(ini);
    TMuOption expected = saved;
    // Loading a file that exists clears FirstRun, the only field expected to differ from what was
    // saved.
    expected.FirstRun = false;
    EXPECT_EQ(option, expected);
    EXPECT_EQ(option.BitmapFontHan, "myhan.han");
    EXPECT_EQ(option.BitmapFontEng, "myeng.eng");
    EXPECT_EQ(option.BitmapFontKgr, "mykgr.ksg");
    EXPECT_EQ(option.BitmapFontSpc, "myspc.spc");
    EXPECT_EQ(option.UserHotKey, "Ctrl+Q=8\nAlt+A=1");
    EXPECT_TRUE(back.TopWindow);
    EXPECT_TRUE(back.ChangeHanja);
    EXPECT_TRUE(back.ChangeJapan);
    EXPECT_EQ(lists.Files, files);
    EXPECT_EQ(lists.Folders, QStringList({"/books/", "/home/me/"})); // no automatic favourites
    // getMemo joins the section's lines with LF, while the file itself uses CR LF.
    EXPECT_EQ(config.getMemo("@FileTab"), "/books/a.txt\t\u000142\n/books/c.txt\t\u00017");

    // Saving what was loaded writes the same file again.
    const QByteArray first = TestEnv::readBytes(ini);
    // The loaded window is reused but given the same tabs as the first save, so the @FileTab
    // section matches.
    TMuOptionWindow same = back;
    same.FileTabs = window.FileTabs;
    ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, same));
    // A byte-identical second file shows that loading neither dropped nor converted anything that
    // was saved.
    EXPECT_EQ(TestEnv::readBytes(ini), first);
}

TEST_F(MuOptionTest, EachKeyIsReadIntoItsOwnFieldOnly)
{
    const TMuOption changed = everySettingChanged();
    const TMuOption defaults = loadedDefaults();
    for (const TSettingRow &row : SettingRows()) {
        // App.Date and App.Lang are set by the test itself below, and unstored rows have no key to
        // write.
        if ((row.flags & TSettingRow::Unstored) || row.Key() == QLatin1String("App.Date") ||
            row.Key() == QLatin1String("App.Lang"))
            continue;
        SCOPED_TRACE(row.Key().toStdString());
        // This local store shadows the fixture's and is used only to write the one-key file.
        TMuConfig config;
        // Three other entries keep the file from counting as a first start; the date
        // keeps the wheel mode from being converted.
        config.set("Option", "Unknown", 1);
        config.set("App", "App.Date", kSettingsDate);
        config.set("App", "App.Lang", "English");
        // Memo rows have their own section, written with setMemo rather than set.
        if (row.flags & TSettingRow::Memo)
            config.setMemo(row.Key(), SettingText(changed, row));
        else
            config.set(row.Section(), row.Key(), SettingText(changed, row));
        // SaveToFile gives 1 on success, as the asserts in this file use it.
        ASSERT_EQ(config.SaveToFile(ini), 1);
        startFrom(ini);
        TMuOption expected = defaults;
        expected.FirstRun = false;
        // Only that row's field is copied into expected, so any other field that differs means the
        // key was read into the wrong field.
        SettingCopy(expected, changed, row);
        if (row.Key() == QLatin1String("Show.StatusBar.PageInfo"))
            expected.GotoType = 1; // its default follows the page information
        EXPECT_EQ(option, expected);
    }
}

TEST_F(MuOptionTest, WrittenOnlyAndReadOnlyKeys)
{
    TestEnv::writeBytes(ini, utf16le("[App]\r\nApp.Debug=1\r\nApp.Lang=korean\r\n\r\n"
                                     "[Option]\r\nFile.ReadPos=0\r\nMouse.ScrollHorz=1\r\n"));
    startFrom(ini);
    EXPECT_TRUE(option.AppDebug); // read by the program entry
    EXPECT_FALSE(option.FileReadPos);
    TMuOptionWindow window;
    // The window's drawing mode is written under Option as Draw.Mode.
    window.DrawMode = true;
    ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, window));
    // The Mouse.ScrollHorz=1 read from the file comes out as Scroll.Button.Both=1, while the
    // fixed-toolbar key is written as 0.
    EXPECT_EQ(config.get("Option", "Scroll.Button.Both"), "1");
    EXPECT_EQ(config.get("Option", "Show.ToolBar.Fix"), "0");
    EXPECT_EQ(config.get("Option", "Draw.Mode"), "1");
    // With no open-dialog size in the window, the tablet dialog keys stay unwritten.
    EXPECT_EQ(config.get("Option", "Dialog.Open.Tablet.Width"), "");

    // Keys read but never written keep what the file says.
    EXPECT_EQ(config.get("App", "App.Debug"), "1");
    EXPECT_EQ(config.get("Option", "File.ReadPos"), "0");

    // Once the window has an open-dialog size, its width, height and preview are each written.
    window.OpenDialog = TMuOptionWindow::OpenDialogSize{800, 600, 240};
    ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, window));
    EXPECT_EQ(config.getInt("Option", "Dialog.Open.Tablet.Width", 0), 800);
    EXPECT_EQ(config.getInt("Option", "Dialog.Open.Tablet.Height", 0), 600);
    EXPECT_EQ(config.getInt("Option", "Dialog.Open.Tablet.Preview", 0), 240);
}

TEST_F(MuOptionTest, ProgramEntryKeys)
{
    // A fresh store of size 16 is empty, so LoadEntryOptions gives its defaults: execute on, the
    // rest off.
    TMuConfig config(16);
    TMuOption o;
    LoadEntryOptions(config, o);
    EXPECT_EQ(o.AppExecute, 1);
    EXPECT_FALSE(o.AppTray || o.AppTaskBar || o.AppDebug);

    config.set("App", "App.Execute", "0");
    // Any nonzero value reads as true, 5 and -1 alike.
    config.set("App", "App.Tray", "5");
    config.set("App", "App.TaskBar", "-1");
    config.set("App", "App.Debug", "1");
    LoadEntryOptions(config, o);
    EXPECT_EQ(o.AppExecute, 0);
    EXPECT_TRUE(o.AppTray && o.AppTaskBar && o.AppDebug);
}

// A settings file written by hand in the ANSI code page, with the values of older versions.
TEST_F(MuOptionTest, HandWrittenOldFileIsConverted)
{
    const QString text = QStringLiteral("; written by hand\n"
                                        "[App]\n"
                                        "App.Date = 20170505\n"
                                        "App.Left=-5000\n"
                                        "App.Top=20\n"
                                        "App.Width=640\n"
                                        "App.Height=abc\n"
                                        "[Font]\n"
                                        "FontName=굴림\n"
                                        "FontSize= 12pt\n"
                                        "BitmapFont.Use=5\n"
                                        "BitmapFont.Use24=1\n"
                                        "BitmapFont.Han=c:\\marlune\\font\\Myungjo.han\n"
                                        "BitmapFont.Eng=/usr/share/fonts/Courier.eng\n"
                                        "[Option]\n"
                                        "Mouse.MouseWheel=0\n"
                                        "Mouse.Left=99\n"
                                        "Text.Tab.Size=0\n"
                                        "Show.StatusBar.FileSize=7\n"
                                        "Show.StatusBar.PageInfo=1\n"
                                        "File.Ext.User=  log;nfo  \n"
                                        "Change.Hanja_Hangul=1\n"
                                        "[@FileList]\n"
                                        "  /books/a.txt\t\u0001  \n"
                                        "\n"
                                        "/books/b.txt\t\u0001\n");
    // The file is written in the ANSI code page rather than as UTF-16LE, with LF line ends, spaces
    // around values and an extra blank line.
    TestEnv::writeBytes(ini, AnsiCodePage::toAnsi(text));
    const TMuOptionWindow window = startFrom(ini);

    // The date 20170505 is before the conversion date, so the stored wheel mode 0 becomes
    // wwScroll, which is saved as 1 below.
    EXPECT_EQ(option.MouseMouseWheel, wwScroll);
    EXPECT_EQ(option.MouseLeft, mmScrollHorzRev); // out of range: the default
    // BitmapFont.Use=5 together with BitmapFont.Use24=1 loads as ftBitmap; the save writes Use=1
    // and drops Use24.
    EXPECT_EQ(option.BitmapFontUse, ftBitmap);
    // A tab size of 0 is raised to 1, while an out-of-range file-size mode of 7 falls back to 0.
    EXPECT_EQ(option.TextTabSize, 1);
    EXPECT_EQ(option.ShowStatusBarFileSize, 0);
    EXPECT_EQ(option.GotoType, 1); // follows the page-information setting
    // Spaces around the value are trimmed, and " 12pt" below reads as 12.
    EXPECT_EQ(option.FileExtUser, "log;nfo");
    EXPECT_EQ(option.FontName, "굴림");
    EXPECT_EQ(option.FontSize, 12);
    // Only the file name of a bitmap font path is kept, for backslash and slash paths alike; a
    // missing key gives "Default".
    EXPECT_EQ(option.BitmapFontHan, "Myungjo.han");
    EXPECT_EQ(option.BitmapFontEng, "Courier.eng");
    EXPECT_EQ(option.BitmapFontKgr, "Default");
    EXPECT_TRUE(window.ChangeHanja);
    EXPECT_FALSE(window.ChangeJapan);
    // The place lies on no monitor: it moves to the corner, the size stays; a height
    // that is no number is the default.
    EXPECT_EQ(option.AppLeft, 0);
    EXPECT_EQ(option.AppTop, 0);
    EXPECT_EQ(option.AppWidth, 640);
    EXPECT_EQ(option.AppHeight, 500);
    // No App.Lang on a non-Korean system gives English with translation on.
    EXPECT_EQ(option.AppLang, "English");
    EXPECT_TRUE(option.Translate);
    // The spaces around an entry and the blank line are dropped, and entries without a position
    // read @0.
    EXPECT_EQ(addresses(lists.Files), QStringList({"/books/a.txt@0", "/books/b.txt@0"}));
    EXPECT_EQ(lists.Folders, QStringList({"/books/"})); // automatic favourites are on

    ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, window));
    const QString saved = settingsText(ini);
    // The saved date is the current one, not the 20170505 that was read.
    EXPECT_TRUE(saved.contains("\r\nApp.Date=20190101\r\n"));
    EXPECT_FALSE(saved.contains("BitmapFont.Use24"));
    EXPECT_TRUE(saved.contains("\r\nBitmapFont.Use=1\r\n"));
    EXPECT_TRUE(saved.contains("\r\nBitmapFont.Han=Myungjo.han\r\n"));
    EXPECT_TRUE(saved.contains("\r\nMouse.MouseWheel=1\r\n"));

    // Loaded again, the new date keeps the wheel mode as it is.
    startFrom(ini);
    EXPECT_EQ(option.MouseMouseWheel, 1);
}

TEST_F(MuOptionTest, WheelModeOfOlderFiles)
{
    struct Case {
        const char *date;
        const char *stored;
        int loaded;
    };
    const Case cases[] = {
        {"20171231", "0", 1},  {"20171231", "1", 2}, {"20171231", "2", 1}, {"20171231", "-1", 0},
        {"20171231", "-2", 1}, {"", "0", 1},         {"20180101", "2", 2}, {"20180101", "0", 0},
        {"20190101", "3", 3},  {"20171231", "x", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.stored);
        TestEnv::writeBytes(ini, QByteArray("[App]\nApp.Date=") + c.date +
                                     "\nApp.Theme=0\nApp.Lang=korean\n" +
                                     "[Option]\nMouse.MouseWheel=" + c.stored + "\n");
        startFrom(ini);
        EXPECT_EQ(option.MouseMouseWheel, c.loaded);
        // Whatever was stored, the record leaves with the current date.
        EXPECT_EQ(option.AppDate, kSettingsDate);
    }
}

TEST_F(MuOptionTest, LanguageOfAFirstStart)
{
    struct Case {
        const char *stored;
        bool korean;
        const char *lang;
        bool translate;
        bool koreanUi;
    };
    // An empty language picks korean without translation on a Korean system and English with it
    // otherwise; a stored language is kept as written.
    const Case cases[] = {
        {"", true, "korean", false, true},
        {"", false, "English", true, false},
        {"Korean", false, "Korean", false, true},
        {"Japanese", true, "Japanese", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        TestEnv::writeBytes(ini, QByteArray("[App]\nApp.Lang=") + c.stored + "\n");
        // The steps are run by hand instead of through startFrom so that KoreanUi can be set
        // between Config_Load and LoadOptions.
        reset();
        Config_Load(config, option, ini);
        option.KoreanUi = true; // left as it is when a language is stored
        TMuOptionWindow window;
        LoadOptions(config, option, window, testEnv(c.korean));
        FileList_Load(config, lists);
        EXPECT_EQ(option.AppLang, c.lang);
        EXPECT_EQ(option.Translate, c.translate);
        EXPECT_EQ(option.KoreanUi, c.koreanUi);
    }
}

TEST_F(MuOptionTest, WindowPlaceOnTheMonitors)
{
    struct Case {
        int left, top, wantLeft, wantTop;
    };
    // Points on a monitor's edge count as on it; 2500,500 lies on the second monitor (x 1920 to
    // 3200), and a point on no monitor moves to 0,0.
    const Case cases[] = {
        {100, 100, 100, 100}, {1920, 1080, 1920, 1080},                         // edges count
        {-5000, 100, 0, 0},   {100, 2000, 0, 0},        {2500, 500, 2500, 500}, // on the second monitor
        {-1, 0, 0, 0},
    };
    TMuOptionEnv env = testEnv();
    env.Monitors = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
        // toLatin1 gives plain bytes with LF line ends, which loading accepts as well as UTF-16LE.
        TestEnv::writeBytes(ini, QString("[App]\nApp.Left=%1\nApp.Top=%2\nApp.Width=800\nApp.Height=600\n")
                                     .arg(c.left)
                                     .arg(c.top)
                                     .toLatin1());
        startFrom(ini, env);
        EXPECT_EQ(option.AppLeft, c.wantLeft);
        EXPECT_EQ(option.AppTop, c.wantTop);
        EXPECT_EQ(option.AppWidth, 800);
        EXPECT_EQ(option.AppHeight, 600);
    }
}

TEST_F(MuOptionTest, SavingTheWindowPlace)
{
    const QByteArray stored =
        "[App]\nApp.Left=100\nApp.Top=50\nApp.Width=900\nApp.Height=700\nApp.Lang=korean\n";
    struct Case {
        const char *what;
        int state;
        bool fullScreen;
        bool savePosition;
        bool saveSize;
        QRect expected;
    };
    const QRect moved(200, 150, 640, 480);
    // A maximised or full-screen window keeps the stored rectangle; turning off SavePosition or
    // SaveSize keeps just that part, for example 100,50 with the new 640x480.
    const Case cases[] = {
        {"normal", 0, false, true, true, moved},
        {"maximised", 2, false, true, true, QRect(100, 50, 900, 700)},
        {"full screen", 0, true, true, true, QRect(100, 50, 900, 700)},
        {"position not saved", 0, false, false, true, QRect(100, 50, 640, 480)},
        {"size not saved", 0, false, true, false, QRect(200, 150, 900, 700)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv::writeBytes(ini, stored);
        TMuOptionWindow window = startFrom(ini);
        option.SavePosition = c.savePosition;
        option.SaveSize = c.saveSize;
        window.State = c.state;
        window.FullScreen = c.fullScreen;
        window.Bounds = moved;
        ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, window));
        // A separate store reads the saved file, so the check sees what reached the disk.
        TMuConfig back(64);
        ASSERT_EQ(back.LoadFromFile(ini), 1);
        EXPECT_EQ(QRect(back.getInt("App", "App.Left", -1), back.getInt("App", "App.Top", -1),
                        back.getInt("App", "App.Width", -1), back.getInt("App", "App.Height", -1)),
                  c.expected);
        // The two save flags are themselves stored and come back as set.
        startFrom(ini);
        EXPECT_EQ(option.SavePosition, c.savePosition);
        EXPECT_EQ(option.SaveSize, c.saveSize);
    }
}

TEST_F(MuOptionTest, OpenTabsAreKeptOnlyWhenAsked)
{
    TMuOptionWindow window = startFrom(ini);
    window.FileTabs = {"/a.txt\t\u00015\t", "/b.txt\t\u00019\t"};
    ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, window));
    // The trailing tab at the very end of the memo is not kept, while the first entry keeps its
    // own.
    EXPECT_EQ(config.getMemo("@FileTab"), "/a.txt\t\u00015\t\n/b.txt\t\u00019");

    option.FileTabSave = false;
    ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, window));
    // With FileTabSave off the section is still written, only empty.
    EXPECT_EQ(config.getMemo("@FileTab"), "");
    EXPECT_TRUE(settingsText(ini).contains("[@FileTab]\r\n\r\n"));
}

TEST_F(MuOptionTest, DefaultPathIsTheProgramFolderFile)
{
    // The default path lies in the program folder rather than in the test folder, so it is removed
    // before and after the test.
    const QString path = ProgramFolder::dataFile(".ini");
    QFile::remove(path);
    // An empty path makes loading use that default file.
    TMuOptionWindow window = startFrom(QString());
    EXPECT_EQ(config.fileName, path);
    option.ScrollTime = 33;
    ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, window));
    EXPECT_TRUE(TestEnv::readBytes(path).startsWith("\xFF\xFE"));
    startFrom(QString());
    EXPECT_EQ(option.ScrollTime, 33);
    QFile::remove(path);
}

TEST_F(MuOptionTest, RegistryMode)
{
    TestEnv::writeBytes(
        ini, utf16le("[Option]\r\nScroll.Time=20\r\nFile.Max=5\r\nFolder.Max=6\r\nMouse.Esc=8\r\n"));
    TMuOptionWindow window = startFrom(ini);
    // A file without RegSave stays in file mode.
    EXPECT_FALSE(option.RegSave);
    const QByteArray fileBefore = TestEnv::readBytes(ini);

    // Switching to registry mode: the settings go to the registry, the file stays.
    option.RegSave = true;
    option.ScrollTime = 44;
    const QStringList files = {"/r/a.txt\t\u00010\t1\t0\t\t0\t-1\t0\t0\t"};
    lists.Files.append(files);
    ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, window));
    // Registry mode leaves the file byte for byte as it was.
    EXPECT_EQ(TestEnv::readBytes(ini), fileBefore);
    RegistryStore reg;
    ASSERT_TRUE(reg.openKey(kRegKey + "/App", false));
    EXPECT_EQ(reg.readDword("RegSave"), 1);
    // The whole settings text goes into the string value Data under App, next to RegSave as a
    // DWORD.
    EXPECT_TRUE(reg.readString("Data").value_or("").contains("Scroll.Time=44"));

    // The next start finds the registry mode and reads the registry value.
    program.emplace();
    Config_Load(config, option, ini);
    LoadOptions(config, option, window, testEnv());
    FileList_Load(config, lists);
    EXPECT_TRUE(option.RegSave);
    EXPECT_EQ(option.ScrollTime, 44);
    // File.Max was only in the file, yet it still loads in registry mode, so the registry data
    // carries what the store held when it was saved.
    EXPECT_EQ(option.FileMax, 5);
    EXPECT_EQ(lists.Files, files);

    // Back to the file.
    option.RegSave = false;
    option.ScrollTime = 55;
    ASSERT_TRUE(SaveOptions(config, option, lists.Files, lists.Folders, window));
    // Saving in file mode writes RegSave as 0, so the next start reads the file again.
    EXPECT_EQ(reg.readDword("RegSave"), 0);
    program.emplace();
    Config_Load(config, option, ini);
    LoadOptions(config, option, window, testEnv());
    FileList_Load(config, lists);
    EXPECT_FALSE(option.RegSave);
    EXPECT_EQ(option.ScrollTime, 55);
}

TEST_F(MuOptionTest, UnwritableStoreReportsFailure)
{
    const QString blocked = dir + "/no/such/folder/marlune.ini";
    TMuOptionWindow window = startFrom(blocked);
    EXPECT_FALSE(SaveOptions(config, option, lists.Files, lists.Folders, window));
    // The failed save leaves no file behind and makes none of the missing folders.
    EXPECT_FALSE(QFile::exists(blocked));

    program.emplace();
    // A store that was never loaded reports failure too.
    EXPECT_FALSE(SaveOptions(config, option, lists.Files, lists.Folders, window));
}

TEST_F(MuOptionTest, TabBarVisibility)
{
    struct Case {
        int type, tabs;
        bool fullScreen, visible;
    };
    const Case cases[] = {
        {0, 5, false, false}, {1, 0, false, true}, {1, 3, true, false}, {2, 1, false, false},
        {2, 2, false, true},  {2, 3, true, false}, {7, 3, false, true}, {-1, 1, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TabBar_IsVisible(c.type, c.tabs, c.fullScreen), c.visible)
            << c.type << " " << c.tabs << " " << c.fullScreen;
}

} // namespace
