// What the game asks of the device: its language, opening a web address,
// where the player's files are kept, and quitting.
//
// The rules every device shares (which addresses may be opened, an opener a
// test sets) live in Platform.cpp. What differs by device comes from one back
// end, chosen by the build: engine/posix/PosixPlatform.cpp on the desktop,
// engine/web/WebPlatform.cpp in the browser. A new platform provides the
// functions marked "back end" below, and nothing in the engine's core changes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Back end. The system language as the device names it: on the desktop the
// environment's (LC_ALL, then LC_MESSAGES, then LANG; the first that is set
// and not empty), e.g. "ko_KR.UTF-8"; in the browser navigator.language,
// e.g. "ko-KR"; "" if none.
std::string SystemLanguageFromEnvironment();

// How long the player has been waiting for the game, in seconds: since the
// program started on the desktop; since the page was opened in the browser,
// its downloads and loading screen included.
double SecondsSinceLaunch();

// Start-up's steps on stderr, each with the milliseconds since launch, once
// a host has turned the trace on (from a setting of its own): where the time
// before the first frames goes. Off, a step costs one test.
void SetStartupTrace(bool on);
bool StartupTraced();
void TraceStartup(const char* step);

// Whether `address` is an http or https address that is safe to hand to the
// system: the scheme, a host, and no spaces or control characters.
bool IsOpenableAddress(std::string_view address);

// Opens an address with the system's opener. Anything but an openable address
// is refused quietly; returns whether an opener was started. A different
// opener can be set (tests).
bool OpenAddress(std::string_view address);
void SetAddressOpener(std::function<bool(const std::string&)> opener);

// Back end. Hands an openable address to the system: xdg-open, without a
// shell, on the desktop; a new tab in the browser.
bool OpenWithSystem(const std::string& address);

// Back end. Starts another copy of this program with `arguments` (argv
// after the program's name), beside this one and without waiting for it: on
// the desktop the executable itself, without a shell; false where a page
// cannot start programs (the browser) or the start failed.
bool StartProgramCopy(const std::vector<std::string>& arguments);
// Back end. Whether StartProgramCopy can work here at all.
bool CanStartProgramCopy();

// Back end. The user's data folder for a game that keeps its files in
// `folderName`: on the desktop $XDG_DATA_HOME/<folderName> if that variable
// is an absolute path, else ~/.local/share/<folderName>; in the browser
// /<folderName>. nullopt when none can be worked out.
std::optional<std::filesystem::path> UserDataFolder(std::string_view folderName);

// Back end. The user's cache folder for a game that keeps what it can make
// again (compiled shaders) in `folderName`: on the desktop
// $XDG_CACHE_HOME/<folderName> if that variable is an absolute path, else
// ~/.cache/<folderName>; nullopt in the browser, which keeps no such thing,
// and when none can be worked out.
std::optional<std::filesystem::path> UserCacheFolder(std::string_view folderName);

// Back end. Keeps `contents` as `file` so that it outlives the process: on
// the desktop written durably (DurableFile.h); in the browser also put in its
// storage, from where the page brings it back before the next start. Returns
// false, with errno set, when it could not.
bool KeepFile(const std::filesystem::path& file, std::string_view contents);

// Back end. After damaged `file` was moved aside to `copy`, keeps the copy
// as lastingly as the file was kept, and forgets the file at its old place
// (the browser's storage moves it too, so the next start does not find the
// damage again).
void KeepMovedAside(const std::filesystem::path& file, const std::filesystem::path& copy);
// Back end. Removes a file kept with KeepFile, lastingly: on the desktop the
// folder is flushed after the removal; in the browser its storage forgets it
// too. Returns false (errno set) when the file is still there.
bool ForgetKeptFile(const std::filesystem::path& file);
// Back end. Whether files kept now outlast the process: false in a browser
// that refuses its storage or has run out of it. (A failed write on the
// desktop is told by the writer, e.g. KeyValueStore::LastWriteFailed.)
bool KeepsFiles();

// Back end. Whether another copy of the game holds the player's files, so
// that this one must never keep them: another tab of the page in the
// browser (the page asks for the browser's lock on the profile before the
// game starts, and keeps it while it lives); never on the desktop, where the
// store's own lock file tells (KeyValueStore::HeldElsewhere) and the second
// copy exits. A copy held elsewhere in the browser plays on without saving.
bool FilesHeldByAnotherCopy();

// Back end. Whether the platform itself tells the player, once, when files
// cannot be kept (the page does, on the console), so the engine need not.
bool PlatformReportsKeepFailures();

}  // namespace engine
