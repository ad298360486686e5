#include "CursorIndexMap.h"

#include <algorithm>
#include <limits>

#include "ChartTime.h"
#include "TrendSeries.h"

namespace {

// Within one day a local clock changes its offset at most once, and one
// change breaks the "last second = first second + steps" test below, so a
// span that passes it holds consecutive wall-clock seconds only.
constexpr std::int64_t kSpanChecked = 86400;

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

unsigned DaysInMonth(int year, unsigned month) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

bool WallSecondOfKey(int timeKey, std::int64_t& second) {
    const unsigned k = static_cast<unsigned>(timeKey);
    const int year = 2000 + static_cast<int>(k >> 26);
    const unsigned month = (k >> 22) & 15, day = (k >> 17) & 31, hour = (k >> 12) & 31;
    const unsigned minute = (k >> 6) & 63, sec = k & 63;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        sec > 59)
        return false;
    second = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + sec;
    return true;
}

std::int64_t WallSecondAt(double axisSeconds) {
    std::int64_t second = 0;
    WallSecondOfKey(MakeTimeKey(FromAxisTime(axisSeconds)), second);
    return second;
}

long TCursorIndexMap::Find(int timeKey) const {
    std::int64_t second;
    if (!WallSecondOfKey(timeKey, second)) return -1;
    const std::size_t r = RunAt(second);
    return r == npos ? -1 : m_Runs[r].index;
}

void TCursorIndexMap::Clear() {
    m_Runs.clear();
    m_Runs.shrink_to_fit();
    m_Seconds = 0;
}

std::size_t TCursorIndexMap::RunAt(std::int64_t second) const {
    const auto after = std::partition_point(m_Runs.begin(), m_Runs.end(),
                                            [second](const Run& r) { return r.first <= second; });
    if (after == m_Runs.begin()) return npos;
    const std::size_t r = static_cast<std::size_t>(after - m_Runs.begin()) - 1;
    return second < m_Runs[r].End() ? r : npos;
}

void TCursorIndexMap::FillBetween(double a, double b, long earlier, long later) {
    // The same walk as one entry per second: t = a, a + 1, ... while t < b.
    // Spans of up to a day are checked for consecutive wall-clock seconds and
    // then given at most two runs; a span holding a clock change (where a
    // local second may repeat or be skipped) is filled second by second.
    double t = a;
    while (t < b) {
        const double spanStart = t;
        double last = t;
        std::int64_t n = 0, split = -1;
        for (; t < b && n < kSpanChecked; t += 1.0, ++n) {
            if (split < 0 && !(t - a < b - t)) split = n;
            last = t;
        }
        if (split < 0) split = n;
        const std::int64_t w0 = WallSecondAt(spanStart);
        if (WallSecondAt(last) - w0 == n - 1) {
            InsertAbsent(w0, split, earlier);
            InsertAbsent(w0 + split, n - split, later);
            continue;
        }
        double u = spanStart;
        for (std::int64_t i = 0; i < n; ++i, u += 1.0) InsertAbsent(WallSecondAt(u), 1, i < split ? earlier : later);
    }
}

void TCursorIndexMap::InsertAbsent(std::int64_t first, std::int64_t count, long index) {
    if (count <= 0) return;
    const auto i32 = static_cast<std::int32_t>(index);
    if (m_Runs.empty() || first >= m_Runs.back().End()) {
        // Samples arrive in time order: the new seconds follow the last run.
        m_Seconds += static_cast<std::size_t>(count);
        if (!m_Runs.empty()) {
            Run& back = m_Runs.back();
            if (back.End() == first && back.index == i32 &&
                back.count + count <= std::numeric_limits<std::int32_t>::max()) {
                back.count += static_cast<std::int32_t>(count);
                return;
            }
        }
        m_Runs.push_back(Run{first, static_cast<std::int32_t>(count), i32});
        return;
    }
    // Among kept seconds: only the gaps between the runs are given the index.
    const std::int64_t end = first + count;
    std::int64_t pos = first;
    std::size_t r = static_cast<std::size_t>(
        std::partition_point(m_Runs.begin(), m_Runs.end(), [pos](const Run& run) { return run.End() <= pos; }) -
        m_Runs.begin());
    while (pos < end) {
        const std::int64_t gapEnd = r < m_Runs.size() ? std::min(end, m_Runs[r].first) : end;
        if (gapEnd > pos) {
            m_Runs.insert(m_Runs.begin() + static_cast<std::ptrdiff_t>(r),
                          Run{pos, static_cast<std::int32_t>(gapEnd - pos), i32});
            m_Seconds += static_cast<std::size_t>(gapEnd - pos);
            ++r;
        }
        if (r >= m_Runs.size() || m_Runs[r].first >= end) break;
        pos = m_Runs[r].End();
        ++r;
    }
}

void TCursorIndexMap::EraseInRun(std::size_t r, std::int64_t first, std::int64_t last) {
    Run& run = m_Runs[r];
    m_Seconds -= static_cast<std::size_t>(last - first + 1);
    const std::int64_t end = run.End();
    if (first == run.first && last + 1 == end) {
        m_Runs.erase(m_Runs.begin() + static_cast<std::ptrdiff_t>(r));
    } else if (first == run.first) {
        run.first = last + 1;
        run.count = static_cast<std::int32_t>(end - run.first);
    } else if (last + 1 == end) {
        run.count = static_cast<std::int32_t>(first - run.first);
    } else {
        const Run tail{last + 1, static_cast<std::int32_t>(end - last - 1), run.index};
        run.count = static_cast<std::int32_t>(first - run.first);
        m_Runs.insert(m_Runs.begin() + static_cast<std::ptrdiff_t>(r) + 1, tail);
    }
}

int TCursorIndexMap::EraseBackFrom(double t) {
    int changes = 0;
    long previous = -1;
    for (;;) {
        const std::int64_t w = WallSecondAt(t);
        const std::size_t r = RunAt(w);
        if (r == npos) break;
        const Run run = m_Runs[r];
        // The run's seconds up to w go at once when they are the seconds of
        // the walk (no clock change between); otherwise one second.
        const std::int64_t below = w - run.first + 1;
        std::int64_t take = 1;
        if (below > 1 && below <= kSpanChecked && WallSecondAt(t - static_cast<double>(below - 1)) == run.first)
            take = below;
        if (run.index != previous) ++changes;
        previous = run.index;
        EraseInRun(r, w - take + 1, w);
        t -= static_cast<double>(take);
    }
    return changes;
}

void TCursorIndexMap::LowerIndexes(long c) {
    for (Run& run : m_Runs) run.index -= static_cast<std::int32_t>(c);
}
