#pragma once
// A heating plant behind the points: outdoor temperature on a daily and
// yearly curve, supply water on a heating curve, return water below it, room
// temperature near its set point, valves and pumps following the load. A
// point's role comes from its (Finnish) name.
#include <cstdint>
#include <string>

#include "emulators/ControllerEmulator.h"

namespace emulators {

// Value of the point at plant time t (local TDateTime). Noise is a smooth
// function of seed, point and time, so equal inputs give equal values.
double PlantValue(const PointInfo& point, double t, uint32_t seed);

// The outdoor temperature at t (°C), shared by the keyword answers.
double OutdoorTemperature(double t, uint32_t seed);

}  // namespace emulators
