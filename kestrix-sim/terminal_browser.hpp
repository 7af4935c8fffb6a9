// A form's embedded browser as the terminal shows it: a text browser. The
// page's text is printed with its links numbered "[n]" and its form fields
// in brackets ("[F1 name="value"]"), then its forms; the user follows a link,
// fills in fields and submits a form by number. The browser navigates from
// the message queue, so the terminal pumps the queue until the page is in
// before it shows the page or takes the next action.
#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/form.hpp"

namespace kestrix {

class TerminalBrowser {
 public:
  // The longest the terminal waits for a page; the browser bounds each
  // request itself, this only keeps a run from hanging on a broken one.
  static constexpr std::chrono::seconds kLongestWait{300};

  // The lines of a browser control (UTF-8), each after `indent`.
  static std::vector<std::string> Lines(const platform::forms::Control& control, const std::string& indent);

  // Pumps the message queue while a showing browser of `form` loads and the
  // form stays visible (a page step may close the window).
  void Settle(platform::forms::Form& form);

  // Acts on "link N", "fill F NAME VALUE...", "submit F" (`rest` is what
  // follows the verb, UTF-8). nullopt: not a browser action; "" done; else
  // why it was refused.
  std::optional<std::string> Act(platform::forms::Form& form, const std::string& verb, const std::string& rest);

 private:
  // Values typed into the fields of the page shown, by form number (from 1).
  std::map<std::size_t, std::vector<std::pair<std::string, std::string>>> fills_;
};

}  // namespace kestrix
