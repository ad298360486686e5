/*
 * Writes more cycles than a log may hold and checks what happens at the limit, either dropping the
 * oldest values or setting the full file aside and starting afresh. Each cycle's first value is
 * its own number, so the values read back name the cycles that survived. The set-aside tests drive
 * a manual clock, because the names of the copies come from the time.
 */
#include "LogTestSupport.h"
#include "platform/Clock.h"

using namespace recstore_test;

namespace {

const std::vector<PointSpec> kHeader = {{"Lämpökeskus (TX200)", "Meno", "°C"},
                                        {"Lämpökeskus (TX200)", "Paluu", "°C"}};

// Both samples share one time, n seconds into day 46000, and the second carries the error flag
// when n divides by 3: Cycle(3) is 3 without error and 3.5 with it.
std::vector<TMeasData> Cycle(int n) {
    return {TMeasData{double(n), 46000.0 + n / 86400.0, false},
            TMeasData{n + 0.5, 46000.0 + n / 86400.0, n % 3 == 0}};
}

std::vector<double> Range(int from, int to) {   // [from, to)
    std::vector<double> values;
    for (int i = from; i < to; ++i) values.push_back(i);
    return values;
}

// The limit and the operation are set before Open. AddHeader clears earlier points, so the same
// CLog can be closed and passed in again.
void OpenWriter(CLog& log, const std::string& path, eOpenMode mode, int maxValues, int operation) {
    log.SetLogFile(path);
    log.SetMaxValuePoints(maxValues);
    log.SetFileFullOperation(operation);
    AddHeader(log, kHeader);
    ASSERT_TRUE(log.Open(mode)) << log.GetErrorText();
}

}  // namespace

TEST(LogFileFull, DeleteOldestKeepsAtMostTheLimitDroppingOldestInChunks) {
    TempDir dir;
    const std::string path = dir.File("full.otr");
    const int max = 200;
    CLog log;
    OpenWriter(log, path, omCreate, max, ffoDeleteOldest);
    std::vector<size_t> counts;
    for (int n = 0; n < 700; ++n) {
        ASSERT_TRUE(WriteCycle(log, Cycle(n))) << log.GetErrorText();
        // Read beside the writer while it keeps the file open.
        if ((n >= 195 && n < 230) || n % 50 == 49) {
            // Reads are dense from cycle 195 to 229 because the file first reaches 200 values at
            // cycle 199, and the next write has to make room.
            LogContents read = ReadLog(path);
            ASSERT_TRUE(read.ok);
            ASSERT_EQ(read.values[0].size(), read.values[1].size());
            ASSERT_LE(read.values[0].size(), size_t(max)) << "after cycle " << n;
            // Always the newest values, oldest gone first.
            const int kept = int(read.values[0].size());
            // With kept values after cycle n, the oldest left is n + 1 - kept: 190 kept after
            // cycle 200 would be cycles 11 to 200.
            ASSERT_EQ(ValuesOf(read.values[0]), Range(n + 1 - kept, n + 1));
            counts.push_back(read.values[0].size());
        }
    }
    // Deleting in chunks: the count drops below the limit and climbs again
    // rather than staying pinned at it.
    const auto below = std::count_if(counts.begin(), counts.end(), [&](size_t c) { return c < size_t(max); });
    EXPECT_GT(below, 0);
    EXPECT_GT(std::count(counts.begin(), counts.end(), size_t(max)), 0);
    // The first six readings, 50, 100, 150, 196, 197 and 198, come from the file still filling and
    // are skipped. From then on a deletion may not take the count below 180.
    EXPECT_GE(*std::min_element(counts.begin() + 6, counts.end()), size_t(max * 9 / 10));

    // A later session with a smaller limit trims at its first cycle.
    log.Close();
    OpenWriter(log, path, omAppend, 50, ffoDeleteOldest);
    // One write must bring the file from up to 200 values to 50 or fewer, with the new cycle among
    // them.
    ASSERT_TRUE(WriteCycle(log, Cycle(700)));
    log.Close();
    LogContents read = ReadLog(path);
    ASSERT_TRUE(read.ok);
    ASSERT_LE(read.values[0].size(), 50u);
    EXPECT_EQ(read.values[0].back().value, 700.0);
    EXPECT_EQ(ValuesOf(read.values[0]), Range(701 - int(read.values[0].size()), 701));
}

TEST(LogFileFull, CopyAndClearSetsTheFullFileAsideUnderItsTime) {
    TempDir dir;
    const std::string path = dir.File("trend.otr");
    platform::ManualClock clock(platform::EncodeDateTime(2026, 3, 10, 12, 0, 0));
    CLog log(clock);
    OpenWriter(log, path, omCreate, 10, ffoCopyAndClear);
    for (int n = 0; n < 25; ++n) {
        ASSERT_TRUE(WriteCycle(log, Cycle(n))) << log.GetErrorText();
        // Cycle n is written at 12:00:00 plus n seconds. Cycle 10 finds ten values in the file, so
        // cycles 0 to 9 go aside as 120010 and cycle 10 starts the emptied log.
        clock.Advance(std::chrono::seconds(1));
    }
    log.Close();
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"trend.otr", "trend_full_2026-03-10_120010.otr",
                                                      "trend_full_2026-03-10_120020.otr"}));
    const std::pair<std::string, std::vector<double>> expected[] = {
        {"trend_full_2026-03-10_120010.otr", Range(0, 10)},
        {"trend_full_2026-03-10_120020.otr", Range(10, 20)},
        {"trend.otr", Range(20, 25)},
    };
    for (const auto& [name, values] : expected) {
        LogContents read = ReadLog(dir.File(name));
        ASSERT_TRUE(read.ok) << name;
        EXPECT_EQ(read.points, kHeader) << name;
        EXPECT_EQ(ValuesOf(read.values[0]), values) << name;
        ASSERT_EQ(read.values[1].size(), values.size()) << name;
        // The second point is compared sample by sample, so times and error flags must survive the
        // copying as well as the values.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE(SameSample(read.values[1][i], Cycle(int(values[i]))[1])) << name;
    }
}

TEST(LogFileFull, CopiesInTheSameSecondGetNumberedNames) {
    TempDir dir;
    const std::string path = dir.File("log.otr");
    platform::ManualClock clock(platform::EncodeDateTime(2026, 3, 10, 8, 5, 9));
    CLog log(clock);
    // With a limit of 1 and a clock that stands still, each write after the first sets a copy
    // aside in the same second: four cycles make three copies.
    OpenWriter(log, path, omCreate, 1, ffoCopyAndClear);
    for (int n = 0; n < 4; ++n) ASSERT_TRUE(WriteCycle(log, Cycle(n)));
    log.Close();
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"log.otr", "log_full_2026-03-10_080509.otr",
                                                      "log_full_2026-03-10_080509_2.otr",
                                                      "log_full_2026-03-10_080509_3.otr"}));
    // Numbering starts at 2 for the second copy, so _3 is the third and holds cycle 2.
    EXPECT_EQ(ValuesOf(ReadLog(dir.File("log_full_2026-03-10_080509_3.otr")).values[0]), Range(2, 3));
    EXPECT_EQ(ValuesOf(ReadLog(path).values[0]), Range(3, 4));
}
