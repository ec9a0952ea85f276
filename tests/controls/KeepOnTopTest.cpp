// A panel kept on top stays what the parent shows at its place while it shows, whatever
// comes forward after it: a page a stacked layout brings forward, a page made after it,
// another overlay shown or raised.
#include "controls/KeepOnTop.h"

#include <QApplication>
#include <QStackedLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct Stack {
    QWidget parent;
    QStackedLayout *pages = new QStackedLayout(&parent);
    QWidget *first = new QWidget(&parent);
    QWidget *second = new QWidget(&parent);
    QWidget *panel = new QWidget(&parent);
    QWidget *overlay = new QWidget(&parent);

    Stack()
    {
        pages->addWidget(first);
        pages->addWidget(second);
        panel->setGeometry(40, 40, 100, 40);
        overlay->setGeometry(30, 30, 120, 60);
        overlay->hide();
        parent.resize(300, 200);
        parent.show();
    }
    // The widget the parent shows at the panel's centre.
    QWidget *atPanel() const { return parent.childAt(panel->geometry().center()); }
};

TEST(KeepOnTopTest, APanelShownStaysAboveWhatComesForwardAfterIt)
{
    const struct {
        const char *what;
        std::function<void(Stack &)> forward;
    } cases[] = {
        {"the stack brings a page forward", [](Stack &s) { s.pages->setCurrentWidget(s.second); }},
        {"a page made after it is brought forward",
         [](Stack &s) { s.pages->setCurrentIndex(s.pages->addWidget(new QWidget(&s.parent))); }},
        {"another overlay is shown in front",
         [](Stack &s) {
             s.overlay->show();
             s.overlay->raise();
         }},
        {"a page is raised", [](Stack &s) { s.first->raise(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool kept : {false, true}) {
            Stack s;
            if (kept)
                new TKeepOnTop(*s.panel);
            s.panel->show();
            s.panel->raise();
            ASSERT_EQ(s.atPanel(), s.panel);
            c.forward(s);
            QApplication::processEvents();
            if (kept)
                EXPECT_EQ(s.atPanel(), s.panel);
            else
                EXPECT_NE(s.atPanel(), s.panel) << "the case covers a panel that is not kept";
        }
    }
}

TEST(KeepOnTopTest, AHiddenPanelStaysHidden)
{
    Stack s;
    new TKeepOnTop(*s.panel);
    s.panel->hide();
    s.pages->setCurrentWidget(s.second);
    s.overlay->show();
    s.overlay->raise();
    EXPECT_TRUE(s.panel->isHidden());
    EXPECT_EQ(s.atPanel(), s.overlay);
}

} // namespace
