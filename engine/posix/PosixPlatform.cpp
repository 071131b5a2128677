// The desktop's side of Platform.h: the environment's language, xdg-open,
// the XDG data folder, and files written durably to the disk.
#include "engine/DurableFile.h"
#include "engine/Platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace engine {

std::string SystemLanguageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(name); v && v[0] != '\0') return v;
    }
    return {};
}

bool OpenWithSystem(const std::string& address) {
    // argv, not a command line: the address is one argument and never reaches a shell.
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Reap it without waiting for the browser: xdg-open returns quickly.
    int status = 0;
    waitpid(pid, &status, WNOHANG);
    return true;
}

std::optional<std::filesystem::path> UserDataFolder(std::string_view folderName) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return std::filesystem::path(xdg) / folderName;
    }
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "share" / folderName;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> UserCacheFolder(std::string_view folderName) {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        return std::filesystem::path(xdg) / folderName;
    }
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return std::filesystem::path(home) / ".cache" / folderName;
    }
    return std::nullopt;
}

bool KeepFile(const std::filesystem::path& file, std::string_view contents) { return WriteFileDurably(file, contents); }

// A renamed file is as lasting as it was.
void KeepMovedAside(const std::filesystem::path&, const std::filesystem::path&) {}

// The disk is there; whether a write went through, the writer knows.
bool KeepsFiles() { return true; }

// The store's lock file tells another copy on the same folder.
bool FilesHeldByAnotherCopy() { return false; }

bool PlatformReportsKeepFailures() { return false; }

}  // namespace engine
