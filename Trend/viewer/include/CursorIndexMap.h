#pragma once
// For every second between two samples of the first drawn point, the index
// of the nearer sample, found by time key. A month of 5-second samples covers
// 2.7 million seconds; the map keeps them as runs of consecutive seconds that
// share one index (about one run per sample), sorted by their local
// wall-clock second, so a long log costs a few megabytes instead of a tree
// node per second.
#include <cstddef>
#include <cstdint>
#include <vector>

class TCursorIndexMap {
public:
    // The sample index at the second of the time key; -1 when none is kept.
    long Find(int timeKey) const;
    bool Empty() const { return m_Runs.empty(); }
    // Seconds that have an index.
    std::size_t Size() const { return m_Seconds; }
    // Runs held (what the map costs: 16 bytes each).
    std::size_t RunCount() const { return m_Runs.size(); }
    void Clear();

    // The seconds from axis time a (Unix seconds) in steps of exactly one
    // second while before b: each gets earlier when nearer to a, else later
    // (a tie goes to later). A second that already has an index keeps it.
    void FillBetween(double a, double b, long earlier, long later);
    // Walks back second by second from axis time t, erasing every second
    // that has an index, and stops at the first one without. Returns how
    // many times the index changed along the walk (the first erased second
    // counts as a change), that is how many samples the erased seconds led to.
    int EraseBackFrom(double t);
    // Every kept index lowered by c.
    void LowerIndexes(long c);

private:
    struct Run {
        std::int64_t first;   // local wall-clock second (days from 1970 * 86400 + second of day)
        std::int32_t count;
        std::int32_t index;
        std::int64_t End() const { return first + count; }
    };

    // Gives the seconds [first, first + count) that have no index yet the index.
    void InsertAbsent(std::int64_t first, std::int64_t count, long index);
    // Erases the seconds [first, last] that lie in the run at position r.
    void EraseInRun(std::size_t r, std::int64_t first, std::int64_t last);
    // Position of the run holding the second; npos when none does.
    std::size_t RunAt(std::int64_t second) const;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::vector<Run> m_Runs;
    std::size_t m_Seconds = 0;
};

// The wall-clock second of the axis time's key (the key decoded back into a
// count of seconds), and of a key; false for a key whose fields name no
// calendar second.
std::int64_t WallSecondAt(double axisSeconds);
bool WallSecondOfKey(int timeKey, std::int64_t& second);
