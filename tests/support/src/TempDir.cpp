/*
 * Makes a uniquely named folder under the system's temporary path and removes it in the
 * destructor. Failures to create or write are recorded and then thrown, so the test body cannot
 * run on without its files.
 */
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tarvix-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) {
        const std::string why = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        ADD_FAILURE() << why;
        throw std::runtime_error(why);
    }
    m_Path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(m_Path, ec);
}

void TempDir::WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out << content;
    // Closing flushes, so the check below also catches an error of the last write, such as a full
    // disk.
    out.close();
    if (!out) {
        ADD_FAILURE() << "cannot write " << File(name);
        throw std::runtime_error("cannot write " + File(name));
    }
}

std::vector<std::string> TempDir::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_Path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
