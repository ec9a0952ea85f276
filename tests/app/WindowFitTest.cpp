// What the window says fits it at its first size, in English as in Korean: every notice
// over the text and every work caption in the status bar shows whole, wrapped where it
// must be; the Save As chooser shows every column whole however many entries its folder
// holds, also when the desktop's larger font meets a screen that stops its growth.

#include "app/LoadNotices.h"
#include "app/StatusBar.h"
#include "app/ViewModeCommands.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A file name with no room to break in: a reader's long names and the hidden copies
// beside them are written so.
const QString kLongName =
    QStringLiteral("2024-05-01_application-server_night-shift_output_of_the_batch_jobs.log");

struct Notice {
    const char *name;
    std::function<QString()> text;
};

// Every text the message panel shows over the document, at its longest.
const std::vector<Notice> &notices()
{
    static const std::vector<Notice> all{
        {"WholeTextWait", [] { return Lang_GetString(QStringLiteral("WholeTextWait")); }},
        {"WholeTextWaitDropped", [] { return Lang_GetString(QStringLiteral("WholeTextWaitDropped")); }},
        {"WholeTextWaitLeft", [] { return Lang_GetString(QStringLiteral("WholeTextWaitLeft")); }},
        {"WholeTextWaitSave", [] { return Lang_GetString(QStringLiteral("WholeTextWaitSave")); }},
        {"TextJobWait", [] { return Lang_GetString(QStringLiteral("TextJobWait")); }},
        {"TextJobStopped", [] { return Lang_GetString(QStringLiteral("TextJobStopped")); }},
        {"ReflowWaitLeave", [] { return Lang_GetString(QStringLiteral("ReflowWaitLeave")); }},
        {"SaveRunning", [] { return Lang_GetString(QStringLiteral("SaveRunning")); }},
        {"TextArrangeTooLarge", [] { return Lang_GetString(QStringLiteral("TextArrangeTooLarge")); }},
        {"TextJobNoMemory", [] { return Lang_GetString(QStringLiteral("TextJobNoMemory")); }},
        {"BookMarkAddUnwritable", [] { return Lang_GetString(QStringLiteral("BookMarkAddUnwritable")); }},
        {"EncodingRefused", [] { return TViewModeCommands::EncodingRefusedText(); }},
        {"EncodingRefusedTextChanged",
         [] { return TViewModeCommands::EncodingRefusedText(TEncodingRefusal::TextChanged); }},
        {"LoadGrew", [] { return LoadNotice_Grew(kLongName); }},
        {"LoadEndsAtNul", [] { return LoadNotice_EndsAtNul(); }},
        {"LoadCutShort",
         [] {
             // Three copies of each kind and more: the most a notice names.
             SafeFile::TCutShortCopies copies;
             for (int i = 0; i < 5; ++i) {
                 const QString tail = QStringLiteral("-4f2a9c%1-x1_2_3").arg(i);
                 copies.oldText << QStringLiteral(".") + kLongName + QStringLiteral(".marlune-old-") + tail;
                 copies.newText << QStringLiteral(".") + kLongName + QStringLiteral(".marlune-new-") + tail;
             }
             return LoadNotice_CutShort(kLongName, copies);
         }},
    };
    return all;
}

// The work captions of the status bar at their widest.
const char *const kWorkCaptions[] = {"LoadProgress",
                                     "SaveProgress",
                                     "ArrangeProgress",
                                     "ArrangeFixedWidthProgress",
                                     "ArrangeInsertLineProgress",
                                     "RereadProgress",
                                     "LayoutProgress"};

class WindowFitTest : public AppTest::MainWindowTest, public ::testing::WithParamInterface<const char *> {
protected:
    // The window at its first size in the language, a document open in a folder.
    TMarlune &start(const QString &language, const QString &folder)
    {
        writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), language}});
        TestEnv::writeBytes(folder + QStringLiteral("/story.txt"), AppTest::numberedLines(3000));
        TMarlune &w = make();
        w.show();
        EXPECT_TRUE(AppTest::openAndWait(w, folder + QStringLiteral("/story.txt")));
        QApplication::processEvents();
        return w;
    }
};

bool hasHangul(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

// The words of a label's text that are wider than a line of it: wrapping cannot break
// them, so they run past its edge.
QStringList wordsWiderThan(const QLabel &label, int room)
{
    QStringList wide;
    const QFontMetrics metrics(label.font());
    for (const QString &word : label.text().split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]+")))) {
        if (metrics.horizontalAdvance(word) > room)
            wide << word;
    }
    return wide;
}

} // namespace

TEST_F(WindowFitTest, EveryNoticeAndWorkCaptionShowsWholeInBothLanguages)
{
    for (const QString &language : {QStringLiteral("English"), QStringLiteral("Korean")}) {
        TMarlune &w = start(language, TestEnv::freshDir(QStringLiteral("fit")));
        QLabel *label = w.StatusBar->lblMsg;
        for (const Notice &notice : notices()) {
            const std::string what = language.toStdString() + " " + notice.name;
            const QString text = notice.text();
            ASSERT_FALSE(text.isEmpty()) << what;
            ASSERT_EQ(hasHangul(text), language == QLatin1String("Korean"))
                << what << ": " << text.toStdString();
            w.ShowMessagePanel(text, 60000);
            QApplication::processEvents();
            ASSERT_TRUE(label->isVisible()) << what;
            const QRect panel = label->parentWidget()->geometry();
            EXPECT_TRUE(label->parentWidget()->parentWidget()->rect().contains(panel))
                << what << ": panel off the window";
            const QRect contents = label->contentsRect().marginsRemoved(
                QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height())
                    << what << ": lines cut below";
                const QStringList wide = wordsWiderThan(*label, contents.width());
                EXPECT_TRUE(wide.isEmpty())
                    << what << ": words past the edge: " << wide.join(u' ').toStdString();
            } else {
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), contents.width())
                    << what;
            }
            // What shows is the notice, whatever breaks were let into it; a screen reader
            // reads its words without them.
            EXPECT_EQ(QString(label->text()).remove(QChar(0x200B)), text) << what;
            EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name).toStdString(),
                      text.toStdString())
                << what;
            EXPECT_EQ(w.StatusBar->MessageText(), text) << what;
        }
        // The notices of the first and last document in the folder, through the commands
        // of "," and ".": in the interface's language.
        for (QAction *neighbour : {w.actFileOpenPrev, w.actFileOpenNext}) {
            neighbour->trigger();
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(hasHangul(label->text()), language == QLatin1String("Korean"))
                << language.toStdString() << ": " << label->text().toStdString();
        }
        w.HideMessagePanel();

        // A work caption keeps its room beside the status buttons, which give way.
        QLabel *work = w.StatusBar->lblStatus_Progress;
        for (const char *caption : kWorkCaptions) {
            const std::string what = language.toStdString() + " " + caption;
            const QString text = Lang_GetString(QLatin1String(caption)).arg(100) + u' ';
            if (QLatin1String(caption) == QLatin1String("SaveProgress"))
                w.StatusBar->ShowSaveProgress(100);
            else if (QLatin1String(caption) == QLatin1String("LoadProgress"))
                w.StatusBar->ShowProgress(100);
            else if (QLatin1String(caption) == QLatin1String("ArrangeProgress"))
                w.StatusBar->ShowTextJobProgress(TMuTextJobKind::Arrange, 100, TTextArrangeMode::Paragraph);
            else if (QLatin1String(caption) == QLatin1String("ArrangeFixedWidthProgress"))
                w.StatusBar->ShowTextJobProgress(TMuTextJobKind::Arrange, 100, TTextArrangeMode::FixedWidth);
            else if (QLatin1String(caption) == QLatin1String("ArrangeInsertLineProgress"))
                w.StatusBar->ShowTextJobProgress(TMuTextJobKind::Arrange, 100, TTextArrangeMode::InsertLine);
            else
                w.StatusBar->ShowTextJobProgress(QLatin1String(caption) == QLatin1String("RereadProgress")
                                                     ? TMuTextJobKind::Read
                                                     : TMuTextJobKind::Layout,
                                                 100);
            EXPECT_TRUE(AppTest::waitFor(
                [&] {
                    QApplication::processEvents();
                    return work->isVisible() &&
                           work->width() >= QFontMetrics(work->font()).horizontalAdvance(text) &&
                           work->geometry().right() < work->parentWidget()->width();
                },
                5000))
                << what << ": " << work->width() << " px of "
                << QFontMetrics(work->font()).horizontalAdvance(text) << ", ends at "
                << work->geometry().right() << " of " << work->parentWidget()->width();
            EXPECT_EQ(work->text(), text) << what;
            w.StatusBar->ShowProgress(-1);
        }
        window.reset();
        resetSettings();
    }
}

// Each column whole in a folder longer than the list shows: its caption (drawn bold,
// the names with their sort mark), and every size and date, however far down; the
// names take what is left. Once at the usual font, once at a desktop's larger one on
// a screen of 800 pixels that stops the chooser's growth.
TEST_P(WindowFitTest, SaveAsChooserShowsEveryColumnWhole)
{
    const QByteArray param(GetParam());
    const int entries = param.split('-')[0].toInt();
    const int points = param.split('-')[1].toInt();
    const QFont before = QApplication::font();
    if (points > 0) {
        QFont larger = before;
        larger.setPointSize(points);
        QApplication::setFont(larger);
    }
    const QString folder = TestEnv::freshDir(QStringLiteral("chooser"));
    // The entries in view have short sizes and dates; the last one, out of view, the
    // widest of both (a sparse file of nearly a gigabyte).
    for (int i = 0; i < entries; ++i) {
        const QString path = folder + QStringLiteral("/part %1.txt").arg(i, 3, 10, QLatin1Char('0'));
        TestEnv::writeBytes(path, "x");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const bool last = i + 1 == entries;
        if (last) {
            ASSERT_TRUE(file.resize(qint64(1023) << 20));
        }
        ASSERT_TRUE(file.setFileTime(last ? QDateTime(QDate(2026, 12, 28), QTime(20, 48, 48))
                                          : QDateTime(QDate(2021, 5, 1), QTime(11, 11, 11)),
                                     QFileDevice::FileModificationTime));
    }
    TMarlune &w = start(QStringLiteral("English"), folder);
    const MuDialogs::ScopedHooks real{MuDialogs::RealDialogs()};
    bool seen = false;
    AppTest::whenModal<QFileDialog>([&](QFileDialog *dialog) {
        seen = true;
        auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        QHeaderView *header = details->header();
        const QAbstractItemModel *model = details->model();
        const auto cut = [&] {
            QStringList found;
            if (model->rowCount(details->rootIndex()) < entries + 1)
                return QStringList{QStringLiteral("the folder is not listed yet")};
            for (int column = 0; column < header->count(); ++column) {
                if (header->isSectionHidden(column))
                    continue;
                const QString caption = model->headerData(column, Qt::Horizontal).toString();
                if (header->sectionViewportPosition(column) + header->sectionSize(column) >
                    header->viewport()->width())
                    found << caption + QStringLiteral(": past the view's edge");
                if (header->sectionSize(column) < header->sectionSizeHint(column))
                    found << caption + QStringLiteral(": caption cut (%1 < %2 px)")
                                           .arg(header->sectionSize(column))
                                           .arg(header->sectionSizeHint(column));
            }
            // Sizes and dates, to the last entry.
            for (const int column : {1, 3}) {
                for (int row = 0; row < model->rowCount(details->rootIndex()); ++row) {
                    const QModelIndex cell = model->index(row, column, details->rootIndex());
                    if (details->sizeHintForIndex(cell).width() > header->sectionSize(column)) {
                        found << QStringLiteral("\"%1\" cut in a column of %2 px")
                                     .arg(cell.data().toString())
                                     .arg(header->sectionSize(column));
                        break;
                    }
                }
            }
            return found;
        };
        AppTest::waitFor([&] { return cut().isEmpty(); }, 20000);
        EXPECT_TRUE(cut().isEmpty()) << param.toStdString() << ", chooser of " << dialog->width()
                                     << " px: " << cut().join(QStringLiteral("; ")).toStdString();
    });
    w.Commands().Run("actFileSaveAs");
    EXPECT_TRUE(seen);
    QApplication::setFont(before);
}

// Every dialog opens within the screen and stays there as it grows: in Korean at a
// desktop's larger font of 14 points on the offscreen screen, 800 pixels wide, where the
// Save As chooser grows for its columns after it opened (past the right edge, before).
// The chooser, tried a few times (the folder comes in at its own pace), the program's own
// dialogs and a box.
TEST_F(WindowFitTest, EveryDialogOpensWithinTheScreen)
{
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSize(14);
    QApplication::setFont(larger);
    const QString folder = TestEnv::freshDir(QStringLiteral("screen"));
    for (int i = 0; i < 40; ++i)
        TestEnv::writeBytes(folder + QStringLiteral("/긴 이름의 문서 %1 (두 번째 초고, 고친 것).txt").arg(i),
                            "x");
    TMarlune &w = start(QStringLiteral("Korean"), folder);
    const MuDialogs::ScopedHooks real{MuDialogs::RealDialogs()};
    QStringList outside;
    const auto within = [&](QWidget *dialog, const QString &what) {
        const QRect room = dialog->screen()->availableGeometry();
        const bool inside = AppTest::waitFor(
            [&] {
                QApplication::processEvents();
                return room.contains(dialog->frameGeometry());
            },
            5000);
        if (!inside) {
            const QRect frame = dialog->frameGeometry();
            outside << QStringLiteral("%1 at %2,%3 %4×%5 on a screen of %6×%7")
                           .arg(what)
                           .arg(frame.x())
                           .arg(frame.y())
                           .arg(frame.width())
                           .arg(frame.height())
                           .arg(room.width())
                           .arg(room.height());
        }
    };
    const struct {
        const char *command;
        int tries;
    } commands[] = {{"actFileSaveAs", 4}, {"actOption", 1}, {"actFileOpen", 1}, {"actLineMove", 1},
                    {"actTextArrange", 1}};
    for (const auto &c : commands) {
        for (int attempt = 0; attempt < c.tries; ++attempt) {
            bool seen = false;
            AppTest::whenModal<QDialog>([&](QDialog *dialog) {
                seen = true;
                if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
                    // The chooser grows once the folder is listed and its columns measured.
                    AppTest::waitFor([&] { return details->model()->rowCount(details->rootIndex()) >= 40; });
                    QHeaderView *header = details->header();
                    AppTest::waitFor([&] {
                        const int last = header->logicalIndex(header->count() - 1);
                        return header->sectionViewportPosition(last) + header->sectionSize(last) <=
                               header->viewport()->width();
                    });
                }
                within(dialog, QString::fromLatin1(c.command));
            });
            w.Commands().Run(c.command);
            EXPECT_TRUE(seen) << c.command;
        }
    }
    bool boxSeen = false;
    AppTest::whenModal<QMessageBox>([&](QMessageBox *box) {
        boxSeen = true;
        within(box, QStringLiteral("a message box"));
    });
    Lang_MsgBoxIds(mlMsgCaution, mlMsgFileDel, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(boxSeen);
    QApplication::setFont(before);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Folders, WindowFitTest, ::testing::Values("16-0", "400-0", "16-14", "400-14"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return "Entries" + QByteArray(info.param).replace('-', "_Points").toStdString();
                         });
