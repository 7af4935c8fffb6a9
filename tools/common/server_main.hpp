// What our server programs share in main(): whole-number options and the
// port. They stop through platform/stop_request.hpp, on a thread of its own,
// so no stop ever runs inside a server thread.
#pragma once
#include <httplib.h>

#include <cctype>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace sparrel::tools {

// A whole decimal number from `low` to `high`; anything else (a sign, a
// trailing text, too many digits) is refused with the option's name.
inline long NumberOption(const std::string& option, const std::string& text, long low, long high) {
  std::size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (text.empty() || used != text.size() || !std::isdigit(static_cast<unsigned char>(text[0])) || value < low ||
      value > high)
    throw std::invalid_argument(option + " must be a number from " + std::to_string(low) + " to " +
                                std::to_string(high) + ", not \"" + text + "\"");
  return value;
}

// Runs `parse` (which returns false for --help) over the command line:
// nothing when the program goes on, else its exit status, 0 after the usage
// text for --help, 2 after a refused option.
template <class Parse>
std::optional<int> ParseCommandLine(const char* program, const char* usage, Parse parse) {
  try {
    if (parse()) return std::nullopt;
    std::cout << usage;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << "\n\n" << usage;
    return 2;
  }
}

// Binds `server` to `port` of `address` (0 picks a free port): the port, or
// -1 after a message.
inline int BindPort(httplib::Server& server, const char* program, const std::string& address, int port) {
  const int bound = port == 0 ? server.bind_to_any_port(address) : (server.bind_to_port(address, port) ? port : -1);
  if (bound <= 0) std::cerr << program << ": cannot listen on " << address << ":" << port << "\n";
  return bound;
}

}  // namespace sparrel::tools
