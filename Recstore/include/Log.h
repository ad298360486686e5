#pragma once
// CLog: the log file of measured values (".otr", an SQLite database).
// Writing: SetLogFile and the file-full and period settings, the header
// points with AddPoint, Open(omCreate or omAppend), then WriteValues once a
// polling cycle. Reading: SetLogFile, Open(omRead), GetPoints, ReadValues.
// An object is used from one thread at a time.
#include <memory>
#include <string>
#include <vector>

#include "BaseDataStorage.h"

namespace platform { class Clock; }

class CLog : public CBaseDataStorage {
public:
    CLog();
    // The clock decides the period changes and the names of the dated copies.
    explicit CLog(platform::Clock& clock);
    ~CLog() override;
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Settings, taken at the next Open.
    void SetLogFile(const std::string& path);
    void SetFileFullOperation(int operation);          // an eFileFullOperation
    void SetPeriodFileSaving(ePeriodFileSaving saving);
    void SetMaxValuePoints(int maxValues);             // per point; 0 or less: no limit
    bool IsOpen() const;

    bool Open(eOpenMode mode) override;
    void Close() override;
    void AddPoint(const std::string& deviceLabel, const std::string& name,
                  const std::string& unit, bool isNotLast) override;
    void ClearPoints() override;
    bool WriteValues(const TMeasDataList& values) override;
    std::string GetErrorText() const override;
    TMeasPointList* GetPoints() override;
    bool ReadValues(const TReadValuesCallback& callback, int tag, int batchCycles) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
