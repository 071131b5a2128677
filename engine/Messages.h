// Messages for the player on the standard error stream (a damaged save, a
// missing audio device). Like a command-line tool's, each starts with the
// program's name, which the application sets once at start: the engine's
// messages then read "mygame: cannot save to ...".
#pragma once

#include <string>

namespace engine {

// Sets the name the engine's messages start with.
void SetProgramName(std::string name);

// "<name>: ", to start a message with; empty until a name is set.
const std::string& MessagePrefix();

}  // namespace engine
