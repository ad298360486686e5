// gsm-emulator: a GSM modem on a pseudo-terminal, published as a COM port.
// Control lines on standard input let an operator play the phone and the faults.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include "emulators/GsmModemEmulator.h"
#include "platform/ComPorts.h"

namespace {

// A signal handler may portably write only such a type. The quit command sets the same flag, so
// both ways out end the loop in main.
volatile std::sig_atomic_t g_Stop = 0;
void OnSignal(int) { g_Stop = 1; }

void Usage() {
    std::printf(
        "Usage: gsm-emulator [options]\n"
        "A GSM modem (AT commands, text-mode SMS) on a pseudo-terminal.\n"
        "\n"
        "  --com N         publish the line as COMN in the port folder\n"
        "  --port-dir DIR  port folder (else $TARVIX_PORT_DIR or ~/.config/tarvix/ports)\n"
        "  --pin PIN       the SIM asks for this PIN (default: no PIN)\n"
        "  --sca NUMBER    service centre stored on the SIM\n"
        "  --split         answers go out one byte at a time\n"
        "  --help          this text\n"
        "\n"
        "Commands on standard input:\n"
        "  sms NUMBER TEXT   a message from a phone (+CMT: or stored unread)\n"
        "  store NUMBER TEXT a message waiting unread on the SIM\n"
        "  sent              the messages sent so far\n"
        "  silent on|off     answer nothing\n"
        "  fail [N]          ERROR to the next N sends (default 1)\n"
        "  slow MS           the next send's OK comes MS milliseconds late\n"
        "  split on|off      answers one byte at a time\n"
        "  unplug | plug     the modem leaves the line / comes back powered on afresh\n"
        "  quit\n");
}

void Command(emulators::GsmModemEmulator& modem, const std::string& line) {
    std::istringstream in(line);
    std::string word, arg;
    in >> word;
    // Takes what is left of the line without its leading spaces, so a message keeps its inner
    // ones: "sms 123 on my way" gives the number 123 and the text "on my way". With nothing left
    // it returns an empty string.
    auto rest = [&] {
        std::string text;
        std::getline(in >> std::ws, text);
        return text;
    };
    if (word == "sms" || word == "store") {
        in >> arg;
        const std::string text = rest();
        if (word == "sms") modem.InjectIncoming(arg, text);
        else modem.StoreUnread(arg, text);
    } else if (word == "sent") {
        for (const auto& m : modem.Sent()) std::printf("%s (via %s): %s\n", m.number.c_str(), m.sca.c_str(), m.text.c_str());
    } else if (word == "silent") {
        // Anything other than exactly "on", a missing word included, switches it off.
        modem.SetSilent(rest() == "on");
    } else if (word == "fail") {
        const std::string n = rest();
        // A bare "fail" means one send. "fail 0" clears what is pending, and so does a word that
        // is no number, as atoi gives 0.
        modem.FailNextSends(n.empty() ? 1 : std::atoi(n.c_str()));
    } else if (word == "slow") {
        modem.DelayNextSendOk(std::chrono::milliseconds(std::atoi(rest().c_str())));
    } else if (word == "split") {
        modem.SetSplitBytes(rest() == "on");
    } else if (word == "unplug") {
        modem.Unplug();
    } else if (word == "plug") {
        modem.PlugIn();
    } else if (word == "quit") {
        g_Stop = 1;
    } else if (!word.empty()) {
        std::printf("unknown command '%s' (see --help)\n", word.c_str());
    }
    // Output to a pipe is held in a buffer, so a program driving the emulator would otherwise not
    // see the reply in time.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    emulators::GsmModemEmulator::Options options;
    int com = 0;
    bool split = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the loop's own index, so the value is not taken for an option on the next
        // round. A missing value ends the program with status 2, as an unknown option does.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "gsm-emulator: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else if (a == "--com") {
            // Zero, a negative number or text that is no number leaves the line without a COM
            // name, as only com > 0 is published.
            com = std::atoi(value().c_str());
        } else if (a == "--port-dir") {
            platform::SetPortFolder(value());
        } else if (a == "--pin") {
            options.simPin = value();
        } else if (a == "--sca") {
            options.simSca = value();
        } else if (a == "--split") {
            split = true;
        } else {
            std::fprintf(stderr, "gsm-emulator: unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
    }
    emulators::GsmModemEmulator modem(options);
    std::string error;
    if (!modem.Start(&error)) {
        std::fprintf(stderr, "gsm-emulator: %s\n", error.c_str());
        return 1;
    }
    // Set before the COM name is published, so a program that opens the port by that name gets
    // split answers from the start.
    modem.SetSplitBytes(split);
    if (com > 0 && !modem.PublishComLink(com, &error)) {
        std::fprintf(stderr, "gsm-emulator: %s\n", error.c_str());
        // Returning runs the modem's destructor, which stops and joins the worker thread already
        // running; std::exit would skip it.
        return 1;
    }
    std::printf("GSM modem on %s%s\n", modem.PeerPath().c_str(),
                com > 0 ? (" as COM" + std::to_string(com)).c_str() : "");
    std::fflush(stdout);
    // Until this point the signals keep their default action and end the process directly.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::string pending;
    bool input = true;
    while (!g_Stop) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // The 200 ms limit makes the loop look at g_Stop regularly even without input. A signal
        // that interrupts poll makes it return -1, which leads back to the same test.
        if (!input || ::poll(&p, 1, 200) <= 0) {
            if (!input) ::usleep(200000);
            continue;
        }
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // At end of input poll would report the descriptor ready each time, and the loop would
            // spin. From here on it only sleeps and watches g_Stop.
            input = false;   // no more control input: keep serving the line
            continue;
        }
        // A read can end in the middle of a line or bring several. "sil" followed by "ent on\n"
        // runs as one command, and a piece without a newline waits here for the rest.
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
            Command(modem, pending.substr(0, nl));
    }
    modem.Stop();
    return 0;
}
