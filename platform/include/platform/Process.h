#pragma once
// Programs beside the caller, and where the running code lives.
#include <string>
#include <vector>

namespace platform {

// Folder of the running program (from /proc/self/exe), without a trailing "/".
std::string ProgramFolder();
// Full path of the running program.
std::string ProgramPath();
// Folder of the shared object that contains the given address (dladdr): the
// folder it was loaded from, links not followed; the program folder when it
// cannot be told.
std::string ModuleFolder(const void* addressInModule);

struct StartResult {
    bool started = false;
    int pid = -1;
    std::string error;        // why it did not start
    std::string outputError;  // why the output file could not be opened
};

// Starts program (a path, or a name looked up in the caller's folder when it
// has no "/") with the given arguments through posix_spawn: no inherited
// descriptors beyond standard input, output and error, default signal
// handling. The caller keeps nothing of the child; it is reaped in the
// background so it never lingers as a zombie.
//
// With an output file, the child's standard output and error are appended
// to it (its folder is made when missing); when it cannot be opened the
// child writes to the caller's output instead, and outputError says why.
StartResult StartProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& outputFile = "");

}  // namespace platform
