#pragma once
// The storage interface of the log library: what a writer or reader of
// measured values offers, independent of how the values are kept.
#include <functional>
#include <string>
#include <vector>

#include "MeasData.h"
#include "MeasurePoint.h"

enum eOpenMode : int { omRead = 0, omCreate = 1, omAppend = 2 };

// What happens when a point already holds the maximum number of values.
enum eFileFullOperation : int {
    ffoDeleteOldest = 0,   // "Poista vanhimpia mittauksia"
    ffoCopyAndClear = 1,   // "Tallenna kopio ja tyhjennä lokitiedosto"
};

// Moving the values of a finished period to a dated file beside the log.
enum ePeriodFileSaving : int { pfsNone = 0, pfsDaily = 1, pfsWeekly = 2, pfsMonthly = 3 };

// One batch of a read: tag is the first int given to ReadValues, lists holds
// one list per point of GetPoints in its order, progress runs 0..100. The
// samples belong to the log and are valid only during the call.
using TReadValuesCallback =
    std::function<void(int tag, const std::vector<TMeasDataList>& lists, int progress)>;

class CBaseDataStorage {
public:
    virtual ~CBaseDataStorage() = default;

    virtual bool Open(eOpenMode mode) = 0;
    virtual void Close() = 0;
    // Adds one header point; isNotLast is false only for the last point.
    virtual void AddPoint(const std::string& deviceLabel, const std::string& name,
                          const std::string& unit, bool isNotLast) = 0;
    virtual void ClearPoints() = 0;
    // One polling cycle: one sample per header point, in header order.
    virtual bool WriteValues(const TMeasDataList& values) = 0;
    // Why the last failing operation failed ("" after a success).
    virtual std::string GetErrorText() const = 0;
    // The file's points as they were at Open, owned by the storage and valid
    // until the next Open; null when the file has none.
    virtual TMeasPointList* GetPoints() = 0;
    // Reads every value; see TReadValuesCallback. batchCycles is the number of
    // cycles per batch (0 or less: the default). True when all was read.
    virtual bool ReadValues(const TReadValuesCallback& callback, int tag, int batchCycles) = 0;
};
