#pragma once
// The simulator's command line: every argument from the program's own path
// on is tested against every keyword, a later argument overriding an
// earlier one.
#include <string>
#include <vector>

#include "Settings.h"

constexpr int DEFAULT_SERVER_PORT = 7600;
constexpr int DEFAULT_CMD_COM_PORT = 1;

void ParseCommandLine(const std::vector<std::string>& args, TSettings& settings);
