/*
 * Splits the process's wide command line into words narrowed to UTF-8 or the text code page, or
 * copies argv when splitting fails.
 */
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include "platform/program_arguments.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

ProgramArguments::ProgramArguments(int argc, char** argv, Form form) {
  const UINT codePage = form == Form::Utf8 ? CP_UTF8 : win32::kTextCodePage;
  int count = 0;
  if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) words_.push_back(win32::Narrow(wide[i], codePage));
    ::LocalFree(wide);
  } else {
    words_.assign(argv, argv + argc);
  }
  // Filled only once words_ stops growing, since a reallocation could move the characters these
  // pointers name.
  for (auto& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
}

}  // namespace platform
