/*
 * Console services on Windows: whether standard input is a console, UTF-8 code pages, binary
 * standard streams, and an input stream reading wide characters through ConsoleBuffer and yielding
 * UTF-8. When input is redirected, ConsoleInput gives std::cin instead.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "platform/console.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  // A character device such as NUL passes the type test; only a console also answers
  // GetConsoleMode.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
         GetConsoleMode(handle, &mode);
}

// The console's input read as wide characters and handed on as UTF-8, with
// the Enter key's "\r\n" as "\n". A surrogate pair cut by a read waits for
// its second half.
class ConsoleBuffer final : public std::streambuf {
 protected:
  int_type underflow() override {
    while (gptr() == egptr()) {
      wchar_t wide[512];
      DWORD read = 0;
      if (!ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), wide, 512, &read, nullptr) || read == 0)
        return traits_type::eof();
      std::wstring text = pending_ + std::wstring(wide, read);
      pending_.clear();
      // A trailing high surrogate waits in pending_ to join the next read's low half.
      if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) {
        pending_ = text.back();
        text.pop_back();
      }
      std::wstring lines;
      // Every '\r' goes, not only those before '\n'.
      for (wchar_t c : text)
        if (c != L'\r') lines += c;
      buffer_ = win32::Narrow(lines, CP_UTF8);
      setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string buffer_;
  std::wstring pending_;
};

}  // namespace

bool StandardInputIsTerminal() { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)); }

void UseUtf8Console() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

void WriteStandardOutputAsIs() {
  // Flushed first, so text already buffered goes out in the old mode.
  std::fflush(stdout);
  std::fflush(stderr);
  // Binary mode keeps the C runtime from turning "\n" into "\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::istream& ConsoleInput() {
  if (!StandardInputIsTerminal()) return std::cin;
  // Both are made on the first call from a console and shared by later calls.
  static ConsoleBuffer buffer;
  static std::istream input(&buffer);
  return input;
}

}  // namespace platform
