/*
 * Computes each point's value from its description, the time and the seed alone, with no stored
 * state, so times may be asked for in any order. PlantValue lowers the name and walks a chain of
 * word tests in which the first match decides, so the order of the tests is part of the behaviour.
 * Supply, return and valve values all derive from the same outdoor temperature and therefore move
 * together.
 */
#include "PlantModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/DateTime.h"

namespace emulators {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Spreads each input bit over the word, so that neighbouring minutes give unrelated values.
uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

// FNV-1a, which, unlike std::hash, gives the same result on every platform.
uint32_t HashText(const std::string& s) {
    uint32_t h = 2166136261U;
    for (unsigned char c : s) h = (h ^ c) * 16777619U;
    return h;
}

// Smooth noise in [-1, 1]: random values a minute apart, blended.
double Noise(uint32_t seed, uint32_t channel, double t) {
    double minutes = t * 24 * 60;
    double k = std::floor(minutes);
    double f = minutes - k;
    auto at = [&](double key) {
        // Goes through int64_t because converting a negative double straight to an unsigned type
        // is undefined.
        uint32_t h = Mix(seed ^ Mix(channel ^ Mix(static_cast<uint32_t>(static_cast<int64_t>(key)))));
        return (h / 4294967295.0) * 2 - 1;
    };
    // This weight has zero slope at both ends, so the curve has no kinks at the minute marks; a
    // quarter of the way in it is 0.156.
    double s = f * f * (3 - 2 * f);
    return at(k) * (1 - s) + at(k + 1) * s;
}

std::string Lower(const std::string& utf8) {
    std::string s = utf8;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The capitals of ä and ö in UTF-8 differ from the small letters in one bit.
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xC3) {
            unsigned char n = static_cast<unsigned char>(s[i + 1]);
            // Ä is C3 84 and ä is C3 A4. 97 is the multiplication sign, which has no small form.
            if (n >= 0x80 && n <= 0x9E && n != 0x97) s[i + 1] = static_cast<char>(n + 0x20);
        }
    return s;
}

bool Has(const std::string& s, const char* word) {
    return s.find(word) != std::string::npos;
}

// Heating circuit of a point: "LP2" in its name or group names circuit 2.
int Circuit(const PointInfo& p) {
    std::string n = Lower(p.name + " " + p.groupName);
    // An "lp" without a digit after it is passed over and the search goes on. One digit is read,
    // so "LP12" gives 1.
    for (size_t i = n.find("lp"); i != std::string::npos; i = n.find("lp", i + 1))
        if (i + 2 < n.size() && std::isdigit(static_cast<unsigned char>(n[i + 2]))) return n[i + 2] - '0';
    for (size_t i = n.find("piiri "); i != std::string::npos; i = n.find("piiri ", i + 1))
        if (i + 6 < n.size() && std::isdigit(static_cast<unsigned char>(n[i + 6]))) return n[i + 6] - '0';
    return 1;
}

double HourOfDay(double t) {
    // The whole part of t counts days: a fraction of .75 is 18 o'clock.
    double f = t - std::floor(t);
    return f * 24;
}

// At -10 degrees outdoors circuit 1 gets 20 + 1.5 * 30 = 65 and the others 20 + 0.6 * 30 = 38.
double SupplySetpoint(double outdoor, int circuit) {
    // Radiators on circuit 1, floor heating on the others.
    if (circuit == 1) return std::clamp(20 + 1.5 * (20 - outdoor), 20.0, 75.0);
    return std::clamp(20 + 0.6 * (20 - outdoor), 20.0, 40.0);
}

double RoomSetpoint(int circuit) {
    return circuit == 1 ? 21.0 : 20.5;
}

bool HeatingOn(double outdoor) {
    return outdoor < 17.0;
}

}  // namespace

double OutdoorTemperature(double t, uint32_t seed) {
    platform::DateTimeParts d = platform::DecodeDateTime(t);
    double dayOfYear = t - platform::EncodeDateTime(d.year, 1, 1);
    // Runs from -5 on day 20, counted from 0, to 15 half a year later.
    double seasonal = 5 - 10 * std::cos(2 * kPi * (dayOfYear - 20) / 365.25);
    // Peaks at 15 o'clock and is lowest at 3.
    double daily = 3 * std::sin(2 * kPi * (HourOfDay(t) - 9) / 24);
    return seasonal + daily + 0.4 * Noise(seed, 1, t);
}

double PlantValue(const PointInfo& p, double t, uint32_t seed) {
    std::string n = Lower(p.name);
    // The ids keep points of the same name in different groups from sharing one noise curve.
    uint32_t channel = HashText(p.name) ^ static_cast<uint32_t>(p.groupId * 7919 + p.id);
    double noise = Noise(seed, channel, t);
    double outdoor = OutdoorTemperature(t, seed);
    int circuit = Circuit(p);
    double hour = HourOfDay(t);
    // A slow swing of the control loop, a quarter of an hour a period.
    double swing = std::sin(2 * kPi * t * 24 * 4 + circuit);

    if (Has(n, "ulko")) return outdoor;
    // Tested before the measurements, since a set point's name may also hold "huone" or "meno".
    if (Has(n, "asetusarvo") || Has(n, "asetus")) {
        if (Has(n, "huone")) return RoomSetpoint(circuit);
        if (Has(n, "käyttövesi")) return 55.0;
        return SupplySetpoint(outdoor, circuit);
    }
    if (Has(n, "meno")) {
        double sp = SupplySetpoint(outdoor, circuit);
        return HeatingOn(outdoor) ? sp + 0.8 * swing + 0.5 * noise : 22 + noise;
    }
    if (Has(n, "paluu")) {
        double sp = SupplySetpoint(outdoor, circuit);
        double supply = HeatingOn(outdoor) ? sp + 0.8 * swing : 22;
        double room = RoomSetpoint(circuit);
        // The water gives up 35 % of its excess over the room: 65 supply and 21 room return 49.6
        // before noise.
        return supply - 0.35 * (supply - room) + 0.4 * noise;
    }
    if (Has(n, "huone")) {
        return RoomSetpoint(circuit) + 0.4 * std::sin(2 * kPi * (hour - 14) / 24) + 0.15 * noise;
    }
    // With a mask the point is an on/off one and falls through to the pump and state tests below.
    if (Has(n, "käyttövesi") && p.mask == 0) return 55 + 1.5 * swing + 0.5 * noise;
    if (Has(n, "venttiili") || Has(n, "säätö")) {
        if (!HeatingOn(outdoor)) return 0;
        return std::clamp(25 + 1.6 * (20 - outdoor) + 6 * swing + 2 * noise, 0.0, 100.0);
    }
    if (Has(n, "kesä")) return HeatingOn(outdoor) ? 0 : 1;
    if (Has(n, "hälytys") || Has(n, "vika")) return 0;
    // Must precede the general pump test, because these pumps follow the clock and not the
    // heating.
    if (Has(n, "kiertopumppu") || (Has(n, "pumppu") && Has(n, "käyttövesi")))
        return hour >= 6 && hour < 22 ? 1 : 0;
    if (Has(n, "pumppu") || Has(n, "lämmitys")) return HeatingOn(outdoor) ? 1 : 0;
    // The night spans midnight, hence "or" between the two hours.
    if (Has(n, "poissa") || Has(n, "pudotus")) return hour >= 22 || hour < 6 ? 1 : 0;
    // No word matched: an on/off point comes on in the peaks of its noise.
    if (p.mask != 0) return noise > 0.6 ? 1 : 0;
    if (p.unit == "%") return std::clamp(50 + 20 * swing + 5 * noise, 0.0, 100.0);
    return 20 + 5 * swing + noise;
}

}  // namespace emulators
