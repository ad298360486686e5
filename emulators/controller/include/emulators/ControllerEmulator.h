#pragma once
// Heating controllers on an RS-232 line, for tests and demos. One emulator is
// one line; controllers at device addresses 0 to 31 share it. It serves the
// points of each model's device description file from a plant model, the
// identification variables, the status variable and the text-message
// exchange, and can inject line faults at run time.
//
// Every member function is thread-safe.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulators/ControllerFrame.h"

namespace emulators {

struct ControllerEmulatorOptions {
    // Open this device instead of a fresh pseudo-terminal ("" = pseudo-terminal).
    std::string devicePath;
    // Publish the system's end as "COMn" in the port folder (0 = no link).
    int comNumber = 0;
    // Port folder to use (platform::SetPortFolder) before publishing; it wins
    // over $TARVIX_PORT_DIR. "" keeps the platform's choice.
    std::string portFolder;
    // Line speed of a device (the programs' --pace also paces replies at it).
    int baud = 4800;
    // Folder of the device description files; "" = $TARVIX_BIN_DIR/xml, else
    // the program's folder + /xml, else the build's bin/xml.
    std::string xmlDir;
    // false: no line of its own; reached only through OpenLink (a modem
    // emulator dialling in).
    bool openLine = true;
};

// How the controller identifies itself.
enum class Identification {
    Auto,        // "QM-390R" by variable 1, every other model by variable 95
    Variable95,  // newer generation: variable 95 = 1, name, model code
    Variable1,   // older generation: no variable 95; variable 1 holds a text
                 // with "390R" (QM-390R) or "410" (any other model)
};

struct ControllerSpec {
    int address = 0;                   // 0..31
    std::string model = "QM-410";      // names the description file model + ".xml"
    std::string name = "ABCD";         // 4 characters, variable 95 bytes 1..4
    Identification identification = Identification::Auto;
    std::string deviceId = "QM01";     // first word of a text message to it
    std::string serviceCode = "2947";  // asked for by the protected keywords
};

// One measurement point as the description file gives it.
struct PointInfo {
    int groupId = 0;
    std::string groupName;
    int id = 0;
    std::string name;       // UTF-8
    std::string unit;
    int nvIndex = 0;
    int dataStartIndex = 0;
    int dataEndIndex = 0;
    int32_t mask = 0;       // 0: analogue
    double divisor = 1.0;
    std::string onText;
    std::string offText;
};

// Faults applied to replies. A fault set on a controller replaces the line's
// for that controller's replies.
struct LineFaults {
    std::vector<uint8_t> noiseBeforeStx;  // written before the reply's STX
    bool wrongChecksum = false;           // sum byte off by one
    bool errorBit = false;                // FRAME_ERROR set in the command byte
    bool silent = false;                  // no reply at all
    int cutAfter = -1;                    // only the first n bytes of the reply (-1 whole)
    int replyFromAddress = -1;            // reply's device address replaced (-1 keep)
    std::chrono::milliseconds delay{0};   // wait before the reply
    int paceBaud = 0;                     // bytes paced at this speed, 8N1 (0 = at once)
    int remaining = -1;                   // faulty replies left, then faults end (-1 always)
};

// One request frame as it arrived.
struct RequestRecord {
    std::vector<uint8_t> frame;   // STX to sum
    bool sumOk = false;
    uint8_t command = 0;
    int device = 0;
    int variable = 0;
    std::vector<uint8_t> data;
    bool answered = false;        // a reply (possibly faulty) went out
    std::chrono::steady_clock::time_point when;
};

// An in-process line into the controllers: bytes given to Receive are taken
// as arriving on the line; replies go to the function given to OpenLink, on
// the caller's thread, before Receive returns. The link must not outlive the
// emulator.
class ControllerLink {
public:
    virtual ~ControllerLink() = default;
    virtual void Receive(const uint8_t* data, size_t size) = 0;
};

class ControllerEmulator {
public:
    ControllerEmulator();
    ~ControllerEmulator();   // stops
    ControllerEmulator(const ControllerEmulator&) = delete;
    ControllerEmulator& operator=(const ControllerEmulator&) = delete;

    // --- line ---
    bool Start(const ControllerEmulatorOptions& options = {}, std::string* error = nullptr);
    void Stop();                            // closes the line, removes the link
    bool IsRunning() const;
    std::string TerminalPath() const;       // the end the system opens
    std::string ComLinkPath() const;        // "" when no link was published
    int ComNumber() const;
    std::string XmlDir() const;

    std::unique_ptr<ControllerLink> OpenLink(std::function<void(const uint8_t*, size_t)> toLine);

    // --- controllers ---
    static std::vector<std::string> KnownModels();
    // Reads the model's description file; false (with the reason) for a bad
    // address, one already in use, or a model without a readable file.
    bool AddController(const ControllerSpec& spec, std::string* error = nullptr);
    bool RemoveController(int address);
    std::vector<int> Addresses() const;
    std::vector<PointInfo> Points(int address) const;

    // --- variables ---
    // The bytes a read of the variable would carry now; nullopt when the
    // controller does not have it (a read gets FRAME_ERROR) or is absent.
    std::optional<std::vector<uint8_t>> ReadVariable(int address, int variable);
    // Serves these bytes from now on (the plant no longer moves it); also
    // creates a variable the controller did not have.
    bool SetVariable(int address, int variable, const std::vector<uint8_t>& bytes);
    // The controller answers this variable with FRAME_ERROR from now on.
    bool RemoveVariable(int address, int variable);
    // Undoes SetVariable / RemoveVariable.
    bool RestoreVariable(int address, int variable);
    // The bytes last written to a variable (nullopt when never written).
    std::optional<std::vector<uint8_t>> LastWritten(int address, int variable) const;

    // --- plant ---
    // The value a reader decodes for the point now (byte range, sign, mask:
    // 10 or 0, divisor); nullopt for an unknown controller or point.
    std::optional<double> PointValue(int address, const std::string& pointName);
    // Holds the point at a value (digital: not 0 = on) until released.
    bool SetPointValue(int address, const std::string& pointName, double value);
    bool ReleasePointValue(int address, const std::string& pointName);
    void SetSpeedUp(double factor);         // plant time runs this many times faster
    void Freeze(bool frozen);               // plant values stand still (noise too)
    void SetSeed(uint32_t seed);            // repeatable noise
    void SetPlantTime(double tdatetime);    // plant clock (local TDateTime) from now on
    double PlantTime() const;

    // --- faults ---
    void SetFaults(const LineFaults& faults);
    LineFaults Faults() const;
    void ClearFaults();
    bool SetControllerFaults(int address, const LineFaults& faults);
    bool ClearControllerFaults(int address);

    // --- requests seen ---
    size_t RequestCount() const;
    std::vector<RequestRecord> Requests() const;
    void ClearRequests();                   // also zeroes the byte count
    size_t BytesReceived() const;           // every byte that reached the line
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    // --- text messages ---
    // Last record written to 0x62, decoded; nullopt when none.
    std::optional<SmsMessage> LastIncomingSms(int address) const;
    std::vector<uint8_t> LastIncomingRecord(int address) const;   // raw 182 bytes
    size_t IncomingSmsCount(int address) const;
    // Time from the write of 0x62 to the answer being queued (default 1 s).
    void SetSmsAnswerDelay(std::chrono::milliseconds delay);
    // false: messages are taken but not answered.
    void SetSmsAutoAnswer(bool on);
    // Forces 0x61 to read busy.
    bool SetSmsSlotBusy(int address, bool busy);
    bool QueueOutgoingSms(int address, const SmsMessage& message);
    // Queues an alarm message "<id> HÄLYTYS: <text>" to number (""= the last
    // sender, else "1234").
    bool QueueAlarm(int address, const std::string& text, const std::string& number = "");
    size_t OutgoingSmsCount(int address) const;   // waiting, answer delay passed
    bool IsMessagePending(int address) const;     // replies carry the pending mark
    // Outgoing messages whose slot was freed by 0x60 = 0xFF, oldest first.
    std::vector<SmsMessage> DeliveredSms(int address) const;
    bool WaitForOutgoing(int address, size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace emulators
