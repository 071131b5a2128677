#include "engine/web/Browser.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace engine::web {

namespace {

EM_JS(int, PageAwayJs, (), { return brimletPage.away() ? 1 : 0; });
EM_JS(int, EffectsInJs, (), { return brimletPage.effectsIn ? 1 : 0; });

EM_JS(void, FitCanvasJs, (int starting), { brimletPage.fitCanvas(starting !== 0); });

// The contents go as bytes (a copy of the heap's), never through a text
// conversion: a damaged file may hold NUL bytes or broken UTF-8.
EM_JS(int, KeepFileJs, (const char* path, const char* bytes, int size), {
    return brimletPage.keepFile(UTF8ToString(path), HEAPU8.slice(bytes, bytes + size)) ? 1 : 0;
});

EM_JS(void, ForgetFileJs, (const char* path), { brimletPage.forgetFile(UTF8ToString(path)); });

EM_JS(int, KeepsFilesJs, (), { return brimletPage.keepsFiles() ? 1 : 0; });
EM_JS(int, ProfileHeldElsewhereJs, (), { return brimletPage.profileHeldElsewhere() ? 1 : 0; });

// The returned strings are malloc'ed copies for the C++ side to free.
EM_JS(char*, BrowserLanguageJs, (), {
    var language = (typeof navigator !== 'undefined' && navigator.language) || "";
    var size = lengthBytesUTF8(language) + 1;
    var copy = _malloc(size);
    stringToUTF8(language, copy, size);
    return copy;
});

EM_JS(char*, TakeArrivedJs, (), {
    var list = brimletPage.takeArrived();
    var size = lengthBytesUTF8(list) + 1;
    var copy = _malloc(size);
    stringToUTF8(list, copy, size);
    return copy;
});

EM_JS(char*, AudioStateJs, (), {
    var state = brimletPage.audioState();
    var size = lengthBytesUTF8(state) + 1;
    var copy = _malloc(size);
    stringToUTF8(state, copy, size);
    return copy;
});

// The press that asked for it arrived a frame ago, well within the time in
// which browsers let a page open a tab after a gesture. With "noopener" the
// browser gives back no window to check, so there is nothing more to report.
EM_JS(void, OpenInNewTabJs, (const char* address), {
    window.open(UTF8ToString(address), "_blank", "noopener,noreferrer");
});

EM_JS(void, ShowFarewellJs, (), { brimletPage.showFarewell(); });

std::string TakeString(char* copy) {
    std::string s = copy ? copy : "";
    std::free(copy);
    return s;
}

}  // namespace

bool PageAway() { return PageAwayJs() != 0; }
bool EffectsIn() { return EffectsInJs() != 0; }

std::vector<std::string> TakeArrivedFiles() {
    const std::string list = TakeString(TakeArrivedJs());
    std::vector<std::string> files;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find('\n', at), list.size());
        if (end > at) files.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return files;
}

void FitCanvas(bool starting) { FitCanvasJs(starting ? 1 : 0); }

bool KeepInBrowser(const std::filesystem::path& file, std::string_view contents) {
    const std::string path = file.string();
    if (KeepFileJs(path.c_str(), contents.data(), static_cast<int>(contents.size())) != 0) return true;
    errno = ENOSPC;
    return false;
}

void ForgetInBrowser(const std::filesystem::path& file) { ForgetFileJs(file.string().c_str()); }

bool BrowserKeepsFiles() { return KeepsFilesJs() != 0; }
bool BrowserProfileHeldElsewhere() { return ProfileHeldElsewhereJs() != 0; }

std::string BrowserLanguage() { return TakeString(BrowserLanguageJs()); }

bool OpenInNewTab(const std::string& address) {
    OpenInNewTabJs(address.c_str());
    return true;
}

void ShowFarewell() { ShowFarewellJs(); }

std::string AudioState() { return TakeString(AudioStateJs()); }

}  // namespace engine::web
