/*
 * Turns a form's embedded browser into terminal text and terminal commands. Lines prints the page
 * title, URL, text (capped at kLinesShown lines) and a summary of each form; Settle pumps the
 * message queue until a busy browser finishes; Act follows a link, records field values or submits
 * a form. The values typed are kept in fills_, keyed by form number, until a link, a submit or a
 * page that Settle waits out clears them, so Settle should run before showing the page or taking
 * the next action.
 */
#include "kestrix-sim/terminal_browser.hpp"

#include <algorithm>
#include <charconv>
#include <thread>

#include "kestrix-sim/text.hpp"
#include "platform/browser.hpp"
#include "platform/message_pump.hpp"
#include "platform/text_codec.hpp"

namespace kestrix {
namespace {

using platform::forms::Control;
using platform::forms::Form;
using platform::forms::Kind;

// Pages longer than this are cut on the terminal (the window scrolls).
constexpr std::size_t kLinesShown = 200;

std::string Utf8(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }

// The showing browser control of `form`, or nullptr.
Control* BrowserControl(Form& form) {
  // Keeps the first showing browser in tree order; the const_cast undoes the const reference that
  // ForEachControl passes.
  Control* found = nullptr;
  platform::forms::ForEachControl(form.root(), [&](const Control& c, int) {
    if (!found && c.kind == Kind::Browser && c.browser && c.Showing()) found = const_cast<Control*>(&c);
  });
  return found;
}

std::optional<std::size_t> Number(const std::string& word) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Only a whole, nonzero decimal word counts ("0", "2x" and "" give nullopt), so the later
  // `*number - 1` indexing cannot wrap below zero.
  if (error != std::errc() || end != word.data() + word.size() || value == 0) return std::nullopt;
  return value;
}

std::string FieldText(const platform::BrowserField& f) {
  // A non-empty password always shows as four stars whatever its length, "pw=****", and an empty
  // one as "pw=".
  if (f.type == "password") return f.name + "=" + std::string(f.value.empty() ? 0 : 4, '*');
  // Types other than text get their type appended, e.g. `agree="on" (checkbox)`.
  return f.name + "=\"" + Utf8(f.value) + "\"" + (f.type == "text" ? "" : " (" + f.type + ")");
}

}  // namespace

std::vector<std::string> TerminalBrowser::Lines(const Control& control, const std::string& indent) {
  const platform::Browser* browser = control.browser;
  std::vector<std::string> lines;
  if (!browser) {
    lines.push_back(indent + "browser " + control.name + ": (no browser)");
    return lines;
  }
  const std::string title = Utf8(browser->Title());
  lines.push_back(indent + "browser " + control.name + ": " + (title.empty() ? "" : title + " ") + "<" +
                  browser->Url() + ">" + (browser->Busy() ? " (loading)" : ""));
  std::string text = Utf8(browser->Text());
  std::size_t shown = 0, at = 0, total = 0;
  // Using <= reads a last line that has no newline; the empty piece after a trailing newline is
  // skipped below, so "a\nb\n" counts two lines.
  while (at <= text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!(line.empty() && end == text.size())) {
      ++total;
      if (shown < kLinesShown) {
        lines.push_back(indent + "  | " + line);
        ++shown;
      }
    }
    at = end + 1;
  }
  if (total > shown) lines.push_back(indent + "  | ... " + std::to_string(total - shown) + " more lines");
  const auto forms = browser->Forms();
  for (std::size_t i = 0; i < forms.size(); ++i) {
    std::string fields;
    for (const auto& f : forms[i].fields) {
      // Hidden and submit fields are left out, matching the fields that fill accepts.
      if (f.type != "hidden" && f.type != "submit") fields += " " + FieldText(f);
    }
    lines.push_back(indent + "  form " + std::to_string(i + 1) + ": " + forms[i].method + " " + forms[i].action +
                    (fields.empty() ? "" : " ;" + fields));
  }
  return lines;
}

void TerminalBrowser::Settle(Form& form) {
  Control* control = BrowserControl(form);
  if (!control) return;
  const auto limit = std::chrono::steady_clock::now() + kLongestWait;
  bool navigated = false;
  // navigated becomes true only if the browser was busy at least once, so an idle page keeps its
  // typed values.
  while (form.visible && control->browser && control->browser->Busy() && std::chrono::steady_clock::now() < limit) {
    navigated = true;
    // Sleeps briefly when no message was waiting so the loop does not spin.
    if (platform::PumpMessages() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    control = BrowserControl(form);  // a page step may rebuild the window
    if (!control) break;
  }
  if (navigated) fills_.clear();  // another page: the fields typed belonged to the last one
}

std::optional<std::string> TerminalBrowser::Act(Form& form, const std::string& verb, const std::string& rest) {
  if (verb != "link" && verb != "fill" && verb != "submit") return std::nullopt;
  Control* control = BrowserControl(form);
  if (!control) return "this window shows no web page";
  if (!control->Usable()) return "the page is still loading";
  platform::Browser& browser = *control->browser;
  const auto [first, more] = FirstWord(rest);
  const auto number = Number(first);
  if (verb == "link") {
    if (!number || !more.empty()) return "usage: link N";
    if (!browser.FollowLink(*number - 1)) return "no link [" + first + "] on this page";
    fills_.clear();
    return "";
  }
  const auto forms = browser.Forms();
  // Form numbers count from 1, so "fill 1 ..." addresses forms[0].
  if (!number || *number > forms.size()) return "no form " + first + " on this page (" + verb + " F ...)";
  if (verb == "submit") {
    if (!more.empty()) return "usage: submit F";
    // Copied before the clear; operator[] yields an empty list when nothing was filled, so the
    // form is submitted with no typed values.
    const auto values = fills_[*number];
    fills_.clear();
    browser.SubmitForm(*number - 1, values);
    return "";
  }
  const auto [nameUtf8, value] = FirstWord(more);
  if (nameUtf8.empty()) return "usage: fill F NAME VALUE...";
  // Names are converted to CP932 because the page's field names are compared in that encoding.
  const std::string name = platform::Utf8ToCp932(nameUtf8);
  const auto& fields = forms[*number - 1].fields;
  const bool known = std::any_of(fields.begin(), fields.end(), [&](const auto& f) {
    return f.name == name && f.type != "hidden" && f.type != "submit";
  });
  if (!known) return "form " + first + " has no field " + nameUtf8 + " to fill";
  auto& fill = fills_[*number];
  // Filling the same field again replaces its earlier value instead of adding a second one.
  std::erase_if(fill, [&](const auto& v) { return v.first == name; });
  fill.emplace_back(name, platform::Utf8ToCp932(value));
  return "";
}

}  // namespace kestrix
