// FormatDateTime with the class library's rules and the Finnish settings the
// system was made for.
#include "platform/DateTime.h"

#include <cstdio>

namespace platform {
namespace {

// Sunday comes first: dayOfWeek starts at 1, so 1 picks "su" through index 0.
const char* const kShortDayNames[] = {"su", "ma", "ti", "ke", "to", "pe", "la"};
const char* const kLongDayNames[] = {"sunnuntai", "maanantai", "tiistai", "keskiviikko",
                                     "torstai", "perjantai", "lauantai"};
const char* const kShortMonthNames[] = {"tammi", "helmi", "maalis", "huhti", "touko", "kesä",
                                        "heinä", "elo", "syys", "loka", "marras", "joulu"};
const char* const kLongMonthNames[] = {"tammikuu", "helmikuu", "maaliskuu", "huhtikuu",
                                       "toukokuu", "kesäkuu", "heinäkuu", "elokuu",
                                       "syyskuu", "lokakuu", "marraskuu", "joulukuu"};
constexpr char kDateSeparator = '.';
constexpr char kTimeSeparator = ':';
constexpr const char* kShortTimeFormat = "hh:nn";
constexpr const char* kLongDateFormat = "d. mmmm yyyy";
// Used for the "ampm" code; "am/pm" and "a/p" copy their letters from the format itself.
constexpr const char* kTimeAm = "ap";
constexpr const char* kTimePm = "ip";

// Changes ASCII letters alone, so the bytes of UTF-8 text pass through unaltered.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Reaching the end of s before the end of word is a mismatch, so callers need no length check.
bool StartsNoCase(const std::string& s, size_t i, const char* word) {
    for (; *word; ++word, ++i)
        if (i >= s.size() || Upper(s[i]) != Upper(*word)) return false;
    return true;
}

// The class library switches to a 12-hour clock when the format holds an
// am/pm code anywhere outside quotes.
bool Uses12Hour(const std::string& f) {
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '"' || f[i] == '\'') {
            const size_t close = f.find(f[i], i + 1);
            // An unclosed quote makes the rest of the format literal, so no code can follow.
            if (close == std::string::npos) return false;
            i = close;
        } else if (StartsNoCase(f, i, "am/pm") || StartsNoCase(f, i, "a/p") || StartsNoCase(f, i, "ampm")) {
            return true;
        }
    }
    return false;
}

// Decodes the moment once and collects the result in one string. Codes that stand for a whole
// format call Append again on the same object, so their text lands in the right place.
class Formatter {
public:
    explicit Formatter(TDateTime dt) : m_P(DecodeDateTime(dt)) {}

    void Append(const std::string& f, int depth) {
        if (depth > 2) return;   // nested codes (c, ddddd, t) cannot recurse further
        // Decided for each format string separately: a nested time format follows its own am/pm
        // codes, not those of the outer format.
        const bool twelve = Uses12Hour(f);
        char last = 0;
        size_t i = 0;
        while (i < f.size()) {
            const char starter = f[i++];
            char token = Upper(starter);
            if (token >= 'A' && token <= 'Z') {
                // An m run is minutes when the latest letter code was h; separators and quoted
                // text do not reset last. In "hh:mm dd.mm" the first mm is minutes and the second
                // is the month.
                if (token == 'M' && last == 'H') token = 'N';
                last = token;
            }
            switch (token) {
            case 'Y': {
                // One or two letters give two digits, more give at least four: 2007 becomes "07"
                // or "2007".
                const bool twoDigits = Count(f, i, starter) <= 2;
                Number(twoDigits ? m_P.year % 100 : m_P.year, twoDigits ? 2 : 4);
                break;
            }
            case 'M': {
                const size_t n = Count(f, i, starter);
                // The run length is also the minimum width: March is "3" for m and "03" for mm.
                if (n <= 2) Number(m_P.month, static_cast<int>(n));
                else m_Out += n == 3 ? kShortMonthNames[m_P.month - 1] : kLongMonthNames[m_P.month - 1];
                break;
            }
            case 'D': {
                const size_t n = Count(f, i, starter);
                // One or two letters give the day number, three or four its name, five the short
                // date format and six or more the long one.
                if (n <= 2) Number(m_P.day, static_cast<int>(n));
                else if (n == 3) m_Out += kShortDayNames[m_P.dayOfWeek - 1];
                else if (n == 4) m_Out += kLongDayNames[m_P.dayOfWeek - 1];
                else Append(n == 5 ? ShortDateFormat() : kLongDateFormat, depth + 1);
                break;
            }
            case 'H': {
                int h = m_P.hour;
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                if (twelve) h = h % 12 == 0 ? 12 : h % 12;
                Number(h, Count(f, i, starter) == 1 ? 1 : 2);
                break;
            }
            case 'N': Number(m_P.minute, Count(f, i, starter) == 1 ? 1 : 2); break;
            case 'S': Number(m_P.second, Count(f, i, starter) == 1 ? 1 : 2); break;
            // Five milliseconds give "5" for one or two letters and "005" for three or more.
            case 'Z': Number(m_P.millisecond, Count(f, i, starter) <= 2 ? 1 : 3); break;
            case 'T': Append(Count(f, i, starter) == 1 ? kShortTimeFormat : LongTimeFormat(), depth + 1); break;
            case 'C':
                // Called just to move i past the run; its length makes no difference.
                Count(f, i, starter);
                Append(ShortDateFormat(), depth + 1);
                // At exactly midnight the time is left out and the date stands alone.
                if (m_P.hour || m_P.minute || m_P.second || m_P.millisecond) {
                    m_Out += ' ';
                    Append(LongTimeFormat(), depth + 1);
                }
                break;
            case 'A': AmPm(f, i, starter); break;
            // Stands for the date separator, so "d/m" on 5 March gives "5.3".
            case '/': m_Out += kDateSeparator; break;
            case ':': m_Out += kTimeSeparator; break;
            case '"':
            case '\'': {
                // Quoted text is copied without its quotes; if the closing quote is missing, the
                // rest of the format is taken.
                const size_t close = f.find(starter, i);
                m_Out += f.substr(i, close == std::string::npos ? std::string::npos : close - i);
                i = close == std::string::npos ? f.size() : close + 1;
                break;
            }
            default: m_Out += starter; break;
            }
        }
    }

    const std::string& Text() const { return m_Out; }

private:
    // Takes the run of starter (exact case) that began just before i and
    // returns its length.
    static size_t Count(const std::string& f, size_t& i, char starter) {
        // The caller has already stepped past the first letter. For "yyyy" the loop moves i by
        // three and the result is 4.
        const size_t begin = i;
        while (i < f.size() && f[i] == starter) ++i;
        return i - begin + 1;
    }

    void Number(int value, int minDigits) {
        char buf[16];
        // The width is a minimum: zeros are added in front, but longer numbers are not cut.
        std::snprintf(buf, sizeof buf, "%0*d", minDigits, value);
        m_Out += buf;
    }

    void AmPm(const std::string& f, size_t& i, char starter) {
        // i is already past the a, so step back to match the whole code.
        const size_t at = i - 1;
        const bool pm = m_P.hour >= 12;
        if (StartsNoCase(f, at, "am/pm")) {
            // Copied from the format, which keeps its case: at 15 o'clock "AM/PM" gives "PM", from
            // offset 3.
            const size_t pos = at + (pm ? 3 : 0);
            m_Out += f.substr(pos, 2);
            i = at + 5;
        } else if (StartsNoCase(f, at, "a/p")) {
            m_Out += f[at + (pm ? 2 : 0)];
            i = at + 3;
        } else if (StartsNoCase(f, at, "ampm")) {
            m_Out += pm ? kTimePm : kTimeAm;
            i = at + 4;
        } else {
            // An a that starts none of the three codes is plain text.
            m_Out += starter;
        }
    }

    DateTimeParts m_P;
    std::string m_Out;
};

}  // namespace

std::string FormatDateTime(const std::string& format, TDateTime dt) {
    Formatter f(dt);
    f.Append(format, 0);
    return f.Text();
}

}  // namespace platform
