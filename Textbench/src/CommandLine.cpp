#include "CommandLine.h"

#include "platform/Convert.h"
#include "platform/Text.h"

namespace {

bool BeginsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The value after "KEY=": the argument from the given position on.
std::string From(const std::string& s, size_t position) { return s.size() > position ? s.substr(position) : ""; }

}  // namespace

void ParseCommandLine(const std::vector<std::string>& args, TSettings& s) {
    s.launch = true;
    for (const std::string& a : args) {
        // Case-sensitive but for AUTOSTART; "PORTABLE" counts as PORT= with "BLE".
        if (BeginsWith(a, "HOST")) {
            s.serverHost = From(a, 5);
            s.protocol = PROTOCOL_HOST_FROM_COMMAND_LINE;
        }
        if (BeginsWith(a, "LANG")) s.language = From(a, 5);
        if (BeginsWith(a, "LAUNCH")) s.launch = false;
        if (BeginsWith(a, "PORT")) s.serverPort = platform::StrToIntDef(From(a, 5), DEFAULT_SERVER_PORT);
        if (BeginsWith(a, "COMPORT")) s.cmdComPort = platform::StrToIntDef(From(a, 8), DEFAULT_CMD_COM_PORT);
        if (platform::AsciiUpper(a) == "AUTOSTART") {
            s.autoStart = true;
            s.startInquiry = false;
        }
    }
}
