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
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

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

template <typename T>
bool ParseNumber(std::string_view s, T& out, int base = 10) {
    if (s.empty()) return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(first, last, out, base);
    return ec == std::errc() && ptr == last;
}

}  // namespace

bool KeyValueStore::IsValidKey(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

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
    char tail[48];
    std::snprintf(tail, sizeof tail, "end %zu %08x\n", values.size(), Crc32(out));
    out += tail;
    return out;
}

KeyValueStore::KeyValueStore(fs::path file, Config config) : m_file(std::move(file)), m_config(std::move(config)) {
    // Without the game's header no file could tell this game's store from another's.
    assert(!m_config.header.empty() && "a store kept in a file needs its game's header");
    Load();
}

void KeyValueStore::Load() {
    std::error_code ec;
    if (!fs::exists(m_file, ec)) return;  // a new player
    std::ifstream in(m_file, std::ios::binary);
    if (!in) {
        SetAside("it cannot be opened");
        return;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string why;
    auto parsed = Parse(text, m_config.header, why);
    if (!parsed) {
        SetAside(why);
        return;
    }
    m_values = std::move(*parsed);
}

void KeyValueStore::SetAside(const std::string& why) {
    m_loadProblem = why;
    m_damagedCopy = MoveAside(m_file);
    if (!m_damagedCopy.empty()) KeepMovedAside(m_file, m_damagedCopy);
    std::cerr << MessagePrefix() << "the saved data in " << m_file.string() << " is damaged (" << why << ").";
    if (!m_damagedCopy.empty()) {
        std::cerr << " It was kept as " << m_damagedCopy.string() << ";";
    } else {
        std::cerr << " It could not be moved aside and stays as it is;";
    }
    std::cerr << " the game starts from a fresh profile.\n";
}

int32_t KeyValueStore::Get(std::string_view key, int32_t defaultValue) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? defaultValue : it->second;
}

bool KeyValueStore::Has(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void KeyValueStore::Set(std::string_view key, int32_t value) {
    if (!IsValidKey(key)) return;
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        m_values.emplace(std::string(key), value);
    } else {
        it->second = value;
    }
    if (m_file.empty()) return;
    m_writeFailed = !Write();
    if (PlatformReportsKeepFailures()) m_reportedWriteFailure = true;
    if (m_writeFailed && !m_reportedWriteFailure) {
        m_reportedWriteFailure = true;
        std::cerr << MessagePrefix() << "cannot save to " << m_file.string() << " (" << std::strerror(errno)
                  << "); progress is kept only until the game closes.\n";
    }
}

bool KeyValueStore::Write() {
    // If the file was damaged and could not be moved aside, leave it alone.
    if (!m_loadProblem.empty() && m_damagedCopy.empty()) return false;
    return KeepFile(m_file, Serialise(m_values, m_config.header));
}

std::optional<fs::path> KeyValueStore::DefaultFile(const Config& config) {
    auto folder = UserDataFolder(config.folderName);
    if (!folder) return std::nullopt;
    return *folder / config.fileName;
}

}  // namespace engine
