// Shared main of every test binary: a private environment, then a real
// QApplication on the offscreen platform so widgets can be tested for real.
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    TestEnv::setUp();
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Marlune"));
        ::testing::InitGoogleMock(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    TestEnv::tearDown();
    return result;
}
