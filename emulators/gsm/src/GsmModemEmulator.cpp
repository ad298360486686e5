#include "emulators/GsmModemEmulator.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "platform/Text.h"

namespace emulators {
namespace {

constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kEscape = 27;
constexpr int kSplitBaud = 38400;   // pace of the split-bytes fault
constexpr size_t kMaxBody = 160;

// Splits "a,\"b,c\",d" at commas outside quotes and drops the quotes.
std::vector<std::string> Params(const std::string& text) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) out.emplace_back();
        else out.back().push_back(c);
    }
    return out;
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%y/%m/%d,%H:%M:%S+08", &tm);
    return buffer;
}

std::string Line(const std::string& text) { return "\r\n" + text + "\r\n"; }

}  // namespace

GsmModemEmulator::GsmModemEmulator() : GsmModemEmulator(Options{}) {}

GsmModemEmulator::GsmModemEmulator(Options options)
    : m_Options(std::move(options)), m_Clock(m_Options.clock ? m_Options.clock : &platform::SystemClock()) {
    m_Pin = m_Options.simPin;
    PowerOn();
}

GsmModemEmulator::~GsmModemEmulator() { Stop(); }

bool GsmModemEmulator::Start(std::string* error) {
    if (!m_Line.OpenPty(error)) return false;
    m_Stop = false;
    m_Thread = std::thread(&GsmModemEmulator::Run, this);
    return true;
}

bool GsmModemEmulator::PublishComLink(int comNumber, std::string* error) {
    return m_Line.PublishComLink(comNumber, error);
}

void GsmModemEmulator::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Line.Wake();
    if (m_Thread.joinable()) m_Thread.join();
    m_Line.Close();
}

std::string GsmModemEmulator::PeerPath() const { return m_Line.PeerPath(); }

void GsmModemEmulator::PowerOn() {
    m_Echo = true;
    m_TextMode = false;
    m_CnmiMt = 0;
    m_Cnmi = "0,0,0,0";
    m_Sca = m_Options.simSca;
    m_LineBuffer.clear();
    m_InBody = false;
    m_Body.clear();
    m_SimUnlocked = false;
}

SimState GsmModemEmulator::Sim() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_PukLocked) return SimState::PukRequired;
    return m_Pin.empty() || m_SimUnlocked ? SimState::Ready : SimState::PinRequired;
}

void GsmModemEmulator::InjectIncoming(const std::string& number, const std::string& text, Delivery when) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Stored m{number, Utf8ToGsm(text), false};
        (when == Delivery::Now ? m_Incoming : m_InsideNext).push_back(m);
    }
    m_Line.Wake();
}

void GsmModemEmulator::StoreUnread(const std::string& number, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Storage.push_back({number, Utf8ToGsm(text), false});
}

std::vector<GsmSentMessage> GsmModemEmulator::Sent() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Sent;
}

bool GsmModemEmulator::WaitForSent(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout, [&] { return m_Sent.size() >= count; });
}

std::vector<std::string> GsmModemEmulator::Commands() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Commands;
}

bool GsmModemEmulator::WaitForCommand(const std::string& line, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout,
                              [&] { return std::find(m_Commands.begin(), m_Commands.end(), line) != m_Commands.end(); });
}

int GsmModemEmulator::PinEntries() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PinEntries;
}

std::string GsmModemEmulator::Cnmi() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Cnmi;
}

size_t GsmModemEmulator::UnreadCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<size_t>(std::count_if(m_Storage.begin(), m_Storage.end(), [](const Stored& m) { return !m.read; }));
}

void GsmModemEmulator::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Silent = silent;
}

void GsmModemEmulator::FailNextSends(int count) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_FailSends = count;
}

void GsmModemEmulator::DelayNextSendOk(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SendOkDelay = delay;
}

void GsmModemEmulator::SetSplitBytes(bool split) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Split = split;
}

void GsmModemEmulator::Unplug() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Unplugged = true;
}

void GsmModemEmulator::PlugIn() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Unplugged = false;
        PowerOn();
    }
    m_Line.Wake();
}

bool GsmModemEmulator::CanIndicate() const {
    const bool simReady = !m_PukLocked && (m_Pin.empty() || m_SimUnlocked);
    return m_CnmiMt == 2 && m_TextMode && simReady && !m_Silent && !m_Unplugged;
}

std::string GsmModemEmulator::Indication(const Stored& m) const {
    return "\r\n+CMT: \"" + m.number + "\",,\"" + TimeStamp() + "\"\r\n" + m.gsmText + "\r\n";
}

void GsmModemEmulator::Emit(const std::string& bytes) {
    if (bytes.empty()) return;
    bool split;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        split = m_Split;
    }
    m_Line.WriteAll(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), split ? kSplitBaud : 0);
}

// Messages from phones that wait to be indicated: now, or onto the SIM.
void GsmModemEmulator::FlushIncoming() {
    std::string out;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_InBody) return;   // the modem holds indications during a text entry
        while (!m_Incoming.empty()) {
            if (CanIndicate()) out += Indication(m_Incoming.front());
            else m_Storage.push_back(m_Incoming.front());
            m_Incoming.pop_front();
        }
    }
    Emit(out);
}

void GsmModemEmulator::Sleep(std::chrono::milliseconds d) {
    const auto due = m_Clock->SteadyNow() + d;
    while (m_Clock->SteadyNow() < due) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Stop) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void GsmModemEmulator::Run() {
    uint8_t buffer[256];
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Stop) return;
        }
        FlushIncoming();
        const long n = m_Line.ReadSome(buffer, sizeof buffer, std::chrono::milliseconds(50));
        if (n < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        std::string out;
        std::chrono::milliseconds delay{0};
        std::string delayed;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Silent || m_Unplugged) continue;   // bytes go nowhere
            for (long i = 0; i < n; ++i) {
                HandleByte(buffer[i], out);
            }
            if (m_DelayFrom != std::string::npos) {
                // The send's answer goes out late; what came before it at once.
                delayed = out.substr(m_DelayFrom);
                out.resize(m_DelayFrom);
                m_DelayFrom = std::string::npos;
                delay = m_SendOkDelay;
                m_SendOkDelay = std::chrono::milliseconds(0);
            }
            m_Changed.notify_all();
        }
        Emit(out);
        if (delay.count() > 0) {
            Sleep(delay);
            Emit(delayed);
        }
    }
}

void GsmModemEmulator::HandleByte(uint8_t byte, std::string& out) {
    if (m_InBody) {
        if (m_Echo && byte != kCtrlZ && byte != kEscape) out.push_back(static_cast<char>(byte));
        if (byte == kCtrlZ) {
            HandleBody(out);
        } else if (byte == kEscape) {
            m_InBody = false;
            m_Body.clear();
            out += Line("OK");
        } else if (byte == '\r') {
            m_Body.push_back('\n');
            out += "\r\n> ";
        } else {
            m_Body.push_back(static_cast<char>(byte));
        }
        return;
    }
    if (byte == kCtrlZ) {   // outside a text entry it only ends the line
        m_LineBuffer.clear();
        return;
    }
    if (m_Echo) out.push_back(static_cast<char>(byte));
    if (byte == '\n') return;
    if (byte == 8) {
        if (!m_LineBuffer.empty()) m_LineBuffer.pop_back();
        return;
    }
    if (byte != '\r') {
        if (m_LineBuffer.size() < 1024) m_LineBuffer.push_back(static_cast<char>(byte));
        return;
    }
    const std::string line = m_LineBuffer;
    m_LineBuffer.clear();
    HandleLine(line, out);
}

void GsmModemEmulator::HandleBody(std::string& out) {
    m_InBody = false;
    std::string body = m_Body;
    m_Body.clear();
    if (m_FailSends > 0 || body.size() > kMaxBody) {
        if (m_FailSends > 0) --m_FailSends;
        out += Line("ERROR");
        return;
    }
    m_Sent.push_back({m_BodyNumber, m_Sca, body, GsmToUtf8(body)});
    if (m_SendOkDelay.count() > 0) m_DelayFrom = out.size();
    out += Line("+CMGS: " + std::to_string(++m_MessageRef % 256)) + Line("OK");
}

void GsmModemEmulator::HandleLine(const std::string& raw, std::string& out) {
    std::string line = raw;
    while (!line.empty() && line.front() == ' ') line.erase(line.begin());
    if (line.empty()) return;
    m_Commands.push_back(line);
    if (line.size() < 2 || platform::AsciiUpper(line.substr(0, 2)) != "AT") {
        out += Line("ERROR");
        return;
    }
    std::vector<std::string> info;
    bool prompt = false;
    bool ok = true;
    size_t i = 2;
    while (ok && i < line.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
        if (c == ';' || c == ' ') {
            ++i;
        } else if (c == '+') {
            size_t j = i + 1;
            while (j < line.size() && std::isalpha(static_cast<unsigned char>(line[j]))) ++j;
            const std::string name = platform::AsciiUpper(line.substr(i + 1, j - i - 1));
            size_t k = j;
            bool quoted = false;
            while (k < line.size() && (quoted || (line[k] != ';' && line[k] != '+'))) {
                if (line[k] == '"') quoted = !quoted;
                ++k;
            }
            ok = Execute(name, line.substr(j, k - j), info, out, prompt);
            i = k;
        } else if (c == 'E' || c == 'V' || c == 'Q' || c == 'X' || c == 'Z' || c == '&') {
            size_t j = i + 1;
            char what = c;
            if (c == '&' && j < line.size()) what = static_cast<char>(std::toupper(static_cast<unsigned char>(line[j++])));
            int value = 0;
            if (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) value = line[j++] - '0';
            if (c == 'E') m_Echo = value != 0;
            if (c == 'Z' || (c == '&' && what == 'F')) {
                const bool unlocked = m_SimUnlocked;
                PowerOn();
                m_SimUnlocked = unlocked;   // a reset of the settings does not power the SIM off
            }
            i = j;
        } else {
            ok = false;
        }
    }
    if (prompt && ok) {
        out += "\r\n> ";
        return;
    }
    for (const std::string& l : info) out += Line(l);
    while (!m_InsideNext.empty()) {
        if (CanIndicate()) out += Indication(m_InsideNext.front());
        else m_Storage.push_back(m_InsideNext.front());
        m_InsideNext.pop_front();
    }
    out += Line(ok ? "OK" : "ERROR");
}

bool GsmModemEmulator::Execute(const std::string& name, const std::string& rest, std::vector<std::string>& info,
                               std::string& /*out*/, bool& prompt) {
    const bool read = rest == "?";
    const bool test = rest == "=?";
    const bool set = !read && !test && !rest.empty() && rest[0] == '=';
    const std::vector<std::string> params = set ? Params(rest.substr(1)) : std::vector<std::string>{};
    const bool simReady = !m_PukLocked && (m_Pin.empty() || m_SimUnlocked);
    if (test) return true;

    if (name == "IFC" || name == "IPR") {
        if (read) info.push_back("+" + name + ": " + (name == "IFC" ? "0,0" : "9600"));
        return read || set;
    }
    if (name == "CPIN") {
        if (read) {
            info.push_back(m_PukLocked ? "+CPIN: SIM PUK" : simReady ? "+CPIN: READY" : "+CPIN: SIM PIN");
            return true;
        }
        if (!set) return false;
        ++m_PinEntries;
        if (m_PukLocked) {
            if (params.size() != 2 || params[0] != m_Options.simPuk || params[1].empty()) return false;
            m_PukLocked = false;
            m_Pin = params[1];
            m_PinTries = 3;
            m_SimUnlocked = true;
            return true;
        }
        if (simReady || params.size() != 1) return false;
        if (params[0] == m_Pin) {
            m_PinTries = 3;
            m_SimUnlocked = true;
            return true;
        }
        if (--m_PinTries <= 0) m_PukLocked = true;
        return false;
    }
    if (name == "CSCS") {
        if (read) info.push_back("+CSCS: \"GSM\"");
        return read || (set && params.size() == 1);
    }
    if (name == "CNMI") {
        if (read) {
            info.push_back("+CNMI: " + m_Cnmi);
            return true;
        }
        if (!set || params.empty() || params[0].size() != 1 || !std::isdigit(static_cast<unsigned char>(params[0][0])))
            return false;
        m_CnmiMt = params[0][0] - '0';
        m_Cnmi = rest.substr(1);
        return true;
    }
    if (name == "CMGF") {
        if (read) info.push_back(std::string("+CMGF: ") + (m_TextMode ? "1" : "0"));
        if (set && params.size() == 1 && (params[0] == "0" || params[0] == "1")) m_TextMode = params[0] == "1";
        return read || (set && params.size() == 1 && (params[0] == "0" || params[0] == "1"));
    }
    if (!simReady) return false;   // the SMS commands need the SIM
    if (name == "CSCA") {
        if (read) {
            info.push_back("+CSCA: \"" + m_Sca + "\",145");
            return true;
        }
        if (!set || params.empty() || params[0].empty()) return false;
        m_Sca = params[0];
        return true;
    }
    if (name == "CMGL") {
        if (!m_TextMode) return false;
        const std::string stat = set && !params.empty() ? params[0] : "REC UNREAD";
        if (stat != "REC UNREAD" && stat != "REC READ" && stat != "ALL") return false;
        for (size_t i = 0; i < m_Storage.size(); ++i) {
            Stored& m = m_Storage[i];
            const bool wanted = stat == "ALL" || (stat == "REC UNREAD") == !m.read;
            if (!wanted) continue;
            info.push_back("+CMGL: " + std::to_string(i + 1) + ",\"" + (m.read ? "REC READ" : "REC UNREAD") + "\",\"" +
                           m.number + "\",,\"" + TimeStamp() + "\"\r\n" + m.gsmText);
            m.read = true;
        }
        return true;
    }
    if (name == "CMGS") {
        if (!m_TextMode || !set || params.size() != 1 || params[0].empty()) return false;
        m_InBody = true;
        m_BodyNumber = params[0];
        m_Body.clear();
        prompt = true;
        return true;
    }
    return false;
}

}  // namespace emulators
