#pragma once
// A measurement point of a controller on the RS-232 line: a byte range of one
// device variable.
#include <cstdint>

#include "MeasurePoint.h"

class CSioMeasurePoint : public CMeasurePoint {
public:
    CSioMeasurePoint() = default;

    std::uint16_t GetNvIndex() const { return m_NvIndex; }
    void SetNvIndex(std::uint16_t index) { m_NvIndex = index; }
    // First and last byte of the value in the variable's data, counted from 0.
    std::uint16_t GetDataStartIndex() const { return m_DataStartIndex; }
    void SetDataStartIndex(std::uint16_t index) { m_DataStartIndex = index; }
    std::uint16_t GetDataEndIndex() const { return m_DataEndIndex; }
    void SetDataEndIndex(std::uint16_t index) { m_DataEndIndex = index; }

    // A point with a mask reads 10 when on and 0 when off.
    bool IsDigital() const override;

private:
    std::uint16_t m_NvIndex = 0;
    std::uint16_t m_DataStartIndex = 0;
    std::uint16_t m_DataEndIndex = 0;
};
