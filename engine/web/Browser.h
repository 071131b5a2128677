// The browser around the game (the web build only): the page's visibility,
// the canvas size, the browser's storage, its language, new tabs, and the
// page shown after the game has quit. The page's own script
// (engine/web/page.js) does the event handling that must happen in
// JavaScript; these calls are the C++ side of it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::web {

// Whether the player is away from the page: the tab is hidden (another tab
// in front, the browser minimised, the phone locked), or the phone is held
// sideways and the page asks for it to be turned.
bool PageAway();

// Whether the sound effects are in (decoded into the file system, or found
// impossible to decode): the last file the lobby needs, which downloads
// while the game starts. The first lobby frame waits for it.
bool EffectsIn();

// The files the page has put into the virtual file system since the last
// call, after the game started (the music, which downloads while the game
// runs), as absolute paths.
std::vector<std::string> TakeArrivedFiles();

// Sizes the canvas: portrait, filling the viewport's height, at most as wide
// as the reference screen's aspect allows, its drawing buffer at the device
// pixel ratio up to a cap, adapted to keep the frame rate (page.js). While
// `starting` (the game loads behind its splash) it draws one device pixel a
// CSS pixel. Cheap when nothing changed; the frame loop calls it every frame.
void FitCanvas(bool starting);

// Keeps `contents` of `file` (a file in the game's data folder in the virtual
// file system) in the browser's localStorage, from where the page puts it back
// before the game starts next time, byte for byte. Returns false, with errno
// set, when the browser refuses or its storage is full; the page reports
// that once on the console and the game goes on.
bool KeepInBrowser(const std::filesystem::path& file, std::string_view contents);

// Takes `file` out of the browser's storage (it was moved aside).
void ForgetInBrowser(const std::filesystem::path& file);

// Whether the browser keeps the game's files: false once it has refused its
// storage or run out of it.
bool BrowserKeepsFiles();

// Whether another tab of the page holds the game's files (page.js takes the
// browser's lock on them before the game starts): this tab then never
// writes them to the browser's storage.
bool BrowserProfileHeldElsewhere();

// The browser's language (navigator.language), e.g. "ko-KR"; "" if none.
std::string BrowserLanguage();

// Opens `address` in a new tab, without giving that tab a way back to the game.
bool OpenInNewTab(const std::string& address);

// The page after quitting: the canvas gives way to a plain farewell, sound stops.
void ShowFarewell();

// The state of the browser's sound ("suspended" until the first press,
// "running", "none" before the game opens its sound), for the page's tests.
std::string AudioState();

}  // namespace engine::web
