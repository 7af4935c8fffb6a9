// The console a program was started from.
#pragma once
#include <istream>

namespace platform {

// True when standard input is a terminal a person types into.
bool StandardInputIsTerminal();
// Makes the console show the UTF-8 that programs of ours write (on Windows
// its code pages become UTF-8; terminals elsewhere take UTF-8 already).
void UseUtf8Console();
// Standard output and error carry exactly the bytes a program writes, as
// they do elsewhere. (Windows' C runtime would turn every "\n" into "\r\n":
// a mail's own "\r\n" would come out as "\r\r\n", and reports would differ
// from those of other systems.)
void WriteStandardOutputAsIs();
// What a person types, as UTF-8 lines: on Windows read from the console as
// wide characters, so no code page loses any; standard input otherwise.
std::istream& ConsoleInput();

}  // namespace platform
