// bzip2 streams in memory: the block-list data file and the token exchange
// file are both one bzip2 stream.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sparrel {

struct Bunzip2Result {
  enum class Status { Ok, DataError, Truncated, TooLarge };
  Status status = Status::Ok;
  std::string data;            // what was decompressed before any error
  std::uint64_t position = 0;  // decompressed bytes when decoding stopped
  int code = 0;                // the library's code of a DataError (BZ_DATA_ERROR_MAGIC: no bzip2 stream at all)
};
// Decompresses one bzip2 stream, giving up with TooLarge once the output
// would exceed `maxOutput` bytes (a stream that inflates without end). Bytes
// after the end of the stream are ignored.
Bunzip2Result Bunzip2(std::string_view compressed, std::size_t maxOutput);
// The library's description of a failed decompression, for an error box.
std::string Bunzip2ErrorText(const Bunzip2Result& result);

// One bzip2 stream of `data` with blocks of level x 100 kB (1 to 9);
// nothing when the library fails (out of memory).
std::optional<std::string> Bzip2(std::string_view data, int level);

}  // namespace sparrel
