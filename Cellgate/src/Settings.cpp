/*
 * Asks the INI file at each call and passes the built-in value as the fallback.
 */
#include "Settings.h"

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Process.h"

namespace cellgate {

std::string SettingsPath() {
    // Its address lies in this library, which points ModuleFolder here.
    static const int anchor = 0;
    return platform::JoinPath(platform::ModuleFolder(&anchor), kSettingsFileName);
}

std::string DefaultPin() {
    return platform::GetPrivateProfileString("Defaults", "Pin", kBuiltInPin, SettingsPath());
}

std::string DefaultSca() {
    return platform::GetPrivateProfileString("Defaults", "ServiceCentre", kBuiltInSca, SettingsPath());
}

}  // namespace cellgate
