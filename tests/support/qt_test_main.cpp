// GoogleTest entry point for tests that need Qt's event loop: a QCoreApplication lives for the
// whole run. Link it in place of GoogleTest's own main (kt_test_qt_main).
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
