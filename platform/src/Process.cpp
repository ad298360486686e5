#include "platform/Process.h"

#include "platform/Files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

std::string ProgramPath() {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string ProgramFolder() { return ExtractFileDir(ProgramPath()); }

std::string ModuleFolder(const void* addressInModule) {
    Dl_info info {};
    if (::dladdr(addressInModule, &info) == 0 || !info.dli_fname || !std::strchr(info.dli_fname, '/'))
        return ProgramFolder();
    // The folder the loader found the module in, not the one a link there
    // points to: a program folder that links its libraries keeps their
    // settings beside the links.
    std::error_code ec;
    const std::filesystem::path found = std::filesystem::absolute(info.dli_fname, ec);
    return ExtractFileDir(ec ? std::string(info.dli_fname) : found.lexically_normal().string());
}

namespace {

// The output file opened for appending, its folder made first; -1 with the
// reason in *error when it cannot be.
int OpenOutputFile(const std::string& path, std::string* error) {
    std::error_code ec;
    const std::string folder = ExtractFileDir(path);
    // The error code is ignored because the open below fails and reports the reason.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) *error = "Cannot open " + path + ": " + std::strerror(errno);
    return fd;
}

}  // namespace

StartResult StartProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& outputFile) {
    StartResult result;
    const int output = outputFile.empty() ? -1 : OpenOutputFile(outputFile, &result.outputError);
    // A bare name is looked for beside this program, not in PATH.
    const std::string path = program.find('/') == std::string::npos ? JoinPath(ProgramFolder(), program) : program;

    std::vector<char*> argv;
    // The pointers borrow from path and args, which outlive the spawn call.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (output >= 0) {
        // Actions run in the order added, so the copies must be made before the later step closes
        // output in the child.
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    }
    // Only standard input, output and error reach the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child would otherwise inherit the signals that this thread blocks and the process
    // ignores.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Without these flags both signal sets would have no effect.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (output >= 0) ::close(output);
    if (rc != 0) {
        // posix_spawn returns the error number itself, so errno is not used.
        result.error = "Cannot start " + path + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;
    result.pid = pid;
    // Reaped in the background so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        // Waits again if a signal interrupts the call.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return result;
}

}  // namespace platform
