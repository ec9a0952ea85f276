// Opens every window of the program, in Korean and English, light and dark, at the
// default window size, and fails on every caption that cannot be read, is cut short or
// speaks the wrong language. One case per window, so that they run side by side; each
// also leaves a picture per language and theme in build/screens (MARLUNE_SCREENS names
// another folder) for a person to look at.

#include "tests/app/WindowSweep.h"
#include "app/DocTabs.h"
#include "app/KeyActions.h"
#include "app/LoadNotices.h"
#include "app/QuickSpot.h"
#include "app/StatusBar.h"
#include "app/TitleListCommands.h"
#include "app/ViewModeCommands.h"
#include "app/WholeTextWait.h"
#include "forms/Form_BookMark.h"
#include "forms/Form_Dialog_Find.h"
#include "forms/Form_Dialog_Open.h"
#include "forms/Form_LineMove.h"
#include "forms/Form_ListEdit.h"
#include "forms/Form_ListSet.h"
#include "forms/Form_ListTitle.h"
#include "forms/Form_Option.h"
#include "forms/Form_Text_Arrange.h"
#include "forms/Frame_FilePanel.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Two folders up from the test's source folder: the root that holds data/lang and, by default,
// build/screens.
const QString kSourceRoot = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../..");

// A non-empty MARLUNE_SCREENS wins; unset or empty falls back to build/screens under the source
// root.
QString screensFolder()
{
    const QString named = qEnvironmentVariable("MARLUNE_SCREENS");
    return named.isEmpty() ? kSourceRoot + QStringLiteral("/build/screens") : named;
}

// One look: the window's name for failures and pictures, and what to look at.
struct Variant {
    bool korean;
    bool dark;
    // For example, Korean with the dark theme gives "ko-dark". The tag ends each picture's file
    // name and labels the sweeper and every failure message.
    QString tag() const
    {
        return QString::fromLatin1(korean ? "ko" : "en") + QLatin1Char('-') +
               QString::fromLatin1(dark ? "dark" : "light");
    }
};

// One case per window name: GetParam picks the branch in the test body, which runs four variants
// in turn, each bracketed by start and finish on the fixture's one window member.
class WindowSweepTest : public AppTest::MainWindowTest, public ::testing::WithParamInterface<const char *> {
protected:
    // Starts the program with its settings file saying language and theme, and a
    // document open in a folder of documents.
    TMarlune &start(const Variant &variant, const QList<std::array<QString, 3>> &settings = {})
    {
        // The settings are written before the window is built. Caller rows come after the language
        // and theme rows; dark Korean, for example, gives App.Lang "Korean" and App.Theme "1".
        writeSettings(
            QList<std::array<QString, 3>>{
                {QStringLiteral("App"), QStringLiteral("App.Lang"),
                 variant.korean ? QStringLiteral("Korean") : QStringLiteral("English")},
                {QStringLiteral("App"), QStringLiteral("App.Theme"), QString::number(variant.dark ? 1 : 0)}} +
            settings);
        // Each start makes the folder again, so every variant begins with the same files.
        m_folder = TestEnv::freshDir(QStringLiteral("sweep"));
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += "Chapter " + QByteArray::number(i / 20) + " line " + QByteArray::number(i) +
                    " of the story\n";
        m_document = m_folder + QStringLiteral("/story.txt");
        TestEnv::writeBytes(m_document, text);
        // A second, larger document: the EncodingPanel case opens it to get a second tab. The
        // chapters folder and the picture give the open dialog a folder row, and give
        // QuickMenuPicture something to open.
        TestEnv::writeBytes(m_folder + QStringLiteral("/notes.txt"), QByteArray(102400, 'n'));
        QDir(m_folder).mkdir(QStringLiteral("chapters"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        m_picture = m_folder + QStringLiteral("/picture.png");
        picture.save(m_picture);

        // The window is built only after the files exist; the events are then processed so the
        // opened document is laid out before any look.
        window = std::make_unique<TMarlune>(context);
        window->show();
        EXPECT_TRUE(window->Open(TOpenRequest::of(m_document)));
        QApplication::processEvents();
        return *window;
    }

    // Teardown order: the open dialog is freed while the window still exists, then the window
    // goes, then the instance. The settings are reset last so the next variant starts from its own
    // file.
    void finish()
    {
        DialogOpen_Free(window.get());
        window.reset();
        Instance_Free();
        resetSettings();
    }

    // Looks at top and keeps its picture.
    void look(QWidget *top, const QString &name, WindowSweep::Sweeper &sweeper, const Variant &variant)
    {
        // Lets pending show and layout events land before anything is measured or grabbed.
        QApplication::processEvents();
        // A dialog stands within the screen, its buttons in reach.
        if (qobject_cast<QDialog *>(top) && top->isWindow()) {
            const QRect room = top->screen()->availableGeometry();
            EXPECT_TRUE(AppTest::waitFor([&] {
                QApplication::processEvents();
                return room.contains(top->frameGeometry());
            })) << name.toStdString()
                << " " << variant.tag().toStdString() << " stands past the screen's edge";
        }
        sweeper.look(top);
        const QString folder = screensFolder();
        QDir().mkpath(folder);
        // One picture per window and variant, for example "GoTo-ko-dark.png".
        top->grab().save(folder + QLatin1Char('/') + name + QLatin1Char('-') + variant.tag() +
                         QStringLiteral(".png"));
    }

    // Returns whether the command set ran the named command.
    bool run(const char *name) { return window->Commands().Run(name); }

    TMuViewText &view() { return *window->State().CurView(); }

    QString m_folder;
    QString m_document;
    QString m_picture;
};

using Step = std::function<void(WindowSweepTest &, WindowSweep::Sweeper &, const Variant &)>;

// The rows of a view that a reader cannot read whole: wider than the page, so cut at
// the right edge, or (wrapped) broken inside a word.
QStringList cutRows(const TMuViewText &view, bool wrapped)
{
    // Each row is stripped of its trailing line breaks before it is measured, so only visible text
    // counts against the page width.
    QStringList cut;
    // The page between the margins, the width that wrapping keeps to.
    const int page = view.GetPageWidth();
    for (int row = 0; row < view.GetLineCount(); ++row) {
        int len = 0;
        const char16_t *data = view.Line_GetData(row, len);
        QString text = QString::fromUtf16(data, len);
        // True when this row closes its line: it ends with a line break or it is the last row.
        // Only rows that run on into the next row can have a word broken across them.
        const bool lineEnds = text.endsWith(u'\n') || row + 1 == view.GetLineCount();
        while (text.endsWith(u'\n') || text.endsWith(u'\r'))
            text.chop(1);
        const int width = view.TextWidth(text);
        if (width > page)
            cut << QStringLiteral("row wider than the page (%1 > %2 px): %3").arg(width).arg(page).arg(text);
        if (wrapped && !lineEnds && !text.isEmpty()) {
            int nextLen = 0;
            // Safe to read row + 1 here: lineEnds is false, so this row is not the last.
            const char16_t *next = view.Line_GetData(row + 1, nextLen);
            // A break counts as inside a word only when both sides are letters or digits and
            // neither is a space. For example, "sto" followed by "ry" is reported, while "the"
            // followed by " story" is not.
            if (nextLen > 0 && !text.back().isSpace() && !QChar(next[0]).isSpace() && text.back().isLetterOrNumber() &&
                QChar(next[0]).isLetterOrNumber())
                cut << QStringLiteral("word broken at the row's end: %1").arg(text);
        }
    }
    return cut;
}

} // namespace

TEST_P(WindowSweepTest, EveryCaptionIsReadableFitsAndSpeaksTheLanguage)
{
    const QString name = QString::fromLatin1(GetParam());
    const auto &languages = WindowSweep::Languages::shipped(kSourceRoot + QStringLiteral("/data/lang"));
    // A word that must always be translated; if it is missing, the language folder was not found,
    // and every language check would be meaningless.
    ASSERT_TRUE(languages.translatedWords.contains(QStringLiteral("Open")))
        << "the language files were not read";
    // Failures from all four variants are gathered here and judged once at the end, so one bad
    // variant does not hide the others.
    QStringList failures;
    // The order is Korean light, English light, Korean dark, English dark. Each variant gets a
    // fresh sweeper and a fresh window.
    for (const Variant variant :
         {Variant{true, false}, Variant{false, false}, Variant{true, true}, Variant{false, true}}) {
        WindowSweep::Sweeper sweeper(name + QLatin1Char(' ') + variant.tag(), variant.korean, languages);
        // The toolkit's open chooser stands in for the large open dialog when that is off.
        const bool chooser = name == QLatin1String("OpenChooser");
        // Only OpenChooser adds a settings row: Dialog.Open.Tablet set to "0" under Option.
        TMarlune &w = start(variant, chooser ? QList<std::array<QString, 3>>{{QStringLiteral("Option"),
                                                                               QStringLiteral("Dialog.Open.Tablet"),
                                                                               QStringLiteral("0")}}
                                             : QList<std::array<QString, 3>>{});
        const auto look = [&](QWidget *top, const QString &picture) {
            this->look(top, picture, sweeper, variant);
        };
        // The zero-delay timer is queued before the command runs, so it fires inside the dialog's
        // own modal loop. If the active modal widget is not a T, seen stays false and the
        // expectation names the command.
        const auto modal = [&]<typename T>(const char *command, const std::function<void(T *)> &step) {
            bool seen = false;
            // Not every dialog class has its own meta-object: found by its C++ type.
            QTimer::singleShot(0, [&] {
                auto *dialog = dynamic_cast<T *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                seen = true;
                step(dialog);
                // The step may already have closed the dialog; reject is called only on one still
                // shown, so the command returns.
                if (dialog->isVisible())
                    dialog->reject();
            });
            run(command);
            EXPECT_TRUE(seen) << command << " showed no dialog";
        };

        if (name == QLatin1String("MainWindow")) {
            look(&w, name);
            // Only the first visible widget that has a tool tip is checked.
            for (QWidget *widget : w.findChildren<QWidget *>()) {
                if (widget->isVisible() && !widget->toolTip().isEmpty()) {
                    sweeper.lookToolTip(widget);
                    break;
                }
            }
        } else if (name == QLatin1String("Menus")) {
            // Each visible top-level menu is popped up at one spot inside the window, looked at
            // and hidden before the next. Its picture is named by the menu's object name.
            for (QAction *item : w.MainMenu->actions()) {
                QMenu *menu = item->menu();
                if (!menu || !item->isVisible())
                    continue;
                menu->popup(w.mapToGlobal(QPoint(10, 30)));
                look(menu, name + QLatin1Char('-') + menu->objectName());
                menu->hide();
            }
        } else if (name == QLatin1String("QuickMenuText") || name == QLatin1String("QuickMenuPicture")) {
            if (name == QLatin1String("QuickMenuPicture")) {
                EXPECT_TRUE(w.Open(TOpenRequest::of(m_picture)));
            }
            QApplication::processEvents();
            // The reader's way in: a click on the hot spot at the view's top right corner,
            // which the view places when it paints.
            view().repaint();
            QApplication::processEvents();
            QWidget *surface = view().viewport();
            // The hot spot sits 26 px in from the viewport's right edge and 20 px down. Pressing
            // and releasing there opens the quick menu without an action call.
            const QPoint spot(surface->width() - 26, 20);
            QTest::mousePress(surface, Qt::LeftButton, {}, spot);
            QTest::mouseRelease(surface, Qt::LeftButton, {}, spot);
            EXPECT_TRUE(w.pnlQuickMenu->isVisible()) << "the hot spot did not open the quick menu";
            look(&w, name);
        } else if (name == QLatin1String("EncodingPanel")) {
            run("actShowMenu"); // without the menu bar the tabs sit right above the panel's place
            w.StatusBar->btnStatus_Encode->click();
            look(&w, name + QStringLiteral("-OneTab"));
            // Exactly one encoding button may be checked: the one of the open document.
            int marked = 0;
            for (QToolButton *button : w.pnlEncodeTypeMenu->findChildren<QToolButton *>()) {
                if (button->isChecked()) {
                    sweeper.lookCheckedMark(button);
                    ++marked;
                }
            }
            EXPECT_EQ(marked, 1) << "the document's encoding is the one checked";
            // The second click closes the panel. Opening notes.txt then gives a second document,
            // so reopening the panel shows two tabs.
            w.StatusBar->btnStatus_Encode->click();
            EXPECT_TRUE(w.Open(TOpenRequest::of(m_folder + QStringLiteral("/notes.txt"))));
            QApplication::processEvents();
            w.StatusBar->btnStatus_Encode->click();
            look(&w, name + QStringLiteral("-TwoTabs"));
        } else if (name == QLatin1String("FullScreen")) {
            run("actFullScreen");
            look(&w, name);
        } else if (name.startsWith(QLatin1String("Settings"))) {
            // The page comes from the name's last character ("Settings3" gives page 3), which
            // covers the one-digit pages 0 to 5 listed below.
            const int page = name.right(1).toInt();
            modal.operator()<TfrmOption>("actOption", [&](TfrmOption *dialog) {
                dialog->SelectPage(page);
                look(dialog, name);
            });
        } else if (name == QLatin1String("OpenDialog")) {
            modal.operator()<TfrmDialogOpen>("actFileOpen", [&](TfrmDialogOpen *dialog) {
                look(dialog, name);
                // Every kind of row selected in turn: the parent folder, the document
                // last opened (marked), a plain file.
                TfraFile *panel = dialog->fraFile;
                // The loop overwrites, so the last row of each kind wins. A parent row is never
                // counted as marked or plain; a kind left at -1 is reported and then skipped.
                int parent = -1, marked = -1, plain = -1;
                for (int row = 0; row < panel->RowCount(); ++row) {
                    if (panel->IsItemParent(row))
                        parent = row;
                    else if (panel->GetItemMark(row))
                        marked = row;
                    else if (panel->IsItemFile(row))
                        plain = row;
                }
                EXPECT_GE(parent, 0) << "no parent row";
                EXPECT_GE(marked, 0) << "the document opened is not marked";
                EXPECT_GE(plain, 0);
                for (const auto &[row, kind] :
                     {std::pair{parent, "Parent"}, std::pair{marked, "Marked"}, std::pair{plain, "Plain"}}) {
                    if (row < 0)
                        continue;
                    panel->lvFile->selectRow(row);
                    look(dialog, name + QStringLiteral("-Selected") + QLatin1String(kind));
                }
            });
        } else if (name == QLatin1String("TitleList")) {
            run("actListTitle");
            TfrmTitleList *list = w.TitleListCommands().TitleList();
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < TfrmTitleList::liCount; ++i) {
                // Only empty lists are filled, with five rows each, so every list has rows to
                // draw.
                if (TTitleListBox *box = list->list(i); box && box->count() == 0) {
                    for (int row = 0; row < 5; ++row)
                        box->addItem(QStringLiteral("Entry %1 of list %2").arg(row).arg(i));
                }
            }
            for (int i = 0; i < TfrmTitleList::liCount; ++i) {
                list->showList(i);
                look(list, name + QString::number(i));
            }
        } else if (name == QLatin1String("RuleList") || name == QLatin1String("RuleEditor")) {
            modal.operator()<TfrmTitleListOption>("actListTypeEdit", [&](TfrmTitleListOption *dialog) {
                if (name == QLatin1String("RuleList")) {
                    look(dialog, name);
                } else {
                    // The hook stands in for running the editor: it shows the editor, looks at it
                    // and answers Rejected, so the add adds nothing. btnAddClick is what calls it.
                    dialog->OnShowEditor = [&](TfrmTitleListOption *, TfrmTitleListEdit &editor) {
                        editor.show();
                        look(&editor, name);
                        return int(QDialog::Rejected);
                    };
                    dialog->btnAddClick();
                }
            });
        } else if (name == QLatin1String("BookMarks")) {
            // All three rows lie inside the 300-line document.
            for (int row : {20, 120, 250}) {
                view().SetRow(row);
                run("actBookMarkAdd");
            }
            // The bookmark window is not modal: it stays beside the main window.
            run("actBookMarkView");
            TfrmBookMark *bookMarks = nullptr;
            // Polls until a visible bookmark window is a child of the main window; if none
            // appears, the ASSERT ends this case.
            ASSERT_TRUE(AppTest::waitFor([&] {
                bookMarks = w.findChild<TfrmBookMark *>();
                return bookMarks && bookMarks->isVisible();
            }));
            look(bookMarks, name);
            bookMarks->close();
        } else if (name == QLatin1String("Find")) {
            run("actTextFind");
            QWidget *find = nullptr;
            // The find window is found among top-level widgets by its object name; the last
            // visible match wins.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QLatin1String("frmFind") && top->isVisible())
                    find = top;
            }
            ASSERT_NE(find, nullptr);
            look(find, name);
        } else if (name == QLatin1String("GoTo")) {
            modal.operator()<TfrmMove>("actLineMove", [&](TfrmMove *dialog) { look(dialog, name); });
        } else if (name == QLatin1String("Reflow")) {
            modal.operator()<TfrmTextArrange>("actTextArrange",
                                              [&](TfrmTextArrange *dialog) { look(dialog, name); });
        } else if (name == QLatin1String("Notices")) {
            // The notices over the text, the longest first: each shown whole.
            const QStringList notices{TWholeTextWait::Notice(),
                                      TWholeTextWait::DroppedNotice(),
                                      TWholeTextWait::LeftNotice(),
                                      TWholeTextWait::SaveNotice(),
                                      TWholeTextWait::SaveWaitNotice(),
                                      TWholeTextWait::SaveGoesOnNotice(),
                                      TWholeTextWait::TextJobNotice(),
                                      TWholeTextWait::TextJobStoppedNotice(),
                                      TViewModeCommands::EncodingRefusedText(),
                                      LoadNotice_Grew(QStringLiteral("2024-05-01 server.log")),
                                      LoadNotice_EndsAtNul()};
            // Each notice must land in the message label unchanged, and each gets its own picture,
            // numbered by its place in the list.
            for (int i = 0; i < notices.size(); ++i) {
                w.ShowMessagePanel(notices[i], 60000);
                EXPECT_EQ(w.StatusBar->lblMsg->text(), notices[i]);
                look(&w, name + QString::number(i));
            }
            // Hidden so that the last notice does not stay up into finish.
            w.HideMessagePanel();
        } else if (name == QLatin1String("SaveAs") || name == QLatin1String("SaveAsFullFolder") || chooser) {
            // The toolkit's own chooser as the reader meets it, in the words of Qt's
            // translations for the language, at the size it opens with; also in a
            // folder of more entries than its list shows at once.
            if (name == QLatin1String("SaveAsFullFolder")) {
                // 24 files, "part 00.txt" to "part 23.txt", of 1000 to 24000 bytes: more entries
                // than the list shows at once.
                for (int i = 0; i < 24; ++i)
                    TestEnv::writeBytes(m_folder + QStringLiteral("/part %1.txt").arg(i, 2, 10, QLatin1Char('0')),
                                        QByteArray(1000 * (i + 1), 'x'));
            }
            const MuDialogs::ScopedHooks real{MuDialogs::RealDialogs()};
            bool seen = false;
            AppTest::whenModal<QFileDialog>([&](QFileDialog *dialog) {
                seen = true;
                // The folder is listed on another thread.
                auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
                ASSERT_NE(details, nullptr);
                // The folder holds at least the two documents, the picture and the chapters
                // folder, so three rows show that the listing has arrived.
                EXPECT_TRUE(
                    AppTest::waitFor([&] { return details->model()->rowCount(details->rootIndex()) >= 3; }));
                // The chooser makes room for what came in: up to the ceiling for its last
                // column to end inside the view, which the look then judges.
                QHeaderView *header = details->header();
                // The result is not checked: if the columns never fit, the column checks below
                // report each one.
                AppTest::waitFor([&] {
                    const int last = header->logicalIndex(header->count() - 1);
                    return header->sectionViewportPosition(last) + header->sectionSize(last) <=
                           header->viewport()->width();
                });
                look(dialog, name);
                // Every column whole inside the view, and the side panel's names whole.
                const QAbstractItemView *cells = details;
                for (int column = 0; column < header->count(); ++column) {
                    if (header->isSectionHidden(column))
                        continue;
                    EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                              header->viewport()->width())
                        << name.toStdString() << " " << variant.tag().toStdString() << ": column " << column
                        << " runs past the view's edge";
                    // One pixel of slack between the width a column's contents want and the width
                    // the column has.
                    EXPECT_LE(cells->sizeHintForColumn(column), header->sectionSize(column) + 1)
                        << name.toStdString() << " " << variant.tag().toStdString() << ": column " << column
                        << " narrower than what it holds";
                }
                const auto *side = dialog->findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
                ASSERT_NE(side, nullptr);
                EXPECT_LE(side->sizeHintForColumn(0), side->viewport()->width())
                    << name.toStdString() << " " << variant.tag().toStdString() << ": the side panel cuts its names";
                // The kind of each entry is said in the interface's language, the
                // toolkit's word for a folder too.
                QAbstractItemModel *model = details->model();
                // The loop runs only for Korean variants. Column 2 of the model is the entry's
                // kind.
                for (int row = 0; row < model->rowCount(details->rootIndex()) && variant.korean; ++row) {
                    const QString kind = model->index(row, 2, details->rootIndex()).data().toString();
                    EXPECT_TRUE(WindowSweep::hasHangul(kind))
                        << name.toStdString() << ": the kind of "
                        << model->index(row, 0, details->rootIndex()).data().toString().toStdString() << " is \""
                        << kind.toStdString() << "\"";
                }
            });
            run(chooser ? "actFileOpen" : "actFileSaveAs");
            EXPECT_TRUE(seen);
        } else if (name == QLatin1String("Help")) {
            // Each help document at the window's first size and the first settings, then
            // wrapped (Alt+W): every row ends inside the page, and wrapping breaks no word.
            for (const char *command : {"actMuHelp", "actMarlune", "actUpdateText", "actUpdateHistory"}) {
                // Each help command must run, load, and show a file under a help folder; otherwise
                // the case stops.
                ASSERT_TRUE(run(command));
                ASSERT_TRUE(waitForLoads(w));
                ASSERT_TRUE(view().GetFileName().contains(QStringLiteral("/help/"))) << command;
                for (const bool wrapped : {false, true}) {
                    if (wrapped)
                        run("actWordWrap");
                    QApplication::processEvents();
                    // Row failures go straight into the case's list, since the sweeper only judges
                    // widgets.
                    for (const QString &row : cutRows(view(), wrapped))
                        failures << QStringLiteral("%1 %2%3: %4")
                                        .arg(name + QLatin1Char(' ') + variant.tag(), QLatin1String(command),
                                             wrapped ? QStringLiteral(" wrapped") : QString(), row);
                    look(&w, name + QLatin1Char('-') + QLatin1String(command) +
                                 (wrapped ? QStringLiteral("-Wrapped") : QString()));
                    if (wrapped)
                        run("actWordWrap");
                }
            }
        } else if (name == QLatin1String("MessageBox")) {
            const MuDialogs::ScopedHooks real{MuDialogs::RealDialogs()};
            bool seen = false;
            // The hook is set before the box is asked for, since the call below does not return
            // until the box is closed.
            TestEnv::whileModal<QMessageBox>([&](QMessageBox *box) {
                seen = true;
                look(box, name);
            });
            // A yes/no question box with an icon, drawn from the language's message ids.
            Lang_MsgBoxIds(mlMsgCaution, mlMsgFileDel, MB_YESNO | MB_ICONQUESTION);
            EXPECT_TRUE(seen);
        } else {
            FAIL() << "no such window: " << name.toStdString();
        }
        // Collected before finish, which destroys the window the sweeper looked at.
        failures << sweeper.failures();
        finish();
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " failures:\n"
                                    << failures.join(u'\n').toStdString();
}

// Each name must match a branch of the test body. The name generator makes each window its own
// case, so the cases can run side by side.
INSTANTIATE_TEST_SUITE_P(WindowSweep, WindowSweepTest,
                         ::testing::Values("MainWindow", "Menus", "QuickMenuText", "QuickMenuPicture",
                                           "EncodingPanel", "FullScreen", "Settings0", "Settings1",
                                           "Settings2", "Settings3", "Settings4", "Settings5", "OpenDialog",
                                           "TitleList", "RuleList", "RuleEditor", "BookMarks", "Find", "GoTo",
                                           "Reflow", "Notices", "SaveAs", "SaveAsFullFolder", "OpenChooser", "Help",
                                           "MessageBox"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // Names used as test names must stay plain letters and digits.
                             return std::string(info.param);
                         });
