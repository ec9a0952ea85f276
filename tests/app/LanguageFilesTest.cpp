#include "app/Form_Main.h"
#include "forms/FileAssoc.h"
#include "forms/Form_BookMark.h"
#include "forms/Form_Dialog_Find.h"
#include "forms/Form_Dialog_Open.h"
#include "forms/Form_LineMove.h"
#include "forms/Form_ListEdit.h"
#include "forms/Form_ListSet.h"
#include "forms/Form_ListTitle.h"
#include "forms/Form_Option.h"
#include "platform/ProgramFolder.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kSourceRoot = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../..");
const QString kLanguageFolder = kSourceRoot + QStringLiteral("/data/lang");

// Named components whose captions are data rather than texts of the program: document
// names, figures, notices set at run time. Their hints still need lines.
const QStringList kDataCaptions = {
    QStringLiteral("TabSetFileName"),
    QStringLiteral("btnStatus_Encode"),
    QStringLiteral("btnStatus_Hanja"),
    QStringLiteral("btnStatus_Japan"),
    QStringLiteral("btnStatus_LineInfo"),
    QStringLiteral("btnStatus_PageInfo"),
    QStringLiteral("btnStatus_FileSize"),
    QStringLiteral("lblMsg"),
    QStringLiteral("Marlune"), // the title names the document
    QStringLiteral("lblFontSizeCur"),
    QStringLiteral("lblLineSpaceCur"),
    QStringLiteral("lblCharSpaceCur"),
    QStringLiteral("lblAutoScrollTimeCur"),
};

const QRegularExpression kDriveButton(QStringLiteral("^btnDrive\\d+$"));

// The keys of a language file, in upper case as the language module reads them.
// The lines of a language file, value by key in capitals.
QMap<QString, QString> linesOf(const QString &file)
{
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    QMap<QString, QString> lines;
    for (QString line : QString::fromUtf8(in.readAll()).split(u'\n')) {
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf(u'=');
        if (line.startsWith(u';') || equals <= 0)
            continue;
        lines.insert(line.left(equals).trimmed().toUpper(), line.mid(equals + 1));
    }
    return lines;
}

QSet<QString> keysOf(const QString &file)
{
    const QList<QString> keys = linesOf(file).keys();
    return {keys.cbegin(), keys.cend()};
}

QTabWidget *tabWidgetOfPage(QWidget *page)
{
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

// Every text a window shows that a language file translates, by key, with the built-in
// (Korean) text: the window's title, captions and hints of its named children, items of
// its headers and tab strips, its named actions and menus.
void collectTexts(QWidget *window, QMap<QString, QString> &texts)
{
    const auto add = [&texts](const QString &key, const QString &text) {
        if (!text.trimmed().isEmpty() && !texts.contains(key))
            texts.insert(key, QString(text).replace(u'\n', u'|'));
    };
    if (!window->objectName().isEmpty() && !kDataCaptions.contains(window->objectName()))
        add(window->objectName(), window->windowTitle());
    for (QObject *object : window->findChildren<QObject *>()) {
        const QString name = object->objectName();
        // Qt's own parts, and the drive buttons named after the mounted volumes.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || kDriveButton.match(name).hasMatch())
            continue;
        const bool data = kDataCaptions.contains(name);
        if (auto *action = qobject_cast<QAction *>(object)) {
            if (!action->isSeparator() && !action->menu() && !data)
                add(name, action->text());
        } else if (auto *menu = qobject_cast<QMenu *>(object)) {
            add(name, menu->title());
        } else if (auto *widget = qobject_cast<QWidget *>(object)) {
            // A radio group's buttons are translated by the group's ".Item" line.
            const bool groupItem =
                qobject_cast<QRadioButton *>(widget) && qobject_cast<QGroupBox *>(widget->parentWidget());
            if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !data && !groupItem)
                add(name, button->text());
            if (auto *label = qobject_cast<QLabel *>(widget); label && !data)
                add(name, label->text());
            if (auto *group = qobject_cast<QGroupBox *>(widget))
                add(name, group->title());
            if (QTabWidget *tabs = tabWidgetOfPage(widget))
                add(name, tabs->tabText(tabs->indexOf(widget)));
            if (auto *bar = qobject_cast<QTabBar *>(widget); bar && !data) {
                QStringList tabs;
                for (int i = 0; i < bar->count(); ++i)
                    tabs << bar->tabText(i);
                add(name, tabs.join(u'|'));
            }
            if (auto *header = qobject_cast<QHeaderView *>(widget); header && header->model()) {
                QStringList sections;
                for (int i = 0; i < header->count(); ++i)
                    sections << header->model()->headerData(i, header->orientation()).toString();
                add(name + QStringLiteral(".Item"), sections.join(u'|'));
            }
            if (!widget->isWindow() || widget == window)
                add(name + QStringLiteral(".Hint"), widget->toolTip());
        }
    }
}

// The "String." keys the code asks the language module for.
QStringList stringKeysInSources()
{
    QStringList keys;
    const QRegularExpression call(QStringLiteral("Lang_GetString\\(\\s*QStringLiteral\\(\"(\\w+)\"\\)"));
    for (const char *folder : {"app", "services", "forms", "controls"}) {
        QDirIterator files(kSourceRoot + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp")},
                           QDir::Files);
        while (files.hasNext()) {
            QFile in(files.next());
            EXPECT_TRUE(in.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(in.readAll());
            for (auto it = call.globalMatch(source); it.hasNext();) {
                const QString key = QStringLiteral("String.") + it.next().captured(1);
                if (!keys.contains(key))
                    keys << key;
            }
        }
    }
    return keys;
}

class LanguageFilesTest : public AppTest::MainWindowTest {};

} // namespace

// Every translatable text of every window, every numbered message and every "String."
// key has its line in both shipped language files. A new window adds its own here.
TEST_F(LanguageFilesTest, BothLanguageFilesHaveALineForEveryTextOfEveryWindow)
{
    window = std::make_unique<TMarlune>(context);
    QMap<QString, QString> texts;
    collectTexts(window.get(), texts);
    {
        TfrmTitleList titleList(window.get(), context.TitleList(), settings);
        collectTexts(&titleList, texts);
        TfrmTitleListOption listOption(nullptr, context.TitleList(), ListType_DefaultStore(false));
        collectTexts(&listOption, texts);
        TfrmTitleListEdit listEdit;
        collectTexts(&listEdit, texts);
        collectTexts(DialogOpen_Create(window.get()), texts);
        TfrmBookMark bookMarks(window.get(), context.BookMarkStore());
        collectTexts(&bookMarks, texts);
        TfrmDialogFind find(window.get());
        collectTexts(&find, texts);
        TfrmMove move(window.get());
        collectTexts(&move, texts);
        TfrmOption option(window.get(), context, window->OptionWindow(), nullptr);
        collectTexts(&option, texts);
    }
    ASSERT_TRUE(texts.contains(QStringLiteral("actFileOpen"))) << "the window's texts were not read";
    for (int i = 0; !Lang_MsgName(i).isEmpty(); ++i) {
        // The built-in text: no language file has this section.
        const QString text = Lang_GetMsgIn(QStringLiteral("NoSuchSection"), i);
        if (!text.isEmpty())
            texts.insert(QStringLiteral("Msg.") + Lang_MsgName(i), text);
    }
    for (const QString &key : stringKeysInSources())
        texts.insert(key, QString());
    ASSERT_TRUE(texts.contains(QStringLiteral("String.EditorError")));

    for (const QString &language : {QStringLiteral("English"), QStringLiteral("Korean")}) {
        const QSet<QString> keys =
            keysOf(kLanguageFolder + QLatin1Char('/') + language + QStringLiteral(".lng"));
        QStringList missing;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            if (!keys.contains(it.key().toUpper()))
                missing << it.key() + QLatin1Char('=') + it.value();
        }
        EXPECT_TRUE(missing.isEmpty()) << language.toStdString() << ".lng lacks:\n"
                                       << missing.join(u'\n').toStdString();
    }
}

// Where a language file lacks a "String" line, the program says what the shipped
// Korean file says: every line the code asks for has that built-in text.
TEST_F(LanguageFilesTest, EveryStringLineHasTheShippedKoreanTextBuiltIn)
{
    TestEnv::writeBytes(ProgramFolder::subFolder(QStringLiteral("lang")) + QStringLiteral("/Bare.lng"),
                        "actFileOpen=Open\n");
    ASSERT_TRUE(Lang_Load(QStringLiteral("Bare"), nullptr, false));
    const QMap<QString, QString> korean = linesOf(kLanguageFolder + QStringLiteral("/Korean.lng"));
    const QStringList keys = stringKeysInSources();
    ASSERT_TRUE(keys.contains(QStringLiteral("String.BrowserMissing")));
    for (const QString &key : keys) {
        const QString shipped = korean.value(key.toUpper()).replace(u'|', u'\n');
        EXPECT_EQ(Lang_GetString(key.mid(key.indexOf(u'.') + 1)), shipped) << key.toStdString();
    }
}

// The shipped files sit beside the executable; a program folder (MARLUNE_HOME) that is
// new and empty still finds them, and the language menu switches both ways.
TEST_F(LanguageFilesTest, ShippedDataIsFoundBesideTheExecutableAndTheMenuSwitchesBothWays)
{
    const QString home = TestEnv::freshDir(QStringLiteral("empty-home"));
    const QByteArray oldHome = qgetenv("MARLUNE_HOME");
    qputenv("MARLUNE_HOME", QFile::encodeName(home));
    program.emplace(); // the program's paths are those of its start
    const auto restore = qScopeGuard([&] {
        window.reset();
        QDir(home).removeRecursively();
        qputenv("MARLUNE_HOME", oldHome);
    });
    const QString beside = QCoreApplication::applicationDirPath();
    ASSERT_TRUE(QFileInfo::exists(beside + QStringLiteral("/lang/Korean.lng")));
    ASSERT_TRUE(QFileInfo::exists(beside + QStringLiteral("/marlune.lst.def")));

    writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), QStringLiteral("English")}});
    window = std::make_unique<TMarlune>(context);
    TMarlune &w = *window;
    EXPECT_EQ(QDir(Lang_Folder()), QDir(beside + QStringLiteral("/lang")));
    EXPECT_EQ(QFileInfo(ListType_DefaultDefFile()), QFileInfo(beside + QStringLiteral("/marlune.lst.def")));
    EXPECT_EQ(QFileInfo(ProgramFolder::shippedFile(QStringLiteral("missing.txt"))).path(), home)
        << "what is nowhere is looked for in the program folder";
    EXPECT_EQ(w.actFileOpen->text(), QStringLiteral("Open File"));
    EXPECT_EQ(w.mnuFile->title(), QStringLiteral("&File"));

    w.BuildLanguageMenu();
    QStringList languages;
    for (QAction *item : w.mnuLang->actions())
        languages << item->text();
    EXPECT_EQ(languages, QStringList({QStringLiteral("English"), QStringLiteral("Korean")}));

    // A language file in the program folder comes first and joins the menu.
    TestEnv::writeBytes(home + QStringLiteral("/lang/English.lng"), "actFileOpen=Open a Document\n");
    TestEnv::writeBytes(home + QStringLiteral("/lang/Deutsch.lng"), "actFileOpen=Datei öffnen\n");
    w.BuildLanguageMenu();
    languages.clear();
    for (QAction *item : w.mnuLang->actions())
        languages << item->text();
    EXPECT_EQ(languages,
              QStringList({QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Korean")}));

    w.actLangKorExecute(w.mnuLang->actions().at(2));
    EXPECT_EQ(w.actFileOpen->text(), QStringLiteral("파일 열기"));
    EXPECT_EQ(w.mnuFile->title(), QStringLiteral("파일(&F)"));
    EXPECT_EQ(context.Option().AppLang, QStringLiteral("Korean"));
    EXPECT_FALSE(context.Option().Translate);

    w.actLangKorExecute(w.mnuLang->actions().at(1));
    EXPECT_EQ(w.actFileOpen->text(), QStringLiteral("Open a Document"));
    EXPECT_TRUE(context.Option().Translate);
}
