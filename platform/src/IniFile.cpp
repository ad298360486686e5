/*
 * Reads and changes INI files while keeping their comments, blank lines and order. The file is
 * held as a list of raw lines, which lookups parse anew instead of keeping a map. Operations on
 * the contents take the mutex, reread the file if its stamp on disk has changed, and then work on
 * the lines. A change is saved at once by replacing the whole file. The GetPrivateProfile
 * functions do the same through an IniFile that lives for one call.
 */
#include "platform/IniFile.h"

#include "platform/Convert.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace platform {
namespace {

// Strips spaces and tabs; text made of nothing else becomes empty.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The section named by a "[name]" line, nullopt for any other line.
std::optional<std::string> SectionOf(const std::string& line) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    const size_t close = t.find(']');
    // Text after the bracket is ignored, so "[ Main ] x" gives "Main". Without a closing bracket
    // the rest of the line is the name.
    return Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// Key and raw value of a "key=value" line; comments and other lines give false.
bool KeyOf(const std::string& line, std::string& key, std::string* value = nullptr) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    // The first "=" divides the line, so "a=b=c" has the key "a" and the value "b=c".
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    if (key.empty()) return false;
    if (value) {
        std::string v = Trim(t.substr(eq + 1));
        // One surrounding pair of quotes is removed after trimming, which lets a value keep outer
        // spaces. The length check leaves a single quote character alone.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        *value = v;
    }
    return true;
}

// Identity of the file on disk, to notice changes made by other processes.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    // Compares all fields, so a file swapped in by rename can be noticed by its inode even if size
    // and time agree.
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const std::string& path) {
    struct stat st {};
    Stamp s;
    // A missing file gives the default stamp, which equals itself, so its absence is not treated
    // as a change on each call.
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

// Windows reads the leading sign and digits and ignores the rest.
std::optional<int> LeadingInt(const std::string& text) {
    const std::string t = Trim(text);
    size_t i = 0;
    bool negative = false;
    // The sign is stepped over here and applied at the end: "-12abc" gives -12.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const bool hex = i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X');
    if (hex) i += 2;
    long long value = 0;
    size_t digits = 0;
    for (; i < t.size(); ++i, ++digits) {
        int d;
        const char c = t[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        value = value * (hex ? 16 : 10) + d;
        // Capping at 32 bits on each digit keeps a long row of digits from overflowing value.
        if (value > 0xFFFFFFFFLL) value = 0xFFFFFFFFLL;
    }
    if (digits == 0) return hex ? std::optional<int>(0) : std::nullopt;   // "0x" alone is the 0
    const auto bits = static_cast<unsigned>(value);
    // Negated as unsigned, where wrapping is defined. "4294967295" gives -1, and "-5" gives
    // 0xFFFFFFFB, which is -5 as an int.
    return static_cast<int>(negative ? 0u - bits : bits);
}

}  // namespace

// The cached file and its lock. None of these methods locks, so the caller must hold mutex. The
// cache members are mutable because const reads may have to refresh them.
struct IniFile::Impl {
    std::string path;
    mutable std::mutex mutex;
    mutable std::vector<std::string> lines;
    mutable Stamp stamp;
    mutable bool loaded = false;

    void LoadIfChanged() const {
        // Taken before reading: if the file changes during the read, the next stamp differs and
        // the file is read again.
        const Stamp now = StampOf(path);
        if (loaded && now == stamp) return;
        lines.clear();
        std::string text;
        // A file that is missing or cannot be read counts as empty.
        if (now.exists && ReadTextFile(path, text)) {
            size_t pos = 0;
            while (pos < text.size()) {
                size_t nl = text.find('\n', pos);
                // The last line may lack a line break.
                if (nl == std::string::npos) nl = text.size();
                std::string line = text.substr(pos, nl - pos);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(std::move(line));
                pos = nl + 1;
            }
        }
        stamp = now;
        loaded = true;
    }

    bool Save() {
        std::string text;
        // Each line ends in "\n", so a file read with "\r\n" endings is saved without the "\r".
        for (const std::string& l : lines) text += l + "\n";
        // Replaced atomically but not flushed to disk, as durable is false.
        const bool ok = WriteFileAtomic(path, text, false);
        // Stamped again so that our own write is not taken for a change by another process.
        stamp = StampOf(path);
        if (!ok) loaded = false;   // the next call reads back what is really on disk
        return ok;
    }

    // Index of the section's header line, or -1.
    long FindSection(const std::string& section) const {
        // If a section name occurs twice, the first one is used. Case is ignored.
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto s = SectionOf(lines[i]);
            if (s && EqualsNoCase(*s, section)) return static_cast<long>(i);
        }
        return -1;
    }

    // One past the last line of the section that starts at header.
    size_t SectionEnd(long header) const {
        // Starts after the header, which would otherwise end its own section at once.
        size_t i = static_cast<size_t>(header) + 1;
        while (i < lines.size() && !SectionOf(lines[i])) ++i;
        return i;
    }

    // Entries passed on the way also write to value, so it holds the answer only when the result
    // is not -1.
    long FindKey(long header, const std::string& key, std::string* value = nullptr) const {
        // Lets callers pass the result of FindSection straight in, even when it is -1.
        if (header < 0) return -1;
        const size_t end = SectionEnd(header);
        std::string k;
        for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
            if (KeyOf(lines[i], k, value) && EqualsNoCase(k, key)) return static_cast<long>(i);
        return -1;
    }

    // A key with nothing after "=" gives an empty string; nullopt means that the key or section is
    // absent.
    std::optional<std::string> Lookup(const std::string& section, const std::string& key) const {
        LoadIfChanged();
        std::string value;
        if (FindKey(FindSection(section), key, &value) < 0) return std::nullopt;
        return value;
    }
};

IniFile::IniFile(std::string path) : m_Impl(std::make_unique<Impl>()) { m_Impl->path = std::move(path); }
IniFile::~IniFile() = default;

const std::string& IniFile::Path() const { return m_Impl->path; }

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->Lookup(section, key).value_or(def);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    const auto v = m_Impl->Lookup(section, key);
    return v ? StrToIntDef(*v, def) : def;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // Any number other than 0 is true. No lock is taken here because ReadInteger takes it, and
    // std::mutex cannot be locked twice by one thread.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // A line break, or a "=" or "]" in the wrong place, would make new
    // entries of the file out of the text written.
    if (key.empty() || key.find_first_of("=\r\n[") != std::string::npos || Trim(key) != key || key[0] == ';')
        return false;
    if (section.find_first_of("]\r\n") != std::string::npos) return false;
    // Line breaks in a value do not make the call fail: they turn into spaces, so the entry stays
    // on one line.
    std::string v = value;
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';

    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    Impl& d = *m_Impl;
    // Since Save writes the whole file, changes made by others must be read in first or they would
    // be lost.
    d.LoadIfChanged();
    const long header = d.FindSection(section);
    if (header < 0) {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!d.lines.empty() && !Trim(d.lines.back()).empty()) d.lines.push_back("");
        d.lines.push_back("[" + section + "]");
        d.lines.push_back(key + "=" + v);
        return d.Save();
    }
    const long at = d.FindKey(header, key);
    if (at >= 0) {
        std::string oldKey;
        // Keeps the key as the file spells it: writing "name" over "Name = x" gives "Name=" and
        // the new value.
        KeyOf(d.lines[static_cast<size_t>(at)], oldKey);
        d.lines[static_cast<size_t>(at)] = oldKey + "=" + v;
        return d.Save();
    }
    // After the section's last entry, before the blank lines that part it from the next.
    size_t insert = d.SectionEnd(header);
    while (insert > static_cast<size_t>(header) + 1 && Trim(d.lines[insert - 1]).empty()) --insert;
    // With the header at 0, entries at 1 and 2 and a blank line at 3, insert moves from 4 back to
    // 3. It stops right after the header if the section is empty.
    d.lines.insert(d.lines.begin() + static_cast<long>(insert), key + "=" + v);
    return d.Save();
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, IntToStr(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(const std::string& section) const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->LoadIfChanged();
    return m_Impl->FindSection(section) >= 0;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->Lookup(section, key).has_value();
}

// Keys come in file order, repeated ones included. An unknown section gives an empty list.
std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    const Impl& d = *m_Impl;
    d.LoadIfChanged();
    std::vector<std::string> keys;
    const long header = d.FindSection(section);
    if (header < 0) return keys;
    const size_t end = d.SectionEnd(header);
    std::string k;
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
        if (KeyOf(d.lines[i], k)) keys.push_back(k);
    return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->LoadIfChanged();
    std::vector<std::string> names;
    for (const std::string& l : m_Impl->lines)
        if (const auto s = SectionOf(l)) names.push_back(*s);
    return names;
}

bool IniFile::EraseSection(const std::string& section) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    Impl& d = *m_Impl;
    d.LoadIfChanged();
    const long header = d.FindSection(section);
    // Nothing to erase counts as success, and the file is not written.
    if (header < 0) return true;
    // Takes everything from the header up to the next header, comments and blank lines included.
    d.lines.erase(d.lines.begin() + header, d.lines.begin() + static_cast<long>(d.SectionEnd(header)));
    return d.Save();
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    Impl& d = *m_Impl;
    d.LoadIfChanged();
    // An absent section and an absent key both end up as -1, which counts as success below.
    const long at = d.FindKey(d.FindSection(section), key);
    if (at < 0) return true;
    d.lines.erase(d.lines.begin() + at);
    return d.Save();
}

void IniFile::Reload() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    // Forces a read even if the stamp is unchanged.
    m_Impl->loaded = false;
    m_Impl->LoadIfChanged();
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int def, const std::string& path) {
    const IniFile ini(path);
    // A missing key gives def here; below, a value with no leading number does too. "12 px" gives
    // 12.
    if (!ini.ValueExists(section, key)) return def;
    return LeadingInt(ini.ReadString(section, key, "")).value_or(def);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& path) {
    return IniFile(path).ReadString(section, key, def);
}

}  // namespace platform
