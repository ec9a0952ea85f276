#pragma once

#include <QApplication>
#include <QColor>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

inline const QColor kYellow(255, 255, 0);

// A shown, active window with three controls in tab order: an edit, the box under
// test and another edit.
template <class Box> class FocusForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&form);
        first = new QLineEdit(&form);
        box = new Box(&form);
        last = new QLineEdit(&form);
        layout->addWidget(first);
        layout->addWidget(box);
        layout->addWidget(last);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 20000));
    }

    void focus(QWidget *w) { w->setFocus(Qt::TabFocusReason); }
    QWidget *focused() const { return QApplication::focusWidget(); }

    QWidget form;
    QLineEdit *first = nullptr;
    Box *box = nullptr;
    QLineEdit *last = nullptr;
};
