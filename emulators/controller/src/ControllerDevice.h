#pragma once
// One controller on the line: its variables (identification, status, the
// points of its description file, the text-message slots) and its
// text-message state. Not locked: the emulator holds its lock around it.
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulators/ControllerEmulator.h"

namespace emulators {

struct DeviceEnv {
    double plantTime = 0;
    uint32_t seed = 0;
    std::chrono::steady_clock::time_point now;
    std::chrono::milliseconds answerDelay{0};
    bool autoAnswer = true;
};

class ControllerDevice {
public:
    using Clock = std::chrono::steady_clock;

    ControllerDevice(const ControllerSpec& spec, std::vector<PointInfo> points);

    const std::vector<PointInfo>& Points() const { return m_Points; }
    const PointInfo* FindPoint(const std::string& name) const;

    // What a read of the variable carries; nullopt: the controller has no
    // such variable.
    std::optional<std::vector<uint8_t>> Read(int variable, const DeviceEnv& env) const;
    // A write of the variable; false: refused (error bit in the reply).
    bool Write(int variable, const std::vector<uint8_t>& data, const DeviceEnv& env);
    std::optional<double> PointValue(const PointInfo& point, const DeviceEnv& env) const;

    bool SetOverride(int variable, const std::vector<uint8_t>& bytes);
    void Remove(int variable);
    void Restore(int variable);
    std::optional<std::vector<uint8_t>> LastWritten(int variable) const;
    void Pin(const std::string& point, double value) { m_Pinned[point] = value; }
    bool Unpin(const std::string& point) { return m_Pinned.erase(point) > 0; }

    std::optional<LineFaults> faults;

    // Text messages.
    void Tick(Clock::time_point now);            // answers whose delay passed go out
    bool Pending() const { return !m_Outgoing.empty(); }
    bool SlotBusy() const { return m_ForcedBusy || !m_Scheduled.empty(); }
    void ForceBusy(bool busy) { m_ForcedBusy = busy; }
    void QueueOutgoing(const SmsMessage& m) { m_Outgoing.push_back(m); }
    void QueueAlarm(const std::string& text, const std::string& number);
    size_t OutgoingCount() const { return m_Outgoing.size(); }
    size_t IncomingCount() const { return m_IncomingCount; }
    const std::vector<uint8_t>& LastIncomingRecord() const { return m_LastIncoming; }
    const std::vector<SmsMessage>& Delivered() const { return m_Delivered; }

private:
    std::optional<std::vector<uint8_t>> PlantVariable(int variable, const DeviceEnv& env) const;
    std::vector<std::string> Answer(const std::string& text, const DeviceEnv& env) const;

    ControllerSpec m_Spec;
    std::vector<PointInfo> m_Points;
    std::map<int, std::vector<uint8_t>> m_Overrides;
    std::set<int> m_Removed;
    std::map<int, std::vector<uint8_t>> m_LastWritten;
    std::map<std::string, double> m_Pinned;

    struct Scheduled {
        Clock::time_point due;
        std::vector<SmsMessage> parts;
    };
    std::vector<uint8_t> m_LastIncoming;
    size_t m_IncomingCount = 0;
    bool m_ForcedBusy = false;
    std::deque<Scheduled> m_Scheduled;
    std::deque<SmsMessage> m_Outgoing;
    std::vector<SmsMessage> m_Delivered;
    std::vector<std::string> m_Alarms;
    std::string m_LastSender;
};

}  // namespace emulators
