// Named simulated players and their settings file.
//
// A persona is the bot's settings under a name: how fast it reacts, how often
// it errs or hesitates on each kind of tile, whether it presses ahead in the
// air and reads again before a tap, when it continues and what it buys.
// Designers tune them in a file of `name=value` lines (blank lines and lines
// starting with # are skipped), or one field at a time on the command line;
// every field of BotSettings but the seed has a name here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/Bot.h"

namespace brimlet {

struct Persona {
    std::string name;
    BotSettings settings;
};

// "new", "casual", "expert" and "perfect".
const std::vector<Persona>& BuiltInPersonas();
std::optional<Persona> FindPersona(const std::string& name);

// Sets one field by name ("reaction", "error.switch", "shop", ...); on a bad
// name or value returns false and says why in `error`.
bool SetPersonaField(BotSettings& s, const std::string& field, const std::string& value, std::string& error);
// Applies a file's lines on top of `s`. Errors name the file, the line and the field.
bool ApplyPersonaText(BotSettings& s, const std::string& text, const std::string& fileName, std::string& error);
bool LoadPersonaFile(BotSettings& s, const std::string& path, std::string& error);
// Every field as `name=value` lines, in the file's format.
std::string DescribePersona(const BotSettings& s);

}  // namespace brimlet
