/*
 * These tests hold the date conversions to fixed values, to mktime and to each other: day counts
 * to calendar parts, local times to Unix seconds and time points and back, and day counts to text.
 * Tests whose results depend on the time zone derive from one fixture, which sets TZ for the whole
 * process before each of them; the others use plain calendar arithmetic and run under whatever
 * zone is set. Several cases sit on a clock change or at the ends of the supported years.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

using namespace platform;
using namespace std::chrono;

// SetUp runs before each test, so a test may change TZ freely. There is no TearDown: the zone
// stays set for later tests in the process.
class Helsinki : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Helsinki", 1);
        tzset();
    }
};

TEST(DateTime, EncodesDaysSince1899) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 2, 29, 12), 45351.5);
    // Before day 0 the whole part counts backwards but the fraction still runs forward from
    // midnight: 29 December is -1 and 06:00 adds .25 to the magnitude, giving -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6), -1.25);
}

TEST(DateTime, DecodesToTheMillisecond) {
    const DateTimeParts p = DecodeDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 2);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59);
    EXPECT_EQ(p.millisecond, 999);
    EXPECT_EQ(p.dayOfWeek, 5);   // Thursday
    // Sunday counts as 1, so day 0, a Saturday, is 7.
    EXPECT_EQ(DecodeDateTime(0).dayOfWeek, 7);
    // Half a millisecond before midnight rounds into the next day.
    const DateTimeParts q = DecodeDateTime(EncodeDateTime(2023, 12, 31) + 1 - 0.4 / 86400000.0);
    EXPECT_EQ(q.year, 2024);
    EXPECT_EQ(q.hour, 0);
    const DateTimeParts r = DecodeDateTime(-1.25);
    EXPECT_EQ(r.day, 29);
    EXPECT_EQ(r.hour, 6);
}

TEST_F(Helsinki, TimePointsRoundTripAcrossDaylightSavingChanges) {
    // 2024-03-31 03:00 EET -> 04:00 EEST (01:00 UTC); 2024-10-27 04:00 EEST -> 03:00 EET (01:00 UTC).
    const sys_seconds spring = sys_days(2024y / March / 31) + 1h;
    const sys_seconds autumn = sys_days(2024y / October / 27) + 1h;
    // The cases stay out of the repeated hour, 03:00 to 04:00 on 27 October, where a local time
    // names two instants and the way back could not be checked. autumn + 1h is the first reading
    // after it.
    struct Case { system_clock::time_point tp; TDateTime local; } cases[] = {
        {spring - 1s, EncodeDateTime(2024, 3, 31, 2, 59, 59)},
        {spring, EncodeDateTime(2024, 3, 31, 4)},
        {autumn + 1h, EncodeDateTime(2024, 10, 27, 4)},
        {sys_days(2024y / January / 15) + 10h + 250ms, EncodeDateTime(2024, 1, 15, 12, 0, 0, 250)},
        {sys_days(2024y / July / 15) + 10h, EncodeDateTime(2024, 7, 15, 13)},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(FromTimePoint(c.tp), c.local, 1e-9) << FormatDateTime("dd.mm.yyyy hh:nn:ss", c.local);
        // The cast drops fractions of a millisecond, so rounding in the day count is tolerated but
        // a whole millisecond is not.
        EXPECT_EQ(duration_cast<milliseconds>(ToTimePoint(c.local) - c.tp).count(), 0)
            << FormatDateTime("dd.mm.yyyy hh:nn:ss", c.local);
    }
    // Helsinki was two hours ahead of UTC in January 1970, so 02:00 there is second zero.
    EXPECT_DOUBLE_EQ(ToUnixSeconds(EncodeDateTime(1970, 1, 1, 2)), 0.0);
    EXPECT_NEAR(FromUnixSeconds(1711846800.5), EncodeDateTime(2024, 3, 31, 4, 0, 0, 500), 1e-9);
}

// Local times convert as mktime converts them, a second at a time through
// whole hours, across both clock changes, and in another zone once TZ changes.
TEST_F(Helsinki, LocalTimesConvertAsMktimeAlsoAfterTheZoneChanges) {
    auto reference = [](int y, int mo, int d, int h, int mi, int s) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        // A negative flag lets mktime decide whether summer time applies; 0 would read July times
        // as standard time, an hour too late.
        tm.tm_isdst = -1;
        return static_cast<double>(std::mktime(&tm));
    };
    auto sweep = [&](int y, int mo, int d) {
        // Seven does not divide 60, so successive minutes are sampled at different seconds.
        for (int sec = 0; sec < 86400; sec += 7) {
            const int h = sec / 3600, mi = sec / 60 % 60, s = sec % 60;
            const TDateTime local = EncodeDateTime(y, mo, d, h, mi, s, 250);
            // mktime knows whole seconds only, so the 250 ms are added here; a quarter is exact in
            // binary, which allows the plain comparison below.
            const double expected = reference(y, mo, d, h, mi, s) + 0.25;
            const double got = ToUnixSeconds(local);
            // In the repeated hour of autumn either reading is a right one; the
            // skipped hour of spring has none.
            const bool exists = std::fabs(FromUnixSeconds(expected) - local) < 1e-8;
            if (got != expected && exists) {
                // ASSERT leaves only the lambda, so a failure ends this day's sweep and the next
                // one still runs.
                ASSERT_NEAR(FromUnixSeconds(got), local, 1e-8) << y << "-" << mo << "-" << d << " " << sec;
            }
        }
    };
    sweep(2024, 3, 31);
    sweep(2024, 10, 27);
    sweep(2024, 7, 1);
    const TDateTime noon = EncodeDateTime(2024, 7, 1, 12, 30);
    EXPECT_DOUBLE_EQ(ToUnixSeconds(noon), reference(2024, 7, 1, 12, 30, 0));
    setenv("TZ", "America/St_Johns", 1);
    tzset();
    EXPECT_DOUBLE_EQ(ToUnixSeconds(noon), reference(2024, 7, 1, 12, 30, 0));
    sweep(2024, 7, 1);
    setenv("TZ", "Europe/Helsinki", 1);
    tzset();
}

// Each kind of change of TZ is followed, also within the hour kept from the
// last conversion.
TEST_F(Helsinki, EveryWayOfChangingTheZoneIsFollowed) {
    const TDateTime noon = EncodeDateTime(2024, 7, 1, 12, 30);
    const double helsinki = 1719826200;   // 09:30 UTC
    // putenv puts this very array into the environment instead of a copy, so it must be writable
    // and outlive the call.
    static char stJohns[] = "TZ=America/St_Johns";
    EXPECT_DOUBLE_EQ(ToUnixSeconds(noon), helsinki);
    // No tzset follows here or below: the conversion itself has to notice the new zone.
    putenv(stJohns);
    // 12:30 is 15:00 UTC at St John's summer offset of -2:30, 5.5 hours after Helsinki's 09:30
    // UTC.
    EXPECT_DOUBLE_EQ(ToUnixSeconds(noon), helsinki + 5.5 * 3600);
    unsetenv("TZ");
    setenv("TZ", "UTC", 1);
    EXPECT_DOUBLE_EQ(ToUnixSeconds(noon), helsinki + 3 * 3600);
    setenv("TZ", "Europe/Helsinki", 1);
    EXPECT_DOUBLE_EQ(ToUnixSeconds(noon), helsinki);
}

// Times are shown from 1678 to the end of 2261; outside that every
// conversion takes the nearer end and none overflows.
TEST_F(Helsinki, TimesOutsideTheShownYearsConvertWithoutOverflow) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TDateTime first = EncodeDateTime(1678, 1, 1), end = EncodeDateTime(2262, 1, 1);
    // first is negative, so first - 0.99 is still 1 January 1678, at 23:45:36, and is shown. The
    // upper end is exclusive.
    struct Case { TDateTime dt; bool shown; } cases[] = {
        {first, true}, {first - 0.99, true}, {EncodeDateTime(1677, 12, 31, 23, 59, 59), false},
        {EncodeDateTime(2261, 12, 31, 23, 59, 59), true}, {end, false}, {EncodeDateTime(2300, 1, 1), false},
        {1e300, false}, {-1e300, false}, {inf, false}, {-inf, false}, {nan, false}, {EncodeDateTime(2026, 6, 1), true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsShownDateTime(c.dt), c.shown) << c.dt;

    const double firstSeconds = ToUnixSeconds(first), endSeconds = ToUnixSeconds(end);
    EXPECT_LT(firstSeconds, -9.2e9);
    EXPECT_GT(endSeconds, 9.1e9);
    for (TDateTime late : {EncodeDateTime(2300, 1, 1), 1e300, inf}) {
        EXPECT_DOUBLE_EQ(ToUnixSeconds(late), endSeconds) << late;
        EXPECT_EQ(ToTimePoint(late), ToTimePoint(end)) << late;
        EXPECT_EQ(DecodeDateTime(late).year, 2262) << late;
    }
    // NaN has no nearer end; time points and calendar parts take the first one for it, while the
    // conversions to and from seconds below pass it through.
    for (TDateTime early : {EncodeDateTime(1600, 1, 1), -1e300, -inf, nan}) {
        EXPECT_EQ(ToTimePoint(early), ToTimePoint(first)) << early;
        EXPECT_EQ(DecodeDateTime(early).year, 1678) << early;
    }
    EXPECT_DOUBLE_EQ(ToUnixSeconds(-1e300), firstSeconds);
    EXPECT_TRUE(std::isnan(ToUnixSeconds(nan)));
    EXPECT_TRUE(std::isnan(FromUnixSeconds(nan)));
    // The tolerance admits results from two days before the end up to the end itself, but none
    // past it.
    for (double seconds : {1e300, inf, 1e11}) EXPECT_NEAR(FromUnixSeconds(seconds), end - 1, 1.0) << seconds;
    for (double seconds : {-1e300, -inf, -1e11}) EXPECT_NEAR(FromUnixSeconds(seconds), first + 1, 1.0) << seconds;
    EXPECT_EQ(FormatDateTime("yyyy", 1e300), "2262");
}

TEST_F(Helsinki, NowFollowsTheSystemClock) {
    const double before = ToUnixSeconds(Now());
    const double sys = duration<double>(system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(before, sys, 5.0);
}

TEST(FormatDateTime, TheCodesTheSystemUses) {
    // Month, day, hour, minute and second all differ and have one digit, so a swapped field or
    // missing padding shows in the text.
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
    // mm means minutes after an hour code and the month elsewhere, as "DD.MM hh:mm" shows; nn is
    // minutes in either place. A slash prints the date separator, here a dot, and quoted text is
    // copied without its quotes.
    struct Case { const char* format; const char* text; } cases[] = {
        {"DD.MM.YY HH:mm:ss", "05.03.24 07:08:09"},
        {"dd.mm.yyyy hh:nn:ss", "05.03.2024 07:08:09"},
        {"_#yyyy-mm-dd", "_#2024-03-05"},
        {"(hh.mm.ss)", "(07.08.09)"},
        {"DD.MM hh:mm", "05.03 07:08"},
        {"d.m.yy h:n:s", "5.3.24 7:8:9"},
        {"hh:nn:ss.zzz", "07:08:09.045"},
        {"ddd dddd mmm mmmm", "ti tiistai maalis maaliskuu"},
        {"dd/mm/yyyy", "05.03.2024"},
        {"\"hh\" 'mm' hh", "hh mm 07"},
        {"h:nn am/pm", "7:08 am"},
        {"ddddd tt", "05.03.2024 07:08:09"},
        {"c", "05.03.2024 07:08:09"},
        {"x-q!", "x-q!"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, dt), c.text) << c.format;
    // At midnight exactly, "c" leaves the time out.
    EXPECT_EQ(FormatDateTime("c", EncodeDateTime(2024, 3, 5)), "05.03.2024");
    EXPECT_EQ(FormatDateTime("h AM/PM", EncodeDateTime(2024, 3, 5, 13)), "1 PM");
    EXPECT_EQ(ShortDateFormat(), "dd.mm.yyyy");
    EXPECT_EQ(LongTimeFormat(), "hh:nn:ss");
    EXPECT_EQ(DateToStr(dt), "05.03.2024");
    EXPECT_EQ(TimeToStr(dt), "07:08:09");
    EXPECT_EQ(DateTimeToStr(dt), "05.03.2024 07:08:09");
}
