/*
 * Decodes one bzip2 stream in memory through the library's streaming decoder, growing the output
 * in chunks and stopping at the stream's end, a library error, input that runs out, or output past
 * the limit. Bunzip2ErrorText turns that result into a message, and Bzip2 compresses a whole
 * buffer in one library call.
 */
#include "plugin/core/bzip2.hpp"

#include <bzlib.h>

#include <algorithm>
#include <climits>

namespace sparrel {
namespace {
constexpr std::size_t kOutputChunk = 1 << 20;
}  // namespace

Bunzip2Result Bunzip2(std::string_view compressed, std::size_t maxOutput) {
  Bunzip2Result result;
  bz_stream stream{};
  // A failed start is reported as a DataError with the library's code, so Bunzip2ErrorText can
  // name, for example, BZ_MEM_ERROR.
  if (const int init = BZ2_bzDecompressInit(&stream, 0, 0); init != BZ_OK) {
    result.status = Bunzip2Result::Status::DataError;
    result.code = init;
    return result;
  }
  std::size_t fed = 0;
  std::size_t used = 0;
  for (;;) {
    // avail_in is unsigned, so an input longer than UINT_MAX is handed over in several pieces,
    // each once the last is consumed.
    if (stream.avail_in == 0 && fed < compressed.size()) {
      const std::size_t piece = std::min<std::size_t>(compressed.size() - fed, UINT_MAX);
      stream.next_in = const_cast<char*>(compressed.data() + fed);
      stream.avail_in = static_cast<unsigned>(piece);
      fed += piece;
    }
    // One byte of room beyond the limit tells a stream that ends exactly
    // there from one that goes on.
    if (used > maxOutput) {
      result.status = Bunzip2Result::Status::TooLarge;
      break;
    }
    // The total room never passes maxOutput + 1. With maxOutput 10, the first call gets 11 bytes;
    // if all 11 are filled, the next pass finds used > maxOutput and stops with TooLarge.
    const std::size_t room = std::min(kOutputChunk, maxOutput + 1 - used);
    result.data.resize(used + room);
    stream.next_out = result.data.data() + used;
    stream.avail_out = static_cast<unsigned>(room);
    const int code = BZ2_bzDecompress(&stream);
    used += room - stream.avail_out;
    if (code == BZ_STREAM_END) {
      if (used > maxOutput) result.status = Bunzip2Result::Status::TooLarge;
      break;
    }
    if (code != BZ_OK) {
      result.status = Bunzip2Result::Status::DataError;
      result.code = code;
      break;
    }
    // With all input consumed and output room left over, the decoder wants bytes that do not
    // exist, so the stream is cut short.
    if (stream.avail_in == 0 && fed == compressed.size() && stream.avail_out > 0) {
      result.status = Bunzip2Result::Status::Truncated;
      break;
    }
  }
  BZ2_bzDecompressEnd(&stream);
  // Whatever ended the decoding, the byte of room beyond the limit is
  // never part of the result.
  used = std::min(used, maxOutput);
  result.data.resize(used);
  result.position = used;
  return result;
}

std::string Bunzip2ErrorText(const Bunzip2Result& result) {
  using Status = Bunzip2Result::Status;
  const std::string at = " (after " + std::to_string(result.position) + " bytes)";
  switch (result.status) {
    case Status::Ok: return {};
    case Status::Truncated: return "bzip2: unexpected end of the compressed data" + at;
    case Status::TooLarge: return "bzip2: the data decompresses to more than the limit" + at;
    case Status::DataError: break;
  }
  // A missing bzip2 header and an out-of-memory failure get their own texts without the position;
  // every other code reads as damaged data.
  if (result.code == BZ_DATA_ERROR_MAGIC) return "bzip2: the file is not a bzip2 stream (BZ_DATA_ERROR_MAGIC)";
  if (result.code == BZ_MEM_ERROR) return "bzip2: out of memory (BZ_MEM_ERROR)";
  return "bzip2: the compressed data is damaged (BZ_DATA_ERROR)" + at;
}

std::optional<std::string> Bzip2(std::string_view data, int level) {
  // The library's documented bound: 1% more than the input plus 600 bytes.
  std::string out(data.size() + data.size() / 100 + 601, '\0');
  if (data.size() > UINT_MAX || out.size() > UINT_MAX) return std::nullopt;
  auto length = static_cast<unsigned>(out.size());
  const int code = BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.data()),
                                            static_cast<unsigned>(data.size()), std::clamp(level, 1, 9), 0, 0);
  if (code != BZ_OK) return std::nullopt;
  out.resize(length);
  return out;
}

}  // namespace sparrel
