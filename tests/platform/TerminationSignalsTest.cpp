// Termination signals close the main window on the GUI thread; a second one
// during the shut-down ends the program. Each case runs in a fresh process of
// its own (the handlers are the process's), started anew by the death test.
#include "platform/TerminationSignals.h"

#include <signal.h>

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "testsupport/Waits.h"

namespace {

class CountingWindow : public QWidget {
public:
    std::function<void()> onClose;
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        if (onClose) onClose();
        event->accept();
    }
};

// In the child: a window closed by signals; ends with the number of its closes.
[[noreturn]] void RunWindow(const std::function<void()>& beforeInstall, int sig,
                            const std::function<void()>& onClose = {}, int waitMs = 5000) {
    int argc = 1;
    char name[] = "termination_signals_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    CountingWindow window;
    window.onClose = onClose;
    window.show();
    if (beforeInstall) beforeInstall();
    platform::CloseOnTerminationSignals(&window);
    ::raise(sig);
    testsupport::WaitUntil([&] { return window.closes > 0; }, waitMs);
    // Later events close nothing more.
    testsupport::WaitUntil([] { return false; }, 100);
    std::_Exit(window.closes);
}

class TerminationSignals : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(TerminationSignals, CloseTheWindowOnce) {
    EXPECT_EXIT(RunWindow({}, GetParam()), ::testing::ExitedWithCode(1), "");
}

TEST_P(TerminationSignals, ASecondDuringTheShutDownEndsAtOnce) {
    const int sig = GetParam();
    EXPECT_EXIT(RunWindow({}, sig, [sig] { ::raise(sig); }), ::testing::KilledBySignal(sig), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(TerminationSignalsIgnored, InterruptAndHangUpIgnoredAtStartStayIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int sig : {SIGINT, SIGHUP})
        EXPECT_EXIT(RunWindow([sig] { ::signal(sig, SIG_IGN); }, sig, {}, 300), ::testing::ExitedWithCode(0), "")
            << sig;
}

}  // namespace
