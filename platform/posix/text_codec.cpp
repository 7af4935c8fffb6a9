#include <iconv.h>

#include <cerrno>

#include "platform/text_codec.hpp"

namespace platform {

std::string ConvertText(const std::string& text, const char* from, const char* to) {
  iconv_t cd = ::iconv_open(to, from);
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
  ::iconv_close(cd);
  return out;
}

}  // namespace platform
