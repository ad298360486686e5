/*
 * Reads, replaces, lists and names files through POSIX calls. A write goes to a temporary file in
 * the target's own folder and is renamed over the target once complete, so a reader sees the old
 * content or the new, not a mixture. The clean-up functions find what an interrupted write left
 * behind, so they depend on the same naming pattern as the write. The path helpers work on the
 * text alone and don't touch the disk. No state is shared between calls.
 */
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The reason comes from errno at the time of the call, so a caller that cleans up first has to
// save and restore errno around it.
void SetError(std::string* error, const std::string& what, const std::string& path) {
    if (error) *error = what + " '" + path + "': " + std::strerror(errno);
}

// The umask without changing it (umask() is process-wide and racy).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value is octal text: "0022" gives 022, which makes a new file 0666 & ~022 = 0644.
        // The number parser skips the blank after the colon.
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// A write may take only part of the data, so the loop goes on from the count done so far; an
// interrupted call is repeated. Empty data succeeds without a write.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

namespace {

// The temporary file beside path: "." + name + ".tmp" + six characters.
std::string TemporaryPrefix(const std::string& path) { return "." + ExtractFileName(path) + ".tmp"; }
// Must equal the number of X in the mkostemp template, or the clean-up mask no longer matches the
// files written.
constexpr size_t kTemporarySuffix = 6;

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& data, bool durable, std::string* error) {
    const std::string dir = ExtractFileDir(path);
    // The same folder keeps both names on one file system, which rename needs. For "/d/a.ini" the
    // template is "/d/.a.ini.tmpXXXXXX"; mkostemp puts the final name into this string, which the
    // later steps use.
    std::string tmpl = JoinPath(dir.empty() ? "." : dir, TemporaryPrefix(path) + "XXXXXX");
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "Cannot create a temporary file for", path);
        return false;
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat old {};
    // mkostemp makes the file with mode 0600 and fchmod ignores the umask, so the umask is applied
    // by hand for a new file.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    // Removes the temporary file, keeping the errno of the step that failed.
    auto discard = [&](const char* what) {
        const int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        SetError(error, what, path);
        return false;
    };
    auto fail = [&](const char* what) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return discard(what);
    };
    if (::fchmod(fd, mode) != 0) return fail("Cannot set the permissions of");
    if (!WriteAll(fd, data)) return fail("Cannot write");
    // The data must be on disk before the rename, or a power loss could leave the new name with
    // incomplete content.
    if (durable && ::fsync(fd) != 0) return fail("Cannot flush");
    // The descriptor is given up even when close fails, so this goes to discard; fail would close
    // it a second time.
    if (::close(fd) != 0) return discard("Cannot write");
    if (::rename(tmpl.c_str(), path.c_str()) != 0) return discard("Cannot replace");
    // Syncing the folder makes the rename itself lasting. The file is already replaced here, so
    // the outcome doesn't alter the result.
    if (durable) {
        const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

void RemoveAtomicWriteLeftovers(const std::string& path) {
    // The name is quoted so that it matches literally; the other overload takes a real mask, in
    // which wildcards work.
    RemoveAtomicWriteLeftovers(ExtractFileDir(path), FnmatchQuoted(ExtractFileName(path)));
}

void RemoveAtomicWriteLeftovers(const std::string& folder, const std::string& nameMask) {
    const std::string dir = folder.empty() ? "." : folder;
    const std::string mask = "." + nameMask + ".tmp" + std::string(kTemporarySuffix, '?');
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    // Names are collected first so the folder isn't changed while it is being read.
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (::fnmatch(mask.c_str(), name.c_str(), FNM_PERIOD) == 0) stale.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : stale) ::unlink(JoinPath(dir, name).c_str());
}

std::string FnmatchQuoted(const std::string& text) {
    std::string quoted;
    for (const char c : text) {
        // "a[1].txt" becomes "a\[1\].txt", which fnmatch takes as plain characters.
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    // Read directly: a stream opens a folder too and then reports its failed
    // read as an empty file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // The caller's string changes only after a complete read; on failure it keeps its old content.
    out = std::move(data);
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Without FNM_PERIOD a mask such as "*" also matches names that begin with a dot.
        if (::fnmatch(mask.c_str(), name.c_str(), 0) != 0) continue;
        struct stat st {};
        // stat follows links, so a link to a regular file is listed and a dangling one is not.
        if (::stat(JoinPath(folder, name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string TempFolder() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string StateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored, as the XDG rules ask.
    if (state && state[0] == '/') return JoinPath(state, "tarvix");
    const char* home = std::getenv("HOME");
    return JoinPath(home && *home ? home : TempFolder(), ".local/state/tarvix");
}

std::string ExtractFileDir(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    // A file directly under the root keeps "/" as its folder, since "" stands for a path without
    // one.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string ExtractFileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {
// Position of the extension's dot in path, npos when the file name has none.
size_t ExtDot(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension. A leading dot
    // does count, so ".x" is all extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    return dot;
}
}  // namespace

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const size_t dot = ExtDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

std::string ExtractFileExt(const std::string& path) {
    const size_t dot = ExtDot(path);
    return dot == std::string::npos ? "" : path.substr(dot);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace platform
