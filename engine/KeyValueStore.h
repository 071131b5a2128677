// The key-value store: named 32-bit integers that outlive the process.
//
// Every Set is durable at once: the whole store (a handful of lines) is
// written to a temporary file, flushed to disk and renamed over the old one,
// so a crash leaves either the old or the new file, never a torn one.
//
// File format, one entry per line after the game's header line, with a
// closing line that guards against damage:
//
//     mygame-store 1        <- the header the game configures
//     Gold=120
//     TotalLevel=3
//     end 2 1a2b3c4d        <- entry count and CRC-32 of everything above
//
// A file that cannot be read or fails its checks is reported once on stderr,
// moved aside (".damaged-N" appended to its name) so nothing is lost, and the
// store starts empty. A failed write is reported once; the value stays set in
// memory and the game goes on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class KeyValueStore {
public:
    // What a game's store is on disk: the game chooses all of it, and keeps
    // it unchanged so that its players' files go on loading.
    struct Config {
        std::string header;      // the file's first line, e.g. "mygame-store 1"; a file without it is damaged
        std::string folderName;  // the game's folder among the user's data (see UserDataFolder)
        std::string fileName = "store.txt";
    };

    // A store that lives in memory only (tests, or when no folder can be used).
    KeyValueStore() = default;
    // A store backed by `file` in the format of `config`; reads it now.
    KeyValueStore(std::filesystem::path file, Config config);

    int32_t Get(std::string_view key, int32_t defaultValue = 0) const;
    bool Has(std::string_view key) const;
    void Set(std::string_view key, int32_t value);

    const std::filesystem::path& File() const { return m_file; }
    // What went wrong when the file was read, if anything (also printed).
    const std::string& LoadProblem() const { return m_loadProblem; }
    const std::filesystem::path& DamagedCopy() const { return m_damagedCopy; }
    bool LastWriteFailed() const { return m_writeFailed; }

    const Config& GetConfig() const { return m_config; }

    // Where the store of `config` lives unless told otherwise: its file in
    // the user's data folder for its folder name; nullopt when there is none.
    static std::optional<std::filesystem::path> DefaultFile(const Config& config);

    // Parses the file format above, which starts with `header`; on failure
    // returns nullopt and says why.
    static std::optional<std::map<std::string, int32_t, std::less<>>> Parse(std::string_view text,
                                                                           std::string_view header, std::string& why);
    static std::string Serialise(const std::map<std::string, int32_t, std::less<>>& values, std::string_view header);
    static bool IsValidKey(std::string_view key);

private:
    void Load();
    bool Write();
    void SetAside(const std::string& why);

    std::filesystem::path m_file;
    Config m_config;
    std::map<std::string, int32_t, std::less<>> m_values;
    std::string m_loadProblem;
    std::filesystem::path m_damagedCopy;
    bool m_writeFailed = false;
    bool m_reportedWriteFailure = false;
};

}  // namespace engine
