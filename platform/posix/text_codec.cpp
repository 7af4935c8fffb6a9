#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/text_codec.hpp"

namespace platform {
namespace {

// Opening a conversion is far dearer than most conversions (the C library
// looks the names up and may load a module for them), and mail converts a
// few pairs over and over: each thread keeps the descriptors it opened.
class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (const auto& e : open_) ::iconv_close(e.cd);
  }

  // The descriptor for the pair in its initial state; (iconv_t)-1 when the
  // pair cannot be converted.
  iconv_t Get(const char* from, const char* to) {
    for (const auto& e : open_)
      if (e.from == from && e.to == to) {
        ::iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    iconv_t cd = ::iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1) && open_.size() < kMaxOpen) open_.push_back({from, to, cd});
    return cd;
  }
  bool Keeps(iconv_t cd) const {
    for (const auto& e : open_)
      if (e.cd == cd) return true;
    return false;
  }

 private:
  static constexpr std::size_t kMaxOpen = 16;  // mail names few charsets; others are opened each time
  struct Entry {
    std::string from, to;
    iconv_t cd;
  };
  std::vector<Entry> open_;
};

}  // namespace

std::string ConvertText(const std::string& text, const char* from, const char* to) {
  thread_local ConverterCache cache;
  iconv_t cd = cache.Get(from, to);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out;
  out.reserve(text.size() * 2);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buf[4096];
  while (inLeft > 0) {
    char* o = buf;
    size_t outLeft = sizeof buf;
    const size_t r = ::iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(buf, sizeof buf - outLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid or incomplete sequence: mark it and go on with the next byte.
      out += '?';
      ++in;
      --inLeft;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* o = buf;
  size_t outLeft = sizeof buf;
  ::iconv(cd, nullptr, nullptr, &o, &outLeft);  // flush shift state (ISO-2022-JP)
  out.append(buf, sizeof buf - outLeft);
  if (!cache.Keeps(cd)) ::iconv_close(cd);
  return out;
}

}  // namespace platform
