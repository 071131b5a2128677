// What makes the engine this game: its name (the window's title, the start of
// its messages), how and where it keeps the player's files, and the screen
// its interface is laid out on. The engine knows none of it; the app hands
// it over as configuration.
//
// The file headers and the folder are the players' files' names: changing
// one would lose every existing profile and leaderboard.
#pragma once

#include "engine/KeyValueStore.h"
#include "engine/Math.h"

namespace brimlet {

inline constexpr const char* kTitle = "Brimlet";
inline constexpr const char* kProgramName = "brimlet";  // starts the engine's messages: "brimlet: ..."

// The profile: $XDG_DATA_HOME/brimlet/store.txt (or as --data-dir says).
inline const engine::KeyValueStore::Config kStoreConfig{
    .header = "brimlet-store 1", .folderName = "brimlet", .fileName = "store.txt"};

// The local leaderboard, beside the profile.
inline constexpr const char* kLeaderboardHeader = "brimlet-leaderboard 1";
inline constexpr const char* kLeaderboardFileName = "leaderboard.txt";

// Where an installed copy keeps its content, from the executable's folder:
// Debian's games layout, /usr/games/brimlet and /usr/share/games/brimlet/content.
inline constexpr const char* kInstalledContent = "../share/games/brimlet/content";

// The portrait reference screen the interface is laid out on (canvas units),
// and the screen the game assumes until a window or page gives its own.
inline constexpr engine::Vector2 kReferenceScreen{720.0f, 1280.0f};

}  // namespace brimlet
