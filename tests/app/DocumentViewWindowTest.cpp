// The document views through the real window: the right button's menu on every view,
// and display settings that reach an open document at once, whole.
#include "app/Form_Main.h"
#include "forms/Form_Option.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"
#include "services/MuWindowState.h"
#include "tests/app/MainWindowFixture.h"
#include "view/MuViewText.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class DocumentViewWindowTest : public AppTest::DocumentWindowTest {
protected:
    // The window shown with a text of that many lines open, taller than a page.
    TMarlune &shownWithText(int lines, const QString &name = QStringLiteral("long.txt"))
    {
        TMarlune &w = make();
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
        EXPECT_TRUE(openAndWait(w, file(name, AppTest::numberedLines(lines))));
        return w;
    }
    QAction *action(const char *name) const { return window->Commands().Find(QLatin1String(name)); }
    QMenu &popupMenu() const { return *window->findChild<QMenu *>(QStringLiteral("PopupMenuMain")); }
    bool popupShown() const
    {
        return AppTest::waitFor([this] { return popupMenu().isVisible(); });
    }
    // A setting changed the way the settings dialog's OK and Apply change it.
    void commit(const std::function<void(TMuOption &)> &change)
    {
        TMuOption edited = settings.Get();
        change(edited);
        settings.Commit(settings.Get(), edited);
    }
};

TEST_F(DocumentViewWindowTest, TheRightButtonShowsTheMainMenuOnEveryView)
{
    TMarlune &w = shownWithText(3000);
    ASSERT_TRUE(popupMenu().actions().contains(action("actFileClose")));
    const struct {
        const char *where;
        std::function<void()> before;
        // Where on the view, as parts of its width and height.
        double x, y;
    } cases[] = {
        {"the first document", [] {}, 0.5, 0.5},
        {"a new tab",
         [&] { ASSERT_TRUE(openAndWait(w, file(QStringLiteral("second.txt"), AppTest::numberedLines(50)))); },
         0.3, 0.3},
        {"the right page of the split screen", [&] { settings.Set(&TMuOption::SplitScreenUse, true); }, 0.8,
         0.5},
        {"full screen",
         [&] {
             action("actFullScreen")->trigger();
             ASSERT_TRUE(AppTest::waitFor([&] { return w.isFullScreen(); }));
         },
         0.5, 0.7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        c.before();
        TMuViewText &v = view();
        ASSERT_EQ(v.GetPopupMenu(), &popupMenu());
        const QPoint at(int(v.viewport()->width() * c.x), int(v.viewport()->height() * c.y));
        const int row = v.Row();
        QTest::mouseClick(v.viewport(), Qt::RightButton, Qt::NoModifier, at);
        EXPECT_TRUE(popupShown());
        EXPECT_EQ(v.Row(), row) << "the right button does not page";
        popupMenu().hide();
    }
}

TEST_F(DocumentViewWindowTest, ASelectionWithThePopupSettingShowsTheMenu)
{
    shownWithText(100);
    settings.Set(&TMuOption::MouseLeft, mmBlock);
    settings.Set(&TMuOption::BlockPopupAuto, true);
    QWidget *page = view().viewport();
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    QTest::mouseMove(page, QPoint(200, 120));
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, QPoint(200, 120));
    EXPECT_FALSE(view().GetSelectText().isEmpty());
    EXPECT_TRUE(popupShown());
    popupMenu().hide();
}

// What an open document shows against a view that was given the same settings through
// its setters: the rows, the page, the scroll bar and the drawn page (clipping included).
void expectSameView(TMuViewText &document, TMuViewText &direct)
{
    EXPECT_TRUE(document.Settings() == direct.Settings());
    EXPECT_EQ(document.GetLineCount(), direct.GetLineCount());
    EXPECT_EQ(document.GetPageRows(), direct.GetPageRows());
    EXPECT_EQ(document.GetPageWidth(), direct.GetPageWidth());
    EXPECT_EQ(document.viewport()->size(), direct.viewport()->size());
    EXPECT_EQ(document.verticalScrollBar()->isVisible(), direct.verticalScrollBar()->isVisible());
    EXPECT_TRUE(document.compositeBuffer() == direct.compositeBuffer()) << "the drawn page";
}

TEST_F(DocumentViewWindowTest, EachDisplaySettingReachesTheOpenDocumentAtOnce)
{
    shownWithText(3000);
    // The quick menu's mark is painted by the window's views only; switched off, it goes at once.
    commit([](TMuOption &o) { o.QuickMenuUse = false; });
    TMuViewText &document = view();
    TMuViewText direct;
    direct.SetHanLib(window->State().HanLib());
    direct.SetColor(document.GetColor());
    direct.SetBorderStyle(document.GetBorderStyle());
    direct.resize(document.size());
    direct.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&direct, 60000));
    // What the window gave the document: its settings, font and font colour.
    direct.SetSettings(document.Settings());
    direct.setFont(document.font());
    direct.SetFontColor(document.GetFontColor());
    ASSERT_TRUE(direct.LoadFromFile(document.Address(), document.GetEncodeType(), -888, 0));
    expectSameView(document, direct);

    const struct {
        const char *setting;
        std::function<void(TMuOption &)> option;
        std::function<void(TMuViewText &)> setter;
    } cases[] = {
        {"Show.ScrollBar off", [](TMuOption &o) { o.ShowScrollBar = false; },
         [](TMuViewText &v) { v.SetShowScrollBar(false); }},
        {"Show.ScrollBar.Full", [](TMuOption &o) { o.ShowScrollBarFull = true; },
         [](TMuViewText &v) { v.SetShowScrollBar_Full(true); }},
        {"PageClipping off", [](TMuOption &o) { o.PageClipping = false; },
         [](TMuViewText &v) { v.SetPageClipping(false); }},
        {"Show.LastLine", [](TMuOption &o) { o.ShowLastLine = true; },
         [](TMuViewText &v) { v.SetPageLastLine(true); }},
        {"Mouse.ScrollHorz", [](TMuOption &o) { o.MouseScrollHorz = true; },
         [](TMuViewText &v) { v.SetScrollHorz(true); }},
        {"Ebook.Font.Use off", [](TMuOption &o) { o.EbookFontUse = false; },
         [](TMuViewText &v) { v.SetEpubFontUse(false); }},
        {"Spacing.Line", [](TMuOption &o) { o.SpacingLine = 40; },
         [](TMuViewText &v) { v.SetLineSpace(40); }},
        {"Margin.Left", [](TMuOption &o) { o.MarginLeft = 60; },
         [](TMuViewText &v) {
             QMargins margin = v.GetViewMargin();
             margin.setLeft(60);
             v.SetViewMargin(margin);
         }},
        {"WordWrap at 10 columns",
         [](TMuOption &o) {
             o.WordWrapUse = true;
             o.WordWrapType = wrUser;
             o.WordWrapSize = 10;
         },
         [](TMuViewText &v) {
             v.SetWordWrapType(wrUser);
             v.SetWordWrapSize(10);
             v.SetWordWrap(true);
         }},
        {"SplitScreen.Use", [](TMuOption &o) { o.SplitScreenUse = true; },
         [](TMuViewText &v) { v.SetSplitScreen(true); }},
        {"Show.ScrollBar on again", [](TMuOption &o) { o.ShowScrollBar = true; },
         [](TMuViewText &v) { v.SetShowScrollBar(true); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        commit(c.option);
        c.setter(direct);
        expectSameView(document, direct);
    }
}

// Ctrl+M, untick the scroll bar, Apply: the page takes the bar's room at once, and back.
TEST_F(DocumentViewWindowTest, TheScrollBarSwitchInTheSettingsChangesThePageAtOnce)
{
    TMarlune &w = shownWithText(3000);
    TMuViewText &document = view();
    ASSERT_TRUE(document.verticalScrollBar()->isVisible());
    const int withBar = document.GetPageWidth();
    const int bar = document.verticalScrollBar()->width();
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "ticked" : "unticked");
        bool applied = false;
        AppTest::whenModal<TfrmOption>([&](TfrmOption *dialog) {
            dialog->findChild<QCheckBox *>(QStringLiteral("chkShowScrollBar"))->setChecked(shown);
            dialog->findChild<QPushButton *>(QStringLiteral("btnApply"))->click();
            applied = true;
        });
        // The keys reach the window that is active, again after the dialog closed.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
        QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
        ASSERT_TRUE(applied);
        EXPECT_EQ(document.verticalScrollBar()->isVisible(), shown);
        EXPECT_EQ(document.GetPageWidth(), shown ? withBar : withBar + bar);
    }
}

} // namespace
