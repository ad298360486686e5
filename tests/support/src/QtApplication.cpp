// One QApplication for the whole test program, made before its first test
// and destroyed after its last; linked into the programs that test widgets.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tarvix-test";
        static char* argv[] = {name, nullptr};
        m_App = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_App.reset(); }

private:
    std::unique_ptr<QApplication> m_App;
};

[[maybe_unused]] ::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
