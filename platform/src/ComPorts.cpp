#include "platform/ComPorts.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::mutex& FolderMutex() {
    static std::mutex m;
    return m;
}

// Touch this only while holding FolderMutex.
std::string& ConfiguredFolder() {
    static std::string folder;
    return folder;
}

// n of "<prefix>n" with only digits after the prefix; 0 when the name is not so.
int NumberAfter(const std::string& name, size_t prefixLen) {
    // At most six digits, so the sum below stays far inside an int.
    if (name.size() <= prefixLen || name.size() - prefixLen > 6) return 0;
    int n = 0;
    for (size_t i = prefixLen; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Unlike Exists, this looks at the link itself and is true even when its target is gone.
bool LinkExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// The /dev entries "<prefix>k", sorted by k.
std::vector<std::pair<int, std::string>> DevNodes(const std::string& prefix) {
    std::vector<std::pair<int, std::string>> nodes;
    DIR* dir = ::opendir("/dev");
    if (!dir) return nodes;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind(prefix, 0) != 0) continue;
        // NumberAfter gives 0 both for "ttyS0" and for a name that is no number, so node 0 needs a
        // test of its own.
        const bool zero = name == prefix + "0";
        const int k = NumberAfter(name, prefix.size());
        if (k > 0 || zero) nodes.emplace_back(k, "/dev/" + name);
    }
    ::closedir(dir);
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

// Of the many ttyS nodes the kernel makes, only those with a UART behind
// them. sysfs tells without opening the port (an open raises DTR on real
// hardware); the ioctl is the fallback where sysfs does not say.
bool IsRealUart(const std::string& path) {
    std::string type;
    if (ReadWholeFile("/sys/class/tty/" + path.substr(path.rfind('/') + 1) + "/type", type) && !type.empty())
        return std::atoi(type.c_str()) != PORT_UNKNOWN;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct ss {};
    const bool real = ::ioctl(fd, TIOCGSERIAL, &ss) == 0 && ss.type != PORT_UNKNOWN;
    ::close(fd);
    return real;
}

// USB and ACM adapters, numbered after the highest ttyS node.
std::vector<std::pair<int, std::string>> AdapterPorts() {
    const auto ttyS = DevNodes("ttyS");
    // Node k is COM k+1, so the first free number is k+2: with ttyS3 as the highest node, adapters
    // start at COM5.
    int next = ttyS.empty() ? 1 : ttyS.back().first + 2;
    std::vector<std::pair<int, std::string>> ports;
    // The numbers run on from one prefix to the next, so plugging in a USB adapter moves the ACM
    // ports up by one.
    for (const char* prefix : {"ttyUSB", "ttyACM"})
        for (const auto& node : DevNodes(prefix)) ports.emplace_back(next++, node.second);
    return ports;
}

std::string LinkPath(int n, bool lower) {
    return JoinPath(PortFolder(), (lower ? "com" : "COM") + std::to_string(n));
}

}  // namespace

std::string PortFolder() {
    // A folder the program was given (its command line) is the one asked for;
    // the environment only stands in for a choice the program did not make.
    {
        std::lock_guard<std::mutex> lock(FolderMutex());
        if (!ConfiguredFolder().empty()) return ConfiguredFolder();
    }
    const char* env = std::getenv(kPortDirEnv);
    if (env && *env) return env;
    const char* home = std::getenv("HOME");
    if (home && *home) return JoinPath(home, ".config/tarvix/ports");
    return JoinPath(TempFolder(), "tarvix-ports");
}

void SetPortFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(FolderMutex());
    ConfiguredFolder() = folder;
}

std::string ComDevicePath(int n) {
    if (n < 1) return "";
    for (const bool lower : {false, true}) {
        // A link counts even when it dangles, so a published number does not slide to some other
        // device while its target is away.
        const std::string link = LinkPath(n, lower);
        if (LinkExists(link)) return link;
    }
    const std::string ttyS = "/dev/ttyS" + std::to_string(n - 1);
    if (Exists(ttyS)) return ttyS;
    for (const auto& port : AdapterPorts())
        if (port.first == n) return port.second;
    // Nothing was found; the conventional name is still returned, so the caller's open fails on a
    // meaningful path.
    return ttyS;
}

int ComNumber(const std::string& name) {
    std::string s = name;
    // Windows device syntax is accepted: "\\.\COM12:" loses its four leading characters and the
    // colon and gives 12.
    if (s.rfind("\\\\.\\", 0) == 0) s.erase(0, 4);
    if (!s.empty() && s.back() == ':') s.pop_back();
    if (s.size() < 4 || !EqualsNoCase(s.substr(0, 3), "COM")) return 0;
    return NumberAfter(s, 3);
}

std::string ComNameToDevicePath(const std::string& name) {
    const int n = ComNumber(name);
    return n > 0 ? ComDevicePath(n) : name;
}

std::vector<std::string> ListComPorts() {
    // The map also sorts by number, so COM2 is listed before COM10.
    std::map<int, std::string> ports;   // number -> device reached
    if (DIR* dir = ::opendir(PortFolder().c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            const int n = ComNumber(name);
            // ComNumber accepts device prefixes and a trailing colon, but LinkPath never builds
            // such names, so ComDevicePath would not find them.
            if (n <= 0 || name.find_first_of(":\\") != std::string::npos) continue;
            const std::string path = JoinPath(PortFolder(), name);
            // "COMn" wins over "comn" as ComDevicePath has it.
            if (Exists(path) && (!ports.count(n) || name[0] == 'C')) ports[n] = RealPath(path);
        }
        ::closedir(dir);
    }
    // Keeps a device from appearing twice: when link COM7 leads to /dev/ttyS0, that node is not
    // listed again as COM1.
    auto reached = [&](const std::string& device) {
        const std::string real = RealPath(device);
        return std::any_of(ports.begin(), ports.end(), [&](const auto& p) { return p.second == real; });
    };
    auto add = [&](int n, const std::string& device) {
        if (!ports.count(n) && !reached(device)) ports[n] = RealPath(device);
    };
    for (const auto& node : DevNodes("ttyS"))
        if (IsRealUart(node.second)) add(node.first + 1, node.second);
    for (const auto& port : AdapterPorts()) add(port.first, port.second);

    std::vector<std::string> names;
    for (const auto& p : ports) names.push_back("COM" + std::to_string(p.first));
    return names;
}

namespace {

// The same file: both paths reach one device (links followed).
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string LinkTarget(const std::string& link) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

bool PublishComLink(int n, const std::string& target, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    if (n < 1) {
        errno = EINVAL;
        return fail("Bad port number " + std::to_string(n));
    }
    const std::string folder = PortFolder();
    // Create the folder and its parents.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return fail("Cannot create " + part);
    }
    const std::string link = LinkPath(n, false);
    if (::symlink(target.c_str(), link.c_str()) == 0) return true;
    if (errno != EEXIST) return fail("Cannot create link " + link);
    // A name that leads to a device of someone else's is theirs; a link
    // left behind to a device that is gone, or to this very one, is taken over.
    if (Exists(link) && !SameFile(link, target)) {
        errno = EBUSY;
        if (error) *error = link + " already leads to " + LinkTarget(link) + ", a device in use by another program";
        return false;
    }
    // A link made beside it and renamed over the old one: no moment without a link.
    const std::string tmp = link + ".new" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(target.c_str(), tmp.c_str()) != 0) return fail("Cannot create link " + link);
    if (::rename(tmp.c_str(), link.c_str()) != 0) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("Cannot create link " + link);
    }
    return true;
}

bool RemoveComLink(int n, const std::string& target) {
    if (n < 1) return false;
    const std::string link = LinkPath(n, false);
    // Only while it is still ours: another program may have taken the name since.
    if (LinkTarget(link) != target) return true;
    return ::unlink(link.c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
