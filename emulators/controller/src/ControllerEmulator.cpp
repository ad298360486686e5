/*
 * Emulates controllers on a serial-style line: request bytes come in, frames are cut out of them,
 * the addressed device reads or writes a variable, and a reply frame goes back. Bytes arrive
 * either through LineLoop on its own thread or through a link from OpenLink, and both paths meet
 * in Impl::Process and then Impl::Handle. Handle works under one mutex, while delays and writes
 * happen after it is released, so a slow reply does not block a test that calls the public
 * methods. Those methods take the same mutex to steer devices, plant clock and faults, or to wait
 * for requests and messages.
 */
#include "emulators/ControllerEmulator.h"

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "ControllerDevice.h"
#include "DeviceDescription.h"
#include "FrameParser.h"
#include "emulators/LineEndpoint.h"
#include "platform/DateTime.h"
#include "platform/Process.h"

namespace emulators {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kRequestsKept = 10000;

// An empty path or a failed stat counts as no folder; stat follows symbolic links, so a link to a
// folder passes.
bool IsFolder(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first match wins: the xml folder under TARVIX_BIN_DIR, then the one beside the program, then
// the build-time folder. The last is returned without a check, so a missing folder shows up later
// as a failed read in AddController.
std::string DefaultXmlDir() {
    if (const char* bin = std::getenv("TARVIX_BIN_DIR"); bin && IsFolder(std::string(bin) + "/xml"))
        return std::string(bin) + "/xml";
    std::string beside = platform::ProgramFolder() + "/xml";
    if (IsFolder(beside)) return beside;
    return TARVIX_BUILD_XML_DIR;
}

// For cutAfter and replyFromAddress a negative value means off, because 0 is a real setting for
// both: cut everything, or answer as device 0. The remaining counter is not looked at, so a
// counter alone does not make a fault active.
bool IsActive(const LineFaults& f) {
    return !f.noiseBeforeStx.empty() || f.wrongChecksum || f.errorBit || f.silent || f.cutAfter >= 0 ||
           f.replyFromAddress >= 0 || f.delay.count() > 0 || f.paceBaud > 0;
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

// The mutex mu guards the devices, faults, request log, clock settings, xmlDir and running. Find,
// TickAll, Rebase and the methods ending in Locked expect the caller to hold it. Handle, Process
// and SleepUnlessStopped take it themselves, and it is not recursive, so calling them with it held
// would deadlock.
struct ControllerEmulator::Impl {
    mutable std::mutex mu;
    // Shared by several kinds of waiter (requests, outgoing messages, stop), so signals use
    // notify_all and each waiter checks its own condition again after waking.
    mutable std::condition_variable cv;
    std::map<int, ControllerDevice> devices;
    LineFaults faults;

    std::deque<RequestRecord> requests;
    size_t requestCount = 0;
    size_t bytesReceived = 0;

    // Plant clock: plantBase at steadyBase, running speed times real time.
    double plantBase = platform::Now();
    Clock::time_point steadyBase = Clock::now();
    double speed = 1.0;
    bool frozen = false;
    uint32_t seed = 12345;
    std::chrono::milliseconds answerDelay{1000};
    bool autoAnswer = true;

    std::string xmlDir;
    LineEndpoint line;
    // Kept apart from mu so that a slow, paced write does not hold up callers who want the
    // emulator's state.
    std::mutex writeMu;
    std::thread thread;
    // Atomic because LineLoop tests it without holding mu.
    std::atomic<bool> stop{false};
    bool running = false;

    // Plant time is counted in days, hence the division by 86400. At speed 60, 1440 real seconds
    // give 1440 * 60 / 86400 = 1.0, one plant day after plantBase.
    double PlantTimeLocked() const {
        if (frozen) return plantBase;
        double seconds = std::chrono::duration<double>(Clock::now() - steadyBase).count();
        return plantBase + seconds * speed / 86400.0;
    }
    // Folds the time run so far into plantBase, and must come before a change of speed or frozen;
    // otherwise the time already elapsed would be counted again under the new setting. plantBase
    // has to be computed first, since it still needs the old steadyBase.
    void Rebase() {
        plantBase = PlantTimeLocked();
        steadyBase = Clock::now();
    }
    DeviceEnv EnvLocked() const {
        return DeviceEnv{PlantTimeLocked(), seed, Clock::now(), answerDelay, autoAnswer};
    }
    ControllerDevice* Find(int address) {
        auto d = devices.find(address);
        return d == devices.end() ? nullptr : &d->second;
    }
    const ControllerDevice* Find(int address) const {
        auto d = devices.find(address);
        return d == devices.end() ? nullptr : &d->second;
    }
    // Passes real steady time, not plant time, so speed-up and Freeze do not change what the
    // devices are told here.
    void TickAll() {
        auto now = Clock::now();
        for (auto& [a, d] : devices) d.Tick(now);
    }

    // Carries the finished answer out of Handle, so that the delay and the write can happen
    // without mu. A default Reply means that nothing is sent.
    struct Reply {
        bool send = false;
        std::vector<uint8_t> bytes;
        std::chrono::milliseconds delay{0};
        int paceBaud = 0;
    };

    Reply Handle(const std::vector<uint8_t>& frame);
    void Process(FrameParser& parser, const uint8_t* data, size_t size,
                 const std::function<void(const uint8_t*, size_t, int)>& write);
    // True when the whole time has passed, false when stop cut it short. Signals for requests or
    // messages also wake the wait, but the predicate sends it back to sleep for the rest of the
    // time.
    bool SleepUnlessStopped(std::chrono::milliseconds d) {
        std::unique_lock<std::mutex> lock(mu);
        return !cv.wait_for(lock, d, [&] { return stop.load(); });
    }
    void LineLoop();
};

// Needs a whole frame of at least six bytes: five before the data and the sum at the end. A frame
// with a wrong sum or an unknown address is logged but gets no answer, while an unknown command to
// a known device is answered with the error bit.
ControllerEmulator::Impl::Reply ControllerEmulator::Impl::Handle(const std::vector<uint8_t>& frame) {
    std::lock_guard<std::mutex> lock(mu);
    RequestRecord rec;
    rec.frame = frame;
    rec.when = Clock::now();
    rec.command = frame[1];
    rec.device = frame[3];
    rec.variable = frame[4];
    rec.data.assign(frame.begin() + 5, frame.end() - 1);
    // The sum leaves out the first byte and the sum byte itself. In an 8-byte frame it covers the
    // six bytes at 1 to 6 and is compared with byte 7.
    rec.sumOk = FrameSum(frame.data() + 1, frame.size() - 2) == frame.back();

    Reply reply;
    ControllerDevice* dev = rec.sumOk ? Find(rec.device) : nullptr;
    if (dev) {
        // Brings the devices up to date first, so that whatever has come due by now is visible to
        // this read or write and to the pending bit below.
        TickAll();
        DeviceEnv env = EnvLocked();
        bool error = false;
        std::vector<uint8_t> data;
        uint8_t command = kFrameReply;
        if (rec.command == kFrameRead) {
            auto v = dev->Read(rec.variable, env);
            if (v) data = *v;
            error = !v;
        } else if (rec.command == kFrameWrite) {
            error = !dev->Write(rec.variable, rec.data, env);
        } else {
            error = true;
        }
        if (data.size() > kFrameMaxData) data.resize(kFrameMaxData);
        // Asked after the read or write, so the bit tells the state that this request left behind.
        if (dev->Pending()) command |= kFrameMessagePending;
        if (error) command |= kFrameError;

        // A device's own faults replace the line-wide ones completely, they are not merged. A
        // device given a default LineFaults therefore answers normally while the rest of the line
        // is disturbed.
        LineFaults* f = dev->faults ? &*dev->faults : &faults;
        // A copy, because the countdown below may reset the original while this reply still has to
        // show the fault.
        LineFaults applied = IsActive(*f) ? *f : LineFaults{};
        // With remaining at 2, the first reply counts it to 1 and the second to 0, which clears
        // the fault after that second reply has been spoiled too. A remaining of 0 or less is
        // never counted down, so the fault stays until it is replaced or cleared.
        if (IsActive(*f) && f->remaining > 0 && --f->remaining == 0) {
            if (dev->faults) dev->faults.reset();
            else faults = LineFaults{};
        }
        if (applied.errorBit) command |= kFrameError;
        uint8_t from = applied.replyFromAddress >= 0 ? static_cast<uint8_t>(applied.replyFromAddress)
                                                     : static_cast<uint8_t>(rec.device);
        std::vector<uint8_t> out = BuildFrame(command, from, static_cast<uint8_t>(rec.variable), data);
        // Done after BuildFrame has put the sum in place; the cast lets FF wrap to 00, which still
        // differs from the right sum.
        if (applied.wrongChecksum) out.back() = static_cast<uint8_t>(out.back() + 1);
        // Counts bytes of the frame without the noise, which is put in front afterwards. A cut of
        // 0 leaves only the noise, and a cut at or beyond the frame's size changes nothing.
        if (applied.cutAfter >= 0 && static_cast<size_t>(applied.cutAfter) < out.size())
            out.resize(static_cast<size_t>(applied.cutAfter));
        reply.bytes = applied.noiseBeforeStx;
        reply.bytes.insert(reply.bytes.end(), out.begin(), out.end());
        reply.send = !applied.silent;
        reply.delay = applied.delay;
        reply.paceBaud = applied.paceBaud;
    }
    // Set before the delay and the write, so a test woken by WaitForRequests may run before the
    // reply is on the line.
    rec.answered = reply.send;
    requests.push_back(std::move(rec));
    // Drops the oldest record once the log is full, while requestCount goes on: after 10001
    // requests the count is 10001 and the log holds 10000.
    if (requests.size() > kRequestsKept) requests.pop_front();
    ++requestCount;
    cv.notify_all();
    return reply;
}

// One chunk may complete no frame, one or several; they are answered in order, each delay being
// waited out before the next frame is handled. The parser belongs to the caller and keeps a
// half-received frame between calls.
void ControllerEmulator::Impl::Process(FrameParser& parser, const uint8_t* data, size_t size,
                                       const std::function<void(const uint8_t*, size_t, int)>& write) {
    {
        // Counts raw bytes, noise and broken frames included. The lock ends with this block
        // because Handle takes mu again.
        std::lock_guard<std::mutex> lock(mu);
        bytesReceived += size;
        cv.notify_all();
    }
    std::vector<std::vector<uint8_t>> frames;
    parser.Feed(data, size, frames);
    for (const auto& frame : frames) {
        Reply r = Handle(frame);
        if (!r.send) continue;
        // When the emulator is stopped during the delay, this reply and the remaining frames of
        // the chunk are dropped.
        if (r.delay.count() > 0 && !SleepUnlessStopped(r.delay)) return;
        write(r.bytes.data(), r.bytes.size(), r.paceBaud);
    }
}

// Runs on the thread made by Start. The parser lives as long as the loop, so a frame split over
// two reads is put together.
void ControllerEmulator::Impl::LineLoop() {
    FrameParser parser;
    uint8_t buf[512];
    auto write = [this](const uint8_t* d, size_t n, int pace) {
        std::lock_guard<std::mutex> lock(writeMu);
        line.WriteAll(d, n, pace);
    };
    while (!stop) {
        // The timeout bounds how long a quiet line can keep the loop from seeing stop. A read that
        // ends with 0 bytes just goes round again.
        long n = line.ReadSome(buf, sizeof buf, std::chrono::milliseconds(200));
        if (n < 0) {
            // A device that failed: keep trying quietly until stopped.
            SleepUnlessStopped(std::chrono::milliseconds(100));
            continue;
        }
        if (n > 0) Process(parser, buf, static_cast<size_t>(n), write);
    }
}

namespace {

using WriteFn = std::function<void(const uint8_t*, size_t, int)>;
using ProcessFn = std::function<void(FrameParser&, const uint8_t*, size_t, const WriteFn&)>;

// A line without a terminal, with a parser of its own, so several links do not mix their
// half-received frames. It reaches the emulator through a function and need not know Impl.
class LinkImpl : public ControllerLink {
public:
    LinkImpl(ProcessFn process, std::function<void(const uint8_t*, size_t)> toLine)
        : m_Process(std::move(process)), m_ToLine(std::move(toLine)) {}
    void Receive(const uint8_t* data, size_t size) override {
        // Held through processing, delays and the calls to m_ToLine, which run on the caller's
        // thread. The callback must therefore not call Receive on the same link.
        std::lock_guard<std::mutex> lock(m_Mu);
        m_Process(m_Parser, data, size, [this](const uint8_t* d, size_t n, int pace) {
            if (pace <= 0) {
                m_ToLine(d, n);
                return;
            }
            // The wait comes before each byte, as a byte is complete at the receiver only after
            // its time on the line.
            for (size_t i = 0; i < n; ++i) {
                SleepLineTime(1, pace);
                m_ToLine(d + i, 1);
            }
        });
    }

private:
    ProcessFn m_Process;
    std::function<void(const uint8_t*, size_t)> m_ToLine;
    FrameParser m_Parser;
    std::mutex m_Mu;
};

}  // namespace

ControllerEmulator::ControllerEmulator() : m(std::make_unique<Impl>()) {}

ControllerEmulator::~ControllerEmulator() { Stop(); }

// Controllers may be added before or after this, as devices do not depend on the line. An empty
// xmlDir keeps the folder set by an earlier start, and when the line does not open, running stays
// false.
bool ControllerEmulator::Start(const ControllerEmulatorOptions& options, std::string* error) {
    if (IsRunning()) {
        SetError(error, "already running");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m->mu);
        if (!options.xmlDir.empty()) m->xmlDir = options.xmlDir;
    }
    if (options.openLine) {
        if (!m->line.Open(options.devicePath, options.baud, options.comNumber, options.portFolder, error))
            return false;
        // Cleared before the thread exists; after an earlier Stop the flag is still set and
        // LineLoop would return at once.
        m->stop = false;
        m->thread = std::thread([this] { m->LineLoop(); });
    }
    std::lock_guard<std::mutex> lock(m->mu);
    m->running = true;
    return true;
}

// May be called repeatedly and without a start; the destructor relies on that. The flag is set
// under mu so that a sleeper cannot miss the signal between its check and its wait. The lock is
// released before the join because the thread may need mu to finish its request, and the line is
// closed only after the thread has ended.
void ControllerEmulator::Stop() {
    {
        std::lock_guard<std::mutex> lock(m->mu);
        m->stop = true;
        m->running = false;
        m->cv.notify_all();
    }
    m->line.Wake();
    if (m->thread.joinable()) m->thread.join();
    m->line.Close();
}

bool ControllerEmulator::IsRunning() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->running;
}

std::string ControllerEmulator::TerminalPath() const { return m->line.PeerPath(); }
std::string ControllerEmulator::ComLinkPath() const { return m->line.ComLinkPath(); }
int ControllerEmulator::ComNumber() const { return m->line.ComNumber(); }

std::string ControllerEmulator::XmlDir() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->xmlDir.empty() ? DefaultXmlDir() : m->xmlDir;
}

// The link holds a plain pointer to Impl, so it must not be used after the emulator is destroyed.
// Its requests go to the same devices, faults and log as those of the terminal line.
std::unique_ptr<ControllerLink> ControllerEmulator::OpenLink(std::function<void(const uint8_t*, size_t)> toLine) {
    Impl* impl = m.get();
    ProcessFn process = [impl](FrameParser& parser, const uint8_t* d, size_t n, const WriteFn& write) {
        impl->Process(parser, d, n, write);
    };
    return std::make_unique<LinkImpl>(std::move(process), std::move(toLine));
}

// Information for callers; AddController does not consult it and takes a model whose description
// file can be read.
std::vector<std::string> ControllerEmulator::KnownModels() {
    return {"QM-410", "QM-270", "QM-390K", "QM-850", "QM-14", "QM-390R"};
}

bool ControllerEmulator::AddController(const ControllerSpec& spec, std::string* error) {
    if (spec.address < 0 || spec.address > 31) {
        SetError(error, "device address " + std::to_string(spec.address) + " is not 0..31");
        return false;
    }
    // Without a slash the model names a file directly in the description folder: QM-270 gives
    // QM-270.xml there.
    if (spec.model.empty() || spec.model.find('/') != std::string::npos) {
        SetError(error, "bad model code '" + spec.model + "'");
        return false;
    }
    DeviceDescription desc;
    // XmlDir takes mu itself, so the path is built and the file read before the lock below. The
    // check for a used address comes after the lock, which keeps check and insertion together.
    std::string path = XmlDir() + "/" + spec.model + ".xml";
    std::string why;
    if (!ReadDeviceDescription(path, desc, &why)) {
        SetError(error, "cannot read the description of " + spec.model + ": " + why);
        return false;
    }
    std::lock_guard<std::mutex> lock(m->mu);
    if (m->devices.count(spec.address)) {
        SetError(error, "device address " + std::to_string(spec.address) + " is in use");
        return false;
    }
    m->devices.emplace(spec.address, ControllerDevice(spec, std::move(desc.points)));
    return true;
}

bool ControllerEmulator::RemoveController(int address) {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->devices.erase(address) > 0;
}

std::vector<int> ControllerEmulator::Addresses() const {
    std::lock_guard<std::mutex> lock(m->mu);
    std::vector<int> out;
    for (const auto& [a, d] : m->devices) out.push_back(a);
    return out;
}

std::vector<PointInfo> ControllerEmulator::Points(int address) const {
    std::lock_guard<std::mutex> lock(m->mu);
    const ControllerDevice* d = m->Find(address);
    return d ? d->Points() : std::vector<PointInfo>{};
}

// Gives what a read over the line would find now, but without faults and without an entry in the
// request log.
std::optional<std::vector<uint8_t>> ControllerEmulator::ReadVariable(int address, int variable) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    if (!d) return std::nullopt;
    m->TickAll();
    return d->Read(variable, m->EnvLocked());
}

bool ControllerEmulator::SetVariable(int address, int variable, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    return d && d->SetOverride(variable, bytes);
}

// The result tells whether the address exists, not whether the variable did; RestoreVariable does
// the same.
bool ControllerEmulator::RemoveVariable(int address, int variable) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    if (d) d->Remove(variable);
    return d != nullptr;
}

bool ControllerEmulator::RestoreVariable(int address, int variable) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    if (d) d->Restore(variable);
    return d != nullptr;
}

std::optional<std::vector<uint8_t>> ControllerEmulator::LastWritten(int address, int variable) const {
    std::lock_guard<std::mutex> lock(m->mu);
    const ControllerDevice* d = m->Find(address);
    return d ? d->LastWritten(variable) : std::nullopt;
}

std::optional<double> ControllerEmulator::PointValue(int address, const std::string& pointName) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    const PointInfo* p = d ? d->FindPoint(pointName) : nullptr;
    if (!p) return std::nullopt;
    return d->PointValue(*p, m->EnvLocked());
}

bool ControllerEmulator::SetPointValue(int address, const std::string& pointName, double value) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    // The name is checked before pinning, so a misspelt point is reported as false.
    if (!d || !d->FindPoint(pointName)) return false;
    d->Pin(pointName, value);
    return true;
}

bool ControllerEmulator::ReleasePointValue(int address, const std::string& pointName) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    return d && d->Unpin(pointName);
}

void ControllerEmulator::SetSpeedUp(double factor) {
    std::lock_guard<std::mutex> lock(m->mu);
    m->Rebase();
    // Zero or a negative factor means normal speed; stopping the clock is the job of Freeze.
    m->speed = factor > 0 ? factor : 1.0;
}

void ControllerEmulator::Freeze(bool frozen) {
    std::lock_guard<std::mutex> lock(m->mu);
    // On release this moves steadyBase to now, so the time spent frozen is not added to the plant
    // time.
    m->Rebase();
    m->frozen = frozen;
}

void ControllerEmulator::SetSeed(uint32_t seed) {
    std::lock_guard<std::mutex> lock(m->mu);
    m->seed = seed;
}

void ControllerEmulator::SetPlantTime(double tdatetime) {
    std::lock_guard<std::mutex> lock(m->mu);
    m->plantBase = tdatetime;
    // The new time runs on from this moment at the present speed, or stands still if the clock is
    // frozen.
    m->steadyBase = Clock::now();
}

double ControllerEmulator::PlantTime() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->PlantTimeLocked();
}

void ControllerEmulator::SetFaults(const LineFaults& faults) {
    std::lock_guard<std::mutex> lock(m->mu);
    m->faults = faults;
}

// The copy shows remaining as counted down so far, and defaults once the fault has run out.
LineFaults ControllerEmulator::Faults() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->faults;
}

// Clears the faults of the devices as well as those of the line, unlike SetFaults, which leaves
// the devices' own in place.
void ControllerEmulator::ClearFaults() {
    std::lock_guard<std::mutex> lock(m->mu);
    m->faults = LineFaults{};
    for (auto& [a, d] : m->devices) d.faults.reset();
}

bool ControllerEmulator::SetControllerFaults(int address, const LineFaults& faults) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    if (d) d->faults = faults;
    return d != nullptr;
}

bool ControllerEmulator::ClearControllerFaults(int address) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    // From here on the device follows the line-wide faults again.
    if (d) d->faults.reset();
    return d != nullptr;
}

size_t ControllerEmulator::RequestCount() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->requestCount;
}

std::vector<RequestRecord> ControllerEmulator::Requests() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return {m->requests.begin(), m->requests.end()};
}

// Resets the counters too, so WaitForRequests counts from zero again.
void ControllerEmulator::ClearRequests() {
    std::lock_guard<std::mutex> lock(m->mu);
    m->requests.clear();
    m->requestCount = 0;
    m->bytesReceived = 0;
}

size_t ControllerEmulator::BytesReceived() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->bytesReceived;
}

// Counts requests since the last ClearRequests, including those with a wrong sum or an unknown
// address, and returns at once if enough have already come.
bool ControllerEmulator::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m->mu);
    return m->cv.wait_for(lock, timeout, [&] { return m->requestCount >= count; });
}

std::optional<SmsMessage> ControllerEmulator::LastIncomingSms(int address) const {
    std::lock_guard<std::mutex> lock(m->mu);
    const ControllerDevice* d = m->Find(address);
    if (!d || d->IncomingCount() == 0) return std::nullopt;
    return DecodeSmsRecord(d->LastIncomingRecord());
}

std::vector<uint8_t> ControllerEmulator::LastIncomingRecord(int address) const {
    std::lock_guard<std::mutex> lock(m->mu);
    const ControllerDevice* d = m->Find(address);
    return d ? d->LastIncomingRecord() : std::vector<uint8_t>{};
}

size_t ControllerEmulator::IncomingSmsCount(int address) const {
    std::lock_guard<std::mutex> lock(m->mu);
    const ControllerDevice* d = m->Find(address);
    return d ? d->IncomingCount() : 0;
}

void ControllerEmulator::SetSmsAnswerDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(m->mu);
    // A negative delay becomes zero.
    m->answerDelay = delay.count() > 0 ? delay : std::chrono::milliseconds(0);
}

void ControllerEmulator::SetSmsAutoAnswer(bool on) {
    std::lock_guard<std::mutex> lock(m->mu);
    m->autoAnswer = on;
}

bool ControllerEmulator::SetSmsSlotBusy(int address, bool busy) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    if (d) d->ForceBusy(busy);
    return d != nullptr;
}

bool ControllerEmulator::QueueOutgoingSms(int address, const SmsMessage& message) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    if (d) d->QueueOutgoing(message);
    m->cv.notify_all();
    return d != nullptr;
}

bool ControllerEmulator::QueueAlarm(int address, const std::string& text, const std::string& number) {
    std::lock_guard<std::mutex> lock(m->mu);
    ControllerDevice* d = m->Find(address);
    if (d) d->QueueAlarm(text, number);
    m->cv.notify_all();
    return d != nullptr;
}

size_t ControllerEmulator::OutgoingSmsCount(int address) const {
    std::lock_guard<std::mutex> lock(m->mu);
    // Lets due answers join the queue before it is counted. It works in a const method because the
    // state lies behind a pointer.
    m->TickAll();
    const ControllerDevice* d = m->Find(address);
    return d ? d->OutgoingCount() : 0;
}

bool ControllerEmulator::IsMessagePending(int address) const {
    return OutgoingSmsCount(address) > 0;
}

std::vector<SmsMessage> ControllerEmulator::DeliveredSms(int address) const {
    std::lock_guard<std::mutex> lock(m->mu);
    const ControllerDevice* d = m->Find(address);
    return d ? d->Delivered() : std::vector<SmsMessage>{};
}

// An unknown address waits out the timeout, even for a count of 0, since it may be added
// meanwhile. The queue is checked before the deadline, so a timeout of 0 still gives one look.
bool ControllerEmulator::WaitForOutgoing(int address, size_t count, std::chrono::milliseconds timeout) const {
    auto deadline = Clock::now() + timeout;
    std::unique_lock<std::mutex> lock(m->mu);
    while (true) {
        m->TickAll();
        const ControllerDevice* d = m->Find(address);
        if (d && d->OutgoingCount() >= count) return true;
        // The wait releases mu, so the line and other callers can go on between looks.
        if (Clock::now() >= deadline) return false;
        // Answers come due by time, not by an event: look again shortly.
        m->cv.wait_for(lock, std::chrono::milliseconds(5));
    }
}

}  // namespace emulators
