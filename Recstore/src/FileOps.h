#pragma once
// File steps that let a log be replaced or set aside without a moment in
// which a half-written file carries its name.
#include <string>

namespace recstore {

// Creates a new empty file beside path (hidden, unique name, permissions from
// the umask) and returns its path; "" with the reason in error on failure.
std::string CreateTempBeside(const std::string& path, std::string& error);

// Removes the files that CreateTempBeside made for path in processes that
// have ended (killed while building a new file), with their journals. Files
// of running processes stay: they may be building theirs right now.
void RemoveStaleTemps(const std::string& path);

// Makes a rename in the folder of path durable.
void SyncFolderOf(const std::string& path);

// Gives the file at from the new name to, never replacing an existing file.
// A hard link keeps from in place; where links are not possible the file is
// moved (moved is then true). False with errno EEXIST when to exists.
bool SetAside(const std::string& from, const std::string& to, bool& moved, std::string& error);

// Removes the journal files SQLite keeps beside a database.
void RemoveJournalFiles(const std::string& path);

bool PathExists(const std::string& path);
// A regular file of 0 bytes.
bool IsEmptyFile(const std::string& path);
// Something at path (links followed) that is neither a regular file nor a
// folder: a FIFO, a socket, a device. Opening one may block or read forever.
bool IsSpecialFile(const std::string& path);

// Which file a path names, to tell whether it still names the same one.
struct FileIdentity {
    bool known = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::string& path);

}  // namespace recstore
