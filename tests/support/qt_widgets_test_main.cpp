// GoogleTest entry point for tests that show widgets: a QApplication lives from before the
// first test to after the last. It is made by a test environment, not in main, so that
// listing the tests (CTest's discovery, run without QT_QPA_PLATFORM) needs no display.
// Link it in place of GoogleTest's own main (kt_test_qt_widgets_main).
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace {

class WidgetsEnvironment : public ::testing::Environment {
public:
    WidgetsEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int& argc_;  // QApplication keeps a reference to it
    char** argv_;
    std::unique_ptr<QApplication> app_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
