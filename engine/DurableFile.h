// Writing a small file so that a crash at any moment leaves either the old
// contents or the new, never a torn file: write a temporary file beside it,
// flush it to disk, rename it over the old one, then flush the folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// Creates the folder if needed. Returns false (errno set) if any step failed;
// the old file is then untouched.
bool WriteFileDurably(const std::filesystem::path& file, std::string_view contents);

}  // namespace engine
