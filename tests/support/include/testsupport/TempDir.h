#pragma once
// A temporary folder of one test, removed with everything in it. A folder
// that cannot be made fails the test at once instead of leaving an empty path.
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    // Writes a file in the folder, bytes as given; fails the test when it cannot.
    void WriteFile(const std::string& name, const std::string& content) const;
    // Names of the entries in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::string m_Path;
};

}  // namespace testsupport
