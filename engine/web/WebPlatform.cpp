// The browser's side of Platform.h: navigator.language, new tabs, and files
// in Emscripten's in-memory file system that the browser's storage keeps.
#include "engine/DurableFile.h"
#include "engine/Platform.h"
#include "engine/web/Browser.h"

#include <emscripten.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace engine {

// The browser's language is the device's.
std::string SystemLanguageFromEnvironment() { return web::BrowserLanguage(); }

// The page's own clock starts when the page is opened.
double SecondsSinceLaunch() { return emscripten_get_now() / 1000.0; }

// In the browser an address opens in a new tab.
bool OpenWithSystem(const std::string& address) { return web::OpenInNewTab(address); }

// A page starts no programs.
bool CanStartProgramCopy() { return false; }
bool StartProgramCopy(const std::vector<std::string>&) { return false; }

// The page brings the kept files back into this folder before the game starts.
std::optional<std::filesystem::path> UserDataFolder(std::string_view folderName) {
    return std::filesystem::path("/") / folderName;
}

// WebGL hands out no compiled programs: nothing to keep.
std::optional<std::filesystem::path> UserCacheFolder(std::string_view) { return std::nullopt; }

// The virtual file system goes with the page; the browser's storage stays.
// A tab that does not hold the profile keeps its files in the page only:
// the tab that holds it is the one that writes the browser's storage.
bool KeepFile(const std::filesystem::path& file, std::string_view contents) {
    if (web::BrowserProfileHeldElsewhere()) {
        errno = EBUSY;
        return false;
    }
    return WriteFileDurably(file, contents) && web::KeepInBrowser(file, contents);
}

// Gone from the page and from the browser's storage, so a reload does not
// bring it back.
bool ForgetKeptFile(const std::filesystem::path& file) {
    if (web::BrowserProfileHeldElsewhere()) {
        errno = EBUSY;
        return false;
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    web::ForgetInBrowser(file);
    return true;
}

// The browser keeps the damaged copy too, so a reload does not lose it, and
// forgets the damage at its old place, so a reload does not find it again.
void KeepMovedAside(const std::filesystem::path& file, const std::filesystem::path& copy) {
    if (web::BrowserProfileHeldElsewhere()) return;  // the holding tab's to move
    std::ifstream in(copy, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (web::KeepInBrowser(copy, bytes)) web::ForgetInBrowser(file);
}

bool KeepsFiles() { return web::BrowserKeepsFiles(); }

bool FilesHeldByAnotherCopy() { return web::BrowserProfileHeldElsewhere(); }

// The page has said why the browser keeps nothing, once for every file.
bool PlatformReportsKeepFailures() { return true; }

}  // namespace engine
