#include "platform/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>

#include "platform/DebugOut.h"

namespace platform {

namespace {

// The handler only writes the signal's number into the pipe; the GUI thread
// reads it through a socket notifier.
int g_Pipe[2] = {-1, -1};
std::atomic<bool> g_CloseAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int sig) {
    if (g_CloseAsked.exchange(true)) {
        // The shut-down is already under way: end now, as the signal would by default.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_Pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void CloseOnTerminationSignals(QWidget* window) {
    if (g_Pipe[0] >= 0) return;
    if (::pipe2(g_Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        OutputDebugString("termination signals: no pipe, signals keep their default");
        g_Pipe[0] = g_Pipe[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(g_Pipe[0], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [target] {
        unsigned char byte = 0;
        while (::read(g_Pipe[0], &byte, 1) == 1) {
        }
        if (target) target->close();
    });

    for (const int sig : kSignals) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (sig != SIGTERM && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace platform
