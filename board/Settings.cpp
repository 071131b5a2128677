/*
 * Turns the command line and environment into a Settings value, and finds or makes the pepper.
 * ParseSettings lays the environment's values down first and then walks the arguments over them,
 * checking numbers with Whole and Number. Paths that stay empty mean "use the default" and are
 * filled in by the caller, which can ask DefaultDataFolder for the base folder. Failures come back
 * as false with a sentence in `why`; nothing here prints or exits.
 */
#include "board/Settings.h"

#include "board/Crypto.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>

namespace board {
namespace {

// Accepts only text that is a number from end to end: "2.5x" stops at the x, so `end` falls short
// and it is refused. from_chars also reads "inf" and "nan"; the range test turns both away, as
// every comparison with NaN is false.
bool Number(const std::string& text, double low, double high, double& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// Works like Number, in base ten: "8080" passes, while "80a", "" and " 80" fail. `value` may
// already hold an out-of-range number when this returns false, such as 70000 for a port, so use it
// only after true.
bool Whole(const std::string& text, int low, int high, int& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

}  // namespace

// The defaults quoted here are plain text, separate from the initialisers in Settings. A changed
// default or a new option has to be edited in both places, and a new option also needs its branch
// in ParseSettings.
const char* SettingsHelp() {
    return "Usage: brimlet-board [OPTION]...\n"
           "The Brimlet leaderboard service: verifies submitted replays and keeps the boards.\n"
           "\n"
           "  --host ADDRESS        address to listen on (default 127.0.0.1)\n"
           "  --port N              port (default 8080; 0 picks a free one)\n"
           "  --data DIR            data folder (default $XDG_DATA_HOME/brimlet/board)\n"
           "  --sqlite FILE         SQLite file (default DIR/board.sqlite)\n"
           "  --postgres CONNINFO   use PostgreSQL (a libpq connection string; also BRIMLET_BOARD_POSTGRES)\n"
           "  --pg-connections N    PostgreSQL connections (default 8)\n"
           "  --content DIR         the game's content folder (default: the build's)\n"
           "  --names FILE          display-name words (default CONTENT/Names.csv)\n"
           "  --site DIR            serve the browser build from DIR on the same address\n"
           "  --pepper-file FILE    secret mixed into stored secret hashes (default DIR/pepper,\n"
           "                        made on first start; or BRIMLET_BOARD_PEPPER)\n"
           "  --threads N           request threads: connections served at once (default 64)\n"
           "  --verifiers N         processes verifying runs side by side (default: the cores, at most 8)\n"
           "  --address-rate R      API requests a second per address (default 20)\n"
           "  --address-burst B     ... at once (default 200)\n"
           "  --player-rate R       authenticated requests a second per player (default 2)\n"
           "  --player-burst B      ... at once (default 60)\n"
           "  --trust-proxy         take the client's address from X-Real-IP (behind a proxy)\n"
           "  --access-log          one line a request on standard output\n"
           "  --help                this text\n";
}

bool ParseSettings(const std::vector<std::string>& arguments, Settings& settings, std::string& why) {
    // The environment is read before the arguments so that --postgres replaces the variable's
    // value. A variable that is set but empty counts as not set.
    if (const char* address = std::getenv("BRIMLET_BOARD_POSTGRES"); address && *address) settings.postgres = address;
    if (const char* pepper = std::getenv("BRIMLET_BOARD_PEPPER"); pepper && *pepper) settings.pepper = pepper;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Returns true when the option matched, so the chain of || below stops at the first hit
        // and the loop moves on without looking for a value.
        auto flag = [&](const char* name, bool& value) {
            if (option != name) return false;
            value = true;
            return true;
        };
        if (flag("--help", settings.help) || flag("-h", settings.help) || flag("--trust-proxy", settings.trustProxy) ||
            flag("--access-log", settings.accessLog)) {
            continue;
        }
        // Every option past this point takes a value, so a last argument standing alone is an
        // error.
        if (i + 1 >= arguments.size()) {
            why = option.starts_with("--") ? option + " needs a value" : "unknown argument " + option;
            return false;
        }
        // Steps `i` onto the value, so the loop's own increment then lands on the next option. An
        // option given twice keeps its last value.
        const std::string& value = arguments[++i];
        bool ok = true;
        if (option == "--host") {
            settings.host = value;
            ok = !value.empty();
        } else if (option == "--port") {
            ok = Whole(value, 0, 65535, settings.port);
        } else if (option == "--data") {
            settings.data = value;
        } else if (option == "--sqlite") {
            settings.sqlite = value;
        } else if (option == "--postgres") {
            settings.postgres = value;
            ok = !value.empty();  // an empty address would quietly fall back to SQLite
        } else if (option == "--pg-connections") {
            ok = Whole(value, 1, 256, settings.postgresConnections);
        } else if (option == "--content") {
            settings.content = value;
        } else if (option == "--names") {
            settings.names = value;
        } else if (option == "--site") {
            settings.site = value;
        } else if (option == "--pepper-file") {
            settings.pepperFile = value;
        } else if (option == "--threads") {
            ok = Whole(value, 1, 1024, settings.threads);
        } else if (option == "--verifiers") {
            ok = Whole(value, 1, 256, settings.verifiers);
        } else if (option == "--address-rate") {
            ok = Number(value, 0.001, 1e9, settings.limits.addressPerSecond);
        } else if (option == "--address-burst") {
            ok = Number(value, 1, 1e9, settings.limits.addressBurst);
        } else if (option == "--player-rate") {
            ok = Number(value, 0.001, 1e9, settings.limits.playerPerSecond);
        } else if (option == "--player-burst") {
            ok = Number(value, 1, 1e9, settings.limits.playerBurst);
        } else {
            why = "unknown option " + option + " (see --help)";
            return false;
        }
        // Options before the bad one have already been stored, so `settings` is half filled after
        // a false return.
        if (!ok) {
            // The value is named unless it could be a connection string with a password.
            why = option == "--postgres" ? "--postgres is empty" : option + ": bad value \"" + value + "\"";
            return false;
        }
    }
    return true;
}

std::optional<std::filesystem::path> DefaultDataFolder() {
    // Only an absolute path counts. A relative or empty XDG_DATA_HOME is passed over in favour of
    // HOME, and a relative HOME gives nothing.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "brimlet" / "board";
    }
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "share" / "brimlet" / "board";
    }
    return std::nullopt;
}

bool LoadPepper(const std::filesystem::path& file, std::string& pepper, std::string& why) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        // The error is not looked at here: if the folder could not be made, the open below fails
        // and reports it.
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
        const std::string made = RandomHex(32) + "\n";
        // O_EXCL: two services starting together on one folder keep one pepper.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // A short write counts as failure. The fsync comes before the pepper is used, because
            // hashes stored with a pepper that was then lost could no longer be matched.
            bool written = ::write(fd, made.data(), made.size()) == static_cast<ssize_t>(made.size()) && ::fsync(fd) == 0;
            ::close(fd);
            if (!written) {
                // A partly written file left behind would be taken for the real pepper at the next
                // start.
                std::filesystem::remove(file, error);
                why = "cannot write the pepper file " + file.string();
                return false;
            }
        } else if (errno != EEXIST) {
            why = "cannot make the pepper file " + file.string();
            return false;
        }
    }
    // A pepper made just now is read back too, so a new file, an older one and one another process
    // made first (EEXIST) pass the same checks.
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        why = "cannot read the pepper file " + file.string();
        return false;
    }
    if (line.size() < 32) {
        why = file.string() + ", line 1: the pepper is shorter than 32 characters";
        return false;
    }
    // Assigned only once every check has passed, so a failure leaves the caller's string as it
    // was. Only the first line counts, without its newline.
    pepper = line;
    return true;
}

}  // namespace board
