#pragma once
#include <cstdint>

namespace platform { class Clock; }

// A time-out in whole seconds: expired once more than its length has passed
// between the whole-second readings of the clock at the start and now.
class TlxTimeOut {
public:
    explicit TlxTimeOut(int seconds, platform::Clock* clock = nullptr);
    void Start();
    void SetSeconds(int seconds);
    bool Expired() const;
    // Milliseconds until Expired() turns true (0 when it already is), so that
    // a waiter can sleep on its port instead of spinning.
    int RemainingMs() const;

private:
    int64_t NowMs() const;

    platform::Clock* m_Clock;
    int64_t m_StartSeconds = 0;
    int m_Seconds = 1;
};
