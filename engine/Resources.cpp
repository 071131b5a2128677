/*
 * Finds content by path in layers: in-memory overrides first, then, for each ending, texts cached
 * by Preload and files under the root folders in the order they were added. Locate refuses
 * whatever IsSafePath rejects, so the file lookup stays below the roots' names. The const loaders
 * do not fill the cache, so without a Preload each load reads the file again, and a cached text
 * stays in use until ClearCache or another Preload, even if its file changes.
 */
#include "engine/Resources.h"

#include "engine/DurableFile.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

void Resources::AddRoot(fs::path root) {
    std::error_code ec;
    // A folder that does not exist yet is not kept for later; the error_code form keeps a failed
    // check from throwing.
    if (fs::is_directory(root, ec)) m_roots.push_back(std::move(root));
}

void Resources::AddDefaultRoots(const fs::path& exePath, const fs::path& installed) {
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(exePath, ec);
    if (ec) exe = exePath;
    AddRoot(exe.parent_path() / "content");
    if (!installed.empty()) AddRoot((exe.parent_path() / installed).lexically_normal());
#ifdef BRIMLET_SOURCE_CONTENT_DIR
    AddRoot(fs::path(BRIMLET_SOURCE_CONTENT_DIR));
#endif
}

bool Resources::IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    if (path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos) return false;
    std::size_t start = 0;
    // Testing with <= lets a trailing slash yield one last empty part: for "a/" start reaches 2,
    // the part is empty and the path is refused.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

fs::path Resources::Locate(std::string_view path, std::string_view ending) const {
    if (!IsSafePath(path)) return {};
    for (const auto& root : m_roots) {
        // The ending is appended, not swapped in, so a dot in the name survives: "Stage.1" becomes
        // "Stage.1.csv".
        fs::path candidate = root / fs::path(std::string(path) + std::string(ending));
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

std::string Resources::Describe(std::string_view path) const {
    if (m_overrides.find(path) != m_overrides.end()) return std::string(path);
    for (const char* ending : kTextEndings) {
        fs::path p = Locate(path, ending);
        if (!p.empty()) return p.string();
    }
    return std::string(path);
}

namespace {
std::optional<std::string> ReadFile(const fs::path& p) {
    SmallFile read = ReadSmallFile(p, Resources::kMaxTextBytes);
    if (read.status != SmallFile::Status::Ok) return std::nullopt;
    return std::move(read.text);
}
}  // namespace

std::size_t Resources::Preload(const std::string& pathWithEnding) {
    const fs::path file(pathWithEnding);
    const std::string ending = file.extension().string();
    // Splits "Sounds/x.wav" into "Sounds/x" and ".wav" so Locate can join them again; the whole
    // string is the cache key that LoadBytes rebuilds.
    std::string path = pathWithEnding.substr(0, pathWithEnding.size() - ending.size());
    const fs::path located = Locate(path, ending);
    if (located.empty()) return 0;
    auto text = ReadFile(located);
    if (!text) return 0;
    const std::size_t size = text->size();
    m_cache[pathWithEnding] = std::move(*text);
    return size;
}

std::optional<std::string> Resources::LoadText(std::string_view path) const {
    if (auto it = m_overrides.find(path); it != m_overrides.end()) return it->second;
    for (const char* ending : kTextEndings) {
        const std::string key = std::string(path) + ending;
        if (auto it = m_cache.find(key); it != m_cache.end()) return it->second;
        fs::path p = Locate(path, ending);
        // The first ending found settles it: if that file cannot be read the result is nullopt,
        // and no further ending is tried.
        if (!p.empty()) return ReadFile(p);
    }
    return std::nullopt;
}

std::optional<std::vector<unsigned char>> Resources::LoadBytes(std::string_view path, std::string_view ending) const {
    // Overrides are keyed without an ending, so one entry answers for whatever ending is asked.
    if (auto it = m_overrides.find(path); it != m_overrides.end()) {
        return std::vector<unsigned char>(it->second.begin(), it->second.end());
    }
    const std::string key = std::string(path) + std::string(ending);
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        return std::vector<unsigned char>(it->second.begin(), it->second.end());
    }
    fs::path p = Locate(path, ending);
    if (p.empty()) return std::nullopt;
    auto text = ReadFile(p);
    if (!text) return std::nullopt;
    return std::vector<unsigned char>(text->begin(), text->end());
}

}  // namespace engine
