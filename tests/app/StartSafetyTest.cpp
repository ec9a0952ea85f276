// A start survives what it finds: any settings file opens a usable window on the
// screen, the open dialog starts in a folder that exists, and a folder given as a
// document says why it cannot be opened in the interface's language.
#include "app/CommandLine.h"
#include "forms/Form_Dialog_Open.h"
#include "forms/Frame_FilePanel.h"
#include "platform/ShellFolders.h"
#include "services/MuLang.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/controls/FakeScreens.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

class StartSafetyTest : public AppTest::MainWindowTest {
protected:
    // The window of a start with the given settings file, on one 1920 x 1080 monitor
    // whose panel takes the bottom 40 pixels.
    TMarlune &startWith(const QByteArray &settings)
    {
        window.reset();
        program.emplace();
        TestEnv::writeBytes(settingsFile(), settings);
        context.Desktop().Screens = FakeScreens::panelAtBottom();
        context.LoadEntryOptions();
        return showWindow();
    }
};

// Values a settings file may hold after a crash, an edit by hand or a hostile copy:
// each loads as its default (or its one listed conversion), and every start ends in a
// shown window that fits the work area.
TEST_F(StartSafetyTest, HostileSettingsFilesStartToAUsableWindow)
{
    const QByteArray longName(100000, 'A');
    const struct {
        const char *what;
        QByteArray settings;
        const char16_t *key;
        QString loaded;
    } cases[] = {
        {"a huge size", "[App]\nApp.Width=100000\nApp.Height=100000\n", u"App.Width", QStringLiteral("700")},
        {"a large size", "[App]\nApp.Width=16000\nApp.Height=16000\n", u"App.Height",
         QStringLiteral("16000")},
        {"a negative size", "[App]\nApp.Width=-5\nApp.Height=-5\n", u"App.Width", QStringLiteral("700")},
        {"a tiny size", "[App]\nApp.Width=1\nApp.Height=1\n", u"App.Height", QStringLiteral("1")},
        {"a size past int", "[App]\nApp.Width=99999999999999999999\n", u"App.Width", QStringLiteral("700")},
        {"a size in words", "[App]\nApp.Width=wide\n", u"App.Width", QStringLiteral("700")},
        {"a place far off", "[App]\nApp.Left=-100000\nApp.Top=-100000\n", u"App.Left", QStringLiteral("50")},
        {"a corner at the edge", "[App]\nApp.Left=1910\nApp.Top=1075\nApp.Width=800\nApp.Height=600\n",
         u"App.Left", QStringLiteral("1910")},
        {"a state of no kind", "[App]\nWindowState=5\n", u"WindowState", QStringLiteral("0")},
        {"a theme of no kind", "[App]\nApp.Theme=-1\n", u"App.Theme", QStringLiteral("0")},
        {"a long language name", "[App]\nApp.Lang=" + QByteArray(300, 'x') + "\n", u"App.Lang",
         QStringLiteral("korean")},
        {"a huge font", "[Font]\nFontSize=100000\n", u"FontSize", QStringLiteral("22")},
        {"a negative font", "[Font]\nFontSize=-3\n", u"FontSize", QStringLiteral("22")},
        {"a very long font name", "[Font]\nFontName=" + longName + "\n", u"FontName", QStringLiteral("바탕")},
        {"a colour in words", "[Font]\nFontColor=red\n", u"FontColor", QStringLiteral("16777215")},
        {"a colour past 24 bits", "[Font]\nMemoColor=2147483647\n", u"MemoColor", QStringLiteral("7882800")},
        {"a system colour", "[Font]\nMemoColor=-16777211\n", u"MemoColor", QStringLiteral("-16777211")},
        {"a huge margin", "[Option]\nMargin.Left=100000\n", u"Margin.Left", QStringLiteral("30")},
        {"a wrap of no columns", "[Option]\nWordWrap.Use=1\nWordWrap.Type=2\nWordWrap.Size=0\n",
         u"WordWrap.Size", QStringLiteral("70")},
        {"no scroll delay", "[Option]\nScroll.Time=0\n", u"Scroll.Time", QStringLiteral("10")},
        {"a huge tab", "[Option]\nText.Tab.Size=100000\n", u"Text.Tab.Size", QStringLiteral("4")},
        {"a tab of 0", "[Option]\nText.Tab.Size=0\n", u"Text.Tab.Size", QStringLiteral("1")},
        {"a huge line spacing", "[Option]\nSpacing.Line=1000000\n", u"Spacing.Line", QStringLiteral("5")},
        {"a mouse mode of no kind", "[Option]\nMouse.Left=999\n", u"Mouse.Left", QStringLiteral("6")},
        {"a wheel mode of no kind", "[Option]\nMouse.MouseWheel=-7\n", u"Mouse.MouseWheel",
         QStringLiteral("1")},
        {"a key action of no kind", "[Option]\nMouse.Esc=14\n", u"Mouse.Esc", QStringLiteral("0")},
        {"a thick split line", "[Option]\nSplitScreen.Use=1\nSplitScreen.Line.Thick=100000\n",
         u"SplitScreen.Line.Thick", QStringLiteral("1")},
        {"a tab strip of no kind", "[Option]\nFileTab.Type=77\n", u"FileTab.Type", QStringLiteral("2")},
        {"a negative list length", "[Option]\nFile.Max=-1\n", u"File.Max", QStringLiteral("30")},
        {"a very long editor path", "[Option]\nEditor=/" + longName + "\n", u"Editor", QString()},
        {"a line without a value", "[Option]\n" + longName + "\nShow.Menu=\n", u"Show.Menu",
         QStringLiteral("1")},
    };
    const QRect work(0, 0, 1920, 1040);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMarlune &w = startWith(c.settings);
        ASSERT_TRUE(w.isVisible());
        const TSettingRow *row = SettingRowOfKey(QStringView(c.key));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(SettingText(context.Option(), *row), c.loaded);
        const QRect shown = w.frameGeometry();
        EXPECT_TRUE(work.contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        EXPECT_GE(w.width(), kSmallestMainWindow.width());
        EXPECT_GE(w.height(), kSmallestMainWindow.height());
        EXPECT_TRUE(messageBoxes.isEmpty());
    }
}

// An account without a documents folder: the first Ctrl+O opens the home folder and
// says nothing of an error.
TEST_F(StartSafetyTest, OpenDialogStartsInTheHomeFolderWithoutDocuments)
{
    ASSERT_TRUE(QDir().mkpath(QDir::homePath()));
    ASSERT_FALSE(QFileInfo::exists(ShellFolders::path(ShellFolders::Documents)));
    TMarlune &w = showWindow();
    ASSERT_TRUE(w.Option().DialogOpenTablet);
    QString shown;
    AppTest::whenModal<TfrmDialogOpen>([&](TfrmDialogOpen *dialog) { shown = dialog->fraFile->m_sCurPath; });
    w.actFileOpen->trigger();
    EXPECT_EQ(shown, QDir::homePath());
    EXPECT_TRUE(messageBoxes.isEmpty());
}

// A folder named on the command line: the message says why, in the chosen language.
TEST_F(StartSafetyTest, AFolderOnTheCommandLineSaysWhyInTheChosenLanguage)
{
    const QString pictures = TestEnv::freshDir(QStringLiteral("pics"));
    // Korean first: a language table, once loaded, stays for the process.
    for (const char *language : {"korean", "English"}) {
        SCOPED_TRACE(language);
        window.reset();
        program.emplace();
        messageBoxes.clear();
        TestEnv::writeBytes(settingsFile(), QByteArray("[App]\nApp.Lang=") + language + "\n");
        make(CommandLine_Documents({QFile::encodeName(pictures) + "/"}, QByteArray("/"))).show();
        ASSERT_TRUE(AppTest::waitFor([&] { return !messageBoxes.isEmpty(); }, 60000));
        const QString text = messageBoxes.first().text;
        const bool english = QByteArray(language) == "English";
        if (english) {
            EXPECT_EQ(text, Lang_GetString(QStringLiteral("LoadFolder")));
        }
        const bool hangul = std::any_of(text.begin(), text.end(), [](QChar ch) {
            return ch.unicode() >= 0xAC00 && ch.unicode() <= 0xD7A3;
        });
        EXPECT_EQ(hangul, !english) << text.toStdString();
    }
}

} // namespace
