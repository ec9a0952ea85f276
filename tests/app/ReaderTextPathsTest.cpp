// Plain texts through the real window, offscreen, as a reader of Korean web novels and
// captured bulletin-board text meets them: the encodings a file comes in, saving, and
// awkward files.

#include "app/DocFiles.h"
#include "app/DocTabs.h"
#include "app/Form_Main.h"
#include "app/StatusBar.h"
#include "app/TitleListCommands.h"
#include "core/Mufileinfo.h"
#include "forms/Form_ListTitle.h"
#include "services/MuDialogs.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ReaderTextPathsTest : public AppTest::DocumentWindowTest {
protected:
    ReaderTextPathsTest() { defaultAnswer = IDYES; }
};

// A file made read-only is never replaced: Ctrl+S and Save As over it say the save
// failed, and the file keeps its bytes and its mode, whether the answer to "overwrite?"
// is Yes (replace) or No (append).
TEST_F(ReaderTextPathsTest, SavingOverAReadOnlyFileSaysSoAndLeavesItAlone)
{
    const QByteArray novel("\xC1\xA6"
                           "1\xC0\xE5\r\n\xB0\xA1\xB3\xAA\xB4\xD9\r\n"); // 제1장, 가나다 in CP949
    const QByteArray other("locked by its owner\r\n");
    const QString path = file(QStringLiteral("novel.txt"), novel);
    const QString locked = file(QStringLiteral("locked.txt"), other);
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The mode bits; the "user" flags tell what this process may do, which differs for root.
    const auto modeOf = [](const QString &p) {
        return QFile::permissions(p) &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    TMarlune &w = showWindow();
    ASSERT_TRUE(openAndWait(w, path));
    ASSERT_EQ(view().GetEncodeType(), ttKs);
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));
    ASSERT_TRUE(QFile::setPermissions(locked, readOnly));

    view().SetModified(true);
    view().setFocus();
    ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &view(); }));
    QTest::keyClick(&view(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(AppTest::waitForSave(*window));
    ASSERT_EQ(messages.size(), 1) << "Ctrl+S";
    EXPECT_TRUE(messages[0].text.contains(Lang_GetString(QStringLiteral("SaveReadOnlyFile")).section(QLatin1Char('.'), 1, 1)))
        << messages[0].text.toStdString();
    EXPECT_EQ(TestEnv::readBytes(path), novel);
    EXPECT_EQ(modeOf(path), readOnly);
    EXPECT_TRUE(view().GetModified());

    const struct {
        const char *name;
        int overwrite;
    } answersToOverwrite[] = {{"replace", IDYES}, {"append", IDNO}};
    for (const auto &a : answersToOverwrite) {
        SCOPED_TRACE(a.name);
        messages.clear();
        answers = {a.overwrite};
        fileAnswer = {true, {locked}, 3};
        w.actFileSaveAs->trigger();
        EXPECT_TRUE(AppTest::waitForSave(w));
        ASSERT_EQ(messages.size(), 2) << "the question, then the failure";
        // The failure names the file and says it is read-only.
        EXPECT_TRUE(messages[1].text.contains(QStringLiteral("locked.txt")) &&
                    messages[1].text.contains(
                        Lang_GetString(QStringLiteral("SaveReadOnlyFile")).section(QLatin1Char('.'), 1, 1)))
            << messages[1].text.toStdString();
        EXPECT_EQ(TestEnv::readBytes(locked), other);
        EXPECT_EQ(modeOf(locked), readOnly);
        EXPECT_TRUE(view().GetModified());
    }
    QFile::setPermissions(path, readOnly | QFileDevice::WriteOwner);
    QFile::setPermissions(locked, readOnly | QFileDevice::WriteOwner);
}

// A captured board text lists one title a post in the title list (T), whether its
// lines end in CR LF or, as old captures do, in CR alone, which the view shows as
// lines too; each entry goes to its post.
TEST_F(ReaderTextPathsTest, TheTitleListFindsEveryPostOfACaptureWithCrAloneAtLineEnds)
{
    TMarlune &w = showWindow();
    for (const QByteArray &eol : {QByteArray("\r\n"), QByteArray("\r")}) {
        SCOPED_TRACE(eol.size() == 2 ? "CR LF" : "CR");
        QByteArray capture;
        for (int post = 1; post <= 3; ++post)
            capture += "[\xC1\xA6\xB8\xF1] post " + QByteArray::number(post) + eol + // [제목]
                       "\xBA\xBB\xB9\xAE" + eol + eol;                               // 본문
        const QString path = file(QStringLiteral("bbs-%1.txt").arg(eol.size()), capture);
        ASSERT_TRUE(openAndWait(w, path));
        ASSERT_EQ(view().GetEncodeType(), ttKs);
        ASSERT_GE(view().GetLineCount(), 9) << "the view shows every line";

        view().setFocus();
        ASSERT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &view(); }));
        QTest::keyClick(&view(), Qt::Key_T);
        // The list is shown before its scan of the text ends: wait for the posts too.
        ASSERT_TRUE(AppTest::waitFor([&] {
            TfrmTitleList *shown = w.TitleListCommands().TitleList();
            return shown && shown->isVisible() && shown->list(TfrmTitleList::liAll)->entries().size() >= 4;
        }));
        TfrmTitleList *list = w.TitleListCommands().TitleList();
        QStringList titles;
        QList<int> places;
        // The first entry is the way back to the current place.
        const QStringList entries = list->list(TfrmTitleList::liAll)->entries().mid(1);
        for (const QString &entry : entries)
            if (const auto info = getSplit(entry)) {
                titles << info->getMemo();
                places << TitleList_GetItemPos(entry);
            }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("[제목] post 1"), QStringLiteral("[제목] post 2"),
                                       QStringLiteral("[제목] post 3")}));
        const QString text = view().GetText();
        for (int i = 0; i < places.size(); ++i)
            EXPECT_EQ(places[i], text.indexOf(QStringLiteral("[제목] post %1").arg(i + 1))) << i;
        w.TitleListCommands().CloseTitleList();
    }
}

} // namespace
