/*
 * Wraps CLog so that a test can write a header and cycles, or read a whole log, in single calls
 * that work on plain values. ReadLog copies what the read callback hands out into vectors that
 * outlive the log. The byte helpers go round CLog to save, damage or compare the raw file.
 */
#pragma once
// Shared pieces of the log library's tests: writing a log in one call and
// reading one back whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Log.h"
#include "testsupport/TempDir.h"

namespace recstore_test {

namespace fs = std::filesystem;

using testsupport::TempDir;

struct PointSpec {
    std::string device, name, unit;
    bool operator==(const PointSpec&) const = default;
};

// Clears first, so a reused log does not gather points. The last argument is true for each point
// except the final one.
inline void AddHeader(CLog& log, const std::vector<PointSpec>& points) {
    log.ClearPoints();
    for (size_t i = 0; i < points.size(); ++i)
        log.AddPoint(points[i].device, points[i].name, points[i].unit, i + 1 < points.size());
}

// One cycle of samples, one per point.
inline bool WriteCycle(CLog& log, std::vector<TMeasData> samples) {
    // The list holds pointers into the by-value samples, which live until WriteValues has
    // returned.
    TMeasDataList list;
    for (TMeasData& s : samples) list.push_back(&s);
    return log.WriteValues(list);
}

// When ok is false the other members may be empty or partly filled, so check it before indexing
// values.
struct LogContents {
    bool ok = false;
    std::vector<PointSpec> points;
    std::vector<std::vector<TMeasData>> values;   // per point
    std::vector<int> progress;
};

inline LogContents ReadLog(const std::string& path, int batchCycles = 0) {
    LogContents out;
    CLog log;
    log.SetLogFile(path);
    if (!log.Open(omRead)) return out;
    if (TMeasPointList* points = log.GetPoints()) {
        for (CMeasurePoint* p : *points) out.points.push_back({p->GetLogDeviceName(), p->GetName(), p->GetUnit()});
    }
    // Sized before reading, so a point without samples still has an empty entry to index.
    out.values.resize(out.points.size());
    out.ok = log.ReadValues(
        [&](int, const std::vector<TMeasDataList>& lists, int progress) {
            EXPECT_EQ(lists.size(), out.points.size());
            // The EXPECT above does not stop the callback, so both sizes bound the loop.
            for (size_t i = 0; i < lists.size() && i < out.values.size(); ++i)
                for (TMeasData* s : lists[i]) out.values[i].push_back(*s);
            out.progress.push_back(progress);
        },
        0, batchCycles);
    return out;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes can be read back by
    // the next one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline bool SameSample(const TMeasData& a, const TMeasData& b) {
    // NaN never equals itself, so two NaN values are matched explicitly.
    bool sameValue = (std::isnan(a.value) && std::isnan(b.value)) || a.value == b.value;
    return sameValue && a.time == b.time && a.error == b.error;
}

inline std::vector<double> ValuesOf(const std::vector<TMeasData>& samples) {
    std::vector<double> values;
    for (const TMeasData& s : samples) values.push_back(s.value);
    return values;
}

}  // namespace recstore_test
