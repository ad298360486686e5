// The network commands of the emulated modem: registration in the network
// and in its packet service, the operator, the signal, and the caller's
// number the network shows.
#include "GsmModemIdentity.h"
#include "GsmParameters.h"
#include "emulators/GsmModemEmulator.h"

namespace emulators {
namespace {

constexpr int kCmeNoNetwork = 30;

}  // namespace

GsmModemEmulator::Result GsmModemEmulator::ExecuteNetwork(const std::string& name, const std::string& rest,
                                                          std::vector<std::string>& info) {
    const auto& [read, set, action, params] = CommandForm(rest);
    const Result ok{}, error{Result::Error};

    if (name == "CREG" || name == "CGREG") {
        const bool gprs = name == "CGREG";
        if (read) info.push_back(gprs ? GprsRegistrationLine(false) : RegistrationLine(false));
        if (read) return ok;
        int n = 0;
        if (!set || params.size() != 1 || !Number(params[0], 0, 2, n, 0)) return error;
        (gprs ? m_CgregN : m_CregN) = n;
        return ok;
    }
    if (name == "CGATT") {
        if (read) info.push_back(std::string("+CGATT: ") + (Registered() && m_Attached ? "1" : "0"));
        if (read) return ok;
        int state = 0;
        if (!set || params.size() != 1 || !Number(params[0], 0, 1, state)) return error;
        if (state == 1 && !Registered()) return {Result::CmeError, kCmeNoNetwork};
        m_Attached = state == 1;
        return ok;
    }
    if (name == "COPS") {
        if (read) info.push_back(OperatorLine());
        if (read) return ok;
        int mode = 0, format = m_CopsFormat;
        if (!set || params.size() > 3 || !Number(params[0], 0, 4, mode) ||
            !Number(params.size() > 1 ? params[1] : "", 0, 2, format, m_CopsFormat))
            return error;
        if (mode == 1 || mode == 4) {
            // A manual choice names an operator in the given format: only this one is there.
            const char* names[] = {kOperatorLong, kOperatorShort, kOperatorNumeric};
            if (params.size() < 3 || params[2] != names[format]) {
                if (mode == 1) return {Result::CmeError, kCmeNoNetwork};
                mode = 0;   // 4: automatic when the manual choice fails
            }
        }
        m_CopsFormat = format;
        if (mode != 3) m_CopsMode = mode;   // 3 sets the format alone
        return ok;
    }
    if (name == "CLIP" || name == "CRC") {
        // How incoming calls are shown (the caller's number, the extended
        // ring): kept, though this modem has no calls to show.
        int& setting = name == "CLIP" ? m_Clip : m_Crc;
        if (read) info.push_back("+" + name + ": " + std::to_string(setting) + (name == "CLIP" ? ",1" : ""));
        if (read) return ok;
        int n = 0;
        if (!set || params.size() != 1 || !Number(params[0], 0, 1, n)) return error;
        setting = n;
        return ok;
    }
    // CSQ
    if (!action) return error;
    info.push_back(m_Fun == 1 ? "+CSQ: 18,99" : "+CSQ: 99,99");   // a fair signal, bit errors unknown
    return ok;
}

}  // namespace emulators
