// The AT dialogue with the modem: one command, its answer read byte by byte,
// incoming-message indications picked out of whatever answer is running.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "GsmAlphabet.h"
#include "GsmPort.h"
#include "TextMatcher.h"

namespace cellgate {
namespace {

constexpr char kCtrlZ[] = "\x1A";
constexpr char kEscape[] = "\x1B";
// What ends a send step with an error: "ERROR" alone or the modem's
// "+CMS ERROR: <n>" for a message service that failed.
constexpr char kSendError[] = "ERROR";
// The modem's message reference: from this answer on it has the message,
// whether or not its "OK" reaches us.
constexpr char kSendAccepted[] = "+CMGS:";
// A modem in a text entry answers the Escape at once; one in command mode
// says nothing.
constexpr uint32_t kEscapeAnswerMs = 500;
// Time the rest of an answer gets to arrive before the next command.
constexpr uint32_t kAnswerTailMs = 50;
// When the buffer fills without a command, the newest half stays: enough
// for any indication line that is still being read.
constexpr int kKeepOnOverflow = kResponseSize / 2 - 1;

struct Indication {
    const char* text;
    int commas;   // fields before the number
};
constexpr Indication kIndications[] = {{"+CMT:", 0}, {"+CMGL:", 2}, {"+CMGR:", 1}};

void ClearResponse(sGsmPort* p) {
    std::memset(p->response, 0, sizeof p->response);
    p->responseLength = 0;
}

void Append(sGsmPort* p, char byte) {
    if (p->responseLength >= kResponseSize - 1) {
        const int drop = p->responseLength - kKeepOnOverflow;
        std::memmove(p->response, p->response + drop, static_cast<size_t>(kKeepOnOverflow));
        std::memset(p->response + kKeepOnOverflow, 0, static_cast<size_t>(kResponseSize - kKeepOnOverflow));
        p->responseLength = kKeepOnOverflow;
    }
    p->response[p->responseLength++] = byte;
    p->response[p->responseLength] = 0;
}

const char* Find(const sGsmPort* p, const char* text) {
    const void* at = ::memmem(p->response, static_cast<size_t>(p->responseLength), text, std::strlen(text));
    return static_cast<const char*>(at);
}

// The number of an indication line: after the given commas (outside quotes),
// blanks and one quote, up to the next quote.
void TakeNumber(sGsmPort* p, const char* from, int commas) {
    const char* end = p->response + p->responseLength;
    const char* c = from;
    bool quoted = false;
    while (commas > 0 && c < end && *c != '\r') {
        if (*c == '"') quoted = !quoted;
        else if (*c == ',' && !quoted) --commas;
        ++c;
    }
    while (c < end && *c == ' ') ++c;
    if (c < end && *c == '"') ++c;
    size_t n = 0;
    while (c < end && *c != '"' && n < sizeof p->received.number - 1) p->received.number[n++] = *c++;
}

void TakeText(sGsmPort* p) {
    size_t n = 0;
    for (const char* c = p->response; *c && *c != '\r' && n < sizeof p->received.text - 1; ++c)
        p->received.text[n++] = *c;
    FromGsmAlphabet(p->received.text);
}

void Echo(uint8_t byte, bool maskDigits) {
    if (byte < 32) {
        std::printf("<%u>%s", byte, byte == '\n' ? "\n" : "");
    } else {
        std::putchar(maskDigits && byte >= '0' && byte <= '9' ? '*' : byte);
    }
    std::fflush(stdout);
}

std::string Masked(const char* text, bool maskDigits) {
    std::string s = text ? text : "";
    if (maskDigits)
        for (char& c : s)
            if (c >= '0' && c <= '9') c = '*';
    return s;
}

// A phone or service-centre number may only hold what a number holds: a
// quote or a control byte would end the command and start another one.
std::string SafeNumber(const char* number) {
    std::string out;
    for (const char* c = number; *c; ++c)
        if (static_cast<uint8_t>(*c) >= 32 && *c != '"') out.push_back(*c);
    return out;
}

bool IsPin(const std::string& pin) {
    if (pin.empty()) return false;
    for (char c : pin)
        if (c < '0' || c > '9') return false;
    return true;
}

void VTrace(const char* format, va_list args) {
    std::vprintf(format, args);
    std::fflush(stdout);
}

}  // namespace

void Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VTrace(format, args);
    va_end(args);
}

void DebugTrace(sGsmPort* port, const char* format, ...) {
    if (!port->debugPrint) return;
    va_list args;
    va_start(args, format);
    VTrace(format, args);
    va_end(args);
}

bool StopAsked(const sGsmPort* p) { return p->state.load() != GSM_STATE_RUNNING && !p->stopSequence; }

int WaitForResponse(sGsmPort* p, const char* command, const char* expected, const char* errorText,
                    uint32_t timeoutMs) {
    // The digits of the PIN never reach a trace, also not as the modem's echo.
    const bool pinCommand = command && std::strncmp(command, "AT+CPIN=", 8) == 0;
    if (command && *command) {
        // A wait that ended on "SIM PIN" or "READY" leaves the answer's "OK"
        // on the line; read it now (indications included) so that it is not
        // taken as the next command's answer.
        if (p->answerPending) {
            p->answerPending = false;
            WaitForResponse(p, nullptr, nullptr, nullptr, kAnswerTailMs);
        }
        ClearResponse(p);
        SERCOM_Write(&p->serPort, std::strlen(command), command);
    }
    TextMatcher expectMatch(expected), errorMatch(errorText), acceptMatch(kSendAccepted);
    uint32_t start = TickMs(p);
    uint32_t timeout = timeoutMs;
    bool lastHadByte = false;
    bool waitingText = false;
    unsigned received = 0;
    int result = 0;
    for (;;) {
        if (StopAsked(p)) {   // the port closes: nothing waits for a slow modem
            result = 0;
            break;
        }
        if (!lastHadByte && TickMs(p) - start >= timeout) {
            if (p->debugPrint && expected)
                Trace("(!)WARNING:[rcvd %u] Timeout %lu ms waiting '%s' for '%s'\n", received,
                      static_cast<unsigned long>(TickMs(p) - start), expected, Masked(command, pinCommand).c_str());
            result = 0;
            break;
        }
        uint8_t byte = 0;
        lastHadByte = SERCOM_ReadByte(&p->serPort, byte);
        if (p->serPort.lost) {   // nothing more will come: the worker opens the port again
            result = 0;
            break;
        }
        if (!lastHadByte) {
            SleepMs(p, 1);
            continue;
        }
        ++received;
        if (p->debugPrint) Echo(byte, pinCommand);
        if (byte != '\n') Append(p, static_cast<char>(byte));
        if (!waitingText) {
            const bool ok = expectMatch.Feed(static_cast<char>(byte));
            const bool error = errorMatch.Feed(static_cast<char>(byte));
            if (acceptMatch.Feed(static_cast<char>(byte))) p->sendAccepted = true;
            if (error) result = 2;
            else if (ok) result = 1;
        }
        if (byte == '\r' && !waitingText) {
            for (const Indication& ind : kIndications) {
                const char* at = Find(p, ind.text);
                if (!at) continue;
                DebugTrace(p, "\a\a\r\n***NEW MESSAGE INDICATION LINE1***\r\n");
                std::memset(&p->received, 0, sizeof p->received);
                TakeNumber(p, at + std::strlen(ind.text), ind.commas);
                waitingText = true;
                start = TickMs(p);
                timeout += 400;
                ClearResponse(p);
                DebugTrace(p, "\r\nPROCESSED FIRST LINE OF NEW MSG INDICATION\r\n:NUM=<%s>", p->received.number);
                break;
            }
        } else if (byte == '\r' && waitingText) {
            DebugTrace(p, "\r\n***NEW MESSAGE INDICATION LINE2***\r\n");
            TakeText(p);
            ++p->receivedCount;
            RaiseEvent(p, GSM_EVENT_SMS_RECEIVED, &p->received);
            ClearResponse(p);
            waitingText = false;
            start = TickMs(p);
            timeout += 200;
        }
        if (result != 0) break;
    }
    p->answerPending = result != 0;
    if (result == 2 && errorText) Trace("(!)WARNING:[rcvd %u] Received '%s'\n", received, errorText);
    return result;
}

int InitModem(sGsmPort* p) {
    if (p->needsInit == 0) return 1;
    RaiseEvent(p, GSM_EVENT_INIT);
    if (!p->serPort.isOpen) {
        if (!SERCOM_OpenPort(p->portSpec.c_str(), &p->serPort)) {
            SleepMs(p, 10);
            p->needsInit = 255;
            return 0;
        }
        RaiseEvent(p, GSM_EVENT_PORT_OPEN);
        // A process that ended after the send prompt left the modem taking
        // text: Escape cancels that message, so the commands below are not
        // sent to its recipient as one.
        WaitForResponse(p, kEscape, "OK\r", nullptr, kEscapeAnswerMs);
    }
    if (StopAsked(p)) return 0;
    Trace("Setting No flow control\r\n");
    WaitForResponse(p, "AT+IFC=0,0\r", "OK\r", nullptr, 1500);
    Trace("Checking if modem present\r\n");
    int r = WaitForResponse(p, "AT\r", "OK\r", nullptr, 2500);
    if (r == 1) {
        Trace("MODEM detected\r\n");
    } else {
        // A modem left waiting in a text entry takes the Ctrl-Z first.
        Trace("MODEM *NOT* detected\r\n");
        WaitForResponse(p, kCtrlZ, "OK", nullptr, 3000);
        r = WaitForResponse(p, "AT\r", "OK\r", nullptr, 2500);
    }
    if (r != 1) return 0;
    RaiseEvent(p, GSM_EVENT_MODEM_FOUND);

    Trace("Checking PIN STATE...");
    r = WaitForResponse(p, "AT+CPIN?\r", "READY\r", "SIM PIN", 3000);
    Trace("rval = %u (0=fails)\r\n", static_cast<unsigned>(r));
    if (r == 0) {
        SleepMs(p, 500);
        Trace("Checking PIN STATE AGAIN...");
        r = WaitForResponse(p, "AT+CPIN?\r", "READY\r", "SIM PIN", 3000);
        Trace("rval = %u (0=fails)\r\n", static_cast<unsigned>(r));
        if (r == 0) return 0;
    }
    bool pinWentIn = false;
    if (r == 2) {
        Trace("Give PIN...");
        if (p->pinRefused) {
            // A SIM locks itself after three wrong PINs: a refused one is not tried again.
            Trace("PIN refused before, not sent again\r\n");
            Trace("ERROR: PIN givin fails\r\n");
            return 0;
        }
        if (!IsPin(p->pin)) {
            // A quote or a control byte would end the command and start
            // another one; no SIM has such a PIN, so it is never sent.
            Trace("PIN is not digits only, not sent\r\n");
            Trace("ERROR: PIN givin fails\r\n");
            return 0;
        }
        const std::string command = "AT+CPIN=\"" + p->pin + "\"\r";
        r = WaitForResponse(p, command.c_str(), "OK\r", "ERROR", 7000);
        if (r != 1) {
            if (r == 2) p->pinRefused = true;
            Trace("ERROR: PIN givin fails\r\n");
            return 0;
        }
        Trace("OK: PIN giving OK\r\n");
        pinWentIn = true;
    }
    RaiseEvent(p, GSM_EVENT_SIM_READY);

    const uint32_t settle = (p->modemType == GSM_MODEM_FALCOM_A2 && pinWentIn) ? 60000 : 6000;
    const uint32_t simReady = TickMs(p);
    while (!StopAsked(p) && TickMs(p) - simReady < settle) WaitForResponse(p, nullptr, nullptr, nullptr, 2000);

    WaitForResponse(p, "AT&F+IPR=9600\r", "OK\r", "ERROR", 3000);
    WaitForResponse(p, "ATE0+CSCS=\"GSM\"\r", "OK\r", "ERROR", 3000);
    WaitForResponse(p, "AT+CNMI=2,2,2,1\r", "OK\r", "ERROR", 3000);
    WaitForResponse(p, "AT+CMGF=1\r", "OK\r", "ERROR", 3000);
    if (StopAsked(p)) return 0;
    p->needsInit = 0;
    RaiseEvent(p, GSM_EVENT_READY);

    // A message the modem stored before the indications were switched on
    // is never indicated: every modem type lists the unread ones. One that
    // answers ERROR goes on all the same.
    if (p->modemType == GSM_MODEM_FALCOM_A2)
        WaitForResponse(p, "AT+CMGL=\"REC UNREAD\"\r", nullptr, nullptr, 2500);
    else
        WaitForResponse(p, "AT+CMGL=\"REC UNREAD\"\r", "OK", "ERROR", 2500);
    p->lastActivity = TickMs(p);
    return 1;
}

int SendSms(sGsmPort* p) {
    RaiseEvent(p, GSM_EVENT_SENDING);
    if (WaitForResponse(p, "ATE0\r", "OK\r", kSendError, 2500) != 1) return 0;
    DebugTrace(p, "SEND: MODEM Detect OK\r\n");
    if (WaitForResponse(p, "AT+CPIN?\r", "READY\r", "SIM PIN", 4000) != 1) return 0;
    DebugTrace(p, "SEND: PIN OK\r\n");
    if (p->modemType == GSM_MODEM_SIEMENS_M20) WaitForResponse(p, nullptr, "OK\r", nullptr, 1000);

    // Without a number of its own the port keeps the centre stored on the
    // SIM: "AT+CSCA=\"\"" is refused, and no message would ever go out.
    const std::string scaNumber = SafeNumber(p->sca.c_str());
    if (!scaNumber.empty()) {
        ClearResponse(p);
        const std::string sca = "AT+CSCA=\"" + scaNumber + "\",145\r";
        if (WaitForResponse(p, sca.c_str(), "OK\r", kSendError, 4000) != 1) return 0;
        DebugTrace(p, "SEND: SCA Set OK\r\n");
    }

    ClearResponse(p);
    const std::string cmgs = "AT+CMGS=\"" + SafeNumber(p->outgoing.number) + "\"\r";
    if (WaitForResponse(p, cmgs.c_str(), ">", kSendError, 2000) != 1) {
        // The prompt may still come: the stop's commands must not become the text.
        if (StopAsked(p)) WaitForResponse(p, kEscape, nullptr, nullptr, 0);
        DebugTrace(p, "\aWARNING: Did not get command prompt for AT+CMGS!!\r\n");
        return 0;
    }
    // Ctrl-Z and an Escape alone would end the body early and leave the rest
    // to be taken as commands: they never go out inside it. An Escape before
    // an extension position is that character's first septet.
    std::string body;
    for (const std::string& part : {p->textPrefix, std::string(p->outgoing.text)})
        for (size_t i = 0; i < part.size(); ++i) {
            const char c = part[i];
            if (c == '\x1A') continue;
            if (c == kGsmEscape && (i + 1 >= part.size() || !IsGsmExtension(part[i + 1]))) continue;
            if (c == kGsmEscape) body.push_back(part[i++]);
            body.push_back(part[i]);
        }
    // 160 septets, an extension character two of them: never half of one.
    if (body.size() > 160) body.resize(160);
    if (body.size() == 160 && body.back() == kGsmEscape) body.pop_back();
    WaitForResponse(p, body.c_str(), nullptr, nullptr, 100);
    if (StopAsked(p)) {
        // Cut off before the Ctrl-Z: the modem drops the text entry and
        // sends nothing; the message stays queued.
        WaitForResponse(p, kEscape, nullptr, nullptr, 0);
        return 0;
    }

    p->sendAccepted = false;
    int r = WaitForResponse(p, kCtrlZ, "OK\r", kSendError, 10000);
    if (r == 1 || p->sendAccepted) return 1;
    DebugTrace(p, "***\a\aWARNING: Did not receive OK after CMGS, data and Ctrl-z\r\n");
    if (r == 2 || StopAsked(p)) return 0;
    r = WaitForResponse(p, kCtrlZ, "OK\r", kSendError, 5000);
    return r == 1 || p->sendAccepted ? 1 : 0;
}

}  // namespace cellgate
