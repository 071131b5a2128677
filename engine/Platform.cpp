#include "engine/Platform.h"

#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <vector>

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace engine {

namespace {
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

#ifdef __EMSCRIPTEN__
// In the browser an address opens in a new tab.
bool SpawnOpener(const std::string& address) { return web::OpenInNewTab(address); }
#else
bool SpawnOpener(const std::string& address) {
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
#endif
}  // namespace

std::string SystemLanguageFromEnvironment() {
#ifdef __EMSCRIPTEN__
    // The browser's language is the device's.
    return web::BrowserLanguage();
#endif
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(name); v && v[0] != '\0') return v;
    }
    return {};
}

bool IsOpenableAddress(std::string_view address) {
    std::string_view rest;
    if (address.substr(0, 8) == "https://") {
        rest = address.substr(8);
    } else if (address.substr(0, 7) == "http://") {
        rest = address.substr(7);
    } else {
        return false;
    }
    if (rest.empty() || rest.front() == '/' || rest.front() == '-') return false;
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
    }
    return true;
}

bool OpenAddress(std::string_view address) {
    if (!IsOpenableAddress(address)) return false;
    const std::string a(address);
    if (Opener()) return Opener()(a);
    return SpawnOpener(a);
}

void SetAddressOpener(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }

}  // namespace engine
