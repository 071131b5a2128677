/*
 * Keeps named integers in a map and writes the whole map to its file after a change. Construction
 * tries for the lock first, then reads and checks the file; a damaged one is moved aside if this
 * process may do so. The setters change the map and then call Write, which tries again for a lock
 * it does not hold and passes the full text to the durable-file code. Flags for a file held
 * elsewhere, an unusable path and a damaged file decide whether Write may touch the disk, while
 * reads come from the map alone.
 */
#include "engine/KeyValueStore.h"

#include "engine/DurableFile.h"
#include "engine/Messages.h"
#include "engine/Platform.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// The standard reflected CRC-32, one byte at a time through a table built on the first call;
// "123456789" gives cbf43926. Saved files carry this sum, so changing the arithmetic would make
// existing ones fail their check.
uint32_t Crc32(std::string_view data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : data) crc = table[(crc ^ ch) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Succeeds only if the whole text is a number: "12x", " 12", "+12" and an empty text fail, as does
// a value out of range for T, such as 2147483648 for int32_t. In base 16 a "0x" prefix is refused
// too.
template <typename T>
bool ParseNumber(std::string_view s, T& out, int base = 10) {
    if (s.empty()) return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(first, last, out, base);
    return ec == std::errc() && ptr == last;
}

}  // namespace

// Keeps '=', spaces and line feeds out of keys, which the file format relies on: the first '='
// ends the key, and a line starting with "end " cannot be an entry. A key named "end" still works,
// because its line starts with "end=".
bool KeyValueStore::IsValidKey(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Goes line by line: the header, the entries, then the closing line, after which nothing may
// follow. The first fault stops it with a reason in why. The map is returned only when every check
// has passed, so a caller cannot get part of a file.
std::optional<std::map<std::string, int32_t, std::less<>>> KeyValueStore::Parse(std::string_view text,
                                                                               std::string_view header,
                                                                               std::string& why) {
    std::map<std::string, int32_t, std::less<>> values;
    std::size_t pos = 0;
    int lineNo = 0;
    bool sawHeader = false;
    bool sawEnd = false;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            why = "line " + std::to_string(lineNo + 1) + " is cut off (the file ends without a line feed)";
            return std::nullopt;
        }
        const std::string_view line = text.substr(pos, nl - pos);
        const std::size_t lineStart = pos;
        pos = nl + 1;
        ++lineNo;
        if (sawEnd) {
            why = "line " + std::to_string(lineNo) + ": text after the closing line";
            return std::nullopt;
        }
        if (!sawHeader) {
            if (line != header) {
                why = "line 1: expected \"" + std::string(header) + "\"";
                return std::nullopt;
            }
            sawHeader = true;
            continue;
        }
        if (line.rfind("end ", 0) == 0) {
            const std::string_view rest = line.substr(4);
            const std::size_t space = rest.find(' ');
            std::size_t count = 0;
            uint32_t crc = 0;
            if (space == std::string_view::npos || !ParseNumber(rest.substr(0, space), count) ||
                !ParseNumber(rest.substr(space + 1), crc, 16)) {
                why = "line " + std::to_string(lineNo) + ": malformed closing line";
                return std::nullopt;
            }
            if (count != values.size()) {
                why = "line " + std::to_string(lineNo) + ": says " + std::to_string(count) + " entries, found " +
                      std::to_string(values.size());
                return std::nullopt;
            }
            // The sum covers everything before the closing line, line feeds included. For the
            // lines "mygame-store 1", "Gold=120" and "TotalLevel=3" that is 15 + 9 + 13 = 37
            // bytes.
            if (crc != Crc32(text.substr(0, lineStart))) {
                why = "line " + std::to_string(lineNo) + ": checksum does not match the contents";
                return std::nullopt;
            }
            sawEnd = true;
            continue;
        }
        const std::size_t eq = line.find('=');
        int32_t value = 0;
        if (eq == std::string_view::npos || !IsValidKey(line.substr(0, eq)) ||
            !ParseNumber(line.substr(eq + 1), value)) {
            why = "line " + std::to_string(lineNo) + ": expected key=integer";
            return std::nullopt;
        }
        // A repeated key replaces its earlier value and counts once towards the number on the
        // closing line.
        values[std::string(line.substr(0, eq))] = value;
    }
    if (!sawHeader) {
        why = "the file is empty";
        return std::nullopt;
    }
    if (!sawEnd) {
        why = "the closing line is missing (the file was cut short)";
        return std::nullopt;
    }
    return values;
}

// The map is sorted, so equal contents give the same text, whatever order the keys were set in.
std::string KeyValueStore::Serialise(const std::map<std::string, int32_t, std::less<>>& values,
                                     std::string_view header) {
    std::string out(header);
    out += '\n';
    for (const auto& [key, value] : values) {
        out += key;
        out += '=';
        out += std::to_string(value);
        out += '\n';
    }
    // With a 64-bit count the longest tail is 4 + 20 + 1 + 8 + 1 = 34 characters plus the
    // terminator, so it fits.
    char tail[48];
    // The sum is taken before the tail is appended, which matches the span Parse checks.
    std::snprintf(tail, sizeof tail, "end %zu %08x\n", values.size(), Crc32(out));
    out += tail;
    return out;
}

KeyValueStore::KeyValueStore(fs::path file, Config config) : m_file(std::move(file)), m_config(std::move(config)) {
    // Without the game's header no file could tell this game's store from another's.
    assert(!m_config.header.empty() && "a store kept in a file needs its game's header");
    // Must come before Load: if the file turns out damaged, SetAside looks at m_heldElsewhere to
    // decide whether it may be moved.
    TakeFolder();
    Load();
}

// Returns whether this store holds the lock. False has two meanings, told apart by
// m_heldElsewhere: when set, another copy has the file and Write gives up; when clear, the folder
// is missing or the lock failed, and Write still tries.
bool KeyValueStore::TakeFolder() {
    if (FilesHeldByAnotherCopy()) {
        // Another tab of the browser holds the profile: as with a lock held elsewhere.
        if (!m_heldElsewhere) {
            std::cerr << MessagePrefix() << "the game is open in another tab; this one does not save its progress.\n";
        }
        m_heldElsewhere = true;
        return false;
    }
    if (m_lock.Held()) return true;
    fs::path lockFile = m_file;
    lockFile += ".lock";
    std::error_code ec;
    // A bare file name has an empty parent path, which stands for the current folder and would not
    // pass as a directory by itself.
    if (!fs::is_directory(lockFile.parent_path().empty() ? fs::path(".") : lockFile.parent_path(), ec)) {
        return false;  // no folder yet: the first write makes it and takes it then
    }
    switch (m_lock.Acquire(lockFile)) {
        case FileLock::State::Held:
            m_heldElsewhere = false;
            // Nobody else writes here now: what killed writers left can go.
            RemoveStaleTemporaries(ResolveLinks(m_file).parent_path());
            return true;
        case FileLock::State::Busy:
            if (!m_heldElsewhere) {
                std::cerr << MessagePrefix() << "another copy of the game is using " << m_file.string()
                          << "; this one does not save its progress.\n";
            }
            m_heldElsewhere = true;
            return false;
        case FileLock::State::Failed:
            // A folder that cannot hold the lock cannot hold the store either: the write reports it.
            return false;
    }
    return false;
}

// Fills m_values only from a file that passes every check; on each other path the map stays empty.
void KeyValueStore::Load() {
    SmallFile read = ReadSmallFile(m_file, kMaxFileBytes);
    switch (read.status) {
        case SmallFile::Status::Missing: return;  // a new player
        case SmallFile::Status::NotAFile:
            // Not ours to move or to write over: the game plays on in memory.
            m_notAFile = true;
            m_reportedWriteFailure = true;  // said here, once
            m_loadProblem = read.why;
            std::cerr << MessagePrefix() << "the saved data at " << m_file.string() << " cannot be used (" << read.why
                      << "); it is left as it is and progress is kept only until the game closes.\n";
            return;
        case SmallFile::Status::Unreadable:
        case SmallFile::Status::TooBig: SetAside(read.why); return;
        case SmallFile::Status::Ok: break;
    }
    std::string why;
    auto parsed = Parse(read.text, m_config.header, why);
    if (!parsed) {
        SetAside(why);
        return;
    }
    m_values = std::move(*parsed);
}

// An empty m_damagedCopy together with a load problem is what later makes Write refuse, so both
// must be set here for the damaged file to survive.
void KeyValueStore::SetAside(const std::string& why) {
    m_loadProblem = why;
    // Another copy of the game may be playing on this file: not ours to move.
    if (!m_heldElsewhere) m_damagedCopy = MoveAside(m_file);
    if (!m_damagedCopy.empty()) KeepMovedAside(m_file, m_damagedCopy);
    std::cerr << MessagePrefix() << "the saved data in " << m_file.string() << " is damaged (" << why << ").";
    if (!m_damagedCopy.empty()) {
        std::cerr << " It was kept as " << m_damagedCopy.string() << ";";
    } else {
        std::cerr << " It could not be moved aside and stays as it is;";
    }
    std::cerr << " the game starts from a fresh profile.\n";
}

// A missing key and one stored with the default value look alike here; Has tells them apart.
int32_t KeyValueStore::Get(std::string_view key, int32_t defaultValue) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? defaultValue : it->second;
}

bool KeyValueStore::Has(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void KeyValueStore::Set(std::string_view key, int32_t value) { SetAll({{key, value}}); }

// Changes the map before the file, so the new values can be read even if the write fails. Each
// call with a valid key counts as one write, even when no value differs; if a key is listed twice,
// the last value wins.
void KeyValueStore::SetAll(std::initializer_list<std::pair<std::string_view, int32_t>> entries) {
    bool changed = false;
    for (const auto& [key, value] : entries) {
        if (!IsValidKey(key)) continue;
        changed = true;
        auto it = m_values.find(key);
        if (it == m_values.end()) {
            m_values.emplace(std::string(key), value);
        } else {
            it->second = value;
        }
    }
    if (!changed) return;
    ++m_writes;
    // A store in memory stops here: the change is counted, and m_writeFailed stays false.
    if (m_file.empty()) return;
    m_writeFailed = !Write();
    if (m_heldElsewhere) return;  // said once, when it was found
    // Sets the flag even after a successful write, which silences the message below from then on.
    if (PlatformReportsKeepFailures()) m_reportedWriteFailure = true;
    if (m_writeFailed && !m_reportedWriteFailure) {
        m_reportedWriteFailure = true;
        std::cerr << MessagePrefix() << "cannot save to " << m_file.string() << " (" << std::strerror(errno)
                  << "); progress is kept only until the game closes.\n";
    }
}

bool KeyValueStore::Write() {
    // If the file was damaged and could not be moved aside, leave it alone;
    // a folder or a device in its place is never written over.
    if (m_notAFile || (!m_loadProblem.empty() && m_damagedCopy.empty())) return false;
    const std::string text = Serialise(m_values, m_config.header);
    if (!m_lock.Held()) {
        // The first write makes the folder; only the process holding it writes.
        std::error_code ec;
        // The error is not looked at: without a folder TakeFolder takes no lock, and KeepFile's
        // result decides.
        if (!m_file.parent_path().empty()) fs::create_directories(m_file.parent_path(), ec);
        // Only a file held by another copy ends the write here. If the lock failed for another
        // reason, the text is still handed to KeepFile.
        if (!TakeFolder() && m_heldElsewhere) return false;
    }
    return KeepFile(m_file, text);
}

// Works out a path only; no store is opened and no lock is taken.
std::optional<fs::path> KeyValueStore::DefaultFile(const Config& config) {
    auto folder = UserDataFolder(config.folderName);
    if (!folder) return std::nullopt;
    return *folder / config.fileName;
}

}  // namespace engine
