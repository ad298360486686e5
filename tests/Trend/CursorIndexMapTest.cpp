// The compact cursor map against one map entry per second, the rule it
// replaces: the same index for every second of a run with irregular
// intervals, a long gap, a clock change and trims, and the same renumbering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <random>

#include "ChartTime.h"
#include "CursorIndexMap.h"
#include "TrendSeries.h"

namespace {

// One entry per second, as the cursor map was first kept.
struct PerSecondMap {
    std::map<int, long> entries;

    void FillBetween(double a, double b, long earlier, long later) {
        for (double t = a; t < b; t += 1.0)
            entries.emplace(MakeTimeKey(FromAxisTime(t)), (t - a < b - t) ? earlier : later);
    }
    int EraseBackFrom(double t) {
        int c = 0;
        long previous = -1;
        for (auto it = entries.find(MakeTimeKey(FromAxisTime(t))); it != entries.end();
             it = entries.find(MakeTimeKey(FromAxisTime(t)))) {
            if (it->second != previous) ++c;
            previous = it->second;
            entries.erase(it);
            t -= 1.0;
        }
        return c;
    }
    void LowerIndexes(long c) {
        for (auto& e : entries) e.second -= c;
    }
};

// Local time of a zone with clock changes, for the length of one test.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* tz = std::getenv("TZ")) m_Saved = tz, m_Had = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (m_Had)
            setenv("TZ", m_Saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
private:
    std::string m_Saved;
    bool m_Had = false;
};

double AxisAt(int year, int month, int day, int hour, int minute, int second) {
    return ToAxisTime(platform::EncodeDateTime(year, month, day, hour, minute, second, 0));
}

// Every second from..to, by axis time and by the keys of each calendar second.
void ExpectSameLookups(const TCursorIndexMap& compact, const PerSecondMap& reference, double from, double to,
                       const char* stage) {
    ASSERT_EQ(compact.Size(), reference.entries.size()) << stage;
    for (const auto& [key, index] : reference.entries) ASSERT_EQ(compact.Find(key), index) << stage << " key " << key;
    for (double t = from; t <= to; t += 1.0) {
        const int key = MakeTimeKey(FromAxisTime(t));
        const auto it = reference.entries.find(key);
        ASSERT_EQ(compact.Find(key), it == reference.entries.end() ? -1 : it->second) << stage << " at " << t;
    }
}

// Sample times as the series keeps them: to the millisecond.
double ToMs(double t) { return std::round(t * 1000.0) / 1000.0; }

TEST(CursorIndexMap, SameIndexAsOneEntryPerSecondThroughGapsClockChangesAndTrims) {
    ZoneScope zone("Europe/Helsinki");
    // Across the autumn clock change (04:00 summer time becomes 03:00), so
    // an hour of local seconds repeats.
    const double start = AxisAt(2026, 10, 24, 22, 0, 0) + 0.25;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> interval(1000, 12500);   // ms

    TCursorIndexMap compact;
    PerSecondMap reference;
    std::vector<double> times{start};
    long counter = 1;
    double t = start;
    while (t < AxisAt(2026, 10, 25, 6, 0, 0)) {
        double next = ToMs(t + interval(random) / 1000.0);
        if (counter == 40) next = ToMs(t + 2 * 3600 + 0.5);   // a gap of two hours
        compact.FillBetween(t, next, counter - 1, counter);
        reference.FillBetween(t, next, counter - 1, counter);
        times.push_back(next);
        t = next;
        ++counter;
    }
    ExpectSameLookups(compact, reference, start - 5, t + 5, "filled");

    // Dropping the oldest samples in steps, as full series do.
    for (std::size_t first : {10u, 25u, 200u, 1500u}) {
        ASSERT_LT(first, times.size());
        const double from = times[first] - 1.0;
        const int c = compact.EraseBackFrom(from);
        ASSERT_EQ(c, reference.EraseBackFrom(from)) << first;
        compact.LowerIndexes(c);
        reference.LowerIndexes(c);
        ExpectSameLookups(compact, reference, start - 5, t + 5, "trimmed");
    }
    EXPECT_LT(compact.RunCount(), times.size() + 10);
}

TEST(CursorIndexMap, LaterSamplesNeverOverwriteAndBackwardTimesFillOnlyGaps) {
    const double base = AxisAt(2026, 5, 1, 12, 0, 0);
    TCursorIndexMap compact;
    PerSecondMap reference;
    // Times going back (a clock set back) land among kept seconds.
    const double times[] = {0, 10, 20, 5, 30, 2, 45, 44.5, 60};
    for (std::size_t i = 1; i < std::size(times); ++i) {
        compact.FillBetween(base + times[i - 1], base + times[i], static_cast<long>(i) - 1, static_cast<long>(i));
        reference.FillBetween(base + times[i - 1], base + times[i], static_cast<long>(i) - 1, static_cast<long>(i));
    }
    ExpectSameLookups(compact, reference, base - 3, base + 63, "backward times");

    compact.Clear();
    EXPECT_TRUE(compact.Empty());
    EXPECT_EQ(compact.Find(MakeTimeKey(FromAxisTime(base + 1))), -1);
}

TEST(CursorIndexMap, KeysNamingNoSecondAreAbsent) {
    TCursorIndexMap compact;
    const double base = AxisAt(2026, 2, 28, 23, 59, 50);
    compact.FillBetween(base, base + 20, 0, 1);
    EXPECT_EQ(compact.Find((26 << 26) | (2 << 22) | (29 << 17)), -1);   // 29.2.2026
    EXPECT_EQ(compact.Find((26 << 26) | (13 << 22) | (1 << 17)), -1);   // month 13
    EXPECT_EQ(compact.Find(MakeTimeKey(platform::EncodeDateTime(2026, 3, 1, 0, 0, 5, 0))), 1);
}

}  // namespace
