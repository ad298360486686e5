#pragma once
// What the emulated modem says of itself (ATI, +CGMI, +CGMM, +CGMR, +CGSN)
// and of its SIM (+CIMI).
namespace emulators {

constexpr const char* kManufacturer = "TARVIX";
constexpr const char* kModel = "GSM-EMU 900/1800";
constexpr const char* kRevision = "1.2.0";
constexpr const char* kImei = "356938035643809";
constexpr const char* kImsi = "244051234567890";

}  // namespace emulators
