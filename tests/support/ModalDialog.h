#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace TestEnv {

// Runs step on the modal dialog of type T once its loop runs; a dialog the step
// leaves open is rejected, so that no test waits for a person.
template <typename T> void whileModal(const std::function<void(T *)> &step)
{
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace TestEnv
