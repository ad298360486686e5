/*
 * Builds the Finnish reply to one incoming text message from the controller data in AnswerContext.
 * AnswerMessage turns the UTF-8 text into upper-case Latin-1 words, checks the device id, an
 * optional numeric code and the keyword in that order, and composes one body for the keyword;
 * SplitAnswer then cuts the result into marked parts. Comparing and cutting work on Latin-1, where
 * one byte is one character, while the literals and the returned texts are UTF-8, so L1 and U8
 * stand at the crossings. No state is kept between messages.
 */
#include "SmsAnswers.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/DateTime.h"
#include "platform/Text.h"

namespace emulators {

namespace {

std::string L1(const std::string& utf8) { return platform::Utf8ToLatin1(utf8); }
std::string U8(const std::string& latin1) { return platform::Latin1ToUtf8(latin1); }

// Upper case over Latin-1, so that ä, å and ö become Ä, Å and Ö.
std::string Latin1Upper(std::string s) {
    for (char& c : s) {
        // In Latin-1 a capital lies 32 below its small letter: ä is 0xE4 and becomes 0xC4. The
        // division sign 0xF7 sits inside the range but is no letter, and ÿ (0xFF) is left out
        // because Latin-1 has no capital for it.
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 32);
        else if (u >= 0xE0 && u <= 0xFE && u != 0xF7) c = static_cast<char>(u - 32);
    }
    return s;
}

// A run of white space counts as one separator, so no empty word comes out and a blank message
// gives an empty list.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Serves both as the set of accepted keywords and as the list sent when a message names none. The
// entries are UTF-8, so AnswerMessage converts them before comparing. A keyword added here without
// its own branch there ends up in ProgramAnswer.
const std::vector<std::string>& Keywords() {
    static const std::vector<std::string> k = {
        "YLEISTIEDOT", "KELLONAIKA",   "LAITTEET",      "TOIMINNOT",      "OHJELMOINTI", "MITTAUKSET",
        "ASETUSARVOT", "TILATIETO",    "HÄLYTYKSET",    "HÄL.NUMEROT",    "AIKAOHJAUKSET",
        "VIIKKO-OHJELMA", "OHJAUSTAPA", "EP-OHJELMA",   "POIK.KALENTERI", "SUOJAUS"};
    return k;
}

std::string FormatValue(const PointInfo& p, double v) {
    // The divisor's power of ten gives the decimals: 10 shows one, 100 shows two, 1 shows none.
    // Rounding keeps a logarithm that falls just short of a whole number from losing a decimal.
    int decimals = p.divisor > 1 ? static_cast<int>(std::lround(std::log10(p.divisor))) : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, decimals), v);
    std::string s = buf;
    // A small negative value can round to a signed zero: -0.04 with one decimal prints as "-0.0"
    // and goes out as "0.0".
    if (s == "-0.0" || s == "-0") s = s.substr(1);
    return p.unit.empty() ? s : s + " " + p.unit;
}

bool IsSetpoint(const PointInfo& p) {
    return Latin1Upper(L1(p.name)).find("ASETUS") != std::string::npos;
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
    return out;
}

// Day 1 is Sunday: (1 + 6) % 7 is 0, "su"; day 7 gives 6, "la".
std::string Weekday(int dayOfWeek) {
    static const char* names[] = {"su", "ma", "ti", "ke", "to", "pe", "la"};
    return names[(dayOfWeek + 6) % 7];
}

// Takes the keyword in UTF-8. Program 0, which stands for a message without Qn, gets the request
// for a number. The last return serves the one keyword left over, POIK.KALENTERI.
std::string ProgramAnswer(const std::string& kw, int program) {
    if (program < 1 || program > 3) return "Anna aikaohjelman numero Q1, Q2 tai Q3";
    std::string q = "Q" + std::to_string(program);
    if (kw == "VIIKKO-OHJELMA") {
        if (program == 3) return q + ": ma-su 05:00-23:00 käyttövesi normaali";
        return q + ": ma-pe 06:00-22:00 normaali, 22:00-06:00 pudotus 2.0 °C; la-su 08:00-23:00 normaali";
    }
    if (kw == "OHJAUSTAPA") return q + ": Automaatti";
    if (kw == "EP-OHJELMA") return q + ": Ei erityispäiviä";
    return q + ": 24.12.-26.12. pyhäpäivä, 31.12.-1.1. pyhäpäivä";
}

}  // namespace

bool NeedsServiceCode(const std::string& model, const std::string& kw) {
    if (model != "QM-850") return false;
    // The keyword is Latin-1, so the fragments are converted before the search. They match inside
    // a word: OHJEL covers OHJELMOINTI, VIIKKO-OHJELMA and EP-OHJELMA, while HÄL.N takes
    // HÄL.NUMEROT but not HÄLYTYKSET.
    for (const char* part : {"ASET", "OHJEL", "HÄL.N", "SUOJ"})
        if (kw.find(L1(part)) != std::string::npos) return true;
    return false;
}

std::vector<std::string> AnswerMessage(const std::string& text, const AnswerContext& c) {
    std::vector<std::string> words = Words(Latin1Upper(L1(text)));
    if (words.empty()) return {};
    const std::string id = c.spec.deviceId;
    if (words[0] != Latin1Upper(L1(id))) return SplitAnswer(id + " Väärä laitetunnus " + U8(words[0]));

    size_t i = 1;
    std::string code;
    // A second word made of digits is the service code; otherwise that word is already the
    // keyword, so the code can be left out.
    if (i < words.size() && AllDigits(words[i])) code = words[i++];
    if (i >= words.size()) {
        return SplitAnswer(id + " Avainsanat: " + Join(Keywords()));
    }
    std::string kw = words[i++];
    int program = 0;
    if (i < words.size() && words[i].size() > 1 && words[i][0] == 'Q' && AllDigits(words[i].substr(1)))
        program = std::stoi(words[i].substr(1));

    std::string kwU8 = U8(kw);
    bool known = false;
    for (const auto& k : Keywords()) known = known || L1(k) == kw;
    if (!known) return SplitAnswer(id + " Tuntematon avainsana " + kwU8);
    // Comes after the keyword check, so a misspelt keyword is reported as unknown and not as a
    // wrong code. On other models a code is read but not compared.
    if (NeedsServiceCode(c.spec.model, kw) && code != c.spec.serviceCode)
        return SplitAnswer(id + " " + kwU8 + ": Väärä palvelukoodi");

    std::string head = id + " " + kwU8 + ": ";
    std::string body;
    if (kwU8 == "YLEISTIEDOT") {
        body = "Säädin " + c.spec.model + ", nimi " + c.spec.name + ", osoite " +
               std::to_string(c.spec.address) + ", hälytyksiä " + std::to_string(c.activeAlarms.size());
    } else if (kwU8 == "KELLONAIKA") {
        platform::DateTimeParts d = platform::DecodeDateTime(c.plantTime);
        body = Weekday(d.dayOfWeek) + " " + platform::FormatDateTime("dd.mm.yyyy \"klo\" hh:nn", c.plantTime);
    } else if (kwU8 == "LAITTEET") {
        // Drops a repeated name only when it directly follows itself, so the points of a group
        // must be adjacent: groups A, A, B, A give "A, B, A".
        std::vector<std::string> groups;
        for (const auto& [p, v] : c.values)
            if (groups.empty() || groups.back() != p.groupName) groups.push_back(p.groupName);
        body = Join(groups);
    } else if (kwU8 == "TOIMINNOT") {
        body = "Lämmityksen säätö, käyttövesi, hälytykset, aikaohjelmat, tekstiviestit";
    } else if (kwU8 == "OHJELMOINTI") {
        body = "Asetusten muutos palvelukoodilla, esim. " + id + " " + c.spec.serviceCode + " ASETUSARVOT";
    } else if (kwU8 == "MITTAUKSET" || kwU8 == "ASETUSARVOT" || kwU8 == "TILATIETO") {
        // One loop serves three keywords: TILATIETO takes the digital points, ASETUSARVOT the
        // analog ones that IsSetpoint accepts, and MITTAUKSET the remaining analog ones.
        std::vector<std::string> items;
        for (const auto& [p, v] : c.values) {
            bool digital = p.mask != 0;
            if (kwU8 == "TILATIETO" && digital) {
                std::string on = p.onText.empty() ? "Päällä" : p.onText;
                std::string off = p.offText.empty() ? "Pois" : p.offText;
                items.push_back(p.name + " " + (v == 10 ? on : off));
            } else if (!digital && (kwU8 == "ASETUSARVOT") == IsSetpoint(p) && kwU8 != "TILATIETO") {
                items.push_back(p.name + " " + FormatValue(p, v));
            }
        }
        if (kwU8 == "ASETUSARVOT") items.push_back("Kesäkatkaisu 17.0 °C");
        body = items.empty() ? "Ei tietoja" : Join(items);
    } else if (kwU8 == "HÄLYTYKSET") {
        body = c.activeAlarms.empty() ? "Ei aktiivisia hälytyksiä" : Join(c.activeAlarms);
    } else if (kwU8 == "HÄL.NUMEROT") {
        std::vector<std::string> items;
        for (size_t n = 0; n < c.alarmNumbers.size(); ++n)
            items.push_back(std::to_string(n + 1) + ": " + c.alarmNumbers[n]);
        body = items.empty() ? "Ei hälytysnumeroita" : Join(items);
    } else if (kwU8 == "AIKAOHJAUKSET") {
        body = "Q1 lämmityspiiri 1, Q2 lämmityspiiri 2, Q3 käyttövesi";
    } else if (kwU8 == "SUOJAUS") {
        body = "Palvelukoodi käytössä";
    } else {
        body = ProgramAnswer(kwU8, program);
    }
    return SplitAnswer(head + body);
}

std::vector<std::string> SplitAnswer(const std::string& text, size_t maxChars) {
    static const std::string kMark = " jatkuu";
    // The mark must begin at character 100 or later, else the reader drops
    // it: every continued part holds at least minBody characters.
    constexpr size_t minBody = 100;
    constexpr size_t minLast = 10;   // a last part long enough to be shown
    std::string rest = L1(text);
    std::vector<std::string> parts;
    // With the default 160 characters the mark's 7 leave 153 for text. A caller passing its own
    // maxChars needs at least 108 to keep the 100-character minimum within the limit.
    const size_t room = maxChars - kMark.size();
    // The last place at or before limit where an item of a list ends, else
    // where a word ends, else limit itself.
    auto boundary = [&](size_t limit) {
        for (size_t k = limit; k > minBody; --k)
            if (rest[k] == ' ' && rest[k - 1] == ',') return k;
        for (size_t k = limit; k > minBody; --k)
            if (rest[k] == ' ') return k;
        return limit;
    };
    while (rest.size() > maxChars) {
        size_t cut = boundary(room);
        // Moves the cut back when too little would remain: 161 characters cut at 153 leave 8, so
        // the search starts again from 151. The lower bound of 101 keeps the head long enough for
        // the mark.
        if (rest.size() - cut < minLast) cut = boundary(std::max(minBody + 1, rest.size() - minLast));
        std::string head = rest.substr(0, cut);
        while (head.size() > minBody && head.back() == ' ') head.pop_back();
        parts.push_back(U8(head + kMark));
        size_t next = cut;
        while (next < rest.size() && rest[next] == ' ') ++next;
        rest = rest.substr(next);
    }
    // The last part carries no mark. A text that fits is returned whole, and an empty one gives a
    // single empty part.
    parts.push_back(U8(rest));
    return parts;
}

}  // namespace emulators
