/*
 * Keeps the state of one emulated controller and answers reads and writes of its variables. A read
 * looks first at removed variables, then at overrides, then at the built-in variables, and last at
 * the plant points. An incoming text message is answered into m_Scheduled, moves to m_Outgoing
 * when Tick finds it due, and ends in m_Delivered once the client frees the outgoing slot. Time,
 * seed and answer settings come in with DeviceEnv, so the device reads no clock itself and the
 * caller has to Tick it before looking at messages.
 */
#include "ControllerDevice.h"

#include <algorithm>
#include <cstring>

#include "PlantModel.h"
#include "PointCodec.h"
#include "SmsAnswers.h"

namespace emulators {

namespace {

constexpr size_t kOldIdentSize = 16;
// Past this count the oldest delivered message is dropped, which bounds memory in a long run.
constexpr size_t kDeliveredKept = 1000;

// Auto decides by model: variable 95 for all but QM-390R. An explicit choice is taken as it is.
bool UsesVariable95(const ControllerSpec& s) {
    if (s.identification == Identification::Auto) return s.model != "QM-390R";
    return s.identification == Identification::Variable95;
}

// The rest of the field is zero: "QM-410 V3.02" is 12 characters, so 4 zeros follow in a 16-byte
// field. Text that fills the field has no terminator.
std::vector<uint8_t> TextField(const std::string& text, size_t size) {
    std::vector<uint8_t> v(size, 0);
    std::memcpy(v.data(), text.data(), std::min(size, text.size()));
    return v;
}

}  // namespace

ControllerDevice::ControllerDevice(const ControllerSpec& spec, std::vector<PointInfo> points)
    : m_Spec(spec), m_Points(std::move(points)) {}

// The pointer leads into m_Points, so it must not outlive the device.
const PointInfo* ControllerDevice::FindPoint(const std::string& name) const {
    for (const auto& p : m_Points)
        if (p.name == name) return &p;
    return nullptr;
}

std::optional<std::vector<uint8_t>> ControllerDevice::PlantVariable(int variable, const DeviceEnv& env) const {
    // Only the points of this variable: a read must not build every variable.
    std::optional<std::vector<uint8_t>> bytes;
    for (const auto& p : m_Points) {
        if (p.nvIndex != variable) continue;
        // Created at the first matching point, so a variable without points stays nullopt and Read
        // reports it as missing. Points that share a variable are encoded into the same bytes.
        if (!bytes) bytes.emplace();
        auto pin = m_Pinned.find(p.name);
        // A pinned value takes the place of the computed one until Unpin.
        double v = pin != m_Pinned.end() ? pin->second : PlantValue(p, env.plantTime, env.seed);
        EncodePoint(p, v, *bytes);
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> ControllerDevice::Read(int variable, const DeviceEnv& env) const {
    if (m_Removed.count(variable)) return std::nullopt;
    if (auto o = m_Overrides.find(variable); o != m_Overrides.end()) return o->second;
    switch (variable) {
        case kVarIdentification: {
            if (!UsesVariable95(m_Spec)) return std::nullopt;
            std::vector<uint8_t> v(12, 0);
            v[0] = 1;
            // Padded with blanks and cut to exactly 4 characters: "AB" becomes "AB" and two
            // blanks. The model follows from byte 5; "QM-410" leaves byte 11 zero, while "QM-390K"
            // fills all 7 bytes.
            std::string name = (m_Spec.name + "    ").substr(0, 4);
            std::memcpy(v.data() + 1, name.data(), 4);
            std::memcpy(v.data() + 5, m_Spec.model.data(), std::min<size_t>(7, m_Spec.model.size()));
            return v;
        }
        case kVarOldIdentification: {
            // The older generation says its model number in a text.
            std::string text = m_Spec.model == "QM-390R" ? "QM-390R V1.07" : "QM-410 V3.02";
            // A controller that has variable 95 still answers this one, with its own model code.
            if (UsesVariable95(m_Spec)) text = m_Spec.model + " V2.14";
            return TextField(text, kOldIdentSize);
        }
        case kVarStatus:
            return std::vector<uint8_t>{static_cast<uint8_t>(Pending() ? 1 : 0), 0};
        case kVarSmsInStatus:
            return std::vector<uint8_t>{SlotBusy() ? kSmsSlotBusy : kSmsSlotFree};
        case kVarSmsOutStatus:
            return std::vector<uint8_t>{static_cast<uint8_t>(Pending() ? 0x00 : kSmsSlotFree)};
        case kVarSmsIn:
            // Before the first message the record is all zeros but has its full size.
            return m_LastIncoming.empty() ? std::vector<uint8_t>(kSmsRecordSize, 0) : m_LastIncoming;
        case kVarSmsOut:
            // Reading does not remove the message; the same one is returned until 0xFF is written
            // to kVarSmsOutStatus.
            return m_Outgoing.empty() ? std::vector<uint8_t>(kSmsRecordSize, 0)
                                      : EncodeSmsRecord(m_Outgoing.front());
        case kVarSmsAck: {
            auto w = m_LastWritten.find(variable);
            return w != m_LastWritten.end() ? w->second : std::vector<uint8_t>{0};
        }
        default:
            break;
    }
    return PlantVariable(variable, env);
}

// False makes the emulator set the error bit. The early returns change nothing; an accepted write
// is remembered for LastWritten.
bool ControllerDevice::Write(int variable, const std::vector<uint8_t>& data, const DeviceEnv& env) {
    if (m_Removed.count(variable)) return false;
    bool ok = false;
    switch (variable) {
        case kVarSmsIn:
            // The slot takes one message at a time, and only whole records.
            if (SlotBusy() || data.size() != kSmsRecordSize) return false;
            m_LastIncoming = data;
            ++m_IncomingCount;
            {
                SmsMessage in = DecodeSmsRecord(data);
                // Stored before Answer runs, because Answer passes it on as the alarm number;
                // QueueAlarm also falls back on it.
                m_LastSender = in.number;
                if (env.autoAnswer) {
                    Scheduled s{env.now + env.answerDelay, {}};
                    for (const auto& part : Answer(in.text, env)) s.parts.push_back({in.number, part});
                    // A scheduled answer keeps the slot busy, so at most one is waiting. With a
                    // 1000 ms delay the next message is refused until a Tick at least 1000 ms
                    // later. An answer without parts leaves the slot free.
                    if (!s.parts.empty()) m_Scheduled.push_back(std::move(s));
                }
            }
            ok = true;
            break;
        case kVarSmsAck:
            // Only recorded; the outgoing message stays queued until its slot is freed.
            ok = !data.empty();
            break;
        case kVarSmsOutStatus:
            if (data.empty()) return false;
            // Other values are accepted and recorded but leave the queue alone.
            if (data[0] == kSmsSlotFree && !m_Outgoing.empty()) {
                m_Delivered.push_back(m_Outgoing.front());
                if (m_Delivered.size() > kDeliveredKept) m_Delivered.erase(m_Delivered.begin());
                m_Outgoing.pop_front();
            }
            ok = true;
            break;
        case kVarIdentification:
        case kVarOldIdentification:
        case kVarStatus:
        case kVarSmsInStatus:
        case kVarSmsOut:
            return false;   // read only
        default: {
            // Only a variable that can be read can be written. With {1, 2, 3} stored, writing {9}
            // gives {9, 2, 3}. The result becomes an override, so the plant model no longer moves
            // this variable until Restore.
            auto current = Read(variable, env);
            if (!current) return false;
            // The written bytes replace the start of the variable and stay.
            std::vector<uint8_t> v = *current;
            if (v.size() < data.size()) v.resize(data.size(), 0);
            std::copy(data.begin(), data.end(), v.begin());
            m_Overrides[variable] = v;
            ok = true;
        }
    }
    if (ok) m_LastWritten[variable] = data;
    // With an answer delay of 0 the answer is due already, so the reply to this same write can
    // show a message waiting.
    Tick(env.now);
    return ok;
}

// Goes through Read and decodes the bytes, so the result is what a client would see, with
// overrides and removals applied.
std::optional<double> ControllerDevice::PointValue(const PointInfo& point, const DeviceEnv& env) const {
    auto bytes = Read(point.nvIndex, env);
    int32_t raw = 0;
    if (!bytes || !DecodeRaw(point, *bytes, raw)) return std::nullopt;
    return RawToValue(point, raw);
}

bool ControllerDevice::SetOverride(int variable, const std::vector<uint8_t>& bytes) {
    // The frame's length byte holds data + 2, so 253 + 2 = 255 is the most it can carry.
    if (bytes.size() > kFrameMaxData) return false;
    m_Removed.erase(variable);
    m_Overrides[variable] = bytes;
    return true;
}

void ControllerDevice::Remove(int variable) {
    m_Overrides.erase(variable);
    m_Removed.insert(variable);
}

// Returns to the built-in or plant value; pinned points and the last written bytes stay.
void ControllerDevice::Restore(int variable) {
    m_Overrides.erase(variable);
    m_Removed.erase(variable);
}

std::optional<std::vector<uint8_t>> ControllerDevice::LastWritten(int variable) const {
    auto w = m_LastWritten.find(variable);
    if (w == m_LastWritten.end()) return std::nullopt;
    return w->second;
}

// Moves the parts of due answers to the outgoing queue in order, which also frees the incoming
// slot unless it is forced busy.
void ControllerDevice::Tick(Clock::time_point now) {
    while (!m_Scheduled.empty() && m_Scheduled.front().due <= now) {
        for (auto& part : m_Scheduled.front().parts) m_Outgoing.push_back(std::move(part));
        m_Scheduled.pop_front();
    }
}

// Queued at once, without the answer delay. The receiver is the given number, else the last
// sender, else "1234". The text stays in m_Alarms for the device's life, so later answers are
// given it too.
void ControllerDevice::QueueAlarm(const std::string& text, const std::string& number) {
    m_Alarms.push_back(text);
    std::string to = !number.empty() ? number : !m_LastSender.empty() ? m_LastSender : "1234";
    for (const auto& part : SplitAnswer(m_Spec.deviceId + " HÄLYTYS: " + text))
        m_Outgoing.push_back({to, part});
}

// All values are read with the same env, so one answer shows one moment of the plant. Points that
// cannot be read are left out.
std::vector<std::string> ControllerDevice::Answer(const std::string& text, const DeviceEnv& env) const {
    AnswerContext c;
    c.spec = m_Spec;
    c.plantTime = env.plantTime;
    c.activeAlarms = m_Alarms;
    if (!m_LastSender.empty()) c.alarmNumbers.push_back(m_LastSender);
    for (const auto& p : m_Points)
        if (auto v = PointValue(p, env)) c.values.emplace_back(p, *v);
    return AnswerMessage(text, c);
}

}  // namespace emulators
