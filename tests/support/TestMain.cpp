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

// Sanitizer settings for every test binary (read by the runtimes at start-up). The leak
// checker does not follow the dynamic TLS of plug-ins itself: its guess of a block's size
// reads the heap words before the block, and where they happen to look like a size the
// checker crashes at exit (picture plug-ins). The blocks stay reachable through the heap.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0";
}
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
// Leaks inside system libraries that the program cannot free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libdbus\n";
}
