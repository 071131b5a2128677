// What the game asks of the device: its language, opening a web address, and
// quitting.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// The system language as the environment gives it (LC_ALL, then LC_MESSAGES,
// then LANG; the first that is set and not empty), e.g. "ko_KR.UTF-8"; "" if none.
// In the browser build: navigator.language, e.g. "ko-KR".
std::string SystemLanguageFromEnvironment();

// Whether `address` is an http or https address that is safe to hand to the
// system: the scheme, a host, and no spaces or control characters.
bool IsOpenableAddress(std::string_view address);

// Opens an address with the system's opener (xdg-open), without a shell.
// Anything but an openable address is refused quietly; returns whether an
// opener was started (in the browser build: a new tab). A different opener
// can be set (tests).
bool OpenAddress(std::string_view address);
void SetAddressOpener(std::function<bool(const std::string&)> opener);

}  // namespace engine
