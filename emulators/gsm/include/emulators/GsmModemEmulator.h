#pragma once
// A GSM modem on a pseudo-terminal that answers as a standard text-mode
// modem does (the SMS commands of 3GPP TS 27.005, the general ones of
// TS 27.007, the V.250 command line): a SIM with or without a PIN (three
// wrong tries lock it), a registered network with a fair signal, text mode
// only, the service-centre number, sending with the ">" prompt and Ctrl-Z
// (Escape cancels), SIM storage of received messages (read, listed,
// deleted), unasked "+CMT:"/"+CMTI:" indications as AT+CNMI asks, test
// commands with their supported values, ATV0/ATQ1 result codes and
// "+CME ERROR"/"+CMS ERROR" results (numeric or, under AT+CMEE=2, verbose),
// the network of a registered GPRS-class modem, the V.250 basics and
// S-registers, the GSM extension table and UCS2 texts. Tests drive it at run
// time: incoming messages, what was sent, and faults.
//
// Texts at this interface are UTF-8; on the line they are GSM 03.38
// default-alphabet bytes under AT+CSCS="GSM" (the default), ASCII under "IRA".
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emulators/LineEndpoint.h"
#include "platform/Clock.h"

namespace emulators {

struct GsmSentMessage {
    std::string number;
    std::string sca;        // service centre set when it was sent
    std::string body;       // bytes as received, GSM alphabet
    std::string text;       // the body as a phone shows it, UTF-8
};

enum class SimState { Ready, PinRequired, PukRequired };

class GsmModemEmulator {
public:
    struct Options {
        std::string simPin;                       // "" = the SIM asks for no PIN
        std::string simPuk = "12345678";
        std::string simSca = "+358405202000";     // service centre stored on the SIM
        platform::Clock* clock = nullptr;         // time stamps and the slow-OK fault; system clock when null
    };
    enum class Delivery { Now, InsideNextAnswer };

    GsmModemEmulator();
    explicit GsmModemEmulator(Options options);
    ~GsmModemEmulator();
    GsmModemEmulator(const GsmModemEmulator&) = delete;
    GsmModemEmulator& operator=(const GsmModemEmulator&) = delete;

    // Opens a fresh pseudo-terminal (both ends raw) and starts answering.
    bool Start(std::string* error = nullptr);
    // Publishes the system's end as "COMn" in the platform's port folder.
    bool PublishComLink(int comNumber, std::string* error = nullptr);
    void Stop();
    std::string PeerPath() const;

    // A message from a phone, arriving now (its time stamp): while the modem
    // is registered (SIM ready, radio on) an unasked "+CMT:" indication under
    // AT+CNMI=<1|2>,2, else stored unread on the SIM (with "+CMTI:" under
    // <mt> 1); the network holds it while the modem is not registered, the
    // indication is buffered under <mode> 0, and a full SIM takes nothing.
    // InsideNextAnswer holds the indication back and puts it inside the next
    // command's answer, before its result line.
    void InjectIncoming(const std::string& number, const std::string& text, Delivery when = Delivery::Now);
    void StoreUnread(const std::string& number, const std::string& text);

    std::vector<GsmSentMessage> Sent() const;
    bool WaitForSent(size_t count, std::chrono::milliseconds timeout) const;
    std::vector<std::string> Commands() const;     // command lines in order of arrival
    bool WaitForCommand(const std::string& line, std::chrono::milliseconds timeout) const;
    int PinEntries() const;                        // AT+CPIN="..." commands received
    SimState Sim() const;
    std::string Cnmi() const;                      // parameters of the last AT+CNMI=
    size_t UnreadCount() const;

    // Faults.
    void SetSilent(bool silent);                   // takes every byte, answers nothing
    void FailNextSends(int count);                 // "+CMS ERROR: 500" after the body's Ctrl-Z
    // The next send's answer comes late; with referenceFirst its "+CMGS:"
    // line goes at once and only the final OK is late.
    void DelayNextSendOk(std::chrono::milliseconds delay, bool referenceFirst = false);
    void SetSplitBytes(bool split);                // answers go out one byte at a time
    void Unplug();                                 // the line stays, the modem is gone
    void PlugIn();                                 // powered on afresh; the SIM keeps its tries

private:
    struct Stored {
        std::string number;
        std::string gsmText;
        std::string arrived;   // service-centre time stamp, "yy/MM/dd,hh:mm:ss±zz"
        bool read = false;
    };
    // How a command ended.
    struct Result {
        enum Kind { Ok, Error, CmeError, CmsError, Prompt } kind = Ok;
        int code = 0;
    };

    void Run();
    void PowerOn();
    void HandleByte(uint8_t byte, std::string& out);
    void HandleLine(const std::string& line, std::string& out);
    void HandleBody(std::string& out);
    void CancelEntry(std::string& out);
    Result ExecuteBasic(const std::string& line, size_t& i, std::vector<std::string>& info);
    Result Execute(const std::string& name, const std::string& rest, std::vector<std::string>& info);
    Result ExecuteNetwork(const std::string& name, const std::string& rest, std::vector<std::string>& info);
    Result ExecuteSms(const std::string& name, const std::string& rest, std::vector<std::string>& info);
    bool TestAnswer(const std::string& name, std::vector<std::string>& info) const;
    std::string FinalText(const Result& result) const;
    std::string Eol() const;                         // S3 and S4: what ends every line it sends
    std::string Framed(const std::string& text) const;   // a verbose line: Eol, text, Eol
    void ResetRegisters();
    int RegisterValue(int number) const;
    std::string InfoText(const std::string& text) const;
    std::string Indication(const Stored& m) const;
    std::string MessageHeader(const Stored& m) const;   // the CSDH=1 fields after the time stamp
    std::string OnLine(const std::string& gsmText) const;   // in the chosen character set
    bool Deliver(const Stored& m, std::string& out);
    void Emit(const std::string& bytes);
    void FlushIncoming();
    bool SimReady() const;
    bool Registered() const;
    int RegistrationStatus() const;
    std::string RegistrationLine(bool unasked) const;
    std::string GprsRegistrationLine(bool unasked) const;
    std::string OperatorLine() const;
    int StoreOnSim(const Stored& m);   // its index, or 0 when the SIM is full
    size_t StoredCount() const;
    void Sleep(std::chrono::milliseconds d);

    Options m_Options;
    platform::Clock* m_Clock;
    LineEndpoint m_Line;
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    bool m_Stop = false;

    // Modem state (lost at power-off and reset to these by ATZ and AT&F).
    bool m_Echo = true;
    bool m_Verbose = true;
    bool m_Quiet = false;
    int m_Cmee = 0;
    int m_Csdh = 0;
    int m_Csmp[4] = {17, 167, 0, 0};
    std::string m_Charset = "GSM";
    int m_CnmiMode = 0;
    int m_CnmiMt = 0;
    std::string m_Cnmi = "0,0,0,0";
    int m_CregN = 0;
    int m_CgregN = 0;
    bool m_Attached = true;       // +CGATT: attached to the packet service while registered
    int m_CopsMode = 0;           // 0 automatic, 1 manual, 2 off the network, 4 manual then automatic
    int m_CopsFormat = 0;         // 0 long name, 1 short name, 2 numeric
    int m_Clip = 0;
    int m_Crc = 0;
    std::map<int, int> m_Registers;   // S-registers
    int m_Fun = 1;
    int m_Ifc[2] = {0, 0};
    int m_Ipr = 9600;
    std::string m_Sca;
    std::string m_LineBuffer;
    bool m_InBody = false;
    bool m_EscapePending = false;   // an escape in a text entry: the extension table's or a cancel
    std::string m_BodyNumber;
    std::string m_Body;
    bool m_SimUnlocked = false;

    // SIM state (kept across power cycles).
    int m_PinTries = 3;
    bool m_PukLocked = false;
    std::string m_Pin;
    std::vector<std::optional<Stored>> m_Storage;   // index 1 is element 0

    std::deque<Stored> m_Incoming;       // waiting to be indicated now
    std::deque<Stored> m_InsideNext;     // waiting for the next answer
    std::vector<GsmSentMessage> m_Sent;
    std::vector<std::string> m_Commands;
    int m_PinEntries = 0;
    int m_MessageRef = 0;

    bool m_Silent = false;
    bool m_Unplugged = false;
    bool m_Split = false;
    int m_FailSends = 0;
    std::chrono::milliseconds m_SendOkDelay{0};
    bool m_DelayOkOnly = false;
    size_t m_DelayFrom = std::string::npos;   // where the late part of an answer begins
};

// GSM 03.38 default alphabet <-> UTF-8 (characters without a position become
// '?'); a character of the extension table takes two septets, 1B and its place.
std::string Utf8ToGsm(const std::string& utf8);
std::string GsmToUtf8(const std::string& gsm);
void AppendUtf8(std::string& out, char32_t c);
bool IsGsmExtension(uint8_t position);   // a position of the extension table

}  // namespace emulators
