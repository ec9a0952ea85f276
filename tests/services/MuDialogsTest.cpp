/*
 * Tests the dialog service both through its hooks and with real Qt dialogs. Each ScopedHooks
 * object installs a message hook, a file hook or both for its lifetime. Scopes stack: each answers
 * only the kinds it was given, falls through to outer scopes for the rest, and is removed wherever
 * it sits when it ends. The real-dialog tests drive the modal dialog from a polling timer, because
 * messageBox and chooseFile block in their own loop until it closes. The last two tests check pure
 * conversions: stored filter strings to Qt filters, and names shown with replacement marks back to
 * raw entries.
 */
#include "services/MuDialogs.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs act on the modal dialog once it is up (the real dialogs run their own loop).
void whenModalUp(std::function<void(QWidget *)> act)
{
    // The timer is parented to the application and polls every 5 ms, because the dialog only
    // exists after the blocking call that follows has started. It deletes itself once it has
    // acted, so each call handles one dialog.
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        QWidget *modal = QApplication::activeModalWidget();
        // Ticks that come before the dialog is shown do nothing.
        if (!modal)
            return;
        // Stopping before act runs means the timer fires no more, whatever act does.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start(5);
}

} // namespace

TEST(MuDialogsTest, HooksAnswerInsteadOfTheRealDialogs)
{
    QWidget parent;
    MuDialogs::MessageRequest seen;
    MuDialogs::FileRequest asked;
    {
        // The message hook records the request and answers IDNO. The file hook refuses only folder
        // requests and otherwise offers two files, so single-file calls return the first.
        MuDialogs::ScopedHooks hooks(
            [&](const MuDialogs::MessageRequest &request) {
                seen = request;
                return IDNO;
            },
            [&](const MuDialogs::FileRequest &request) {
                asked = request;
                MuDialogs::FileAnswer answer;
                answer.accepted = request.kind != MuDialogs::FileDialogKind::Folder;
                answer.files = {"/a/b.txt", "/a/c.txt"};
                return answer;
            });
        EXPECT_EQ(MuDialogs::messageBox(&parent, "title", "text", MB_YESNO | MB_ICONQUESTION), IDNO);
        EXPECT_EQ(seen.parent, &parent);
        EXPECT_EQ(seen.caption, "title");
        EXPECT_EQ(seen.text, "text");
        EXPECT_EQ(seen.flags, MB_YESNO | MB_ICONQUESTION);

        EXPECT_EQ(MuDialogs::getOpenFileName(&parent, "open", "/a", "Text (*.txt)"), "/a/b.txt");
        EXPECT_EQ(asked.kind, MuDialogs::FileDialogKind::OpenFile);
        EXPECT_EQ(asked.directory, "/a");
        EXPECT_EQ(asked.filter, "Text (*.txt)");
        EXPECT_EQ(MuDialogs::getOpenFileNames(nullptr, "open", "/a", ""),
                  (QStringList{"/a/b.txt", "/a/c.txt"}));
        EXPECT_EQ(MuDialogs::getSaveFileName(nullptr, "save", "/a/new.txt", ""), "/a/b.txt");
        EXPECT_EQ(asked.kind, MuDialogs::FileDialogKind::SaveFile);
        EXPECT_EQ(asked.fileName, "/a/new.txt");
        EXPECT_EQ(MuDialogs::getExistingDirectory(nullptr, "folder", "/a"), ""); // cancelled

        // An inner scope answers its kinds and leaves the others to the outer one; a
        // scope opened while a hook answers is gone again after it.
        int nested = 0;
        // inner sets only a message hook, so file calls still fall to the outer scope. during is
        // opened inside that hook, and the second messageBox shows it was removed when the hook
        // returned.
        MuDialogs::ScopedHooks inner([&](const MuDialogs::MessageRequest &) {
            MuDialogs::ScopedHooks during([](const MuDialogs::MessageRequest &) { return IDRETRY; });
            nested = MuDialogs::messageBox(nullptr, "", "", MB_RETRYCANCEL);
            return IDABORT;
        });
        EXPECT_EQ(MuDialogs::messageBox(nullptr, "", "", MB_ABORTRETRYIGNORE), IDABORT);
        EXPECT_EQ(nested, IDRETRY);
        EXPECT_EQ(MuDialogs::messageBox(nullptr, "", "", MB_ABORTRETRYIGNORE), IDABORT);
        EXPECT_EQ(MuDialogs::getOpenFileName(nullptr, "open", "/a", ""), "/a/b.txt");

        // Scopes may end out of order: the one that ends is taken out wherever it is.
        auto middle = std::make_unique<MuDialogs::ScopedHooks>(
            [](const MuDialogs::MessageRequest &) { return IDIGNORE; });
        // top passes nullptr for messages, so messages reach middle until it is reset and then
        // inner again. Its file hook returns a default FileAnswer, which the calls read as
        // cancelled.
        MuDialogs::ScopedHooks top(nullptr,
                                   [](const MuDialogs::FileRequest &) { return MuDialogs::FileAnswer(); });
        EXPECT_EQ(MuDialogs::messageBox(nullptr, "", "", MB_ABORTRETRYIGNORE), IDIGNORE);
        middle.reset();
        EXPECT_EQ(MuDialogs::messageBox(nullptr, "", "", MB_ABORTRETRYIGNORE), IDABORT);
        EXPECT_EQ(MuDialogs::getOpenFileName(nullptr, "open", "/a", ""), "");
    }
    // The scopes put back what was there: no hook, so the real box comes up.
    whenModalUp([](QWidget *modal) { static_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(MuDialogs::messageBox(nullptr, "real", "box", MB_OK), IDOK);
}

TEST(MuDialogsTest, RealMessageBoxMapsButtonsAndDefaults)
{
    // Each case gives the flags, the expected default button, the button to click, the ID that
    // must come back, and the icon. MB_DEFBUTTON2 picks the second button of the set, so No for
    // YESNO. MB_DEFBUTTON3 on RETRYCANCEL, which has two buttons, leaves Retry as the default.
    const struct {
        int flags;
        QMessageBox::StandardButton expectedDefault, click;
        int answer;
        QMessageBox::Icon icon;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, QMessageBox::Ok, QMessageBox::Ok, IDOK, QMessageBox::Information},
        {MB_OKCANCEL, QMessageBox::Ok, QMessageBox::Cancel, IDCANCEL, QMessageBox::NoIcon},
        {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, QMessageBox::No, QMessageBox::Yes, IDYES,
         QMessageBox::Question},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, QMessageBox::No, QMessageBox::No, IDNO,
         QMessageBox::Warning},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONERROR, QMessageBox::Ignore, QMessageBox::Retry, IDRETRY,
         QMessageBox::Critical},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, QMessageBox::Retry, QMessageBox::Cancel, IDCANCEL,
         QMessageBox::NoIcon},
    };
    for (const auto &c : cases) {
        // checked shows the assertions inside the callback actually ran before messageBox
        // returned.
        bool checked = false;
        whenModalUp([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "caption");
            EXPECT_EQ(box->text(), "line one\nline two");
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->defaultButton(), box->button(c.expectedDefault));
            checked = true;
            box->button(c.click)->click();
        });
        EXPECT_EQ(MuDialogs::messageBox(nullptr, "caption", "line one\nline two", c.flags), c.answer)
            << c.flags;
        EXPECT_TRUE(checked);
    }
}

TEST(MuDialogsTest, RealFileDialogReturnsTheChoiceAndTheFilter)
{
    const QString dir = TestEnv::freshDir(QStringLiteral("dlg"));
    TestEnv::writeBytes(dir + "/one.txt", "1");
    MuDialogs::FileRequest request;
    request.caption = "pick";
    request.directory = dir;
    request.filter = MuDialogs::qtFilter("Text|*.txt|All|*.*");
    // filterIndex counts from 1, so 2 preselects All, which qtFilter turns into All (*). After the
    // callback switches to Text, the answer reports index 1.
    request.filterIndex = 2;
    whenModalUp([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->selectedNameFilter(), "All (*)");
        dialog->selectNameFilter("Text (*.txt)");
        dialog->selectFile(dir + "/one.txt");
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog checks the choice
    });
    const MuDialogs::FileAnswer answer = MuDialogs::chooseFile(request);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.files, QStringList{dir + "/one.txt"});
    EXPECT_EQ(answer.filterIndex, 1);

    // Rejecting the dialog makes getOpenFileName return an empty string.
    whenModalUp([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    EXPECT_EQ(MuDialogs::getOpenFileName(nullptr, "pick", dir, ""), "");
}

TEST(MuDialogsTest, StoredFiltersBecomeQtFilters)
{
    // Stored filters alternate a label and a mask list, separated by |. Each pair becomes "label
    // (masks)", with ; turned into spaces and *.* into *, and pairs are joined by ;;. A label
    // without masks gives an empty filter.
    const struct {
        const char *stored, *qt;
    } cases[] = {
        {"Text|*.txt;*.text|All|*.*", "Text (*.txt *.text);;All (*)"},
        {"Books (epub)|*.epub", "Books (epub) (*.epub)"},
        {"Dangling|", ""},
        {"No masks", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MuDialogs::qtFilter(QString::fromUtf8(c.stored)), QString::fromUtf8(c.qt)) << c.stored;
}

// A chooser shows each byte of a name that is not UTF-8 as U+FFFD: the entries a name
// so shown may stand for are those whose names show the same, and no others.
TEST(MuDialogsTest, EntriesShownAsANameAreThoseThatShowTheSame)
{
    const QList<QByteArray> entries = {"a\xFE.txt", "a\xFF.txt", "a\xEF\xBF\xBD.txt", "b\xFE.txt",
                                       "c.txt",     "a\xFE\xFE.txt"};
    // Each case lists, in the order of entries, every entry whose shown form equals the given
    // name. The entry with two undecodable bytes shows two replacement marks, so it is kept apart
    // from the single-mark names.
    const struct {
        QString shown;
        QList<QByteArray> found;
    } cases[] = {
        {QStringLiteral("b\uFFFD.txt"), {"b\xFE.txt"}},
        {QStringLiteral("a\uFFFD.txt"), {"a\xFE.txt", "a\xFF.txt", "a\xEF\xBF\xBD.txt"}},
        {QStringLiteral("a\uFFFD\uFFFD.txt"), {"a\xFE\xFE.txt"}},
        {QStringLiteral("c.txt"), {"c.txt"}},
        {QStringLiteral("d\uFFFD.txt"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MuDialogs::entriesShownAs(c.shown, entries), c.found) << c.shown.toStdString();
}
