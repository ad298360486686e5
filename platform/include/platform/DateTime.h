#pragma once
// The class library's date-time: a double of days since 30 December 1899,
// in local time; the fraction is the time of day.
#include <chrono>
#include <string>

namespace platform {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;   // 1 = Sunday ... 7 = Saturday, as DayOfWeek returns it
};

TDateTime Now();
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0, int millisecond = 0);
DateTimeParts DecodeDateTime(TDateTime dt);   // rounded to the millisecond

// The times this system shows: from 1 January 1678 up to 1 January 2262,
// the years a clock time point holds. Before 1899-12-30 the whole part of a
// TDateTime names the day, so day -81081 (1678-01-01) runs down to above
// -81082. A time read from outside (a log) is checked against this range
// before it is converted; NaN and the infinities are outside.
constexpr bool IsShownDateTime(TDateTime dt) { return dt > -81082.0 && dt < 132220.0; }

// Local time zone conversions. A time outside the shown range is taken as
// the range's nearer end (NaN as its first day); ToUnixSeconds and
// FromUnixSeconds hand NaN on as NaN. TZ is followed as mktime follows it.
TDateTime FromTimePoint(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point ToTimePoint(TDateTime dt);
// Seconds since the Unix epoch (UTC) for a local TDateTime, and back.
double ToUnixSeconds(TDateTime dt);
TDateTime FromUnixSeconds(double seconds);

// FormatDateTime of the class library for the codes this system uses:
//   d dd ddd dddd, m mm mmm mmmm (minutes right after h / hh), yy yyyy,
//   h hh, n nn, s ss, z zzz, am/pm, c (short date + long time),
//   ddddd (short date), tt (long time), t (short time), / and : separators,
//   "quoted" and 'quoted' text; letters are case-insensitive. Every other
//   character, letters that are no code included ("_#", "x"), is copied as
//   it stands. 12-hour clock when an am/pm code appears anywhere.
// The system short date format is "dd.mm.yyyy" and the long time format
// "hh:nn:ss" (the Finnish settings the system was made for).
std::string FormatDateTime(const std::string& format, TDateTime dt);

std::string ShortDateFormat();   // "dd.mm.yyyy"
std::string LongTimeFormat();    // "hh:nn:ss"
// DateToStr, TimeToStr and DateTimeToStr with the formats above.
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);

}  // namespace platform
