/*
 * Keeps the identity, texts, scaling and drawing settings of one measured quantity, plus running
 * statistics of its samples. Plain setters only store their value; in particular they set no
 * change flag, so code that wants a new name, unit or pen saved must also set the matching DS_ bit
 * in the drawing settings. UpdateStatistics feeds the smallest, largest and average value without
 * keeping the samples.
 */
#include "MeasurePoint.h"

#include <algorithm>

namespace {
// Start values of the statistics: any first sample replaces them.
constexpr double kMinStart = 4294967295.0;   // 2^32 - 1
constexpr double kMaxStart = -268435455.0;   // -(2^28 - 1)
}  // namespace

CMeasurePoint::CMeasurePoint() : m_OnHint("Päällä"), m_OffHint("Pois") {
    // Until the first sample arrives, GetMinValue and GetMaxValue return these start values with
    // time 0.
    m_MinValue.value = kMinStart;
    m_MaxValue.value = kMaxStart;
}

CMeasurePoint::~CMeasurePoint() = default;

unsigned short CMeasurePoint::GetID() const { return m_ID; }
void CMeasurePoint::SetID(unsigned short id) { m_ID = id; }
unsigned short CMeasurePoint::GetGroupID() const { return m_GroupID; }
void CMeasurePoint::SetGroupID(unsigned short id) { m_GroupID = id; }
unsigned short CMeasurePoint::GetParentDeviceID() const { return m_ParentDeviceID; }
void CMeasurePoint::SetParentDeviceID(unsigned short address) { m_ParentDeviceID = address; }

std::string CMeasurePoint::GetName() const { return m_Name; }
void CMeasurePoint::SetName(const std::string& name) { m_Name = name; }
std::string CMeasurePoint::GetUnit() const { return m_Unit; }
void CMeasurePoint::SetUnit(const std::string& unit) { m_Unit = unit; }
std::string CMeasurePoint::GetOnHint() const { return m_OnHint; }
void CMeasurePoint::SetOnHint(const std::string& hint) { m_OnHint = hint; }
std::string CMeasurePoint::GetOffHint() const { return m_OffHint; }
void CMeasurePoint::SetOffHint(const std::string& hint) { m_OffHint = hint; }

double CMeasurePoint::GetDivisor() const { return m_Divisor; }
void CMeasurePoint::SetDivisor(double divisor) { m_Divisor = divisor; }
int CMeasurePoint::GetMask() const { return m_Mask; }
void CMeasurePoint::SetMask(int mask) { m_Mask = mask; }

bool CMeasurePoint::IsPolling() const { return m_Polling; }
void CMeasurePoint::SetPollint(bool polling) { m_Polling = polling; }

// The pointer leads into the point itself and is valid only while the point lives.
TDrawingSettings* CMeasurePoint::GetDrawingSettings() { return &m_DrawingSettings; }

long CMeasurePoint::GetCursorIndexOffset() const { return m_CursorIndexOffset; }
void CMeasurePoint::SetCursorIndexOffset(long offset) { m_CursorIndexOffset = offset; }
std::string CMeasurePoint::GetLogDeviceName() const { return m_LogDeviceName; }
void CMeasurePoint::SetLogDeviceName(const std::string& name) { m_LogDeviceName = name; }

void CMeasurePoint::UpdateStatistics(const TMeasData* sample) {
    if (!sample) return;
    const double v = sample->value;
    // Strict comparisons: an equal value keeps the time of its first occurrence.
    if (v < m_MinValue.value) {
        m_MinValue.value = v;
        m_MinValue.time = sample->time;
    }
    if (v > m_MaxValue.value) {
        m_MaxValue.value = v;
        m_MaxValue.time = sample->time;
    }
    // The count of samples, not the average's value, tells the first sample:
    // an average that is exactly 0.0 is an average like any other.
    ++m_SampleCount;
    // A double, so that the division below is not an integer one. Samples 4, 8, 9 give averages 4,
    // 6 and (6 * 2 + 9) / 3 = 7; for the first sample the old average is multiplied by 0 and drops
    // out.
    const double n = m_SampleCount;
    m_Average = (m_Average * (n - 1) + v) / n;
}

TMeasData CMeasurePoint::GetMinValue() const { return {m_MinValue.value, m_MinValue.time, false}; }
TMeasData CMeasurePoint::GetMaxValue() const { return {m_MaxValue.value, m_MaxValue.time, false}; }
double CMeasurePoint::GetAverage() const { return m_Average; }

bool CMeasurePoint::IsDigital() const { return false; }

// The sort is stable: points with equal indexes, such as new ones that all have 0, keep their
// order. The list must not contain null, as each pointer is followed.
void SortPointsByIndexInLog(TMeasPointList& points) {
    std::stable_sort(points.begin(), points.end(), [](CMeasurePoint* a, CMeasurePoint* b) {
        return a->GetDrawingSettings()->indexInLog < b->GetDrawingSettings()->indexInLog;
    });
}
