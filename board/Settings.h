#pragma once
// The service's settings, from its command line (and two from the
// environment, so that neither a database password nor the pepper need show
// in a process listing). With none given it runs on 127.0.0.1:8080 with a
// SQLite file in the data folder: nothing to configure for a local board.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/Server.h"

namespace board {

struct Settings {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port (printed)
    std::filesystem::path data;      // the data folder; empty: $XDG_DATA_HOME/brimlet/board
    std::filesystem::path sqlite;    // empty: <data>/board.sqlite
    std::string postgres;            // a libpq connection string; empty: SQLite
    int postgresConnections = 8;
    std::filesystem::path content;   // the game's content (verification, names); empty: the build's
    std::filesystem::path names;     // empty: <content>/Names.csv
    std::filesystem::path site;      // the browser build to serve; empty: none
    std::filesystem::path pepperFile;  // empty: <data>/pepper, made on first start
    std::string pepper;              // from BRIMLET_BOARD_PEPPER, before the file
    Limits limits;
    int threads = 64;
    int verifiers = 0;  // verifying processes; 0: the cores this process may use, at most 8
    bool trustProxy = false;
    bool accessLog = false;
    bool help = false;
};

// Parses the arguments after the program's name; on a bad one, says which
// and why in `why`.
bool ParseSettings(const std::vector<std::string>& arguments, Settings& settings, std::string& why);

// The --help text.
const char* SettingsHelp();

// The data folder when none is given: $XDG_DATA_HOME/brimlet/board or
// ~/.local/share/brimlet/board; nothing when neither variable is set.
std::optional<std::filesystem::path> DefaultDataFolder();

// Reads the pepper from `file`, or makes one (32 random bytes, as hex, mode
// 0600) when the file does not exist. Fails saying why.
bool LoadPepper(const std::filesystem::path& file, std::string& pepper, std::string& why);

}  // namespace board
