#pragma once
// One measured quantity of a device. Plug-ins derive their own point class
// from CMeasurePoint; Pollcore destroys those points through the virtual
// destructor.
#include <string>
#include <vector>

#include "DrawingSettings.h"
#include "MeasData.h"

class CMeasurePoint {
public:
    CMeasurePoint();
    virtual ~CMeasurePoint();
    CMeasurePoint(const CMeasurePoint&) = delete;
    CMeasurePoint& operator=(const CMeasurePoint&) = delete;

    unsigned short GetID() const;
    void SetID(unsigned short id);
    unsigned short GetGroupID() const;
    void SetGroupID(unsigned short id);
    unsigned short GetParentDeviceID() const;
    void SetParentDeviceID(unsigned short address);

    std::string GetName() const;
    void SetName(const std::string& name);
    std::string GetUnit() const;
    void SetUnit(const std::string& unit);
    std::string GetOnHint() const;
    void SetOnHint(const std::string& hint);
    std::string GetOffHint() const;
    void SetOffHint(const std::string& hint);

    double GetDivisor() const;
    void SetDivisor(double divisor);
    int GetMask() const;
    void SetMask(int mask);

    bool IsPolling() const;
    void SetPollint(bool polling);   // sic: the name the whole system uses

    // The point's own record; callers change its fields in place.
    TDrawingSettings* GetDrawingSettings();

    long GetCursorIndexOffset() const;
    void SetCursorIndexOffset(long offset);
    std::string GetLogDeviceName() const;
    void SetLogDeviceName(const std::string& name);

    // Adds one sample to the smallest, largest and running average; the
    // sample's error flag is not looked at.
    void UpdateStatistics(const TMeasData* sample);
    TMeasData GetMinValue() const;
    TMeasData GetMaxValue() const;
    double GetAverage() const;

    // CMeasurePoint answers false; a plug-in's point decides for itself.
    virtual bool IsDigital() const;

protected:
    unsigned int m_SampleCount = 0;
    unsigned short m_ID = 0;
    unsigned short m_GroupID = 0;
    unsigned short m_ParentDeviceID = 0;
    std::string m_Name;
    int m_Mask = 0;
    std::string m_Unit;
    std::string m_OnHint;
    std::string m_OffHint;
    double m_Divisor = 1.0;
    TMeasData m_MinValue;
    TMeasData m_MaxValue;
    double m_Average = 0.0;
    TDrawingSettings m_DrawingSettings;
    bool m_Polling = false;
    std::string m_LogDeviceName;
    long m_CursorIndexOffset = 0;
};

using TMeasPointList = std::vector<CMeasurePoint*>;

// Sorts by drawing settings' indexInLog, ascending (polling lists, log columns).
void SortPointsByIndexInLog(TMeasPointList& points);
