#include "emulators/HayesModemEmulator.h"

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "HayesCommandLine.h"
#include "emulators/ControllerEmulator.h"
#include "emulators/LineEndpoint.h"

namespace emulators {

namespace {

using Clock = std::chrono::steady_clock;

// Answering: ATA without a call waits S7 seconds for a carrier that never comes.
enum class Mode { Command, Online, Escaped, Answering };

// Numeric forms of the result texts (V0).
int NumericCode(const std::string& text) {
    static const std::map<std::string, int> codes = {
        {"OK", 0}, {"CONNECT", 1}, {"RING", 2}, {"NO CARRIER", 3}, {"ERROR", 4},
        {"NO DIAL", 6}, {"BUSY", 7}, {"NO ANSWER", 8}};
    // CONNECT is matched by its first word, so "CONNECT 9600" gives 1. Other texts are looked up
    // whole, because "NO CARRIER" and "NO ANSWER" begin alike.
    auto c = codes.find(text.substr(0, text.find(' ')) == "CONNECT" ? "CONNECT" : text);
    return c == codes.end() ? 4 : c->second;
}

// The S registers as a V.250 modem leaves the factory: S2 the escape
// character "+", S3 to S5 the line characters, S12 the guard time in 20 ms.
const std::map<int, int>& FactoryRegisters() {
    static const std::map<int, int> registers = {{0, 0}, {1, 0}, {2, 43}, {3, 13}, {4, 10}, {5, 8},
                                                 {6, 2}, {7, 50}, {8, 2}, {10, 14}, {12, 50}};
    return registers;
}
constexpr std::chrono::milliseconds kFactoryGuard{1000};
constexpr int kGuardUnitMs = 20;

// What AT&W stores and ATZ restores; AT&F the factory's.
struct Profile {
    bool echo = true;
    bool verbose = true;
    bool quiet = false;
    int resultSet = 4;   // X4: CONNECT with its speed, BUSY and NO DIAL told apart
    std::map<int, int> sregs = FactoryRegisters();
    std::chrono::milliseconds guard = kFactoryGuard;
};

// V.250 gives S-register values in three digits.
std::string RegisterText(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", value);
    return text;
}

}  // namespace

struct HayesModemEmulator::Impl {
    mutable std::mutex mu;
    mutable std::condition_variable cv;
    LineEndpoint line;
    // Keeps each write whole between the line thread, Ring's caller and the link's callback. Being
    // separate from mu, it lets getters run while a write is slow.
    std::mutex writeMu;
    std::thread thread;
    std::atomic<bool> stop{false};
    bool running = false;

    // Settings and records (under mu).
    ControllerEmulator* controller = nullptr;
    DialAnswer answer = DialAnswer::Connect;
    int speed = 9600;
    std::chrono::milliseconds guard = kFactoryGuard;
    Profile stored;   // what ATZ restores
    std::vector<std::string> commands;
    std::string lastDialled;
    int calls = 0;
    int hangUps = 0;
    bool online = false;   // a call is up

    // Line thread only.
    Mode mode = Mode::Command;
    std::atomic<bool> echo{true};
    std::atomic<bool> verbose{true};
    std::atomic<bool> quiet{false};
    std::atomic<bool> ringing{false};   // a call waits for ATA
    int resultSet = 4;
    std::map<int, int> sregs = FactoryRegisters();
    std::string lineBuf;
    std::string lastLine;   // what A/ repeats
    Clock::time_point answerUntil;
    std::unique_ptr<ControllerLink> link;
    Clock::time_point lastRx = Clock::now();
    int plusCount = 0;
    Clock::time_point plusTime;
    std::atomic<bool> dropRequest{false};

    void Write(const std::string& s) {
        std::lock_guard<std::mutex> lock(writeMu);
        line.WriteAll(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    void Result(const std::string& text) {
        if (quiet) return;
        Write(verbose ? "\r\n" + text + "\r\n" : std::to_string(NumericCode(text)) + "\r");
    }
    // Information text: framed by CR LF in verbose mode, only ended by them in
    // numeric mode.
    void Info(const std::string& text) { Write(verbose ? "\r\n" + text + "\r\n" : text + "\r\n"); }
    // ATZ restores the stored profile (AT&W's, with the guard time set by
    // SetGuardTime), AT&F the factory settings; both drop what commands
    // changed since.
    void ResetSettings(bool factory) {
        Profile p;
        {
            std::lock_guard<std::mutex> lock(mu);
            if (!factory) p = stored;
            guard = p.guard;
        }
        echo = p.echo;
        verbose = p.verbose;
        quiet = p.quiet;
        resultSet = p.resultSet;
        sregs = p.sregs;
    }
    // S12 tells the guard time in force, also one set by SetGuardTime.
    int GuardRegister() const {
        std::lock_guard<std::mutex> lock(mu);
        return static_cast<int>(guard.count() / kGuardUnitMs);
    }
    void StoreSettings() {
        std::lock_guard<std::mutex> lock(mu);
        stored = Profile{echo, verbose, quiet, resultSet, sregs, guard};
    }
    void SetOnline(bool on) {
        std::lock_guard<std::mutex> lock(mu);
        if (on) ++calls;
        else if (online) ++hangUps;
        online = on;
        cv.notify_all();
    }
    void Connect() {
        ControllerEmulator* target;
        {
            std::lock_guard<std::mutex> lock(mu);
            target = controller;
        }
        if (!target) {
            Result("NO CARRIER");
            return;
        }
        link = target->OpenLink([this](const uint8_t* d, size_t n) {
            std::lock_guard<std::mutex> lock(writeMu);
            line.WriteAll(d, n);
        });
        SetOnline(true);
        EnterDataMode();
    }
    // Data mode with the escape sequence reset, announced by CONNECT.
    void EnterDataMode() {
        mode = Mode::Online;
        plusCount = 0;
        lastRx = Clock::now();
        int bps;
        {
            std::lock_guard<std::mutex> lock(mu);
            bps = speed;
        }
        Result(resultSet == 0 ? "CONNECT" : "CONNECT " + std::to_string(bps));
    }
    void HangUp() {
        link.reset();
        mode = Mode::Command;
        SetOnline(false);
    }
    // Below X4 a modem does not tell every outcome apart (X0 to X2 detect no
    // busy tone, X0, X1 and X3 dial blind, X0 has no NO ANSWER): it reports
    // NO CARRIER instead.
    void Dial(const HayesCommand& c) {
        DialAnswer a;
        {
            std::lock_guard<std::mutex> lock(mu);
            lastDialled = c.text;
            a = answer;
        }
        if (link) {
            Result("ERROR");   // already in a call
            return;
        }
        if (c.noNumber) {
            Result("NO CARRIER");
            return;
        }
        switch (a) {
            case DialAnswer::Connect:
                // ";" returns to command state once dialled, without a data call.
                if (c.stayInCommandState) Result("OK");
                else Connect();
                break;
            case DialAnswer::Busy: Result(resultSet >= 3 ? "BUSY" : "NO CARRIER"); break;
            case DialAnswer::NoCarrier: Result("NO CARRIER"); break;
            case DialAnswer::NoAnswer: Result(resultSet >= 1 ? "NO ANSWER" : "NO CARRIER"); break;
            case DialAnswer::NoDialTone: Result(resultSet == 2 || resultSet == 4 ? "NO DIAL" : "NO CARRIER"); break;
            case DialAnswer::Silent: break;
        }
    }
    void Answer() {
        if (link) {
            Result("ERROR");
        } else if (ringing.exchange(false)) {
            Connect();
        } else {
            mode = Mode::Answering;
            answerUntil = Clock::now() + std::chrono::seconds(sregs[7]);
        }
    }
    // A character from the computer, or S7 without a carrier, ends the wait.
    void CheckAnswering(bool input) {
        if (mode != Mode::Answering || (!input && Clock::now() < answerUntil)) return;
        mode = Mode::Command;
        lineBuf.clear();
        Result("NO CARRIER");
    }
    void RunCommandLine(const std::string& text);
    void CommandByte(uint8_t b);
    void OnlineBytes(const uint8_t* d, size_t n);
    void CheckEscape();
    void Loop();
};

void HayesModemEmulator::Impl::RunCommandLine(const std::string& text) {
    HayesCommandLine cmd;
    if (!ParseHayesCommandLine(text, cmd)) return;   // not an AT line: ignored
    {
        std::lock_guard<std::mutex> lock(mu);
        commands.push_back(text);
        cv.notify_all();
    }
    lastLine = text;
    for (const HayesCommand& c : cmd.commands) {
        switch (c.kind) {
            case HayesCommand::Echo: echo = c.value != 0; break;
            case HayesCommand::Verbose: verbose = c.value != 0; break;
            case HayesCommand::Quiet: quiet = c.value != 0; break;
            case HayesCommand::ResultSet: resultSet = c.value; break;
            case HayesCommand::Reset: ResetSettings(false); break;
            case HayesCommand::Factory: ResetSettings(true); break;
            case HayesCommand::Store: StoreSettings(); break;
            case HayesCommand::SetRegister:
                if (!sregs.count(c.reg)) {
                    Result("ERROR");
                    return;
                }
                sregs[c.reg] = c.value;
                if (c.reg == 12) {
                    std::lock_guard<std::mutex> lock(mu);
                    guard = std::chrono::milliseconds(c.value * kGuardUnitMs);
                }
                break;
            case HayesCommand::QueryRegister:
                if (!sregs.count(c.reg)) {
                    Result("ERROR");
                    return;
                }
                Info(RegisterText(c.reg == 12 ? GuardRegister() : sregs[c.reg]));
                break;
            case HayesCommand::HangUp:
                if (c.value == 0 && link) HangUp();
                break;
            case HayesCommand::Dial: Dial(c); return;
            case HayesCommand::Answer: Answer(); return;
            case HayesCommand::Online:
                if (link) EnterDataMode();
                else Result("NO CARRIER");
                return;
            case HayesCommand::Info: Info("Hayes modem emulator"); break;
            case HayesCommand::Ignored: break;
            case HayesCommand::Error: Result("ERROR"); return;
        }
    }
    Result("OK");
}

void HayesModemEmulator::Impl::CommandByte(uint8_t b) {
    if (echo) Write(std::string(1, static_cast<char>(b)));
    if (b == '/' && (lineBuf == "A" || lineBuf == "a")) {
        // A/ repeats the last command line at once, without a carriage return.
        lineBuf.clear();
        if (!lastLine.empty()) RunCommandLine(lastLine);
    } else if (b == '\r') {
        std::string text = lineBuf;
        lineBuf.clear();
        RunCommandLine(text);
    } else if (b == '\n') {
        // Line feeds after the carriage return carry nothing.
    } else if (b == 8 || b == 127) {
        if (!lineBuf.empty()) lineBuf.pop_back();
    } else if (lineBuf.size() < 256) {
        lineBuf += static_cast<char>(b);
    }
}

// The bytes of one read share one time. With a guard of 1000 ms and the last byte at 0 ms, "+++"
// read at 1200 ms counts to three and sets plusTime; CheckEscape acts from 2200 ms if nothing else
// arrives. In "a+++" the "a" leaves no silence before the first "+", so the count stays 0.
void HayesModemEmulator::Impl::OnlineBytes(const uint8_t* d, size_t n) {
    auto now = Clock::now();
    std::chrono::milliseconds g;
    {
        std::lock_guard<std::mutex> lock(mu);
        g = guard;
    }
    for (size_t i = 0; i < n; ++i) {
        // Three escape characters (S2, "+" unless changed; above 127 none)
        // count only after a guard time of silence; any other byte (or a
        // fourth one) cancels them.
        const int escape = sregs[2];
        if (escape <= 127 && d[i] == escape && plusCount < 3 && (plusCount > 0 || now - lastRx >= g)) {
            if (++plusCount == 3) plusTime = now;
        } else {
            plusCount = 0;
        }
        lastRx = now;
    }
    // The bytes reach the far end as they are, escape characters included.
    if (link) link->Receive(d, n);
}

// Ends data mode once the closing silence has passed. Loop has to poll this, since silence brings
// no byte to trigger it.
void HayesModemEmulator::Impl::CheckEscape() {
    if (mode != Mode::Online || plusCount != 3) return;
    std::chrono::milliseconds g;
    {
        std::lock_guard<std::mutex> lock(mu);
        g = guard;
    }
    if (Clock::now() - plusTime >= g) {
        plusCount = 0;
        mode = Mode::Escaped;
        lineBuf.clear();
        Result("OK");
    }
}

void HayesModemEmulator::Impl::Loop() {
    uint8_t buf[512];
    while (!stop) {
        long n = line.ReadSome(buf, sizeof buf, std::chrono::milliseconds(10));
        if (n < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (dropRequest.exchange(false) && link) {
            HangUp();
            Result("NO CARRIER");
        }
        bool dsr = true;
        if (link && line.ReadDsr(dsr) && !dsr) {
            // DTR dropped by the computer: the call ends.
            HangUp();
            Result("NO CARRIER");
        }
        // The character that ends an answer attempt is not a command.
        const bool answering = mode == Mode::Answering;
        CheckAnswering(n > 0);
        if (n > 0 && !answering) {
            if (mode == Mode::Online) OnlineBytes(buf, static_cast<size_t>(n));
            else
                for (long i = 0; i < n; ++i) CommandByte(buf[i]);
        }
        CheckEscape();
    }
    link.reset();
}

HayesModemEmulator::HayesModemEmulator() : m(std::make_unique<Impl>()) {}

HayesModemEmulator::~HayesModemEmulator() { Stop(); }

bool HayesModemEmulator::Start(const HayesModemOptions& options, std::string* error) {
    if (IsRunning()) {
        if (error) *error = "already running";
        return false;
    }
    if (!m->line.Open(options.devicePath, options.baud, options.comNumber, options.portFolder, error))
        return false;
    m->stop = false;
    m->mode = Mode::Command;
    m->thread = std::thread([this] { m->Loop(); });
    std::lock_guard<std::mutex> lock(m->mu);
    m->running = true;
    return true;
}

// The flag is set before Wake so the loop sees it when its read returns, and the join precedes
// Close because the thread uses the line until then. A call still up goes offline without counting
// as a hang-up.
void HayesModemEmulator::Stop() {
    m->stop = true;
    m->line.Wake();
    if (m->thread.joinable()) m->thread.join();
    m->line.Close();
    std::lock_guard<std::mutex> lock(m->mu);
    m->running = false;
    m->online = false;
    m->cv.notify_all();
}

bool HayesModemEmulator::IsRunning() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->running;
}

std::string HayesModemEmulator::TerminalPath() const { return m->line.PeerPath(); }
std::string HayesModemEmulator::ComLinkPath() const { return m->line.ComLinkPath(); }
int HayesModemEmulator::ComNumber() const { return m->line.ComNumber(); }

void HayesModemEmulator::SetController(ControllerEmulator* controller) {
    std::lock_guard<std::mutex> lock(m->mu);
    m->controller = controller;
}

void HayesModemEmulator::SetDialAnswer(DialAnswer answer) {
    std::lock_guard<std::mutex> lock(m->mu);
    m->answer = answer;
}

void HayesModemEmulator::SetConnectSpeed(int bps) {
    std::lock_guard<std::mutex> lock(m->mu);
    m->speed = bps;
}

void HayesModemEmulator::SetGuardTime(std::chrono::milliseconds guard) {
    std::lock_guard<std::mutex> lock(m->mu);
    m->guard = guard;
    m->stored.guard = guard;
}

std::vector<std::string> HayesModemEmulator::Commands() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->commands;
}

void HayesModemEmulator::ClearCommands() {
    std::lock_guard<std::mutex> lock(m->mu);
    m->commands.clear();
}

// count is the total recorded since the last ClearCommands, so lines already received can satisfy
// it at once.
bool HayesModemEmulator::WaitForCommands(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m->mu);
    return m->cv.wait_for(lock, timeout, [&] { return m->commands.size() >= count; });
}

bool HayesModemEmulator::IsOnline() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->online;
}

bool HayesModemEmulator::WaitOnline(bool online, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m->mu);
    return m->cv.wait_for(lock, timeout, [&] { return m->online == online; });
}

std::string HayesModemEmulator::LastDialled() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->lastDialled;
}

int HayesModemEmulator::CallCount() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->calls;
}

int HayesModemEmulator::HangUpCount() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->hangUps;
}

void HayesModemEmulator::Ring() {
    m->ringing = true;
    m->Result("RING");
}

// Leaves the hang-up to the line thread, which owns link and mode. The call may still be up on
// return; WaitOnline can wait for its end.
void HayesModemEmulator::DropCarrier() {
    m->dropRequest = true;
    m->line.Wake();
}

}  // namespace emulators
