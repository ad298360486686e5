#pragma once
// Reads a log file: its points, then all its values in batches of cycles.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LogSchema.h"
#include "MeasData.h"
#include "Sqlite.h"

namespace recstore {

class LogReader {
public:
    // One batch: one list per file point in file order; progress 0..100.
    using BatchFn = std::function<void(std::vector<std::vector<TMeasData>>& batch, int progress)>;

    // Opens for reading only; a file that is not a log fails with nothing written.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_Db.IsOpen(); }
    const std::vector<LogPoint>& Points() const { return m_Points; }
    // Every value of every point, batchCycles cycles a batch, in writing
    // order; at least one call (progress 100) when the read succeeds.
    bool Read(int batchCycles, const BatchFn& batch);
    // Checks every value as Read does, keeping none: true when Read would
    // succeed on the file as it is now.
    bool Check();
    const std::string& Error() const { return m_Error; }

private:
    bool Fail(const std::string& error);
    bool Damaged(const std::string& why);

    SqliteDb m_Db;
    std::string m_Path;
    std::vector<LogPoint> m_Points;
    std::string m_Error;
};

}  // namespace recstore
