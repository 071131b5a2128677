// The desktop's side of Platform.h: the environment's language, xdg-open,
// the XDG data folder, and files written durably to the disk.
#include "engine/DurableFile.h"
#include "engine/Platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace engine {

namespace {
// Taken as the program's globals are made, before main.
const std::chrono::steady_clock::time_point g_launched = std::chrono::steady_clock::now();
}  // namespace

double SecondsSinceLaunch() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_launched).count();
}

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

namespace {
// The copies started so far, reaped once they have ended.
std::vector<pid_t>& Copies() {
    static std::vector<pid_t> copies;
    return copies;
}
}  // namespace

bool CanStartProgramCopy() { return true; }

bool StartProgramCopy(const std::vector<std::string>& arguments) {
    std::erase_if(Copies(), [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;
    });
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    std::vector<std::string> owned{self.string()};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, owned[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    Copies().push_back(pid);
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

// The removal lasts once the folder that named the file is on the disk.
bool ForgetKeptFile(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return false;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;  // gone all the same; only its lasting is unsure
    ::fsync(fd);
    ::close(fd);
    return true;
}

// A renamed file is as lasting as it was.
void KeepMovedAside(const std::filesystem::path&, const std::filesystem::path&) {}

// The disk is there; whether a write went through, the writer knows.
bool KeepsFiles() { return true; }

// The store's lock file tells another copy on the same folder.
bool FilesHeldByAnotherCopy() { return false; }

bool PlatformReportsKeepFailures() { return false; }

}  // namespace engine
