/*
 * Creates hidden temporary files beside a log, gives finished files another name, and answers what
 * a path names at the moment. A temporary name carries its maker's pid, which is how
 * RemoveStaleTemps tells the leftovers of ended processes from files still being built. Functions
 * that take an error string report failure through it and their result; the cleanup steps ignore
 * their own failures.
 */
#include "FileOps.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/Files.h"

namespace recstore {

namespace {

// Reads errno itself, so call it straight after the failing call, before another one can overwrite
// the value.
std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Temporary files for path are ".<name>.new-<pid>-<n>".
std::string TempPrefix(const std::string& path) { return "." + platform::ExtractFileName(path) + ".new-"; }

// Signal 0 delivers nothing and only tests the pid. A process of another user gives EPERM, not
// ESRCH, and so counts as running.
bool ProcessEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void RemoveStaleTemps(const std::string& path) {
    const std::string dir = platform::ExtractFileDir(path);
    const std::string folder = dir.empty() ? "." : dir;
    const std::string prefix = TempPrefix(path);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // The pid, then "-": the rest is the counter and perhaps a journal's suffix.
        const char* digits = name.c_str() + prefix.size();
        char* after = nullptr;
        errno = 0;
        const long pid = std::strtol(digits, &after, 10);
        // For "a.otr" the name ".a.otr.new-4711-0-journal" gives pid 4711, with after at the "-".
        // Zero and negative numbers are refused because kill would take them as process groups;
        // files of this process may still be in use.
        if (after == digits || *after != '-' || errno != 0 || pid <= 0 || pid == ::getpid()) continue;
        if (ProcessEnded(static_cast<pid_t>(pid))) stale.push_back(platform::JoinPath(folder, name));
    }
    ::closedir(d);
    // Unlinking waits until the listing is finished, so the folder does not change while readdir
    // walks it.
    for (const std::string& file : stale) ::unlink(file.c_str());
}

std::string CreateTempBeside(const std::string& path, std::string& error) {
    // Shared by all threads, so simultaneous calls in one process try different names.
    static std::atomic<unsigned> counter{0};
    const std::string dir = platform::ExtractFileDir(path);
    const std::string base = TempPrefix(path) + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate =
            platform::JoinPath(dir.empty() ? "." : dir, base + "-" + std::to_string(counter++));
        // O_EXCL makes a taken name fail with EEXIST instead of opening that file; the loop then
        // tries the next counter value.
        int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) {
            error = ErrnoText("cannot create a file beside", path);
            return {};
        }
    }
    error = "cannot create a file beside " + path + ": too many leftovers";
    return {};
}

void SyncFolderOf(const std::string& path) {
    const std::string dir = platform::ExtractFileDir(path);
    // A rename changes the folder's entries, so it is the folder that needs the fsync, not the
    // file.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool SetAside(const std::string& from, const std::string& to, bool& moved, std::string& error) {
    moved = false;
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EEXIST) {
        error = ErrnoText("cannot name the copy", to);
        return false;
    }
    // File systems without hard links (a FAT memory stick): move instead.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        moved = true;
        return true;
    }
    if (errno == EINVAL || errno == ENOSYS) {
        // No RENAME_NOREPLACE here: check, then move.
        if (PathExists(to)) {
            // The successful lstat in PathExists sets no errno, so it is set by hand for the
            // message.
            errno = EEXIST;
            error = ErrnoText("cannot name the copy", to);
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) == 0) {
            moved = true;
            return true;
        }
    }
    error = ErrnoText("cannot name the copy", to);
    return false;
}

void RemoveJournalFiles(const std::string& path) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
// name.
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsEmptyFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

bool IsSpecialFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// When stat fails, known stays false. Two such results compare equal, so look at known before
// trusting a match.
FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    FileIdentity id;
    if (::stat(path.c_str(), &st) != 0) return id;
    id.known = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

}  // namespace recstore
