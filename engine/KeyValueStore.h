// The key-value store: named 32-bit integers that outlive the process.
//
// Every Set is durable at once: the whole store (a handful of lines) is
// written to a temporary file, flushed to disk and renamed over the old one,
// so a crash leaves either the old or the new file, never a torn one. What
// changes together (one player action) is set together, in one SetAll: one
// write, so a crash leaves all of it or none.
//
// One process keeps a store's file at a time: the store holds "<file>.lock"
// while it lives. A second store on the same file (another copy of the game)
// reads it but never writes it, and says so (HeldElsewhere).
//
// File format, one entry per line after the game's header line, with a
// closing line that guards against damage:
//
//     mygame-store 1        <- the header the game configures
//     Gold=120
//     TotalLevel=3
//     end 2 1a2b3c4d        <- entry count and CRC-32 of everything above
//
// A file that cannot be read, is larger than kMaxFileBytes or fails its checks
// is reported once on stderr, moved aside (".damaged-N" appended to its name)
// so nothing is lost, and the store starts empty. A path that is not a file
// at all (a folder, a device, a pipe) is reported and left alone; the store
// then lives in memory. A store reached through a symbolic link is written
// through to the link's target. A failed write is reported once; the values
// stay set in memory and the game goes on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/DurableFile.h"

namespace engine {

class KeyValueStore {
public:
    static constexpr std::size_t kMaxFileBytes = 1 << 20;  // a store is a handful of lines; more is not ours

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
    // One object a file: it holds the file's lock.
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    int32_t Get(std::string_view key, int32_t defaultValue = 0) const;
    bool Has(std::string_view key) const;
    void Set(std::string_view key, int32_t value);
    // Sets every entry with one durable write: after a crash the file holds
    // all of them or none. Entries with invalid keys are left out.
    void SetAll(std::initializer_list<std::pair<std::string_view, int32_t>> entries);

    const std::filesystem::path& File() const { return m_file; }
    // What went wrong when the file was read, if anything (also printed).
    const std::string& LoadProblem() const { return m_loadProblem; }
    const std::filesystem::path& DamagedCopy() const { return m_damagedCopy; }
    bool LastWriteFailed() const { return m_writeFailed; }
    // Changes made so far, each one durable write (or, in memory, what would be one).
    uint64_t WriteCount() const { return m_writes; }
    // Whether another process holds the file: this store then never writes.
    bool HeldElsewhere() const { return m_heldElsewhere; }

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
    bool TakeFolder();

    std::filesystem::path m_file;
    Config m_config;
    std::map<std::string, int32_t, std::less<>> m_values;
    std::string m_loadProblem;
    std::filesystem::path m_damagedCopy;
    FileLock m_lock;
    bool m_writeFailed = false;
    bool m_reportedWriteFailure = false;
    bool m_heldElsewhere = false;
    bool m_notAFile = false;  // the path is a folder, device or pipe: never written
    uint64_t m_writes = 0;
};

}  // namespace engine
