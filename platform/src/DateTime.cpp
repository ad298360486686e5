#include "platform/DateTime.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

namespace platform {
namespace {

constexpr long long kMsPerDay = 86400000LL;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day is the last day of the year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down to the
    // start of their 400-year era.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March. The 153/5 term follows the 31 and 30 day months: 1 April has month index
    // 1, and (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, 719468 the days from 1 March of year 0 to
    // 1970-01-01.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil: finds the era, the year in it, then month and day, again with
// years that start in March.
void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

// Comes to -25569; adding it to a TDateTime's day number gives days since 1970.
const long long kEpochDays = DaysFromCivil(1899, 12, 30);

// The shown range's first and last day, as conversions clamp to them.
constexpr double kFirstShownDay = -81081.0;   // 1678-01-01
constexpr double kEndShownDay = 132220.0;     // 2262-01-01

// Unix seconds of the UTC days 1678-01-02 and 2261-12-31: any zone's local
// time of these stays in the shown range.
constexpr double kFirstUnixSecond = (kFirstShownDay + 1 - 25569) * 86400.0;
constexpr double kLastUnixSecond = (kEndShownDay - 1 - 25569) * 86400.0;

// A TDateTime split into its day number and the time of day in microseconds.
// Before 1899-12-30 the fraction still counts forward from midnight
// (-1.25 is 29 December 1899, 06:00), as the class library has it. A time
// outside the shown range (NaN included) is taken as the range's nearer end,
// so nothing after this overflows.
void Split(TDateTime dt, long long& day, long long& usOfDay) {
    if (!(dt > kFirstShownDay - 1))   // the first day's times lie above the day before
        dt = kFirstShownDay;
    else if (dt > kEndShownDay)
        dt = kEndShownDay;
    const double whole = std::trunc(dt);
    day = static_cast<long long>(whole);
    usOfDay = std::llround(std::fabs(dt - whole) * 86400e6);
    if (usOfDay >= 86400000000LL) {
        usOfDay -= 86400000000LL;
        day += dt < 0 ? -1 : 1;
    }
}

TDateTime Join(long long day, double fractionOfDay) {
    // Before the epoch the fraction is taken away, to match Split: day -1 at 06:00 is -1 - 0.25 =
    // -1.25.
    return day >= 0 ? static_cast<double>(day) + fractionOfDay : static_cast<double>(day) - fractionOfDay;
}


std::time_t MakeLocalTime(int y, int m, int d, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime decide from the zone's rules whether daylight saving time applies.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Where TZ stood in the environment when the zone was last looked up.
// setenv, putenv, unsetenv and clearenv each change the environment array,
// TZ's slot in it or the text there, so comparing these finds any change of
// TZ without searching the environment (which cost more than the rest of a
// conversion).
class ZoneMark {
public:
    bool Unchanged() const {
        char** const env = environ;
        if (env != m_Env) return false;
        if (!env) return true;
        const char* const entry = env[m_Slot];
        return entry == m_Entry && (!entry || m_Text == entry);
    }

    void Take() {
        m_Env = environ;
        m_Slot = 0;
        m_Entry = nullptr;
        m_Text.clear();
        if (!m_Env) return;
        for (; m_Env[m_Slot]; ++m_Slot) {
            if (std::strncmp(m_Env[m_Slot], "TZ=", 3) == 0) {
                m_Entry = m_Env[m_Slot];
                m_Text = m_Entry;
                return;
            }
        }
    }

private:
    char** m_Env = nullptr;
    std::size_t m_Slot = 0;          // TZ's slot, or the end of the array without TZ
    const char* m_Entry = nullptr;   // what the slot held
    std::string m_Text;
};

// The Unix time of a local TDateTime: whole seconds and the microseconds
// after them. mktime looks at the zone's file on every call, which made
// reading a long log spend most of its time in the kernel; the start of the
// last hour converted is kept per thread, unless the clock changes inside
// that hour or TZ has changed since.
struct UnixTime {
    std::time_t seconds;
    long long micros;
};

UnixTime LocalToUnix(TDateTime dt) {
    struct Kept {
        long long day = 0;
        long long hour = -1;
        std::time_t start = 0;
        ZoneMark zone;
    };
    thread_local Kept kept;
    long long day, us;
    Split(dt, day, us);
    const long long hour = us / 3600000000LL;
    const long long rest = us % 3600000000LL;
    const UnixTime inHour{static_cast<std::time_t>(rest / 1000000), rest % 1000000};
    if (kept.hour == hour && kept.day == day && kept.zone.Unchanged())
        return {kept.start + inHour.seconds, inHour.micros};
    int y, m, d;
    CivilFromDays(day + kEpochDays, y, m, d);
    kept.zone.Take();
    const int h = static_cast<int>(hour);
    const std::time_t start = MakeLocalTime(y, m, d, h, 0, 0);
    if (MakeLocalTime(y, m, d, h, 59, 59) - start != 3599) {
        kept.hour = -1;
        const int second = static_cast<int>(inHour.seconds);
        return {MakeLocalTime(y, m, d, h, second / 60, second % 60), inHour.micros};
    }
    kept.day = day;
    kept.hour = hour;
    kept.start = start;
    return {start + inHour.seconds, inHour.micros};
}

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    // The date is not checked: 30 February of a common year comes out as 2 March.
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochDays;
    const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return Join(days, static_cast<double>(ms) / kMsPerDay);
}

DateTimeParts DecodeDateTime(TDateTime dt) {
    long long day, us;
    Split(dt, day, us);
    // Rounds to the nearest millisecond, so 29.9996 seconds reads as 30.000.
    long long ms = (us + 500) / 1000;
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += dt < 0 ? -1 : 1;
    }
    DateTimeParts p;
    CivilFromDays(day + kEpochDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    // 30 December 1899 was a Saturday (7).
    p.dayOfWeek = static_cast<int>(((day % 7 + 7) % 7 + 6) % 7 + 1);
    return p;
}

TDateTime FromTimePoint(std::chrono::system_clock::time_point tp) {
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(tp.time_since_epoch()).count();
    long long secs = us / 1000000, sub = us % 1000000;
    // Before 1970 the remainder is negative, so a second is borrowed: -1.5 s becomes second -2
    // plus 500000 microseconds.
    if (sub < 0) sub += 1000000, --secs;
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    const long long days = DaysFromCivil(tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1),
                                         static_cast<unsigned>(tm.tm_mday)) - kEpochDays;
    const double usOfDay = ((tm.tm_hour * 60.0 + tm.tm_min) * 60 + tm.tm_sec) * 1e6 + static_cast<double>(sub);
    return Join(days, usOfDay / 86400e6);
}

std::chrono::system_clock::time_point ToTimePoint(TDateTime dt) {
    using namespace std::chrono;
    const UnixTime t = LocalToUnix(dt);
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(t.seconds) + microseconds(t.micros)));
}

double ToUnixSeconds(TDateTime dt) {
    if (std::isnan(dt)) return dt;
    const UnixTime t = LocalToUnix(dt);
    return static_cast<double>(t.seconds) + static_cast<double>(t.micros) / 1e6;
}

TDateTime FromUnixSeconds(double seconds) {
    using namespace std::chrono;
    if (std::isnan(seconds)) return seconds;
    seconds = std::clamp(seconds, kFirstUnixSecond, kLastUnixSecond);
    const auto us = duration_cast<microseconds>(duration<double>(seconds));
    return FromTimePoint(system_clock::time_point(duration_cast<system_clock::duration>(us)));
}

TDateTime Now() { return FromTimePoint(std::chrono::system_clock::now()); }

std::string ShortDateFormat() { return "dd.mm.yyyy"; }
// Minutes are "nn" here, as "mm" stands for the month in the date pattern.
std::string LongTimeFormat() { return "hh:nn:ss"; }
std::string DateToStr(TDateTime dt) { return FormatDateTime("ddddd", dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime("tt", dt); }
std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }

}  // namespace platform
