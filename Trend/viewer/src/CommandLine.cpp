#include "CommandLine.h"

#include "platform/Text.h"

namespace {

// The value starts at a fixed position of the parameter as typed (the length
// of the keyword), wherever the keyword stood in it.
std::string ValueFrom(const std::string& param, size_t position) {
    return param.size() > position ? param.substr(position) : std::string();
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine cl;
    bool anyKeyword = false;
    for (const std::string& param : args) {
        const std::string upper = platform::AsciiUpper(param);
        if (upper.find("CONNECTIONNAME=") != std::string::npos) {
            cl.hasConnectionName = true;
            cl.connectionName = ValueFrom(param, 15);
            anyKeyword = true;
        }
        if (upper.find("TARGET=") != std::string::npos) {
            cl.targetName = ValueFrom(param, 7);
            anyKeyword = true;
        }
        if (upper.find("AUTOSTART") != std::string::npos) {
            cl.autoStart = true;
            anyKeyword = true;
        }
        if (upper.find("FILE=") != std::string::npos && upper.find("LOGFILE") == std::string::npos) {
            cl.startFile = ValueFrom(param, 5);
            anyKeyword = true;
        }
        if (upper.find("LOGFILE=") != std::string::npos) {
            cl.hasLogFile = true;
            cl.logFile = ValueFrom(param, 8);
            anyKeyword = true;
        }
    }
    // A file dropped on the program arrives as its only parameter.
    if (!anyKeyword && args.size() == 2) cl.startFile = args[1];
    return cl;
}
