/*
 * Tests the language service. It covers built-in Korean messages and string lines; loading files
 * in several encodings from the lang folder of a per-test program folder; key rules; translating
 * widgets by object name; message boxes; the language menu; choosing a language; and the default
 * name. Lang_Load replaces one process-wide table, read by Lang_GetMsg, Lang_GetString and
 * Lang_Get, with built-in texts standing in for lines a file lacks. A failed load leaves both the
 * table and the window as they were. For that reason each test loads its own file first, and the
 * first test checks the built-ins only when no table exists yet.
 */
#include "services/MuLang.h"
#include "controls/FindFile.h"
#include "core/MuHash.h"
#include "platform/AnsiCodePage.h"
#include "services/MuDialogs.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QByteArray utf8Bom(const QString &text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Writes little-endian UTF-16 after the FF FE mark, low byte first for each unit.
QByteArray utf16leBom(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

// Every test gets a program folder of its own, so its lang/ holds only its files.
class MuLangTest : public ::testing::Test {
protected:
    // Points the home variable at a fresh folder, so Lang_Load finds only this test's files.
    // TearDown restores the old value.
    void SetUp() override
    {
        m_oldHome = qgetenv("MARLUNE_HOME");
        m_home = TestEnv::freshDir(QStringLiteral("home"));
        qputenv("MARLUNE_HOME", QFile::encodeName(m_home));
    }
    void TearDown() override { qputenv("MARLUNE_HOME", m_oldHome); }

    // Language files live at lang/<name>.lng under that folder.
    void writeLang(const QString &name, const QByteArray &bytes)
    {
        TestEnv::writeBytes(m_home + "/lang/" + name + ".lng", bytes);
    }

    QString m_home;
    QByteArray m_oldHome;
};

// A main window built the way the program's windows are: named components.
struct TestWindow {
    QMainWindow window;
    QMenu *menuFile;
    QAction *actOpen;
    QAction *actUnnamed;
    QLabel *label;
    QLabel *plainLabel;
    QPushButton *button;
    QCheckBox *check;
    QComboBox *combo;
    QGroupBox *group;
    QRadioButton *radio[3];
    QTabWidget *pages;
    QTabBar *tabBar;
    QHeaderView *header;
    // Model holding the four column labels the header view shows.
    QStandardItemModel headerModel{0, 4};
    QDialog *dialog;
    QLabel *dialogLabel;

    // Each component that should be translated gets the object name the language file uses. The
    // radio buttons are unnamed and are reached only through the group's Item list, while
    // actUnnamed has no name and keeps its text.
    TestWindow()
    {
        window.setObjectName("frmMain");
        window.setWindowTitle("마르네");
        menuFile = window.menuBar()->addMenu("파일");
        menuFile->setObjectName("mnuFile");
        actOpen = new QAction("열기", &window);
        actOpen->setObjectName("actOpen");
        menuFile->addAction(actOpen);
        actUnnamed = menuFile->addAction("이름없음");

        auto *central = new QWidget(&window);
        central->setObjectName("pnlMain");
        auto *layout = new QVBoxLayout(central);
        label = new QLabel("글자", central);
        label->setObjectName("lblText");
        plainLabel = new QLabel("그대로", central);
        plainLabel->setObjectName("lblKeep");
        button = new QPushButton("확인", central);
        button->setObjectName("btnOk");
        check = new QCheckBox("사용", central);
        check->setObjectName("chkUse");
        combo = new QComboBox(central);
        combo->setObjectName("cmbKind");
        combo->addItems({"가", "나", "다", "라"});
        // Index 1 is made current so the test can check that replacing items keeps the current
        // index.
        combo->setCurrentIndex(1);
        group = new QGroupBox("묶음", central);
        group->setObjectName("grpMode");
        auto *groupLayout = new QVBoxLayout(group);
        for (int i = 0; i < 3; ++i) {
            radio[i] = new QRadioButton(QString("선택%1").arg(i), group);
            groupLayout->addWidget(radio[i]);
        }
        pages = new QTabWidget(central);
        pages->setObjectName("pgcPages");
        // The label on the tab page checks that translation walks into the pages of a tab widget.
        auto *page = new QWidget;
        page->setObjectName("tabBasic");
        pages->addTab(page, "기본");
        auto *nested = new QLabel("안쪽", page);
        nested->setObjectName("lblNested");
        tabBar = new QTabBar(central);
        tabBar->setObjectName("tabDocs");
        tabBar->addTab("하나");
        auto *view = new QHeaderView(Qt::Horizontal, central);
        view->setObjectName("hdrColumns");
        for (int k = 0; k < 4; ++k)
            headerModel.setHeaderData(k, Qt::Horizontal, QString("열%1").arg(k));
        view->setModel(&headerModel);
        header = view;
        for (QWidget *w : std::initializer_list<QWidget *>{label, plainLabel, button, check, combo, group,
                                                           pages, tabBar, header})
            layout->addWidget(w);
        window.setCentralWidget(central);

        // The dialog is a child of the window with its own lblText, to show that loading for the
        // window leaves another window alone.
        dialog = new QDialog(&window);
        dialog->setObjectName("dlgOther");
        dialogLabel = new QLabel("대화", dialog);
        dialogLabel->setObjectName("lblText");
    }
};

// Keys are object names, with .Hint for a tooltip and .Item for a |-separated list. Values are
// trimmed, and | becomes a line break. lblText.Hint is empty, unknownThing names no component, and
// cmbKind's caption is unused, so none of these may change anything.
const QString kFullFile = QStringLiteral("frmMain=Marlune\n"
                                         "mnuFile=File\n"
                                         "actOpen=Open\n"
                                         "actOpen.Hint=Opens a file\n"
                                         "lblText = Some | text \n"
                                         "lblText.Hint=\n"
                                         "btnOk=OK\n"
                                         "btnOk.Hint=Accept\n"
                                         "chkUse=Use\n"
                                         "cmbKind=ignored caption\n"
                                         "cmbKind.Item=One|Two|Three\n"
                                         "cmbKind.Hint=Kind\n"
                                         "grpMode=Mode\n"
                                         "grpMode.Item=Fast|Slow\n"
                                         "tabBasic=Basic\n"
                                         "lblNested=Inside\n"
                                         "tabDocs=First|Second\n"
                                         "hdrColumns.Item=Name|Size\n"
                                         "pnlMain.Hint=The main panel\n"
                                         "unknownThing=whatever\n");

} // namespace

TEST_F(MuLangTest, MessagesAndStringLinesHaveBuiltInKoreanTexts)
{
    if (!Lang_Table()) { // nothing loaded yet in this process
        EXPECT_EQ(Lang_GetMsg(mlMsgFileOpenQuen), "Quen 꾸러미 형식입니다.\n꾸러미형식으로 열겠습니까?");
        EXPECT_EQ(Lang_GetString("Size"), "크기");
    }
    // Partial has only three lines, so the other lookups below fall back to the built-in texts.
    writeLang("Partial", utf8Bom("Msg.mlMsgError=Error\nMsg.mlMsgSaveOverwrite=Exists.|Overwrite?\n"
                                 "String.Size=Size\n"));
    ASSERT_TRUE(Lang_Load("Partial", nullptr, false));
    EXPECT_EQ(Lang_GetString("Size"), "Size");
    EXPECT_EQ(Lang_GetString("read"), "읽음") << "a line the file lacks, in any case";
    EXPECT_EQ(Lang_GetString("BrowserMissing").count(u'\n'), 1) << "\"|\" is a line feed";
    EXPECT_EQ(Lang_GetString("NoSuchLine"), "");
    EXPECT_EQ(Lang_GetString(""), "");
    EXPECT_EQ(Lang_GetMsg(mlMsgError), "Error");
    EXPECT_EQ(Lang_GetMsg(mlMsgSaveOverwrite), "Exists.\nOverwrite?");
    EXPECT_EQ(Lang_GetMsg(mlMsgSave), "변경된 내용을 저장하시겠습니까?");
    EXPECT_EQ(Lang_GetMsg(mlMsgFileOpenQuen), "Quen 꾸러미 형식입니다.\n꾸러미형식으로 열겠습니까?");
    EXPECT_EQ(Lang_GetMsg(mlTitleListCurrent), "☞ 현재 문서 위치로 가기");
    EXPECT_EQ(Lang_GetMsg(mlTextAlignOn), "줄바꿈시 여백정렬 기능이 적용되었습니다.");
    // mlTitleListFirst and numbers outside the message set give an empty string.
    for (int number : {int(mlTitleListFirst), 38, 99, 100, -1, 1000})
        EXPECT_EQ(Lang_GetMsg(number), "") << number;
    // Asking under another name gives the built-in text, not the loaded Error.
    EXPECT_EQ(Lang_GetMsgIn("Other", mlMsgError), "에러");
}

TEST_F(MuLangTest, LanguageFilesInEveryEncoding)
{
    // The same body is written as UTF-8 with a mark, UTF-16LE with a mark, the ANSI code page and
    // buf_encode output, and all four must load. %1 puts each file's own tag into its message.
    const QString body = QStringLiteral("Msg.mlMsgError=오류 %1\nString.Size=크기\n");
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"Utf8", utf8Bom(body.arg("utf8"))},
        {"Utf16", utf16leBom(body.arg("utf16"))},
        {"Ansi", AnsiCodePage::toAnsi(body.arg("ansi"))},
        {"Scrambled", utf8Bom(buf_encode(body.arg("scrambled")))},
    };
    for (const auto &f : files) {
        writeLang(f.name, f.bytes);
        QString appLang = "before";
        // appLang starts as before and is set to the loaded name on success.
        ASSERT_TRUE(Lang_Load(f.name, nullptr, false, &appLang)) << f.name;
        EXPECT_EQ(appLang, f.name);
        EXPECT_EQ(Lang_GetMsg(mlMsgError), QString("오류 ") + QString(f.name).toLower()) << f.name;
        // String keys match ignoring case.
        EXPECT_EQ(Lang_GetString("SIZE"), "크기") << f.name;
        // The byte-order mark never sticks to the first key.
        EXPECT_EQ(Lang_Table()->getIndex(u"\uFEFFMSG.MLMSGERROR"), -1);
    }
}

TEST_F(MuLangTest, FailedLoadsChangeNothing)
{
    writeLang("Good", utf8Bom("Msg.mlMsgError=Error\n"));
    writeLang("Empty", "");
    writeLang("OnlyMark", "\xEF\xBB\xBF");
    // Outside.lng sits beside lang rather than in it, so ../Outside must not reach it.
    TestEnv::writeBytes(m_home + "/Outside.lng", "Msg.mlMsgError=Outside\n");
    QString appLang;
    ASSERT_TRUE(Lang_Load("Good", nullptr, false, &appLang));

    // A shown label named like a key checks that a failed load with apply on neither retitles it,
    // hides it nor leaves its updates disabled.
    QLabel window("그대로");
    window.setObjectName("Msg.mlMsgError");
    window.show();
    // korean has no file, Empty and OnlyMark hold no lines, the name is empty, or the name has a
    // path part, so each load must leave appLang and the Good table in place.
    for (const char *name : {"korean", "Empty", "OnlyMark", "", "../Outside", "sub/Good"}) {
        appLang = "Good";
        EXPECT_FALSE(Lang_Load(name, &window, true, &appLang)) << name;
        EXPECT_EQ(appLang, "Good") << name;
        EXPECT_EQ(Lang_GetMsg(mlMsgError), "Error") << name;
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.updatesEnabled());
    }
}

TEST_F(MuLangTest, KeysIgnoreCaseAndTheLaterOrLowerCaseLineWins)
{
    // For Msg.mlMsgSave the later line wins, yet for mlMsgError the lower-case line beats the
    // later upper-case one. Keys and values lose tabs, spaces and CR. Lines without = or without a
    // key are skipped, an empty value falls back to the built-in text, and only the first = splits
    // a line.
    writeLang("Keys", utf8Bom("msg.mlMsgError=lower\n"
                              "MSG.MLMSGERROR=upper\n"
                              "Msg.mlMsgSave=first\n"
                              "\tMsg.mlMsgSave\t=  second  \r\n"
                              "no equals sign\n"
                              "=no key\n"
                              "Msg.mlMsgCaution=\n"
                              "String.Two=a|b\n"
                              "Plain=value=with=equals\n"));
    ASSERT_TRUE(Lang_Load("Keys", nullptr, false));
    EXPECT_EQ(Lang_GetMsg(mlMsgError), "lower");
    EXPECT_EQ(Lang_GetMsg(mlMsgSave), "second");
    EXPECT_EQ(Lang_GetMsg(mlMsgCaution), "주의");
    EXPECT_EQ(Lang_GetString("two"), "a\nb");
    // An empty section looks up the bare key Plain, and an empty key gives an empty string.
    EXPECT_EQ(Lang_Get("", "plain"), "value=with=equals");
    EXPECT_EQ(Lang_Get("String", ""), "");

    // A later load replaces the whole table.
    writeLang("Other", utf8Bom("String.Two=c\n"));
    ASSERT_TRUE(Lang_Load("Other", nullptr, false));
    EXPECT_EQ(Lang_GetString("Two"), "c");
    EXPECT_EQ(Lang_GetMsg(mlMsgError), "에러");
}

TEST_F(MuLangTest, TranslatesAWindowByComponentNames)
{
    writeLang("Full", utf8Bom(kFullFile));
    TestWindow w;
    w.window.show();
    // The window is shown before the load so the test can check afterwards that it is still
    // visible with updates enabled.
    ASSERT_TRUE(Lang_Load("Full", &w.window, true));

    EXPECT_TRUE(w.window.isVisible());
    EXPECT_TRUE(w.window.updatesEnabled());
    EXPECT_EQ(w.window.windowTitle(), "Marlune");
    EXPECT_EQ(w.menuFile->title(), "File");
    EXPECT_EQ(w.actOpen->text(), "Open");
    EXPECT_EQ(w.actOpen->toolTip(), "Opens a file");
    EXPECT_EQ(w.actUnnamed->text(), "이름없음");
    EXPECT_EQ(w.label->text(), "Some \n text"); // "|" is a line break; the ends are trimmed
    EXPECT_EQ(w.label->toolTip(), "");          // an empty hint changes nothing
    EXPECT_EQ(w.plainLabel->text(), "그대로");
    EXPECT_EQ(w.button->text(), "OK");
    EXPECT_EQ(w.button->toolTip(), "Accept");
    EXPECT_EQ(w.check->text(), "Use");
    // The Item list replaces the items, four becoming three, and the current index 1 is kept.
    EXPECT_EQ(w.combo->count(), 3);
    EXPECT_EQ(w.combo->itemText(2), "Three");
    EXPECT_EQ(w.combo->currentIndex(), 1);
    EXPECT_EQ(w.combo->toolTip(), "Kind");
    EXPECT_EQ(w.group->title(), "Mode");
    // Two Item entries for three radios rename only the first two.
    EXPECT_EQ(w.radio[0]->text(), "Fast");
    EXPECT_EQ(w.radio[1]->text(), "Slow");
    EXPECT_EQ(w.radio[2]->text(), "선택2");
    EXPECT_EQ(w.pages->tabText(0), "Basic");
    EXPECT_EQ(w.pages->widget(0)->findChild<QLabel *>("lblNested")->text(), "Inside");
    EXPECT_EQ(w.tabBar->count(), 2);
    EXPECT_EQ(w.tabBar->tabText(1), "Second");
    // hdrColumns.Item names columns 0 and 1, so columns 2 and 3 keep their labels.
    EXPECT_EQ(w.header->model()->headerData(1, Qt::Horizontal).toString(), "Size");
    EXPECT_EQ(w.header->model()->headerData(2, Qt::Horizontal).toString(), "열2");
    EXPECT_EQ(w.window.centralWidget()->toolTip(), "The main panel");
    // Another window is translated when it loads the language itself.
    EXPECT_EQ(w.dialogLabel->text(), "대화");
    ASSERT_TRUE(Lang_Load("Full", w.dialog, true));
    EXPECT_EQ(w.dialogLabel->text(), "Some \n text");
    // Loading for the hidden dialog does not show it.
    EXPECT_FALSE(w.dialog->isVisible());

    // Loaded without apply (the main window in Korean): the window keeps its texts.
    TestWindow korean;
    ASSERT_TRUE(Lang_Load("Full", &korean.window, false));
    EXPECT_EQ(korean.button->text(), "확인");
}

TEST_F(MuLangTest, MessageBoxesShowTranslatedMessages)
{
    writeLang("Boxes", utf8Bom("Msg.mlMsgCaution=Caution\nMsg.mlMsgFileOpenQuen=A package.|Open it?\n"));
    ASSERT_TRUE(Lang_Load("Boxes", nullptr, false));
    QList<MuDialogs::MessageRequest> shown;
    // The hook records each request and answers IDYES, so no real box opens.
    MuDialogs::ScopedHooks hooks([&](const MuDialogs::MessageRequest &request) {
        shown << request;
        return IDYES;
    });
    QWidget active;
    active.show();
    // With an active window set, the string-only box is expected to take it as its parent.
    QApplication::setActiveWindow(&active);

    // Lang_MsgBoxIds takes caption and text as message numbers, Lang_MsgBoxId takes a caption
    // string and a message number, and Lang_MsgBox takes both as strings.
    EXPECT_EQ(Lang_MsgBoxIds(mlMsgCaution, mlMsgFileOpenQuen, MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(Lang_MsgBoxId("Own caption", mlMsgSave, MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(Lang_MsgBox("c", "m", MB_OK), IDYES);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].caption, "Caution");
    EXPECT_EQ(shown[0].text, "A package.\nOpen it?");
    EXPECT_EQ(shown[0].flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(shown[1].caption, "Own caption");
    EXPECT_EQ(shown[1].text, "변경된 내용을 저장하시겠습니까?");
    EXPECT_EQ(shown[1].flags, MB_YESNOCANCEL);
    EXPECT_EQ(shown[2].text, "m");
    EXPECT_EQ(shown[2].parent, QApplication::activeWindow());
}

TEST_F(MuLangTest, LanguageMenuListsTheLanguageFiles)
{
    QMainWindow window;
    QMenu *menu = window.menuBar()->addMenu("언어");
    menu->setObjectName("mnuLang");
    menu->addAction("designed one");
    TFindFile finder;
    // The finder is set up with sub-folders and folders on, to show that building the menu leaves
    // it as it was.
    finder.FindSubFolder = true;
    finder.SetFolder(true);
    QList<QAction *> chosen;
    const auto onChoose = [&](QAction *item) { chosen << item; };

    // No lang folder in the program folder: the files shipped beside the executable.
    ASSERT_TRUE(QFile::exists(QApplication::applicationDirPath() + "/lang/Korean.lng"));
    // The designed item is replaced by one item per shipped file, which makes 2.
    EXPECT_EQ(Lang_BuildMenu(menu, finder, onChoose), 2);
    QStringList shipped;
    for (QAction *item : menu->actions())
        shipped << item->text();
    EXPECT_EQ(shipped, (QStringList{"English", "Korean"}));

    writeLang("zh", "x=1");
    writeLang("English", "x=1");
    writeLang("Deutsch", "x=1");
    writeLang("nested/Inner", "x=1");
    TestEnv::writeBytes(m_home + "/lang/notes.txt", "x=1");
    // The lang folder's names merge with the shipped Korean, and English appears once. The nested
    // file and the .txt are not listed, so the four captions come out sorted.
    EXPECT_EQ(Lang_BuildMenu(menu, finder, onChoose), 4) << "each name once";
    EXPECT_TRUE(menu->menuAction()->isVisible());
    QStringList captions, hints;
    for (QAction *item : menu->actions()) {
        captions << item->text();
        // Lang_NameOf gives the language each item stands for, here equal to its caption.
        hints << Lang_NameOf(item);
    }
    EXPECT_EQ(captions, (QStringList{"Deutsch", "English", "Korean", "zh"}));
    EXPECT_EQ(hints, captions);
    EXPECT_TRUE(finder.FindSubFolder); // the window's finder keeps its set-up
    EXPECT_TRUE(finder.ShowFolder());

    // Triggering an item passes it to onChoose.
    menu->actions()[1]->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(Lang_NameOf(chosen[0]), "English");
    QObject plain;
    // A plain object or null gives an empty name.
    EXPECT_EQ(Lang_NameOf(&plain), "");
    EXPECT_EQ(Lang_NameOf(nullptr), "");
}

TEST_F(MuLangTest, ChoosingALanguageLoadsSavesAndSetsTheFlags)
{
    writeLang("English", utf8Bom("btnOk=OK\n"));
    QWidget window;
    auto *button = new QPushButton("확인", &window);
    button->setObjectName("btnOk");
    // Each case starts appLang at before and translate at the opposite of the expected value, so
    // both must be written. The save callback runs only when a file was loaded, and it sees
    // appLang already set.
    const struct {
        const char *name;
        bool saved, translate;
        const char *caption;
    } cases[] = {
        {"korean", false, false, "확인"},  // no file of that name: nothing loaded or saved
        {"Vanished", false, true, "확인"}, // the file disappeared since the menu was built
        {"", false, false, "확인"},        {"English", true, true, "OK"},
        {"KOREAN", false, false, "OK"}, // switching back leaves translated windows as they are
    };
    for (const auto &c : cases) {
        QString appLang = "before";
        bool translate = !c.translate;
        int saves = 0;
        QString savedLang;
        Lang_Choose(c.name, &window, appLang, translate, [&] {
            ++saves;
            savedLang = appLang;
        });
        EXPECT_EQ(saves, c.saved ? 1 : 0) << c.name;
        if (c.saved) {
            EXPECT_EQ(savedLang, c.name);
        }
        // appLang takes the chosen name even when nothing loads.
        EXPECT_EQ(appLang, c.name);
        EXPECT_EQ(translate, c.translate) << c.name;
        EXPECT_EQ(button->text(), c.caption) << c.name;
    }
}

TEST_F(MuLangTest, DefaultLanguageFollowsTheUserInterfaceLanguage)
{
    // Korean gives korean, and the other locales shown give English.
    EXPECT_EQ(Lang_DefaultName(QLocale(QLocale::Korean, QLocale::SouthKorea)), "korean");
    EXPECT_EQ(Lang_DefaultName(QLocale::c()), "English");
    EXPECT_EQ(Lang_DefaultName(QLocale(QLocale::Japanese)), "English");
    EXPECT_EQ(Lang_DefaultName(QLocale(QLocale::English)), "English");
}

TEST_F(MuLangTest, ShippedEnglishFileTranslatesEveryMessage)
{
    const QString shipped = QApplication::applicationDirPath() + "/lang/English.lng";
    ASSERT_TRUE(QFile::exists(shipped)) << "the build copies data/lang beside the executables";
    writeLang("English", TestEnv::readBytes(shipped));
    ASSERT_TRUE(Lang_Load("English", nullptr, false));
    // Every message number up to mlTextAlignOn except mlTitleListFirst must be non-empty and
    // contain no Hangul syllable, the range U+AC00 to U+D7A3.
    for (int number = 0; number <= mlTextAlignOn; ++number) {
        if (number == mlTitleListFirst)
            continue;
        const QString text = Lang_GetMsg(number);
        EXPECT_FALSE(text.isEmpty()) << number;
        for (QChar c : text)
            EXPECT_FALSE(c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) << number << " is still Korean";
    }
    // Each of these two messages keeps exactly one line break from its |.
    EXPECT_EQ(Lang_GetMsg(mlMsgFileOpenQuen).count('\n'), 1);
    EXPECT_EQ(Lang_GetMsg(mlMsgSaveOverwrite).count('\n'), 1);
}
