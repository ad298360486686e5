#pragma once
// Private profile (INI) files, read and written the way the Windows profile
// functions and the class library's INI class do it:
// - section and key names compare case-insensitively;
// - integers are decimal text, "0x" hexadecimal too; a missing key or a value
//   that is not a number reads as the default;
// - booleans are written "1" / "0" and read as integers, non-zero is true;
// - strings stand as they are (surrounding blanks trimmed, as Windows does);
// - a write replaces a value in place, adds a new key at the end of its
//   section and a new section at the end of the file.
// Files are read as UTF-8, or as Latin-1 when they are not valid UTF-8, and
// written as UTF-8. Every write reaches the disk at once through a temporary
// file renamed over the old one, so a crash never leaves a truncated file.
#include <memory>
#include <string>
#include <vector>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::string path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& Path() const;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Each write updates the file on disk; false when the file could not be written.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSection(const std::string& section) const;   // key names in file order
    std::vector<std::string> ReadSections() const;
    bool EraseSection(const std::string& section);
    bool DeleteKey(const std::string& section, const std::string& key);

    // Re-read the file from disk (another process may have changed it).
    void Reload();

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

// GetPrivateProfileInt / GetPrivateProfileString in one call, for code that
// only reads a value now and then.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& path);
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& path);

}  // namespace platform
