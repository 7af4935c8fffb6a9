#include <windows.h>

#include "platform/system_text.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

// The ANSI code page: what the narrow file functions and the C runtime read.
std::string SystemTextFromCp932(std::string_view cp932) { return win32::Narrow(win32::Widen(cp932), CP_ACP); }

}  // namespace platform
