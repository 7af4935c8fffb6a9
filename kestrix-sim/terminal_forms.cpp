/*
 * Renders form models as indented UTF-8 text lines on a terminal and drives them with typed or
 * queued text commands. Show prints the form through Lines and AddLines, then loops: NextAnswer
 * takes a line from the answer queue or the terminal, and Act parses it and calls the form's or
 * the browser's methods. After each action, only lines that are new compared with the earlier
 * rendering are printed, each with a leading "* ". Control names in commands pass through Resolve,
 * so a caption that only one seen control has also works as a name. Folder and file dialogs use
 * the same NextAnswer and Refused pair, and a refused queued answer is reported to the queue as a
 * misfit.
 */
#include "kestrix-sim/terminal_forms.hpp"

#include <charconv>
#include <filesystem>
#include <functional>
#include <set>

#include "kestrix-sim/text.hpp"
#include "platform/files.hpp"
#include "platform/forms/picture.hpp"
#include "platform/text_codec.hpp"

namespace kestrix {
namespace {

using platform::forms::Control;
using platform::forms::FileChoice;
using platform::forms::FolderBrowse;
using platform::forms::FolderChoice;
using platform::forms::Form;
using platform::forms::Kind;

// A model's text (CP932) on one terminal line.
std::string OneLine(const std::string& cp932) {
  std::string out;
  // Converts to UTF-8 first, then drops CR and turns LF and tab into a space, so "a\r\nb\tc"
  // becomes "a b c" and a control always fits on one line.
  for (char c : platform::Cp932ToUtf8(cp932)) {
    if (c == '\r') continue;
    out += c == '\n' || c == '\t' ? ' ' : c;
  }
  return out;
}

bool Enabled(const Control& c) {
  // A control counts as enabled only when it and every ancestor up to the root have enabled set,
  // so a disabled group marks all of its children disabled.
  for (const Control* at = &c; at; at = at->parent()) {
    if (!at->enabled) return false;
  }
  return true;
}

// Lists with more items than this name them on a line of their own only when asked.
constexpr std::size_t kItemsInLine = 12;

std::string ItemList(const Control& c, const char* separator) {
  // Numbers each item from 0 and joins them with `separator`: items "A" and "B" with " | " give "0
  // A | 1 B", while "\n" puts one item on each line for "show NAME".
  std::string items;
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    items += (i ? separator : "") + std::to_string(i) + " " + OneLine(c.items[i]);
  }
  return items;
}

void AddLines(const Control& c, int depth, std::vector<std::string>& lines) {
  // An invisible control prints nothing, and neither does anything below it.
  if (!c.visible) return;
  // Two spaces for each depth level; Lines starts the root at depth 1.
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  const std::string disabled = Enabled(c) ? "" : " (disabled)";
  const std::string caption = OneLine(c.caption);
  // Every line this control prints carries the disabled mark at its end.
  const auto line = [&](const std::string& text) { lines.push_back(indent + text + disabled); };
  const auto children = [&](int at) {
    for (const auto& child : c.children()) AddLines(*child, at, lines);
  };
  switch (c.kind) {
    case Kind::Form:
    // Forms and pages print no line of their own, and their children sit at the same depth.
    case Kind::Page: children(depth); return;
    case Kind::PageControl: {
      std::string tabs;
      for (const auto& page : c.children()) {
        if (!page->visible) continue;
        const std::string tab = OneLine(page->caption) + " <" + page->name + ">";
        // Each visible page becomes "Caption <name>" with the active one bracketed, e.g. "General
        // <p1> | [Mail <p2>]".
        tabs += (tabs.empty() ? "" : " | ") + (page.get() == c.ActivePage() ? "[" + tab + "]" : tab);
      }
      line("tabs " + c.name + ": " + tabs);
      // Only the active page's controls print, two levels deeper than the tab line; the page line
      // works out its own disabled mark because it describes the page, not this control.
      if (const Control* active = c.ActivePage(); active && active->visible) {
        lines.push_back(indent + "  page " + active->name + ": " + OneLine(active->caption) +
                        (Enabled(*active) ? "" : " (disabled)"));
        for (const auto& child : active->children()) AddLines(*child, depth + 2, lines);
      }
      return;
    }
    case Kind::Group: line("group " + c.name + ": " + caption); children(depth + 1); return;
    case Kind::CheckBox: line(std::string(c.checked ? "[x] " : "[ ] ") + c.name + ": " + caption); return;
    case Kind::RadioGroup:
      line("radio " + c.name + ": " + caption);
      for (std::size_t i = 0; i < c.items.size(); ++i) {
        // Each item goes on its own line, and the bullet marks the item whose index equals
        // itemIndex; a negative itemIndex marks none.
        lines.push_back(indent + "  " + (static_cast<int>(i) == c.itemIndex ? "(\u2022) " : "( ) ") +
                        std::to_string(i) + " " + OneLine(c.items[i]));
      }
      return;
    case Kind::ComboList: {
      std::string items = ItemList(c, " | ");
      // A list with 13 or more items prints its count instead, e.g. "20 items: show accounts lists
      // them".
      if (c.items.size() > kItemsInLine) items = std::to_string(c.items.size()) + " items: show " + c.name + " lists them";
      // A negative itemIndex means nothing is chosen; otherwise the line shows the chosen item's
      // text and its index.
      const std::string chosen = c.itemIndex < 0 ? "(none)" : OneLine(c.ChosenItem()) + " [" + std::to_string(c.itemIndex) + "]";
      line("list " + c.name + ": " + caption + (caption.empty() ? "" : " ") + "= " + chosen + "  (" + items + ")");
      return;
    }
    case Kind::Edit: {
      std::string text = OneLine(c.text);
      if (c.masked) {
        std::string marks;
        // A masked edit shows one dot per character: UTF-8 continuation bytes (10xxxxxx) are
        // skipped, so a three-byte character gives one dot, and the length shows but not the text.
        for (unsigned char ch : text) {
          if ((ch & 0xC0) != 0x80) marks += "\u25CF";
        }
        text = marks;
      }
      line("edit " + c.name + ": " + caption + (caption.empty() ? "" : " ") + "\"" + text + "\"" +
           (c.readOnly ? " (read-only)" : ""));
      return;
    }
    case Kind::StatusBar: line("status " + c.name + ": " + ItemList(c, " | ")); return;
    case Kind::Browser:
      // The browser renders its own lines with the indent, and each line still gets this control's
      // disabled mark.
      for (auto& l : TerminalBrowser::Lines(c, indent)) lines.push_back(l + disabled);
      return;
    case Kind::Label: line("label " + c.name + ": " + caption); return;
    case Kind::LinkLabel: line("link " + c.name + ": " + caption); return;
    case Kind::Button: line("button " + c.name + ": " + caption); return;
    case Kind::ProgressBar:
      line("progress " + c.name + ": " + caption + (caption.empty() ? "" : " ") + std::to_string(c.position) + "/" +
           std::to_string(c.maximum));
      return;
    case Kind::StringGrid: {
      const auto& g = c.grid;
      // A negative row means that no cell is selected.
      std::string selected = g.row < 0 ? "" : ", selected " + std::to_string(g.row) + " " + std::to_string(g.col);
      line("grid " + c.name + ": " + caption + (caption.empty() ? "" : " ") + std::to_string(g.Rows()) + " rows " +
           std::to_string(g.Cols()) + " columns" + selected);
      constexpr int kRowsShown = 20;
      // Only the first 20 rows print, each cell between bars; a grid of 25 rows ends with "... 5
      // more rows".
      for (int r = 0; r < g.Rows() && r < kRowsShown; ++r) {
        std::string row = indent + "  " + std::to_string(r) + " |";
        for (const auto& cell : g.rows[static_cast<std::size_t>(r)]) row += " " + OneLine(cell) + " |";
        lines.push_back(row);
      }
      if (g.Rows() > kRowsShown) lines.push_back(indent + "  ... " + std::to_string(g.Rows() - kRowsShown) + " more rows");
      return;
    }
  }
}

// Whether the user sees `c`, or for a page its tab: a page on a page that is
// not active yet can still be chosen (the pages around it are chosen first).
bool Seen(const Control& c) {
  // For a control other than a page, its own Showing decides; a page counts as seen when it and
  // all its ancestors are visible, whichever page is active.
  if (c.kind != Kind::Page) return c.Showing();
  for (const Control* at = &c; at; at = at->parent()) {
    if (!at->visible) return false;
  }
  return true;
}

// The name of a control: given as its name, or as a caption that only one control the user sees has.
std::string Resolve(const Form& form, const std::string& word) {
  // An exact control name wins over any caption.
  if (form.Find(word)) return word;
  std::vector<const Control*> matches;
  platform::forms::ForEachControl(form.root(), [&](const Control& c, int) {
    std::string caption = OneLine(c.caption);
    // Ampersands are dropped from the caption before comparing, so the caption "&OK" matches the
    // word "OK".
    std::erase(caption, '&');
    if (!caption.empty() && caption == word && Seen(c)) matches.push_back(&c);
  });
  // When no control or several controls match, the word is returned unchanged.
  return matches.size() == 1 ? matches.front()->name : word;
}

std::optional<int> Number(const std::string& word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must parse: "12" gives 12, while "12a", "" and a value out of int range give
  // nullopt, and so does a leading '+', which from_chars does not take.
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::string Slashes(std::string path) {
  // Backslashes become '/', then trailing slashes are removed except for a lone "/": "C:\mail\"
  // becomes "C:/mail".
  std::replace(path.begin(), path.end(), '\\', '/');
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// Holds references only, so the queue, ui and both streams must outlive this object.
TerminalForms::TerminalForms(AnswerQueue& queue, platform::Ui& ui, std::ostream& screen, std::ostream& out)
    : queue_(queue), ui_(ui), screen_(screen), out_(out) {}

const char* TerminalForms::HelpText() {
  return R"(actions on a shown form (one a line; NAME is a control's name, or a caption only one showing control has):
  page NAME            show that page (and the pages around it)
  click NAME           press a button or link; a check box toggles
  check NAME, uncheck NAME
  choose NAME INDEX    choose item INDEX (from 0) of a radio group or list
  type NAME TEXT...    set an edit's text (the rest of the line), then leave the field
  select NAME ROW COL, double NAME ROW COL   select or double-click a grid cell
  escape               press Esc (the form's cancel button)
  close                close the window as the system does (its close box)
  show                 print the form again;  show NAME   a list's items
  done                 leave the form as it is (it stays shown)
  help                 this list
on a web page (a browser window):
  link N               follow link [N]
  fill F NAME VALUE... set field NAME of form F to VALUE (the rest of the line), for the next submit
  submit F             submit form F with the values filled in
)";
}

std::vector<std::string> TerminalForms::Lines(const Form& form) {
  std::vector<std::string> lines{"[form " + form.name() + "] " + OneLine(form.root().caption)};
  // The status line appears only when the form has status text.
  if (!form.statusText.empty()) lines.push_back("  [status] " + OneLine(form.statusText));
  AddLines(form.root(), 1, lines);
  return lines;
}

std::optional<TerminalForms::Answer> TerminalForms::NextAnswer(const std::string& prompt) {
  // A queued line is echoed after the prompt so the transcript reads as if it had been typed, and
  // it is marked as queued.
  if (auto queued = queue_.Next()) {
    screen_ << prompt << *queued << "\n";
    return Answer{std::move(*queued), true};
  }
  // Asks the terminal again after each empty line, and gives nullopt once Ask gives nothing.
  while (auto typed = queue_.Ask(screen_, prompt)) {
    if (!typed->empty()) return Answer{std::move(*typed), false};
  }
  return std::nullopt;
}

void TerminalForms::Refused(const Answer& answer, const std::string& why) {
  screen_ << "  refused: " << why << "\n";
  // Only a queued answer counts against the queue; a typed one is just reported.
  if (answer.queued) queue_.Misfit();
}

void TerminalForms::Show(Form& form) {
  // A web page loads from the message queue; a page step may close the window meanwhile.
  browser_.Settle(form);
  // Settle may hide the window, in which case nothing is printed or asked.
  if (!form.visible) {
    screen_ << "[form " << form.name() << "] hidden" << std::endl;
    return;
  }
  // Pictures are drawn once for each Show, before the first listing.
  if (!pictures_.empty()) DrawPictures(form);
  for (const auto& line : Lines(form)) screen_ << line << "\n";
  const std::string prompt = form.name() + "> ";
  while (form.visible) {
    const auto answer = NextAnswer(prompt);
    if (!answer) {
      screen_ << "[form " << form.name() << "] stays shown (no more actions)" << std::endl;
      return;
    }
    // The rendering from before the action, compared line by line after it.
    const auto before = Lines(form);
    bool leave = false;
    // A non-empty result from Act is the reason for refusing.
    if (const auto why = Act(form, answer->line, leave); !why.empty()) Refused(*answer, why);
    // "done" leaves at once, without settling or printing any changes.
    if (leave) return;
    browser_.Settle(form);
    if (!form.visible) {
      screen_ << "[form " << form.name() << "] hidden" << std::endl;
      return;
    }
    // What the action changed, so that a reader of the run sees its effect.
    const std::set<std::string> old(before.begin(), before.end());
    const std::string verb = FirstWord(answer->line).first;
    // "show" and "help" have already printed what they were meant to.
    if (verb == "show" || verb == "help") continue;
    for (const auto& line : Lines(form)) {
      if (!old.count(line)) screen_ << "* " << line << "\n";
    }
    screen_ << std::flush;
  }
}

std::string TerminalForms::Act(Form& form, const std::string& line, bool& leave) {
  const auto [verb, rest] = FirstWord(line);
  const auto words = SplitNonEmpty(rest, " \t");
  // Returns "" when the word count matches exactly, else a usage message; "choose a" gives "usage:
  // choose NAME INDEX".
  const auto needs = [&](std::size_t count, const char* usage) -> std::string {
    return words.size() == count ? "" : std::string("usage: ") + usage;
  };
  if (verb == "help") {
    screen_ << HelpText();
    return {};
  }
  // "show" with exactly one word lists that control's items, one on each line; any other "show"
  // prints the whole form again.
  if (verb == "show" && words.size() == 1) {
    const Control* c = form.Find(Resolve(form, words[0]));
    if (!c || c->items.empty()) return "no list named " + words[0];
    screen_ << ItemList(*c, "\n") << "\n";
    return {};
  }
  if (verb == "show") {
    for (const auto& l : Lines(form)) screen_ << l << "\n";
    return {};
  }
  if (verb == "done") {
    leave = true;
    screen_ << "[form " << form.name() << "] left shown" << std::endl;
    return {};
  }
  // Browser actions are tried before form actions, and any answer from the browser, empty or not,
  // ends the dispatch.
  if (auto browsed = browser_.Act(form, verb, rest)) return *browsed;
  if (verb == "escape") return form.PressEscape();
  if (verb == "close") {
    form.CloseBySystem();
    return {};
  }
  if (verb == "page" || verb == "click" || verb == "check" || verb == "uncheck") {
    if (auto usage = needs(1, (verb + " NAME").c_str()); !usage.empty()) return usage;
    const std::string name = Resolve(form, words[0]);
    if (verb == "page") return form.ChoosePage(name);
    if (verb == "click") return form.Click(name);
    return form.Check(name, verb == "check");
  }
  if (verb == "choose") {
    if (auto usage = needs(2, "choose NAME INDEX"); !usage.empty()) return usage;
    const auto index = Number(words[1]);
    if (!index) return "choose NAME INDEX: '" + words[1] + "' is no number";
    return form.Choose(Resolve(form, words[0]), *index);
  }
  if (verb == "type") {
    if (words.empty()) return "usage: type NAME TEXT...";
    // The text is the rest of the line after NAME, with inner spaces kept and converted back to
    // CP932; "type subject  hi there" sets "hi there", and a NAME with nothing after it sets an
    // empty text.
    return form.Type(Resolve(form, words[0]), platform::Utf8ToCp932(FirstWord(rest).second));
  }
  if (verb == "select" || verb == "double") {
    if (auto usage = needs(3, (verb + " NAME ROW COL").c_str()); !usage.empty()) return usage;
    // Both the row and the column must be whole numbers.
    const auto row = Number(words[1]), col = Number(words[2]);
    if (!row || !col) return verb + " NAME ROW COL: the row and column are numbers";
    const std::string name = Resolve(form, words[0]);
    return verb == "select" ? form.SelectCell(name, *row, *col) : form.DoubleClick(name, *row, *col);
  }
  return "unknown action '" + verb + "' (help lists them)";
}

void TerminalForms::DrawPictures(const Form& form) {
  std::vector<const Control*> pages;
  // Collects every page in tree order, visible or not.
  platform::forms::ForEachControl(form.root(), [&](const Control& c, int) {
    if (c.kind == Kind::Page) pages.push_back(&c);
  });
  std::string folder = pictures_;
  // Ensures a separator between the folder and the file name; pictures_ is non-empty here because
  // Show checks it before calling.
  if (folder.back() != '/' && folder.back() != platform::kSeparator) folder += platform::kSeparator;
  const auto draw = [&](const Control& page, const std::string& file) {
    // A failure is printed and counted, and a success writes "picture<TAB>PATH" to out_.
    if (const auto error = platform::forms::DrawPagePicture(form, page, folder + file); !error.empty()) {
      screen_ << "[picture] " << error << std::endl;
      ++pictureFailures_;
      return;
    }
    out_ << "picture\t" << folder << file << "\n";
    ++picturesWritten_;
  };
  // A form without pages is drawn whole as FORM.png.
  if (pages.empty()) draw(form.root(), form.name() + ".png");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Control& page = *pages[i];
    const bool shown = Seen(page);
    // An unnamed page is named by its position counted from 1, so the third page gives
    // FORM-page3.png.
    const std::string name = page.name.empty() ? "page" + std::to_string(i + 1) : page.name;
    // A hidden page has no tab: the user cannot see it, so neither does the picture.
    if (!shown) {
      screen_ << "[picture] " << form.name() << "-" << name << ": hidden, not drawn\n";
      continue;
    }
    draw(page, form.name() + "-" + name + ".png");
  }
  out_ << std::flush;
}

FolderChoice TerminalForms::BrowseFolder(const FolderBrowse& request) {
  screen_ << "[folder browser] " << OneLine(request.caption) << " (in " << request.root << ")" << std::endl;
  // The root in comparable form, using only '/' and without a trailing slash.
  const std::string root = Slashes(request.root);
  // A folder below the root is named in the root's own style: with the
  // separator its path ends in (the plug-in's "Main.mb\!!!!Inbox\", or a
  // path the caller wrote with '/' on a system whose own is '\').
  const auto lastSeparator = request.root.find_last_of("/\\");
  // Takes the last separator in the given root, or '/' when it has none, so "D:\mail" gives
  // "D:\mail\" as rootWithSeparator.
  const char separator = lastSeparator == std::string::npos ? '/' : request.root[lastSeparator];
  std::string rootWithSeparator = request.root;
  if (rootWithSeparator.empty() || (rootWithSeparator.back() != '/' && rootWithSeparator.back() != '\\')) {
    rootWithSeparator += separator;
  }
  while (const auto answer = NextAnswer("folder> ")) {
    const auto [verb, path] = FirstWord(answer->line);
    if (verb == "cancel") break;
    if (verb != "folder" || path.empty()) {
      Refused(*answer, "answer folder PATH or cancel");
      // Any other answer ends the dialog as cancelled instead of asking again.
      break;
    }
    // An absolute path names its folder itself ("C:\..." on Windows).
    const bool absolute = std::filesystem::path(path).has_root_directory();
    // A relative path is joined to the root and normalized so that ".." resolves; the result must
    // equal the root or start with the root plus '/', so root "C:/mail" accepts "C:/mail/in" but
    // not "C:/mailbox".
    const std::string full =
        Slashes(std::filesystem::path(absolute ? path : root + "/" + path).lexically_normal().string());
    if (full != root && full.rfind(root + "/", 0) != 0) {
      Refused(*answer, full + " is not under " + root);
      continue;
    }
    if (!platform::FolderExists(full)) {
      Refused(*answer, "no folder " + full);
      continue;
    }
    // Keeps the caller's root text as written and appends the part below it using the root's
    // separator: root "D:\mail" with answer "folder in/new" gives "D:\mail\in\new".
    std::string chosen = request.root;
    if (full != root) {
      std::string below = full.substr(root.size() + 1);
      std::replace(below.begin(), below.end(), '/', separator);
      chosen = rootWithSeparator + below;
    }
    if (request.check) {
      // A non-empty status from check refuses the folder without a misfit, beeps, and asks again.
      if (const std::string status = request.check(chosen); !status.empty()) {
        screen_ << "  [status] " << OneLine(status) << std::endl;
        ui_.Beep(platform::Sound::Error);
        continue;
      }
    }
    screen_ << "  -> " << chosen << std::endl;
    return {FolderChoice::Outcome::Chosen, chosen};
  }
  // Cancel, a wrong answer, or running out of answers all end here with a default FolderChoice.
  screen_ << "  -> cancelled" << std::endl;
  return {};
}

std::optional<std::string> TerminalForms::AskFile(const FileChoice& request, bool save) {
  screen_ << (save ? "[save file] " : "[open file] ") << OneLine(request.title) << " (" << OneLine(request.filter)
          << (request.folder.empty() ? "" : ", in " + request.folder) << ")" << std::endl;
  while (const auto answer = NextAnswer(save ? "save> " : "open> ")) {
    const auto [verb, given] = FirstWord(answer->line);
    if (verb == "cancel") break;
    if (verb != "file" || given.empty()) {
      Refused(*answer, "answer file PATH or cancel");
      break;
    }
    // A bare name is taken in the dialog's folder, as typed into a real dialog.
    std::filesystem::path path(given);
    // When the dialog has no folder, a relative name resolves against the process's current
    // directory.
    if (path.is_relative()) path = request.folder.empty() ? std::filesystem::absolute(path) : request.folder / path;
    path = path.lexically_normal();
    // On save, defaultExt is appended as it stands, and only when the name has no extension.
    if (save && !request.defaultExt.empty() && !path.has_extension()) path += request.defaultExt;
    const std::string file = path.string();
    // When the file exists and confirmOverwrite is set, asks through ui_ with No as the default,
    // and any answer but Yes asks for another name.
    if (save && request.confirmOverwrite && platform::FileExists(file)) {
      const std::string question = platform::Utf8ToCp932(path.filename().string() + " は既に存在します。\r\n上書きしますか?");
      if (ui_.ShowMessageBox(question, request.title, platform::Icon::Warning, platform::Buttons::YesNo,
                             platform::Answer::No) != platform::Answer::Yes) {
        continue;
      }
    }
    screen_ << "  -> " << file << std::endl;
    return file;
  }
  screen_ << "  -> cancelled" << std::endl;
  return std::nullopt;
}

// Both dialogs share AskFile; only save adds the extension and overwrite steps.
std::optional<std::string> TerminalForms::OpenFile(const FileChoice& request) { return AskFile(request, false); }
std::optional<std::string> TerminalForms::SaveFile(const FileChoice& request) { return AskFile(request, true); }

}  // namespace kestrix
