#include "Console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "MainWatch.h"

namespace {

bool OnTerminal() {
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
}

// The path of standard output when it is a regular file opened for
// appending; "" otherwise.
std::string AppendedLogPath(struct stat* info) {
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags == -1 || !(flags & O_APPEND)) return "";
    if (::fstat(STDOUT_FILENO, info) != 0 || !S_ISREG(info->st_mode)) return "";
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/fd/1", path, sizeof path - 1);
    if (n <= 0 || path[0] != '/') return "";
    return std::string(path, static_cast<size_t>(n));
}

// Moves a full log aside and goes on in a new one; standard error follows
// when it wrote to the same file.
void RotateFullLog() {
    struct stat out {};
    const std::string path = AppendedLogPath(&out);
    if (path.empty() || out.st_size < CONSOLE_LOG_LIMIT) return;
    struct stat err {};
    const bool errorToo = ::fstat(STDERR_FILENO, &err) == 0 && err.st_dev == out.st_dev && err.st_ino == out.st_ino;
    if (std::rename(path.c_str(), (path + ".1").c_str()) != 0) return;
    const int fresh = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fresh < 0) return;   // the lines go on into NAME.1
    ::dup2(fresh, STDOUT_FILENO);
    if (errorToo) ::dup2(fresh, STDERR_FILENO);
    ::close(fresh);
}

}  // namespace

void ConsoleLine(const char* text) {
    std::fprintf(stdout, "%s\n", text);
    mainwatch::OutputWritten();
}

void ConsoleFlush() {
    if (OnTerminal()) std::fflush(stdout);
}

void ConsoleFlushPending() {
    // Under the stream's lock, so no line is half in the old file.
    ::flockfile(stdout);
    std::fflush(stdout);
    RotateFullLog();
    ::funlockfile(stdout);
}

void ConsoleText(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}
