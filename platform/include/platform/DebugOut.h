#pragma once
// The process-wide sink of developer traces (in place of the debugger output).
// Silent by default; written to standard error when TARVIX_DEBUG is set to a
// non-empty value other than "0"; tests capture it with SetDebugCapture.
#include <functional>
#include <string>

namespace platform {

constexpr const char* kDebugEnv = "TARVIX_DEBUG";

void OutputDebugString(const std::string& text);

using DebugCapture = std::function<void(const std::string&)>;
// Installs a capture (replacing any earlier one); an empty function removes it.
void SetDebugCapture(DebugCapture capture);

}  // namespace platform
