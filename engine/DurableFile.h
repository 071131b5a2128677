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

// Renames a damaged file to "<file>.damaged-N" (the first free N) so that
// nothing is lost; returns the new name, or empty if it could not be moved.
std::filesystem::path MoveAside(const std::filesystem::path& file);

}  // namespace engine
