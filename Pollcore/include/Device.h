#pragma once
// One controller on the line: address, model code, name, and the drawing
// groups and measurement points it owns.
#include <cstdint>
#include <string>
#include <vector>

#include "DrawingGroup.h"
#include "MeasurePoint.h"

enum eDeviceType : std::uint8_t {
    dtUnknown = 0,
};

class CDevice {
public:
    CDevice();
    ~CDevice();   // frees the groups, destroys every point
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    void SetName(const std::string& name);
    std::string GetName() const;
    // Also moves every point of the device to the new address (low 16 bits).
    void SetIndex(int address);
    int GetIndex() const;
    void SetDeviceType(eDeviceType type);
    eDeviceType GetDeviceType() const;
    void SetDeviceTypeStr(const std::string& modelCode);
    std::string GetDeviceTypeStr() const;

    // The Get* operations append to out (never empty it); a null out does nothing.
    void GetDrawingGroups(TDrawingGroupList* out) const;
    // Takes ownership; null is ignored.
    void AddDrawingGroup(TDrawingGroup* group);
    // Points of one group in list order; groupId -1 gives every point.
    void GetMeasPoints(TMeasPointList* out, int groupId) const;
    // Appends the polling points, then sorts the whole of out by indexInLog.
    void GetPollingPoints(TMeasPointList* out) const;
    // Sets the point's device address, then takes ownership; null is ignored.
    void AddMeasPoint(CMeasurePoint* point);
    // The point at a 0-based position among the points of one group; null when none.
    CMeasurePoint* GetMeasPoint(int groupId, int position) const;

private:
    int m_Index = 0;
    eDeviceType m_DeviceType = dtUnknown;
    std::string m_DeviceTypeStr;
    std::string m_Name;
    TDrawingGroupList m_DrawingGroups;
    TMeasPointList m_MeasPoints;
};

using TDeviceList = std::vector<CDevice*>;
