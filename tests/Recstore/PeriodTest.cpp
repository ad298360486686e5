/*
 * Checks how a log splits its file by day, week or month, with a manual clock in place of real
 * time so that a period can end on demand. The parameterized test writes four cycles across one
 * midnight and then looks at which files exist and which values each holds. The second test
 * spreads its cycles over several sessions on one file. Both move the clock and the sample time
 * together before each write.
 */
#include "LogTestSupport.h"
#include "platform/Clock.h"

using namespace recstore_test;

namespace {

const std::vector<PointSpec> kHeader = {{"Alakerta (TX100)", "Ulkolämpötila", "°C"}};

struct PeriodCase {
    ePeriodFileSaving saving;
    int year, month, day;   // the day whose 23:58 starts the writing
    std::string copy;       // the dated file after midnight, "" for none
};

std::string CaseName(const ::testing::TestParamInfo<PeriodCase>& info) {
    // Indexed by the enum value, so the order must match ePeriodFileSaving. The date is part of
    // the name because suite names must be unique and one kind occurs with several dates.
    static const char* const kinds[] = {"None", "Daily", "Weekly", "Monthly"};
    const PeriodCase& c = info.param;
    return std::string(kinds[c.saving]) + "_" + std::to_string(c.year) + "_" + std::to_string(c.month) + "_" +
           std::to_string(c.day);
}

class LogPeriod : public ::testing::TestWithParam<PeriodCase> {};

// The clock moves first, so the log sees the new date while it handles this very cycle. A failed
// ASSERT leaves just this helper; the calling test runs on.
void WriteAt(CLog& log, platform::ManualClock& clock, platform::TDateTime when, double value) {
    clock.SetLocalNow(when);
    ASSERT_TRUE(WriteCycle(log, {TMeasData{value, when, false}})) << log.GetErrorText();
}

}  // namespace

TEST_P(LogPeriod, PeriodChangeMovesItsValuesToADatedFile) {
    const PeriodCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("trend.otr");
    const platform::TDateTime start = platform::EncodeDateTime(c.year, c.month, c.day, 23, 58, 0);
    platform::ManualClock clock(start);
    CLog log(clock);
    log.SetLogFile(path);
    log.SetPeriodFileSaving(c.saving);
    AddHeader(log, kHeader);
    ASSERT_TRUE(log.Open(omCreate));
    // One day is 1.0, so minute / 1440.0 steps by a minute: 23:58, 23:59, 00:00 and 00:01. Values
    // 0 and 1 fall before midnight, 2 and 3 after it.
    for (int minute = 0; minute < 4; ++minute) WriteAt(log, clock, start + minute / 1440.0, minute);
    log.Close();

    // Midnight did not end the period here, so all four values must stay in the one file.
    if (c.copy.empty()) {
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"trend.otr"});
        EXPECT_EQ(ValuesOf(ReadLog(path).values[0]), (std::vector<double>{0, 1, 2, 3}));
        return;
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"trend.otr", c.copy}));
    LogContents before = ReadLog(dir.File(c.copy));
    ASSERT_TRUE(before.ok);
    EXPECT_EQ(before.points, kHeader);
    EXPECT_EQ(ValuesOf(before.values[0]), (std::vector<double>{0, 1}));
    EXPECT_EQ(ValuesOf(ReadLog(path).values[0]), (std::vector<double>{2, 3}));
}

// 2026-03-15 is a Sunday, so the week ends at that midnight, while 2026-03-10 is a Tuesday and its
// week goes on. 2027-01-03 is the Sunday of ISO week 53 of 2026, so the name carries the year of
// the week, not of the date.
INSTANTIATE_TEST_SUITE_P(Changes, LogPeriod,
                         ::testing::Values(PeriodCase{pfsDaily, 2026, 3, 10, "trend_2026-03-10.otr"},
                                           PeriodCase{pfsWeekly, 2026, 3, 15, "trend_2026-W11.otr"},
                                           PeriodCase{pfsWeekly, 2027, 1, 3, "trend_2026-W53.otr"},
                                           PeriodCase{pfsWeekly, 2026, 3, 10, ""},
                                           PeriodCase{pfsMonthly, 2026, 1, 31, "trend_2026-01.otr"},
                                           PeriodCase{pfsMonthly, 2026, 3, 10, ""},
                                           PeriodCase{pfsNone, 2026, 1, 31, ""}),
                         CaseName);

TEST(LogPeriodRestart, APeriodThatEndedWhileClosedIsSetAsideAtTheFirstCycle) {
    TempDir dir;
    const std::string path = dir.File("trend.otr");
    platform::ManualClock clock(platform::EncodeDateTime(2026, 3, 10, 9, 0, 0));
    // During Open the clock still shows the time of the session before; it jumps in WriteAt. The
    // log ends with the lambda, without an explicit Close.
    auto session = [&](eOpenMode mode, platform::TDateTime when, double value) {
        CLog log(clock);
        log.SetLogFile(path);
        log.SetPeriodFileSaving(pfsDaily);
        AddHeader(log, kHeader);
        ASSERT_TRUE(log.Open(mode));
        WriteAt(log, clock, when, value);
    };
    session(omCreate, platform::EncodeDateTime(2026, 3, 10, 9, 0, 0), 1);
    session(omAppend, platform::EncodeDateTime(2026, 3, 10, 17, 0, 0), 2);   // same day: no copy
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"trend.otr"});
    // The copy is named after the day its values belong to, 10 March, not after the day it is set
    // aside, and the skipped 11 March leaves no file.
    session(omAppend, platform::EncodeDateTime(2026, 3, 12, 7, 0, 0), 3);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"trend.otr", "trend_2026-03-10.otr"}));
    EXPECT_EQ(ValuesOf(ReadLog(dir.File("trend_2026-03-10.otr")).values[0]), (std::vector<double>{1, 2}));
    EXPECT_EQ(ValuesOf(ReadLog(path).values[0]), (std::vector<double>{3}));
}
