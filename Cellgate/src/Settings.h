#pragma once
// Defaults of the library, kept in "Cellgate.ini" beside it.
#include <string>

namespace cellgate {

constexpr const char* kSettingsFileName = "Cellgate.ini";
constexpr const char* kBuiltInPin = "6385";
constexpr const char* kBuiltInSca = "+358405202000";

std::string SettingsPath();
// The PIN and the service-centre number used when GSM_PortStart gets none.
std::string DefaultPin();
std::string DefaultSca();

}  // namespace cellgate
