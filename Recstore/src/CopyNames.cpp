/*
 * Builds the names for copies kept beside a log. PeriodKey gives moments of the same period the
 * same text, and that text or the one from FullCopyTag goes into CopyPath as tag. Nothing here
 * looks at the disk, so finding a free n is left to the caller.
 */
#include "CopyNames.h"

#include <cmath>
#include <cstdio>

#include "platform/Files.h"

namespace recstore {

namespace {

// ISO 8601 week: the week with the year's first Thursday is week 1.
void IsoWeek(platform::TDateTime when, int& isoYear, int& week) {
    const double day = std::floor(when);
    // 30 December 1899 was a Saturday: Monday 0 ... Sunday 6.
    const int weekday = static_cast<int>(std::fmod(std::fmod(day + 5.0, 7.0) + 7.0, 7.0));
    // The week's Thursday decides its year. Friday 1 January 2027 has weekday 4, so its Thursday
    // is 31 December 2026, 364 days after that year's first day: week 53 of 2026.
    const double thursday = day - weekday + 3;
    isoYear = platform::DecodeDateTime(thursday).year;
    const double firstJan = std::floor(platform::EncodeDateTime(isoYear, 1, 1));
    week = static_cast<int>((thursday - firstJan) / 7.0) + 1;
}

}  // namespace

std::string PeriodKey(ePeriodFileSaving saving, platform::TDateTime when) {
    switch (saving) {
    case pfsDaily:
        return platform::FormatDateTime("yyyy-mm-dd", when);
    case pfsWeekly: {
        int isoYear = 0, week = 0;
        IsoWeek(when, isoYear, week);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-W%02d", isoYear, week);
        return text;
    }
    case pfsMonthly:
        return platform::FormatDateTime("yyyy-mm", when);
    case pfsNone:
        break;
    }
    return {};
}

std::string CopyPath(const std::string& logPath, const std::string& tag, int n) {
    const std::string ext = platform::ExtractFileExt(logPath);
    const std::string stem = logPath.substr(0, logPath.size() - ext.size());
    std::string path = stem + "_" + tag;
    if (n > 1) path += "_" + std::to_string(n);
    return path + ext;
}

std::string FullCopyTag(platform::TDateTime when) {
    return "full_" + platform::FormatDateTime("yyyy-mm-dd_hhnnss", when);
}

}  // namespace recstore
