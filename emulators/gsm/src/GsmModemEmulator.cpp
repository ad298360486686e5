#include "emulators/GsmModemEmulator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "GsmErrorTexts.h"
#include "GsmModemIdentity.h"
#include "platform/Text.h"

namespace emulators {
namespace {

constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kEscape = 27;
constexpr int kSplitBaud = 38400;   // pace of the split-bytes fault
constexpr size_t kMaxBody = 160;     // septets
constexpr size_t kMaxOctets = 140;
constexpr size_t kSimSlots = 30;

// The service centre's time stamp of a local time: the distance from GMT
// is given in quarters of an hour.
std::string TimeStamp(platform::TDateTime when) {
    // With a zone two hours ahead of GMT, tm_gmtoff is 7200 and 7200 / 900 gives "+08"; five hours
    // behind gives -20. The sign is printed separately, so the number itself must be made positive
    // first.
    const platform::DateTimeParts t = platform::DecodeDateTime(when);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const long quarters = tm.tm_gmtoff / 900;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d,%02d:%02d:%02d%c%02ld", t.year % 100, t.month, t.day, t.hour,
                  t.minute, t.second, quarters < 0 ? '-' : '+', quarters < 0 ? -quarters : quarters);
    return buffer;
}

// How the data coding scheme of AT+CSMP codes a message: the GSM 7-bit
// alphabet, 8-bit data or UCS2 (3GPP TS 23.038).
enum class Coding { Gsm7, Data8, Ucs2 };

Coding CodingOf(int dcs) {
    if ((dcs & 0xC0) == 0) {
        const int alphabet = (dcs >> 2) & 3;
        return alphabet == 1 ? Coding::Data8 : alphabet == 2 ? Coding::Ucs2 : Coding::Gsm7;
    }
    if ((dcs & 0xF0) == 0xF0) return (dcs & 0x04) ? Coding::Data8 : Coding::Gsm7;
    if ((dcs & 0xF0) == 0xE0) return Coding::Ucs2;
    return Coding::Gsm7;
}

bool HexOctets(const std::string& hex, std::string& octets) {
    if (hex.size() % 2 != 0) return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        octets.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

// A text-mode body as a phone shows it. Under 8-bit or UCS2 coding the
// body is the message's octets in hexadecimal (TS 27.005); a GSM text takes
// at most 160 septets (an extension character two), the others 140 octets.
bool BodyText(const std::string& body, int dcs, const std::string& charset, std::string& text) {
    const Coding coding = CodingOf(dcs);
    if (coding == Coding::Gsm7) {
        const std::string septets = charset == "GSM" ? body : Utf8ToGsm(body);
        if (septets.size() > kMaxBody) return false;
        text = GsmToUtf8(septets);
        return true;
    }
    std::string octets;
    if (!HexOctets(body, octets) || octets.size() > kMaxOctets) return false;
    if (coding == Coding::Data8) {
        text = platform::Latin1ToUtf8(octets);
        return true;
    }
    if (octets.size() % 2 != 0) return false;
    for (size_t i = 0; i < octets.size(); i += 2) {
        char32_t unit = (static_cast<uint8_t>(octets[i]) << 8) | static_cast<uint8_t>(octets[i + 1]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < octets.size()) {
            const char32_t low = (static_cast<uint8_t>(octets[i + 2]) << 8) | static_cast<uint8_t>(octets[i + 3]);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(text, unit);
    }
    return true;
}

}  // namespace

GsmModemEmulator::GsmModemEmulator() : GsmModemEmulator(Options{}) {}

// The clock is taken from m_Options because the parameter has been moved from by then. This needs
// m_Options to be declared before m_Clock in the class, as members are initialised in that order.
GsmModemEmulator::GsmModemEmulator(Options options)
    : m_Options(std::move(options)), m_Clock(m_Options.clock ? m_Options.clock : &platform::SystemClock()) {
    m_Pin = m_Options.simPin;
    m_Storage.resize(kSimSlots);
    PowerOn();
}

GsmModemEmulator::~GsmModemEmulator() { Stop(); }

// The line is opened before the thread starts, so the worker has something to read from its first
// pass. Clearing m_Stop lets the modem be started again after a Stop.
bool GsmModemEmulator::Start(std::string* error) {
    if (!m_Line.OpenPty(error)) return false;
    m_Stop = false;
    m_Thread = std::thread(&GsmModemEmulator::Run, this);
    return true;
}

bool GsmModemEmulator::PublishComLink(int comNumber, std::string* error) {
    return m_Line.PublishComLink(comNumber, error);
}

// The order matters: set the flag, wake the worker from its read, join it, and only then close the
// line it was using. The lock is released before the join because the worker needs m_Mutex to see
// m_Stop. The joinable test lets the destructor call this again after an explicit Stop.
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
    m_Verbose = true;
    m_Quiet = false;
    m_Cmee = 0;
    m_Csdh = 0;
    m_Csmp[0] = 17;
    m_Csmp[1] = 167;
    m_Csmp[2] = 0;
    m_Csmp[3] = 0;
    m_Charset = "GSM";
    m_CnmiMode = 0;
    m_CnmiMt = 0;
    m_Cnmi = "0,0,0,0";
    m_CregN = 0;
    m_CgregN = 0;
    m_Attached = true;
    m_CopsMode = 0;
    m_CopsFormat = 0;
    m_Clip = 0;
    m_Crc = 0;
    ResetRegisters();
    m_Fun = 1;
    m_Ifc[0] = m_Ifc[1] = 0;
    m_Ipr = 9600;
    m_Sca = m_Options.simSca;
    m_LineBuffer.clear();
    m_InBody = false;
    m_EscapePending = false;
    m_Body.clear();
    m_SimUnlocked = false;
}

SimState GsmModemEmulator::Sim() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The PUK lock is tested first, so it wins over an empty PIN or an earlier unlock.
    if (m_PukLocked) return SimState::PukRequired;
    return m_Pin.empty() || m_SimUnlocked ? SimState::Ready : SimState::PinRequired;
}

void GsmModemEmulator::InjectIncoming(const std::string& number, const std::string& text, Delivery when) {
    {
        // The time stamp is taken now, not at delivery, so a message that waits in a queue keeps
        // its arrival time. m_Incoming is emptied by the worker on its own, m_InsideNext only in
        // the middle of a command's answer.
        std::lock_guard<std::mutex> lock(m_Mutex);
        Stored m{number, Utf8ToGsm(text), TimeStamp(m_Clock->LocalNow()), false};
        (when == Delivery::Now ? m_Incoming : m_InsideNext).push_back(m);
    }
    m_Line.Wake();
}

// Goes straight to a SIM slot: it neither asks for registration nor announces the message with
// +CMTI.
void GsmModemEmulator::StoreUnread(const std::string& number, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    StoreOnSim({number, Utf8ToGsm(text), TimeStamp(m_Clock->LocalNow()), false});
}

std::vector<GsmSentMessage> GsmModemEmulator::Sent() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Sent;
}

// The mutex is released during the wait, so the worker can add to m_Sent. A count already reached
// returns true at once, and a timeout returns false. Run signals m_Changed before it writes the
// answer, so true does not mean that the OK is already on the line.
bool GsmModemEmulator::WaitForSent(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout, [&] { return m_Sent.size() >= count; });
}

std::vector<std::string> GsmModemEmulator::Commands() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Commands;
}

// Compares whole lines as HandleLine records them: leading spaces removed, case kept. "at+csq"
// therefore does not match "AT+CSQ", and a matching line received earlier satisfies the wait at
// once.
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
    return static_cast<size_t>(
        std::count_if(m_Storage.begin(), m_Storage.end(), [](const auto& m) { return m && !m->read; }));
}

// Silence also makes Registered false, so messages from phones stay queued until it ends.
void GsmModemEmulator::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Silent = silent;
}

void GsmModemEmulator::FailNextSends(int count) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_FailSends = count;
}

void GsmModemEmulator::DelayNextSendOk(std::chrono::milliseconds delay, bool referenceFirst) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SendOkDelay = delay;
    m_DelayOkOnly = referenceFirst;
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
        // Done under the same lock that clears m_Unplugged, so the worker cannot handle bytes with
        // the settings from before the unplugging.
        PowerOn();
    }
    m_Line.Wake();
}

// Same rule as Sim(), for callers that already hold m_Mutex; calling Sim() there would lock a
// non-recursive mutex twice.
bool GsmModemEmulator::SimReady() const { return !m_PukLocked && (m_Pin.empty() || m_SimUnlocked); }

// On the network: SIM ready, radio on, and a modem on the line at all.
bool GsmModemEmulator::Registered() const {
    return SimReady() && m_Fun == 1 && m_CopsMode != 2 && !m_Unplugged && !m_Silent;
}

// <stat> of +CREG: 1 registered (home network), 0 not registered and not searching.
int GsmModemEmulator::RegistrationStatus() const { return Registered() ? 1 : 0; }

// The answer to a query starts with the reporting mode, the unasked form leaves it out: with mode
// 1 and a registered modem, "+CREG: 1,1" against "+CREG: 1". The two quoted fields appear only in
// mode 2 while registered.
std::string GsmModemEmulator::RegistrationLine(bool unasked) const {
    std::string line = "+CREG: ";
    if (!unasked) line += std::to_string(m_CregN) + ",";
    line += std::to_string(RegistrationStatus());
    if (m_CregN == 2 && Registered()) line += ",\"00C3\",\"1A2B\"";
    return line;
}

// +CGREG: the packet-service registration follows the network's while attached.
std::string GsmModemEmulator::GprsRegistrationLine(bool unasked) const {
    const bool registered = Registered() && m_Attached;
    std::string line = "+CGREG: ";
    if (!unasked) line += std::to_string(m_CgregN) + ",";
    line += registered ? "1" : "0";
    if (m_CgregN == 2 && registered) line += ",\"00C3\",\"1A2B\"";
    return line;
}

// +COPS?: the mode, and while registered the operator in the chosen format.
std::string GsmModemEmulator::OperatorLine() const {
    std::string line = "+COPS: " + std::to_string(m_CopsMode == 3 ? 0 : m_CopsMode);
    if (!Registered()) return line;
    const char* names[] = {kOperatorLong, kOperatorShort, kOperatorNumeric};
    return line + "," + std::to_string(m_CopsFormat) + ",\"" + names[m_CopsFormat] + "\"";
}

// Takes the lowest free slot and returns its number counted from 1, so the first slot gives 1 and
// 0 is free to mean that the SIM is full.
int GsmModemEmulator::StoreOnSim(const Stored& m) {
    for (size_t i = 0; i < m_Storage.size(); ++i) {
        if (m_Storage[i]) continue;
        m_Storage[i] = m;
        return static_cast<int>(i + 1);
    }
    return 0;
}

size_t GsmModemEmulator::StoredCount() const {
    return static_cast<size_t>(std::count_if(m_Storage.begin(), m_Storage.end(), [](const auto& m) { return m.has_value(); }));
}

std::string GsmModemEmulator::OnLine(const std::string& gsmText) const {
    if (m_Charset == "GSM") return gsmText;
    std::string ascii;
    for (unsigned char c : GsmToUtf8(gsmText)) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return ascii;
}

std::string GsmModemEmulator::MessageHeader(const Stored& m) const {
    // The extra fields are sent only when m_Csdh is set. A number with a leading '+' gets type
    // 145, others, the empty one included, 129. The last field counts the bytes of the GSM text,
    // so "hello" ends in 5.
    if (!m_Csdh) return "";
    const char* type = !m.number.empty() && m.number[0] == '+' ? "145" : "129";
    return std::string(",") + type + ",4,0,0,\"" + m_Sca + "\",145," + std::to_string(m.gsmText.size());
}

std::string GsmModemEmulator::Indication(const Stored& m) const {
    return Framed("+CMT: \"" + m.number + "\",,\"" + m.arrived + "\"" + MessageHeader(m) + Eol() + OnLine(m.gsmText));
}

// Hands one message from the network to the computer or the SIM as AT+CNMI
// asks; false while it must wait (not registered, buffered, SIM full).
bool GsmModemEmulator::Deliver(const Stored& m, std::string& out) {
    if (!Registered()) return false;
    if (m_CnmiMt >= 2) {
        if (m_CnmiMode == 0) return false;
        out += Indication(m);
        return true;
    }
    const int index = StoreOnSim(m);
    if (index == 0) return false;
    if (m_CnmiMt == 1 && m_CnmiMode != 0) out += Framed("+CMTI: \"SM\"," + std::to_string(index));
    return true;
}

// Locks m_Mutex to read the flag, so it must be called without the lock. The write itself runs
// unlocked, so a slow line does not hold up the other threads.
void GsmModemEmulator::Emit(const std::string& bytes) {
    if (bytes.empty()) return;
    bool split;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        split = m_Split;
    }
    m_Line.WriteAll(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), split ? kSplitBaud : 0);
}

// Messages from phones that wait for the modem: indicated or stored.
void GsmModemEmulator::FlushIncoming() {
    std::string out;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_InBody) return;   // the modem holds indications during a text entry
        while (!m_Incoming.empty() && Deliver(m_Incoming.front(), out)) m_Incoming.pop_front();
    }
    Emit(out);
}

// Measures the wait on m_Clock but rests in real steps of 1 ms. A supplied clock that jumps ahead
// ends the wait early, and a Stop is noticed within about one step.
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
            if (n == 0 && m_EscapePending) CancelEntry(out);   // an escape alone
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
    if (m_InBody && m_EscapePending) {
        // Under the GSM character set an escape that an extension position
        // follows is that character (two septets); any other byte, or none
        // within the reader's pause, makes it the entry's cancel.
        m_EscapePending = false;
        if (IsGsmExtension(byte)) {
            if (m_Echo) out += std::string{static_cast<char>(kEscape), static_cast<char>(byte)};
            m_Body += std::string{static_cast<char>(kEscape), static_cast<char>(byte)};
            return;
        }
        CancelEntry(out);
    }
    if (m_InBody) {
        if (m_Echo && byte != kCtrlZ && byte != kEscape) out.push_back(static_cast<char>(byte));
        if (byte == kCtrlZ) {
            HandleBody(out);
        } else if (byte == kEscape && m_Charset == "GSM") {
            m_EscapePending = true;
        } else if (byte == kEscape) {
            CancelEntry(out);
        } else if (byte == RegisterValue(3)) {
            m_Body.push_back('\n');
            out += Eol() + "> ";
        } else {
            m_Body.push_back(static_cast<char>(byte));
        }
        return;
    }
    if (byte == kCtrlZ || byte == kEscape) {   // outside a text entry they only cancel the line
        m_LineBuffer.clear();
        return;
    }
    if (m_Echo) out.push_back(static_cast<char>(byte));
    if (byte == '\n') return;
    if (byte == RegisterValue(5)) {
        if (!m_LineBuffer.empty()) m_LineBuffer.pop_back();
        return;
    }
    if (byte != RegisterValue(3)) {
        if (m_LineBuffer.size() < 1024) m_LineBuffer.push_back(static_cast<char>(byte));
        return;
    }
    const std::string line = m_LineBuffer;
    m_LineBuffer.clear();
    HandleLine(line, out);
}

void GsmModemEmulator::CancelEntry(std::string& out) {
    m_InBody = false;
    m_EscapePending = false;
    m_Body.clear();
    out += FinalText({});
}

void GsmModemEmulator::HandleBody(std::string& out) {
    m_InBody = false;
    std::string body = m_Body;
    m_Body.clear();
    std::string text;
    const bool readable = BodyText(body, m_Csmp[3], m_Charset, text);
    if (m_FailSends > 0 || !readable || !Registered()) {
        if (m_FailSends > 0) --m_FailSends;
        out += FinalText({Result::CmsError, !Registered() ? 331 : readable ? 500 : 305});
        return;
    }
    m_Sent.push_back({m_BodyNumber, m_Sca, body, text});
    const size_t answer = out.size();
    out += InfoText("+CMGS: " + std::to_string(++m_MessageRef % 256));
    if (m_SendOkDelay.count() > 0) m_DelayFrom = m_DelayOkOnly ? out.size() : answer;
    out += FinalText({});
}

std::string GsmModemEmulator::Eol() const {
    return {static_cast<char>(RegisterValue(3)), static_cast<char>(RegisterValue(4))};
}

std::string GsmModemEmulator::Framed(const std::string& text) const { return Eol() + text + Eol(); }

std::string GsmModemEmulator::InfoText(const std::string& text) const {
    return m_Verbose ? Framed(text) : text + Eol();
}

std::string GsmModemEmulator::FinalText(const Result& result) const {
    if (m_Quiet) return "";
    std::string text;
    int numeric = 4;
    switch (result.kind) {
        case Result::Ok:
        case Result::Prompt: text = "OK"; numeric = 0; break;
        case Result::Error: text = "ERROR"; break;
        case Result::CmeError:
            if (m_Cmee == 0) text = "ERROR";
            else if (m_Cmee == 2) text = std::string("+CME ERROR: ") + CmeErrorText(result.code);
            else text = "+CME ERROR: " + std::to_string(result.code);
            break;
        case Result::CmsError:
            if (m_Cmee == 2) text = std::string("+CMS ERROR: ") + CmsErrorText(result.code);
            else text = "+CMS ERROR: " + std::to_string(result.code);
            break;
    }
    if (m_Verbose) return Framed(text);
    // Numeric form: a digit for the basic codes; extended ones keep their text.
    return (text == "OK" || text == "ERROR" ? std::to_string(numeric) : text) + Eol().substr(0, 1);
}

void GsmModemEmulator::HandleLine(const std::string& raw, std::string& out) {
    std::string line = raw;
    while (!line.empty() && line.front() == ' ') line.erase(line.begin());
    if (line.empty()) return;
    m_Commands.push_back(line);
    if (line.size() < 2 || platform::AsciiUpper(line.substr(0, 2)) != "AT") {
        out += FinalText({Result::Error});
        return;
    }
    const int statusBefore = RegistrationStatus();
    std::vector<std::string> info;
    Result result;
    size_t i = 2;
    while (result.kind == Result::Ok && i < line.size()) {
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
            result = Execute(name, line.substr(j, k - j), info);
            i = k;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '&') {
            result = ExecuteBasic(line, i, info);
        } else {
            result = {Result::Error};
        }
    }
    if (result.kind == Result::Prompt) {
        out += Eol() + "> ";
        return;
    }
    for (const std::string& l : info) out += InfoText(l);
    while (!m_InsideNext.empty() && Deliver(m_InsideNext.front(), out)) m_InsideNext.pop_front();
    out += FinalText(result);
    if (RegistrationStatus() != statusBefore) {
        if (m_CregN > 0) out += Framed(RegistrationLine(true));
        if (m_CgregN > 0) out += Framed(GprsRegistrationLine(true));
    }
}

}  // namespace emulators
