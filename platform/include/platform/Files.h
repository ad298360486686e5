#pragma once
// File helpers shared by every module that must not lose data.
#include <string>
#include <vector>

namespace platform {

// Writes data to a temporary file beside path, then renames it over path.
// With durable, the file is flushed to disk (fsync) before the rename and the
// folder after it. False (errno kept, error text in *error) when any step
// fails; the old file is then untouched.
bool WriteFileAtomic(const std::string& path, const std::string& data, bool durable = false,
                     std::string* error = nullptr);
// Removes the temporary files that WriteFileAtomic leaves beside path when
// the process is killed between creating and renaming one. Call it before
// the first write of a file that only this process writes.
void RemoveAtomicWriteLeftovers(const std::string& path);
// The same for every file in folder whose name matches nameMask (fnmatch
// wildcards; quote a literal name with FnmatchQuoted).
void RemoveAtomicWriteLeftovers(const std::string& folder, const std::string& nameMask);
// text with the fnmatch wildcards and the backslash quoted, matching only itself.
std::string FnmatchQuoted(const std::string& text);
// False when the path cannot be read as a file (missing, unreadable, a folder).
bool ReadWholeFile(const std::string& path, std::string& out);
bool FileExists(const std::string& path);

// FindFirstFile with a mask: the names (not paths) in folder that match the
// mask ("*" and "?" wildcards, case-sensitive), regular files only, sorted.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask);

// The system's temporary folder ($TMPDIR or /tmp), without a trailing "/".
std::string TempFolder();
// The user's state folder of this system, for the logs of the programs it
// starts: $XDG_STATE_HOME/tarvix, or ~/.local/state/tarvix when that is not
// set (or not an absolute path). It may not exist yet.
std::string StateFolder();

// Path pieces with "/" as separator.
std::string ExtractFileDir(const std::string& path);    // "" when none
std::string ExtractFileName(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);   // ext with its dot
std::string ExtractFileExt(const std::string& path);                          // with its dot
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace platform
