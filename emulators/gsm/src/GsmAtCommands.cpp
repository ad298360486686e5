// The extended AT commands of the emulated modem: each one's read, set,
// action and test forms, and its errors, as a standard text-mode modem has
// them.
#include <cctype>
#include <map>

#include "GsmModemIdentity.h"
#include "GsmParameters.h"
#include "emulators/GsmModemEmulator.h"

namespace emulators {
namespace {

// Upper limit for message indexes and the total that CPMS reports. m_Storage needs at least this
// many elements, because CMGR and CMGD check an index against this constant and not against the
// vector. The CMGD range in TestAnswer spells out 30 and has to change with it.
constexpr int kSimSlots = 30;

// 27.005 error codes of the message service.
constexpr int kCmsSimPin = 311;
constexpr int kCmsSimPuk = 316;
constexpr int kCmsInvalidIndex = 321;
constexpr int kCmsNoNetwork = 331;
// 27.007 error codes of the equipment.
constexpr int kCmeNotAllowed = 3;
constexpr int kCmeSimPin = 11;
constexpr int kCmeSimPuk = 12;
constexpr int kCmeWrongPassword = 16;

}  // namespace

// The supported values of each command the modem has ("" when its test form
// answers OK alone); false for a command it does not have.
bool GsmModemEmulator::TestAnswer(const std::string& name, std::vector<std::string>& info) const {
    static const std::map<std::string, std::string> answers = {
        {"IFC", "+IFC: (0-2),(0-2)"},
        {"IPR", "+IPR: (),(1200,2400,4800,9600,19200,38400,57600,115200)"},
        {"CPIN", ""},
        {"CSCS", "+CSCS: (\"GSM\",\"IRA\")"},
        {"CNMI", "+CNMI: (0-2),(0-2),(0,2),(0,1),(0,1)"},
        {"CMGF", "+CMGF: (1)"},
        {"CGMI", ""},
        {"GMI", ""},
        {"GMM", ""},
        {"GMR", ""},
        {"GSN", ""},
        {"GCAP", ""},
        {"CSMS", "+CSMS: (0,1)"},
        {"CGREG", "+CGREG: (0-2)"},
        {"CGATT", "+CGATT: (0,1)"},
        {"CLIP", "+CLIP: (0,1)"},
        {"CRC", "+CRC: (0,1)"},
        {"COPS", "+COPS: (2,\"Tarvix Net\",\"TARVIX\",\"24491\"),,(0-4),(0-2)"},
        {"CGMM", ""},
        {"CGMR", ""},
        {"CGSN", ""},
        {"CIMI", ""},
        {"CREG", "+CREG: (0-2)"},
        {"CSQ", "+CSQ: (0-31,99),(0-7,99)"},
        {"CFUN", "+CFUN: (0,1,4),(0,1)"},
        {"CMEE", "+CMEE: (0-2)"},
        {"CSDH", "+CSDH: (0,1)"},
        {"CSMP", ""},
        {"CSCA", ""},
        {"CPMS", "+CPMS: (\"SM\"),(\"SM\"),(\"SM\")"},
        {"CMGL", "+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")"},
        {"CMGR", ""},
        {"CMGD", "+CMGD: (1-30),(0-4)"},
        {"CMGS", ""},
    };
    const auto a = answers.find(name);
    if (a == answers.end()) return false;
    if (!a->second.empty()) info.push_back(a->second);
    return true;
}

GsmModemEmulator::Result GsmModemEmulator::Execute(const std::string& name, const std::string& rest,
                                                   std::vector<std::string>& info) {
    const auto& [read, set, action, params] = CommandForm(rest);
    const Result ok{}, error{Result::Error};
    if (rest == "=?") return TestAnswer(name, info) ? ok : error;
    if (!read && !set && !action) return error;

    if (name == "IFC") {
        if (read) info.push_back("+IFC: " + std::to_string(m_Ifc[0]) + "," + std::to_string(m_Ifc[1]));
        if (read) return ok;
        int by = 0, dce = 0;
        if (!set || params.size() > 2 || !Number(params[0], 0, 2, by, 2) ||
            !Number(params.size() > 1 ? params[1] : "", 0, 2, dce, 2))
            return error;
        m_Ifc[0] = by;
        m_Ifc[1] = dce;
        return ok;
    }
    if (name == "IPR") {
        if (read) info.push_back("+IPR: " + std::to_string(m_Ipr));
        if (read) return ok;
        int rate = 0;
        if (!set || params.size() != 1 || !Number(params[0], 0, 115200, rate) ||
            !OneOf(rate, {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}))
            return error;
        m_Ipr = rate;
        return ok;
    }
    if (name == "CPIN") {
        if (read) {
            info.push_back(m_PukLocked ? "+CPIN: SIM PUK" : SimReady() ? "+CPIN: READY" : "+CPIN: SIM PIN");
            return ok;
        }
        if (!set || params.empty() || params.size() > 2) return error;
        ++m_PinEntries;
        if (m_PukLocked) {
            if (params.size() != 2) return {Result::CmeError, kCmeSimPuk};
            if (params[0] != m_Options.simPuk || params[1].empty()) return {Result::CmeError, kCmeWrongPassword};
            m_PukLocked = false;
            m_Pin = params[1];
            m_PinTries = 3;
            m_SimUnlocked = true;
            return ok;
        }
        if (SimReady()) return {Result::CmeError, kCmeNotAllowed};
        if (params.size() != 1) return error;
        if (params[0] == m_Pin) {
            m_PinTries = 3;
            m_SimUnlocked = true;
            return ok;
        }
        if (--m_PinTries <= 0) m_PukLocked = true;
        return {Result::CmeError, kCmeWrongPassword};
    }
    if (name == "CSCS") {
        if (read) info.push_back("+CSCS: \"" + m_Charset + "\"");
        if (read) return ok;
        if (!set || params.size() != 1 || (params[0] != "GSM" && params[0] != "IRA")) return error;
        m_Charset = params[0];
        return ok;
    }
    if (name == "CNMI") {
        if (read) {
            std::vector<std::string> now = Params(m_Cnmi);
            now.resize(5);
            std::string text = "+CNMI: ";
            for (size_t i = 0; i < now.size(); ++i) text += (i ? "," : "") + (now[i].empty() ? "0" : now[i]);
            info.push_back(text);
            return ok;
        }
        if (!set || params.size() > 5) return error;
        int mode = 0, mt = 0, bm = 0, ds = 0, bfr = 0;
        const auto at = [&](size_t i) { return i < params.size() ? params[i] : std::string(); };
        if (!Number(at(0), 0, 2, mode, 0) || !Number(at(1), 0, 2, mt, 0) || !Number(at(2), 0, 2, bm, 0) ||
            bm == 1 || !Number(at(3), 0, 1, ds, 0) || !Number(at(4), 0, 1, bfr, 0))
            return error;
        m_CnmiMode = mode;
        m_CnmiMt = mt;
        m_Cnmi = rest.substr(1);
        return ok;
    }
    if (name == "CMGF") {
        if (read) info.push_back("+CMGF: 1");
        // Text mode only: PDU mode (0) is not offered.
        return read || (set && params.size() == 1 && params[0] == "1") ? ok : error;
    }
    // The 27.007 identification commands and their V.250 twins answer alike.
    if (name == "CGMI" || name == "CGMM" || name == "CGMR" || name == "CGSN" || name == "GMI" || name == "GMM" ||
        name == "GMR" || name == "GSN") {
        if (!action) return error;
        const char last = name.back();
        const char kind = name[name.size() - 2];
        info.push_back(kind == 'M' && last == 'I' ? kManufacturer
                       : last == 'M'              ? kModel
                       : last == 'R'              ? kRevision
                                                  : kImei);
        return ok;
    }
    if (name == "GCAP") {
        if (!action) return error;
        info.push_back("+GCAP: +CGSM");
        return ok;
    }
    if (name == "CSMS") {
        // Phase 2 message service: mobile-terminated, -originated and broadcast messages.
        if (read) info.push_back("+CSMS: 0,1,1,1");
        if (read) return ok;
        int service = 0;
        if (!set || params.size() != 1 || !Number(params[0], 0, 1, service)) return error;
        info.push_back("+CSMS: 1,1,1");
        return ok;
    }
    if (name == "CIMI") {
        if (!action) return error;
        if (!SimReady()) return {Result::CmeError, m_PukLocked ? kCmeSimPuk : kCmeSimPin};
        info.push_back(kImsi);
        return ok;
    }
    if (name == "CFUN") {
        if (read) info.push_back("+CFUN: " + std::to_string(m_Fun));
        if (read) return ok;
        int fun = 0, reset = 0;
        if (!set || params.size() > 2 || !Number(params[0], 0, 4, fun) || !OneOf(fun, {0, 1, 4}) ||
            !Number(params.size() > 1 ? params[1] : "", 0, 1, reset, 0))
            return error;
        if (reset) PowerOn();   // the SIM asks for its PIN again
        m_Fun = fun;
        return ok;
    }
    if (name == "CMEE") {
        if (read) info.push_back("+CMEE: " + std::to_string(m_Cmee));
        if (read) return ok;
        int n = 0;
        if (!set || params.size() != 1 || !Number(params[0], 0, 2, n, 0)) return error;
        m_Cmee = n;
        return ok;
    }
    if (name == "CSDH") {
        if (read) info.push_back("+CSDH: " + std::to_string(m_Csdh));
        if (read) return ok;
        int n = 0;
        if (!set || params.size() != 1 || !Number(params[0], 0, 1, n, 0)) return error;
        m_Csdh = n;
        return ok;
    }
    if (name == "CSMP") {
        if (read) {
            info.push_back("+CSMP: " + std::to_string(m_Csmp[0]) + "," + std::to_string(m_Csmp[1]) + "," +
                           std::to_string(m_Csmp[2]) + "," + std::to_string(m_Csmp[3]));
            return ok;
        }
        if (!set || params.size() > 4) return error;
        int values[4];
        for (size_t i = 0; i < 4; ++i)
            if (!Number(i < params.size() ? params[i] : "", 0, 255, values[i], m_Csmp[i])) return error;
        for (size_t i = 0; i < 4; ++i) m_Csmp[i] = values[i];
        return ok;
    }
    if (name == "CREG" || name == "CGREG" || name == "CGATT" || name == "COPS" || name == "CSQ" || name == "CLIP" ||
        name == "CRC")
        return ExecuteNetwork(name, rest, info);
    return ExecuteSms(name, rest, info);
}

// The commands of the message service: they need the SIM.
GsmModemEmulator::Result GsmModemEmulator::ExecuteSms(const std::string& name, const std::string& rest,
                                                      std::vector<std::string>& info) {
    const auto& [read, set, action, params] = CommandForm(rest);
    const Result ok{}, error{Result::Error};
    static const char* const kCommands[] = {"CSCA", "CPMS", "CMGL", "CMGR", "CMGD", "CMGS"};
    bool known = false;
    for (const char* c : kCommands) known = known || name == c;
    if (!known) return error;
    if (!SimReady()) return {Result::CmsError, m_PukLocked ? kCmsSimPuk : kCmsSimPin};

    if (name == "CSCA") {
        if (read) info.push_back("+CSCA: \"" + m_Sca + "\"," + (m_Sca.rfind('+', 0) == 0 ? "145" : "129"));
        if (read) return ok;
        int type = 0;
        if (!set || params.empty() || params.size() > 2 || params[0].empty() ||
            !Number(params.size() > 1 ? params[1] : "", 0, 255, type, 145))
            return error;
        m_Sca = params[0];
        return ok;
    }
    if (name == "CPMS") {
        const std::string used = std::to_string(StoredCount()) + "," + std::to_string(kSimSlots);
        if (read) {
            info.push_back("+CPMS: \"SM\"," + used + ",\"SM\"," + used + ",\"SM\"," + used);
            return ok;
        }
        if (!set || params.size() > 3) return error;
        for (const std::string& memory : params)
            if (memory != "SM") return error;
        info.push_back("+CPMS: " + used + "," + used + "," + used);
        return ok;
    }
    if (name == "CMGL") {
        if (!set && !action) return error;
        const std::string stat = set && params.size() == 1 ? params[0] : "REC UNREAD";
        if ((set && params.size() != 1) ||
            (stat != "REC UNREAD" && stat != "REC READ" && stat != "STO UNSENT" && stat != "STO SENT" && stat != "ALL"))
            return error;
        for (size_t i = 0; i < m_Storage.size(); ++i) {
            if (!m_Storage[i]) continue;
            Stored& m = *m_Storage[i];
            const bool wanted = stat == "ALL" || (stat == "REC UNREAD" && !m.read) || (stat == "REC READ" && m.read);
            if (!wanted) continue;
            std::string header = "+CMGL: " + std::to_string(i + 1) + ",\"" + (m.read ? "REC READ" : "REC UNREAD") +
                                 "\",\"" + m.number + "\",,\"" + m.arrived + "\"";
            if (m_Csdh)
                header += std::string(",") + (m.number.rfind('+', 0) == 0 ? "145" : "129") + "," +
                          std::to_string(m.gsmText.size());
            info.push_back(header + "\r\n" + OnLine(m.gsmText));
            m.read = true;
        }
        return ok;
    }
    if (name == "CMGR" || name == "CMGD") {
        int index = 0, flag = 0;
        if (!set || params.empty() || params.size() > (name == "CMGD" ? 2u : 1u) ||
            !Number(params[0], 0, 100000, index) || !Number(params.size() > 1 ? params[1] : "", 0, 4, flag, 0))
            return error;
        const bool valid = index >= 1 && index <= kSimSlots && m_Storage[static_cast<size_t>(index - 1)];
        if (name == "CMGR") {
            if (!valid) return {Result::CmsError, kCmsInvalidIndex};
            Stored& m = *m_Storage[static_cast<size_t>(index - 1)];
            info.push_back(std::string("+CMGR: \"") + (m.read ? "REC READ" : "REC UNREAD") + "\",\"" + m.number +
                           "\",,\"" + m.arrived + "\"" + MessageHeader(m) + "\r\n" + OnLine(m.gsmText));
            m.read = true;
            return ok;
        }
        if (flag == 0) {
            if (!valid) return {Result::CmsError, kCmsInvalidIndex};
            m_Storage[static_cast<size_t>(index - 1)].reset();
            return ok;
        }
        // 1: every read message; 2 and 3 add sent and unsent ones (none are
        // stored here); 4: every message.
        for (auto& m : m_Storage)
            if (m && (flag == 4 || m->read)) m.reset();
        return ok;
    }
    // CMGS
    if (!set || params.empty() || params.size() > 2 || params[0].empty()) return error;
    if (!Registered()) return {Result::CmsError, kCmsNoNetwork};
    m_InBody = true;
    m_BodyNumber = params[0];
    m_Body.clear();
    return {Result::Prompt};
}

}  // namespace emulators
