// Pictures read back: a 24-bit BMP file for its pixels (rows bottom up,
// padded to 4 bytes, BGR, as both chart writers save them), a PNG file for
// its size.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.hpp"

namespace sparrel::test {

struct Bitmap {
  int width = 0, height = 0, bitsPerPixel = 0;
  std::string bytes;
  // 0xRRGGBB.
  unsigned Pixel(int x, int y) const {
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t at = U32(10) + static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
    const auto b = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at + i])); };
    return b(2) << 16 | b(1) << 8 | b(0);
  }
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
  }
};

// Width and height 0 when the file is not a BMP.
inline Bitmap ReadBitmap(const std::string& path) {
  Bitmap bmp;
  bmp.bytes = platform::ReadFile(path).value_or("");
  if (bmp.bytes.size() < 54 || bmp.bytes.substr(0, 2) != "BM") return bmp;
  bmp.width = static_cast<int>(bmp.U32(18));
  bmp.height = static_cast<int>(bmp.U32(22));
  bmp.bitsPerPixel = static_cast<unsigned char>(bmp.bytes[28]) | static_cast<unsigned char>(bmp.bytes[29]) << 8;
  return bmp;
}

struct PictureSize {
  unsigned width = 0, height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The size in a PNG file's header; 0 x 0 when the file is not a PNG.
inline PictureSize ReadPngSize(const std::string& path) {
  const std::string png = platform::ReadFile(path).value_or("");
  if (png.size() < 24 || png.substr(0, 8) != std::string("\x89PNG\r\n\x1a\n", 8) || png.substr(12, 4) != "IHDR")
    return {};
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {u32(16), u32(20)};
}

}  // namespace sparrel::test
