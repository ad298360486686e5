#include "MessageLog.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Text.h"

namespace {

constexpr const char* CRLF = "\r\n";
constexpr size_t HEADER_RULE_LENGTH = 160;
constexpr char SUB = 26;

// Keeps each message on one line: "a\r\nb" is logged as "ab".
std::string WithoutLineBreaks(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != SUB) out += c;
    return out;
}

}  // namespace

TMessageLog::TMessageLog(ClockFn clock) : m_Clock(std::move(clock)) {
    if (!m_Clock) m_Clock = [] { return platform::Now(); };
}

TMessageLog::~TMessageLog() { Close(); }

// Gives an empty path when a whole component is "..": "logs/../x" is refused, "a..b" is accepted.
// Both slash kinds separate components.
std::string TMessageLog::PathBelow(const std::string& folder, const std::string& fileName) {
    size_t start = 0;
    while (start <= fileName.size()) {
        size_t end = fileName.find_first_of("/\\", start);
        if (end == std::string::npos) end = fileName.size();
        if (fileName.compare(start, end - start, "..") == 0 && end - start == 2) return "";
        start = end + 1;
    }
    return platform::JoinPath(folder, fileName);
}

bool TMessageLog::Open(const std::string& folder, const std::string& fileName) {
    // A log that is already open is kept, even if another name is given.
    if (IsOpen()) return true;
    m_Path = PathBelow(folder, fileName);
    if (m_Path.empty()) return false;
    const int fd = ::open(m_Path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // Held open for this program alone, as long as the log is open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_Fd = fd;
    const platform::TDateTime now = m_Clock();
    const std::string rule(HEADER_RULE_LENGTH, '*');
    const std::string header = std::string(CRLF) + rule + CRLF + "Yhteys aukaistu: " + platform::DateToStr(now) +
                               " " + platform::TimeToStr(now) + CRLF + rule + CRLF;
    // If the header can't be written, the log is closed again, so a failed Open leaves nothing
    // locked.
    if (!WriteBytes(platform::Utf8ToLatin1(header))) {
        Close();
        return false;
    }
    return true;
}

void TMessageLog::Close() {
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
}

void TMessageLog::Write(const std::string& text, bool sent) {
    if (!IsOpen()) return;
    const std::string line = std::string(sent ? "Lähetetty " : "Vastaanotettu ") +
                             platform::FormatDateTime("(hh.nn.ss): ", m_Clock()) + text;
    // A failed write loses the line without a message; the empty line
    // before a sent message belongs to it.
    WriteBytes((sent ? CRLF : "") + platform::Utf8ToLatin1(WithoutLineBreaks(line)) + CRLF);
}

bool TMessageLog::WriteBytes(const std::string& line) {
    // A line left unfinished by an earlier failure that could not be cut
    // back is ended first, so that this one starts on a line of its own.
    const std::string bytes = m_EndsMidLine ? CRLF + line : line;
    const off_t start = ::lseek(m_Fd, 0, SEEK_END);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_Fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done == bytes.size()) {
        m_EndsMidLine = false;
        return true;
    }
    // Written whole or not at all: a part is cut back to where it began.
    if (done > 0 && (start < 0 || ::ftruncate(m_Fd, start) != 0)) m_EndsMidLine = true;
    return false;
}
