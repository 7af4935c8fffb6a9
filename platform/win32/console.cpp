#include <windows.h>

#include "platform/console.hpp"

namespace platform {

// A console handle, not a file or a pipe (a redirected input is no person).
bool StandardInputIsTerminal() {
  DWORD mode = 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  return input != nullptr && input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_CHAR &&
         GetConsoleMode(input, &mode);
}

}  // namespace platform
