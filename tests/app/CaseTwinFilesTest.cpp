// Files whose names differ only in case are two files on a file system that tells case
// apart, and each is itself along the reader's whole path through the real window: "."
// and "," visit each once, each shows its own text in a tab of its own, a bookmark goes
// to each, the recent list keeps each, and the next start brings back each one's place.
#include "app/DocTabs.h"
#include "core/Mufileinfo.h"
#include "forms/Form_BookMark.h"
#include "services/BookMark.h"
#include "services/FileList.h"
#include "tests/app/MainWindowFixture.h"
#include "view/MuViewText.h"

#include <QTest>
#include <QTreeView>

namespace {

// The folder's files in the order "." walks them: equal keys in the order of the names'
// own texts, capitals first.
const QStringList kOrder{QStringLiteral("A.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt")};
constexpr int kLines = 400;

// The rows of a file say whose they are: "<stem> line <n>".
QByteArray linesOf(const QString &name)
{
    const QByteArray stem = name.left(1).toUtf8();
    QByteArray text;
    for (int i = 1; i <= kLines; ++i)
        text += stem + " line " + QByteArray::number(i) + "\n";
    return text;
}

class CaseTwinFilesTest : public AppTest::DocumentWindowTest {
protected:
    void TearDown() override
    {
        if (window)
            BookMark_Clear(context.BookMarkStore());
        AppTest::DocumentWindowTest::TearDown();
    }

    void SetUp() override
    {
        AppTest::DocumentWindowTest::SetUp();
        for (const QString &name : kOrder)
            file(name, linesOf(name));
    }

    QString path(const QString &name) const { return dir + u'/' + name; }
    QStringList levels() { return view().Address().levels(); }
    // The first row the view shows.
    QString topRow()
    {
        int length = 0;
        const char16_t *data = view().Line_GetData(view().Row(), length);
        return data ? QString::fromUtf16(data, length).trimmed() : QString();
    }
    // The document shown is the file name's own: its address and its text.
    void expectShown(const QString &name)
    {
        EXPECT_EQ(levels(), QStringList(path(name)));
        EXPECT_TRUE(currentText().startsWith(QString::fromUtf8(linesOf(name).left(12))))
            << currentText().left(20).toStdString();
    }
    // Runs a key on the view and waits for the load it starts.
    void key(Qt::Key k)
    {
        view().setFocus();
        QTest::keyClick(&view(), k);
        ASSERT_TRUE(waitForLoads(*window));
    }
    bool openFile(const QString &name)
    {
        return window->Open(TOpenRequest::handed(path(name))) && waitForLoads(*window);
    }
    // A new start of the program with the files the last one left.
    void restart()
    {
        ASSERT_TRUE(window->close());
        window.reset();
        program.emplace();
        make().show();
        ASSERT_TRUE(started());
    }
};

TEST_F(CaseTwinFilesTest, DotAndCommaVisitEachFileOnceEachWithItsOwnText)
{
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(started());
    for (int from = 0; from < kOrder.size(); ++from) {
        SCOPED_TRACE(kOrder[from].toStdString());
        ASSERT_TRUE(openFile(kOrder[from]));
        expectShown(kOrder[from]);
        // "." to the last file, where it stays; "," back to the first, where it stays.
        for (int i = from + 1; i < kOrder.size(); ++i) {
            key(Qt::Key_Period);
            expectShown(kOrder[i]);
        }
        key(Qt::Key_Period);
        expectShown(kOrder.last());
        for (int i = kOrder.size() - 2; i >= 0; --i) {
            key(Qt::Key_Comma);
            expectShown(kOrder[i]);
        }
        key(Qt::Key_Comma);
        expectShown(kOrder.first());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
}

TEST_F(CaseTwinFilesTest, EachFileKeepsItsTabBookmarkRecentEntryAndPlaceAcrossARestart)
{
    TMarlune &w = make();
    w.show();
    ASSERT_TRUE(started());
    BookMark_Clear(context.BookMarkStore());

    // Each file in a tab of its own, left at a row of its own, with a bookmark at the
    // same row in each: the twins' bookmarks have the very same place but for the case.
    const int rows[] = {40, 80, 120};
    for (int i = 0; i < kOrder.size(); ++i) {
        ASSERT_TRUE(openFile(kOrder[i]));
        expectShown(kOrder[i]);
        view().SetRow(10);
        ASSERT_TRUE(w.Commands().Run("actBookMarkAdd"));
        view().SetRow(rows[i]);
    }
    ASSERT_EQ(w.DocTabs().TabCount(), int(kOrder.size()));

    const QStringList marks = BookMark_Load(context.BookMarkStore());
    ASSERT_EQ(marks.size(), kOrder.size());
    for (int i = 0; i < marks.size(); ++i) {
        TMuFileInfo mark;
        mark.split(marks[i]);
        const QStringList wanted = mark.getFiles();
        ASSERT_EQ(wanted.size(), 1);
        ASSERT_TRUE(openFile(kOrder.last()));
        view().setFocus();
        QTest::keyClick(&view(), Qt::Key_Z);
        TfrmBookMark *bookMarks = nullptr;
        ASSERT_TRUE(AppTest::waitFor([&] {
            bookMarks = window->findChild<TfrmBookMark *>();
            return bookMarks && bookMarks->isVisible();
        }));
        bookMarks->SelectRow(i);
        bookMarks->lvBookMark->setFocus();
        QTest::keyClick(bookMarks->lvBookMark, Qt::Key_Return);
        ASSERT_TRUE(waitForLoads(w));
        expectShown(wanted.first().mid(dir.size() + 1));
        EXPECT_EQ(topRow(), wanted.first().mid(dir.size() + 1).left(1) + QStringLiteral(" line 11"));
        if (auto *left = window->findChild<TfrmBookMark *>())
            left->close();
        ASSERT_TRUE(AppTest::waitFor([&] { return !window->findChild<TfrmBookMark *>(); }));
        // Back to the row each was left at.
        view().SetRow(rows[kOrder.indexOf(wanted.first().mid(dir.size() + 1))]);
    }

    // The recent list holds an entry for each, the twins too.
    restart();
    QStringList recent;
    for (const QString &line : context.Lists().Files) {
        TMuFileInfo entry;
        entry.split(line);
        recent << entry.getFile();
    }
    for (const QString &name : kOrder)
        EXPECT_EQ(recent.count(path(name)), 1) << name.toStdString();

    // The tabs come back, each at its place; a document opened anew finds its own place.
    ASSERT_EQ(window->DocTabs().TabCount(), int(kOrder.size()));
    for (int i = 0; i < kOrder.size(); ++i) {
        SCOPED_TRACE(kOrder[i].toStdString());
        ASSERT_TRUE(openFile(kOrder[i]));
        expectShown(kOrder[i]);
        EXPECT_EQ(topRow(), kOrder[i].left(1) + QStringLiteral(" line %1").arg(rows[i] + 1));
    }
    for (int i = window->DocTabs().TabCount() - 1; i >= 0; --i)
        ASSERT_TRUE(window->Commands().Run("actFileClose"));
    for (int i = 0; i < kOrder.size(); ++i) {
        SCOPED_TRACE(kOrder[i].toStdString());
        ASSERT_TRUE(openFile(kOrder[i]));
        expectShown(kOrder[i]);
        EXPECT_EQ(topRow(), kOrder[i].left(1) + QStringLiteral(" line %1").arg(rows[i] + 1));
    }
    EXPECT_EQ(window->DocTabs().TabCount(), int(kOrder.size()));
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
}

} // namespace
