#pragma once
// What the emulated modem says of itself (ATI, +CGMI, +CGMM, +CGMR, +CGSN),
// of its SIM (+CIMI) and of its network (+COPS).
namespace emulators {

constexpr const char* kManufacturer = "TARVIX";
constexpr const char* kModel = "GSM-EMU 900/1800";
constexpr const char* kRevision = "1.2.0";
constexpr const char* kImei = "356938035643809";
constexpr const char* kImsi = "244051234567890";
// The network it is registered in (+COPS): long and short name, numeric code.
constexpr const char* kOperatorLong = "Tarvix Net";
constexpr const char* kOperatorShort = "TARVIX";
constexpr const char* kOperatorNumeric = "24491";

}  // namespace emulators
