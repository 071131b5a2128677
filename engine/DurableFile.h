// Writing a small file so that a crash at any moment leaves either the old
// contents or the new, never a torn file: write a temporary file beside it
// (a name no other writer can hold), flush it to disk, rename it over the old
// one, then flush the folder. Also reading such a file with care (it may be
// a folder, a device, a pipe, unreadable or huge), moving a damaged one aside
// without ever replacing another file, and holding a folder for one process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Creates the folder if needed. Returns false (errno set) if any step failed,
// the folder's flush included; the old file is then untouched. A file that is
// a symbolic link is written through to the file it points to, and the link
// stays.
bool WriteFileDurably(const std::filesystem::path& file, std::string_view contents);

// Where a write to `file` lands: `file` itself, or the file its chain of
// symbolic links ends at (which need not exist yet).
std::filesystem::path ResolveLinks(const std::filesystem::path& file);

// What reading a small file found.
struct SmallFile {
    enum class Status {
        Ok,          // `text` holds the whole file
        Missing,     // there is nothing at the path
        NotAFile,    // a folder, a device, a pipe or a socket: never read, never moved
        Unreadable,  // a file that could not be opened or read
        TooBig,      // a file larger than the limit
    };
    Status status = Status::Missing;
    std::string text;
    std::string why;  // for a player: what is wrong with the path, empty when Ok or Missing
};

// Reads a regular file of at most `limit` bytes, without blocking on a pipe
// and without reading a device.
SmallFile ReadSmallFile(const std::filesystem::path& file, std::size_t limit);

// Renames a damaged file to "<file>.damaged-N" (the first free N) so that
// nothing is lost; a name that is taken, even by a file made a moment ago by
// another process, is never replaced. Returns the new name, or empty if it
// could not be moved.
std::filesystem::path MoveAside(const std::filesystem::path& file);

// Removes the temporary files that writers killed half-way left in `folder`
// (only names this file's writer makes). Call only while holding the folder.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

// Holds `lockFile` (made if missing, never removed) for this process while it
// lives, so that a second process on the same files knows it is not alone.
// The system lets go by itself when the process ends, killed or not.
class FileLock {
public:
    enum class State { Held, Busy, Failed };
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Tries once, without waiting. Failed: the lock file could not be made
    // (no folder, no permission).
    State Acquire(const std::filesystem::path& lockFile);
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace engine
