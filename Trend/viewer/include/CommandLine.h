#pragma once
// The viewer's command-line keywords.
#include <string>
#include <vector>

struct TCommandLine {
    bool hasConnectionName = false;
    std::string connectionName;
    bool autoStart = false;           // "AUTOSTART" seen; only counts with a connection name
    std::string targetName;           // "TARGET=" (empty when none)
    std::string startFile;            // "FILE=", or a single bare parameter
    bool hasLogFile = false;
    std::string logFile;              // "LOGFILE="
};

// args[0] is the program's own path; it is examined like every other
// parameter. Keywords match in any case; values keep their case.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);
