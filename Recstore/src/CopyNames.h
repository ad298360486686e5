#pragma once
// The names of the copies set aside beside a log:
//   period files   <stem>_<period><ext>, the period being
//                  "2026-12-21" (day), "2026-W52" (ISO week), "2026-12" (month)
//   file-full      <stem>_full_<yyyy-mm-dd_hhnnss><ext>, the time of the copy
// with "_2", "_3", ... before the extension when the name is taken.
#include <string>

#include "BaseDataStorage.h"
#include "platform/DateTime.h"

namespace recstore {

// The period that a moment belongs to; "" for pfsNone.
std::string PeriodKey(ePeriodFileSaving saving, platform::TDateTime when);

// "<stem>_<tag><ext>" for path, or with "_<n>" after tag when n > 1.
std::string CopyPath(const std::string& logPath, const std::string& tag, int n);

std::string FullCopyTag(platform::TDateTime when);

}  // namespace recstore
