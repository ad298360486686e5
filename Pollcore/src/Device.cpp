/*
 * Stores one controller's settings and owns its groups and points, which the destructor frees. The
 * lists handed out hold borrowed pointers that are valid only while the device lives. The device
 * address is repeated in each point, so SetIndex and AddMeasPoint keep the copies equal to the low
 * 16 bits of m_Index.
 */
#include "Device.h"

CDevice::CDevice() : m_Name("?") {}

CDevice::~CDevice() {
    for (TDrawingGroup* g : m_DrawingGroups) delete g;
    for (CMeasurePoint* p : m_MeasPoints) delete p;
}

void CDevice::SetName(const std::string& name) { m_Name = name; }
std::string CDevice::GetName() const { return m_Name; }

void CDevice::SetIndex(int address) {
    m_Index = address;
    for (CMeasurePoint* p : m_MeasPoints) p->SetParentDeviceID(static_cast<unsigned short>(address));
}
int CDevice::GetIndex() const { return m_Index; }

void CDevice::SetDeviceType(eDeviceType type) { m_DeviceType = type; }
eDeviceType CDevice::GetDeviceType() const { return m_DeviceType; }
void CDevice::SetDeviceTypeStr(const std::string& modelCode) { m_DeviceTypeStr = modelCode; }
std::string CDevice::GetDeviceTypeStr() const { return m_DeviceTypeStr; }

void CDevice::GetDrawingGroups(TDrawingGroupList* out) const {
    if (!out) return;
    out->insert(out->end(), m_DrawingGroups.begin(), m_DrawingGroups.end());
}

void CDevice::AddDrawingGroup(TDrawingGroup* group) {
    if (group) m_DrawingGroups.push_back(group);
}

void CDevice::GetMeasPoints(TMeasPointList* out, int groupId) const {
    if (!out) return;
    for (CMeasurePoint* p : m_MeasPoints)
        if (groupId == -1 || p->GetGroupID() == groupId) out->push_back(p);
}

void CDevice::GetPollingPoints(TMeasPointList* out) const {
    if (!out) return;
    for (CMeasurePoint* p : m_MeasPoints)
        if (p->IsPolling()) out->push_back(p);
    SortPointsByIndexInLog(*out);
}

void CDevice::AddMeasPoint(CMeasurePoint* point) {
    if (!point) return;
    point->SetParentDeviceID(static_cast<unsigned short>(m_Index));
    m_MeasPoints.push_back(point);
}

CMeasurePoint* CDevice::GetMeasPoint(int groupId, int position) const {
    if (position < 0) return nullptr;
    int seen = 0;
    for (CMeasurePoint* p : m_MeasPoints) {
        if (p->GetGroupID() != groupId) continue;
        // Counts only the points of the wanted group: with points in groups 1, 2, 1, 2, group 2
        // and position 1 give the fourth point.
        if (seen++ == position) return p;
    }
    return nullptr;
}
