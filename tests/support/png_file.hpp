// A PNG file's pixels read back by a small reader of our own, independent of
// the library that wrote the file: the pictures are checked where no PNG
// library is at hand. It reads what picture writers save: 8 bits a sample,
// not interlaced, grey, RGB, palette, with or without alpha; the zlib stream
// is inflated here and its checksum checked.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace sparrel::test {

namespace png_detail {

// Inflates a raw deflate stream (stored, fixed and dynamic Huffman blocks).
class Inflater {
 public:
  // in_ is held by reference, so the string must outlive the Inflater. ReadPng passes 2 as at,
  // which skips the two-byte zlib header.
  explicit Inflater(const std::string& in, std::size_t at) : in_(in), at_(at) {}

  // Each block starts with a final-block bit and a two-bit type, read low bit first. Blocks are
  // decoded until one carries the final bit. Output from all blocks is appended to out_, because
  // later back-references may reach into earlier blocks.
  std::string Run() {
    int last = 0;
    do {
      last = Bits(1);
      const int type = Bits(2);
      if (type == 0) Stored();
      else if (type == 1) Fixed();
      else if (type == 2) Dynamic();
      else throw std::runtime_error("deflate: bad block type");
    } while (!last);
    return out_;
  }
  // Where the stream's last byte ended.
  std::size_t End() const { return at_; }

 private:
  // A canonical code table. count[len] is the number of codes of each bit length, and symbol lists
  // the symbols in code order.
  struct Huffman {
    std::vector<int> count = std::vector<int>(16), symbol;
  };

  // Reads bits low bit first, loading whole bytes only as needed. At most 7 unused bits stay in
  // buffer_, which Stored relies on. Bits(0) returns 0, and Codes uses that for extras of width 0.
  int Bits(int n) {
    while (bits_ < n) {
      if (at_ >= in_.size()) throw std::runtime_error("deflate: stream cut short");
      buffer_ |= static_cast<std::uint32_t>(static_cast<unsigned char>(in_[at_++])) << bits_;
      bits_ += 8;
    }
    const int value = static_cast<int>(buffer_ & ((1u << n) - 1));
    buffer_ >>= n;
    bits_ -= n;
    return value;
  }

  // offsets[l] is the first slot in symbol for codes of length l. Within a length, symbols go in
  // ascending order. Example: lengths {2,1,3,3} give count[1]=1, count[2]=1, count[3]=2, offsets
  // 0, 1, 2 and symbol [1,0,2,3].
  static Huffman Build(const std::vector<int>& lengths) {
    Huffman h;
    for (const int l : lengths) ++h.count[static_cast<std::size_t>(l)];
    std::vector<int> offsets(16);
    for (std::size_t l = 1; l < 16; ++l) offsets[l] = offsets[l - 1] + (l > 1 ? h.count[l - 1] : 0);
    h.symbol.resize(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s]) h.symbol[static_cast<std::size_t>(offsets[static_cast<std::size_t>(lengths[s])]++)] = static_cast<int>(s);
    // Symbols of length 0 were counted at index 0. They have no code and are dropped from the
    // table.
    h.count[0] = 0;
    return h;
  }

  // Adds one bit per step, most significant code bit first. Codes of length len run from first to
  // first+count-1. With the table above, bit 0 gives symbol 1 at length 1, and bits 1,0 give code
  // 2 at length 2, which is symbol 0. After 15 bits with no match the code is invalid.
  int Decode(const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (std::size_t len = 1; len < 16; ++len) {
      code |= Bits(1);
      const int count = h.count[len];
      if (code - count < first) return h.symbol[static_cast<std::size_t>(index + (code - first))];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    throw std::runtime_error("deflate: bad code");
  }

  // A stored block starts on a byte boundary, so the leftover bits of the current byte are
  // dropped. LEN and NLEN follow as little-endian 16-bit values, and NLEN must be LEN with every
  // bit flipped.
  void Stored() {
    buffer_ = 0;
    bits_ = 0;
    if (at_ + 4 > in_.size()) throw std::runtime_error("deflate: stored block cut short");
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(in_[at_ + i])); };
    const unsigned length = byte(0) | byte(1) << 8, check = byte(2) | byte(3) << 8;
    if ((length ^ 0xFFFFu) != check) throw std::runtime_error("deflate: stored length damaged");
    at_ += 4;
    if (at_ + length > in_.size()) throw std::runtime_error("deflate: stored block cut short");
    out_.append(in_, at_, length);
    at_ += length;
  }

  // Symbols below 256 are literal bytes, and 256 ends the block. Symbols 257 to 285 give a length
  // from base plus extra bits; for example, 265 maps to index 8, which gives 11 plus 1 bit, so 11
  // or 12. A distance code and its extra bits follow.
  void Codes(const Huffman& lengths, const Huffman& distances) {
    static constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr int kDistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                            33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                            1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      int symbol = Decode(lengths);
      if (symbol < 256) {
        out_.push_back(static_cast<char>(symbol));
        continue;
      }
      if (symbol == 256) return;
      symbol -= 257;
      if (symbol >= 29) throw std::runtime_error("deflate: bad length");
      const int length = kLengthBase[symbol] + Bits(kLengthExtra[symbol]);
      const int d = Decode(distances);
      if (d >= 30) throw std::runtime_error("deflate: bad distance");
      const std::size_t distance = static_cast<std::size_t>(kDistanceBase[d] + Bits(kDistanceExtra[d]));
      if (distance > out_.size()) throw std::runtime_error("deflate: distance too far back");
      // Bytes are copied one at a time, so a distance shorter than the length repeats the bytes
      // just written. For example, distance 1 with length 4 writes the last byte four more times.
      for (int i = 0; i < length; ++i) out_.push_back(out_[out_.size() - distance]);
    }
  }

  void Fixed() {
    std::vector<int> lengths(288);
    // The fixed code lengths from the deflate format: literals 0 to 143 take 8 bits, 144 to 255
    // take 9, 256 to 279 take 7 and 280 to 287 take 8. All 30 distance codes take 5 bits.
    for (std::size_t s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    Codes(Build(lengths), Build(std::vector<int>(30, 5)));
  }

  void Dynamic() {
    // The header gives the counts of literal/length codes (at least 257), distance codes (at least
    // 1) and code-length codes (at least 4).
    const int literals = Bits(5) + 257, distances = Bits(5) + 1, codeLengths = Bits(4) + 4;
    static constexpr int kOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<int> lengths(19);
    // Code-length code lengths arrive in this fixed order, and any not sent stay 0.
    for (int i = 0; i < codeLengths; ++i) lengths[static_cast<std::size_t>(kOrder[i])] = Bits(3);
    const Huffman lengthCode = Build(lengths);
    lengths.assign(static_cast<std::size_t>(literals + distances), 0);
    // Symbol 16 repeats the previous length 3 to 6 times. Symbol 17 writes 3 to 10 zeros and
    // symbol 18 writes 11 to 138 zeros. The literal and distance lengths are read as one run, so a
    // repeat may cross from one into the other before the split below.
    for (std::size_t i = 0; i < lengths.size();) {
      const int symbol = Decode(lengthCode);
      if (symbol < 16) {
        lengths[i++] = symbol;
        continue;
      }
      int value = 0, repeat = 0;
      if (symbol == 16) {
        if (i == 0) throw std::runtime_error("deflate: repeat with nothing before");
        value = lengths[i - 1];
        repeat = 3 + Bits(2);
      } else {
        repeat = symbol == 17 ? 3 + Bits(3) : 11 + Bits(7);
      }
      if (i + static_cast<std::size_t>(repeat) > lengths.size()) throw std::runtime_error("deflate: too many lengths");
      while (repeat--) lengths[i++] = value;
    }
    const auto literalEnd = lengths.begin() + literals;
    Codes(Build({lengths.begin(), literalEnd}), Build({literalEnd, lengths.end()}));
  }

  const std::string& in_;
  std::size_t at_;
  std::uint32_t buffer_ = 0;
  int bits_ = 0;
  std::string out_;
};

// Reads 4 bytes in network order. The caller must make sure they exist.
inline std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Predicts from the neighbour closest to left + up - upLeft. On a tie, left wins, then up. For
// example, a=10, b=20, c=15 gives p=15 with distances 5, 5 and 0, so c is chosen.
inline int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace png_detail

struct PngImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row; alpha left out
};

// The picture in the PNG file at `path`; throws std::runtime_error with the
// reason when it is no PNG this reader reads, or a damaged one.
inline PngImage ReadPng(const std::string& path) {
  using png_detail::BigEndian;
  // A file that cannot be read becomes empty and is refused as no PNG.
  const std::string file = platform::ReadFile(path).value_or("");
  if (file.size() < 8 || file.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
    throw std::runtime_error(path + " is no PNG file");
  PngImage image;
  int colorType = -1;
  std::string palette, compressed;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC; those three 4-byte
  // fields account for the 12. The loop stops at IEND or when fewer than 12 bytes remain. Chunks
  // of other types are passed over.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = BigEndian(file, at);
    const std::string type = file.substr(at + 4, 4);
    if (at + 12 + length > file.size()) throw std::runtime_error("PNG chunk " + type + " cut short");
    const std::string data = file.substr(at + 8, length);
    at += 12 + length;
    if (type == "IHDR") {
      if (length < 13) throw std::runtime_error("PNG header cut short");
      image.width = static_cast<int>(BigEndian(data, 0));
      image.height = static_cast<int>(BigEndian(data, 4));
      colorType = static_cast<unsigned char>(data[9]);
      // Byte 8 is the bit depth and byte 12 is the interlace method. Only 8-bit samples without
      // interlace are read.
      if (data[8] != 8 || data[12] != 0)
        throw std::runtime_error("PNG with " + std::to_string(data[8]) + "-bit samples or interlaced: not read here");
    } else if (type == "PLTE") {
      palette = data;
    } else if (type == "IDAT") {
      // The image data may be split over several IDAT chunks. Together they form a single zlib
      // stream.
      compressed += data;
    } else if (type == "IEND") {
      break;
    }
  }
  // Colour type 0 is grey, 2 is RGB, 3 is a palette index, 4 is grey with alpha and 6 is RGBA. Any
  // other type gets 0 channels and is refused below.
  const int channels = colorType == 0 ? 1 : colorType == 2 ? 3 : colorType == 3 ? 1 : colorType == 4 ? 2 : colorType == 6 ? 4 : 0;
  if (channels == 0 || image.width <= 0 || image.height <= 0) throw std::runtime_error("PNG of a kind not read here");
  // The low four bits of the first zlib byte must be 8, meaning deflate. Six bytes is the least
  // that holds the header and the checksum.
  if (compressed.size() < 6 || (static_cast<unsigned char>(compressed[0]) & 0x0F) != 8)
    throw std::runtime_error("PNG data is no zlib stream");
  png_detail::Inflater inflater(compressed, 2);
  const std::string raw = inflater.Run();
  // The zlib stream ends in the Adler-32 checksum of what it holds.
  std::uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  // The checksum is the big-endian word right after the deflate data ends.
  if (inflater.End() + 4 > compressed.size() || BigEndian(compressed, inflater.End()) != (b << 16 | a))
    throw std::runtime_error("PNG data damaged (checksum)");

  const std::size_t stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
  // Each row is one filter-type byte followed by stride sample bytes. For example, a 3-pixel RGB
  // row has a stride of 9 and takes 10 bytes.
  if (raw.size() < (stride + 1) * static_cast<std::size_t>(image.height)) throw std::runtime_error("PNG data cut short");
  // previous starts as zeros, so the first row sees 0 for every byte above it.
  std::vector<unsigned char> previous(stride), row(stride);
  image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * (stride + 1);
    const int filter = static_cast<unsigned char>(raw[start]);
    for (std::size_t i = 0; i < stride; ++i) {
      const int x = static_cast<unsigned char>(raw[start + 1 + i]);
      // left and upLeft are the same channel one pixel back, already unfiltered. Both are 0 at the
      // left edge.
      const int left = i >= static_cast<std::size_t>(channels) ? row[i - static_cast<std::size_t>(channels)] : 0;
      const int up = previous[i];
      const int upLeft = i >= static_cast<std::size_t>(channels) ? previous[i - static_cast<std::size_t>(channels)] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = (left + up) / 2; break;
        case 4: predicted = png_detail::Paeth(left, up, upLeft); break;
        default: throw std::runtime_error("PNG row with an unknown filter");
      }
      // The sum is taken modulo 256 by the narrowing cast, as the filters require.
      row[i] = static_cast<unsigned char>(x + predicted);
    }
    for (int x = 0; x < image.width; ++x) {
      const unsigned char* p = &row[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels)];
      std::uint32_t rgb = 0;
      if (colorType == 3) {
        // A palette entry is three bytes, R, G and B, so the index is multiplied by 3.
        const std::size_t entry = static_cast<std::size_t>(p[0]) * 3;
        if (entry + 3 > palette.size()) throw std::runtime_error("PNG pixel outside its palette");
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(palette[entry + i])); };
        rgb = byte(0) << 16 | byte(1) << 8 | byte(2);
      } else if (channels >= 3) {
        rgb = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
      } else {
        // Grey is copied into red, green and blue, so 0x40 becomes 0x404040. For colour type 4,
        // the alpha in p[1] is not used.
        rgb = static_cast<std::uint32_t>(p[0]) * 0x010101u;
      }
      image.pixels.push_back(rgb);
    }
    // The row just decoded becomes previous for the next row. The old previous buffer is
    // overwritten completely when the next row is unfiltered.
    previous.swap(row);
  }
  return image;
}

}  // namespace sparrel::test
