// The system's narrow text: what file names, the terminal and a program's
// own strings use (the ANSI code page on Windows, UTF-8 here). Message
// catalogues are built into CP932 constants; a program that shows them
// beside file names converts them once with this.
#pragma once
#include <string>
#include <string_view>

namespace platform {

std::string SystemTextFromCp932(std::string_view cp932);

}  // namespace platform
