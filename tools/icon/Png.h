// A PNG writer with no library behind it: the icons are small, so their
// pixels go in stored (uncompressed) deflate blocks, and the tool builds the
// same on the desktop and under Emscripten with nothing to install. The
// package compresses them anyway.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icon {

// The PNG file's bytes for `width` x `height` straight-alpha RGBA pixels,
// rows top to bottom.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace icon
