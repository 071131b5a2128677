#pragma once
// The board's checker on the real game: every replay is re-played headless on
// the game's own scene with the board's content (app/Verify.h), and the
// upgrade levels it starts with are priced from the game's upgrade tables.
#include "board/Checker.h"

#include <filesystem>
#include <memory>
#include <string>

namespace board {

// Loads the content once; nothing (and `why`) when it cannot.
std::unique_ptr<RunChecker> MakeGameChecker(const std::filesystem::path& content, std::string& why);

}  // namespace board
