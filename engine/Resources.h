// The resource store: content looked up by path, such as "Stage/Pattern_01".
//
// Paths name a resource without its file ending and use '/' between folders.
// They are looked up in a list of content folders, first match wins: the
// folder given by --content, the "content" folder next to the executable, the
// installed content at a path the game gives relative to the executable (an
// installed copy: /usr/games/x finds /usr/share/games/x/content), and the
// source tree's content folder (for builds run from the build tree; left out
// of builds made for installing). A
// path that is absolute, empty or climbs out with ".." names nothing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Resources {
public:
    // Text resources: "<path>.csv", then "<path>.txt".
    static constexpr const char* kTextEndings[] = {".csv", ".txt"};
    // Content files are small; a larger one is not read (nor a pipe or a device).
    static constexpr std::size_t kMaxTextBytes = 16u << 20;

    void AddRoot(std::filesystem::path root);
    void ClearRoots() { m_roots.clear(); }
    const std::vector<std::filesystem::path>& Roots() const { return m_roots; }
    // The usual folders for an executable at `exePath` (see above);
    // `installed` is relative to the executable's folder.
    void AddDefaultRoots(const std::filesystem::path& exePath, const std::filesystem::path& installed = {});

    // In-memory resources, looked up before the folders (tests and tools).
    void Put(std::string path, std::string text) { m_overrides[std::move(path)] = std::move(text); }
    void Remove(const std::string& path) { m_overrides.erase(path); }

    // Reads a resource into the cache now ("Stage/Pattern_01.csv", "Sounds/x.wav"),
    // so later loads of it touch no file. Returns the bytes read (0 when
    // there is no such resource).
    std::size_t Preload(const std::string& pathWithEnding);
    void ClearCache() { m_cache.clear(); }
    std::size_t CacheSize() const { return m_cache.size(); }

    std::optional<std::string> LoadText(std::string_view path) const;
    std::optional<std::vector<unsigned char>> LoadBytes(std::string_view path, std::string_view ending) const;
    // The file a text resource comes from (for messages), or empty.
    std::filesystem::path Locate(std::string_view path, std::string_view ending) const;
    std::string Describe(std::string_view path) const;

    static bool IsSafePath(std::string_view path);

private:
    std::vector<std::filesystem::path> m_roots;
    std::map<std::string, std::string, std::less<>> m_overrides;
    std::map<std::string, std::string, std::less<>> m_cache;  // by path with its ending
};

}  // namespace engine
