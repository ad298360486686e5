#pragma once
// Writes polling cycles into a log file: creating or continuing the file,
// one transaction per cycle, and the file-full and period operations.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "BaseDataStorage.h"
#include "FileOps.h"
#include "LogSchema.h"
#include "Sqlite.h"

namespace platform { class Clock; }

namespace recstore {

struct WriterSettings {
    int maxValues = 0;   // per point; 0 or less: no limit
    eFileFullOperation fullOperation = ffoDeleteOldest;
    ePeriodFileSaving period = pfsNone;
};

class LogWriter {
public:
    explicit LogWriter(platform::Clock& clock);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // A new file with the header points; an existing file at path is
    // replaced only once the new one is complete.
    bool Create(const std::string& path, const std::vector<LogPoint>& header, const WriterSettings& settings);
    // Continues the file at path (creates it when missing). Header points
    // that the file holds continue their values, others are added; an empty
    // header continues all the file's points.
    bool Append(const std::string& path, const std::vector<LogPoint>& header, const WriterSettings& settings);
    // One cycle: one sample per header point in header order (null: none for
    // that point). False when the cycle was not stored.
    bool Write(const TMeasDataList& values);
    void Close();

    bool IsOpen() const { return m_Db.IsOpen(); }
    // Every point the file holds, in file order.
    const std::vector<LogPoint>& FilePoints() const { return m_FilePoints; }
    // The last failure; a failed copy leaves the cycle written and says why here.
    const std::string& Error() const { return m_Error; }

private:
    struct Column {
        std::int64_t pointId = 0;
        std::int64_t count = 0;   // values the file holds for the point
    };

    bool Fail(const std::string& error);
    bool FailDb();
    bool BuildFile(const std::vector<LogPoint>& points, std::string& tempPath);
    bool OpenDb();
    void CloseDb();
    bool LoadState();
    bool MapHeader(const std::vector<LogPoint>& header);
    bool SetAsideAndClear(const std::string& tag);
    bool StoreCycle(const TMeasDataList& values, const std::string& periodKey);
    bool DeleteOldest(Column& column, std::int64_t& deleted);

    platform::Clock& m_Clock;
    std::string m_Path;
    FileIdentity m_Identity;   // the file open at m_Path
    WriterSettings m_Settings;
    SqliteDb m_Db;
    SqliteStmt m_Insert;
    SqliteStmt m_DeleteOldest;
    SqliteStmt m_SetMeta;
    SqliteStmt m_DeleteMeta;
    std::vector<LogPoint> m_FilePoints;
    std::vector<LogPoint> m_Header;
    std::vector<Column> m_Columns;   // one per header point
    std::int64_t m_NextCycle = 1;
    bool m_HasValues = false;
    std::string m_PeriodKey;   // period of the values in the file; "" when none
    std::chrono::steady_clock::time_point m_LastFlush{};
    std::string m_Error;
};

}  // namespace recstore
