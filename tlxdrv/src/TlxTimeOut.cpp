/*
 * Measures time-outs on a steady clock cut to whole seconds, so a length of n seconds runs out
 * more than n and at most n + 1 seconds after Start().
 */
#include "TlxTimeOut.h"

#include <chrono>

#include "platform/Clock.h"

TlxTimeOut::TlxTimeOut(int seconds, platform::Clock* clock)
    : m_Clock(clock ? clock : &platform::SystemClock()) {
    SetSeconds(seconds);
    Start();
}

int64_t TlxTimeOut::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               m_Clock->SteadyNow().time_since_epoch())
        .count();
}

void TlxTimeOut::Start() { m_StartSeconds = NowMs() / 1000; }

void TlxTimeOut::SetSeconds(int seconds) { m_Seconds = seconds <= 0 ? 1 : seconds; }

bool TlxTimeOut::Expired() const { return NowMs() / 1000 - m_StartSeconds > m_Seconds; }

int TlxTimeOut::RemainingMs() const {
    // The + 1 matches the strict > in Expired(): started at 10.9 s with length 2, both change at
    // 13.0 s.
    const int64_t expiresAtMs = (m_StartSeconds + m_Seconds + 1) * 1000;
    const int64_t left = expiresAtMs - NowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}
