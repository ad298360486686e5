/*
 * Makes a uniquely named folder on construction and builds paths inside it for the test.
 */
#pragma once
// A temporary folder of one test, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Files.h"

class TempDir {
public:
    TempDir() {
        std::string tmpl = platform::TempFolder() + "/tarvix-platform-XXXXXX";
        // mkdtemp fills in the X's in place. If it fails, m_Path stays empty and the destructor
        // removes nothing.
        if (::mkdtemp(tmpl.data())) m_Path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
