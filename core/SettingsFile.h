// Reads the tuning record from its content file ("Settings"):
//
//     # comment
//     DecreaseBalance=18.5
//     MoneyPercents=50,30,20
//
// One "Name=value" per line; every field of Settings must appear once. Floats
// for the six rates and ElapsedTime, three integers for each of the arrays.
#pragma once

#include <optional>
#include <string_view>

#include "core/GameDef.h"
#include "engine/TextTable.h"

namespace brimlet {

inline constexpr const char* kSettingsFile = "Settings";

std::optional<Settings> ParseSettings(std::string_view text, std::string_view file, engine::TableProblem& error);

}  // namespace brimlet
