/*
 * Profile text is parsed into a list of lines. Each line keeps its raw text and its section, plus
 * the key and value when it is a key line. Lookups scan the list and edits change it, so every
 * untouched line is written back as it was. The free writers go through ChangeProfile, which loads
 * the file for a change, applies the edit and writes the whole text back atomically.
 */
#include "platform/profile.hpp"

#include <algorithm>

#include "platform/files.hpp"

namespace platform {
namespace {

// A text of only spaces and tabs becomes empty.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// ASCII-only case folding: 'A' to 'Z' are lowered by adding 32; every other byte, including
// non-ASCII ones, must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// The profile functions drop one pair of quotes around a value.
std::string Unquote(const std::string& v) {
  // Only a matching pair is dropped: 'abc' gives abc, while a value opening with one quote and
  // closing with the other stays as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

// An unreadable file parses as empty text, so every lookup then finds nothing.
Profile Profile::Load(const std::string& path) { return Parse(ReadFile(path).value_or("")); }

Profile Profile::Parse(const std::string& text) {
  Profile p;
  std::string section;
  size_t pos = 0;
  // Lines before the first header belong to the empty section. Text ending in a newline yields no
  // extra empty line.
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(pos, end - pos);
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line line{raw, section, {}, {}, false};
    const std::string t = Trim(raw);
    // A '[' line with no ']' is neither header nor key and is kept only as text.
    if (t.size() >= 2 && t.front() == '[') {
      const auto close = t.find(']');
      if (close != std::string::npos) {
        section = Trim(t.substr(1, close - 1));
        line.section = section;
        line.header = true;
      }
    } else if (const auto eq = t.find('='); eq != std::string::npos && t[0] != ';') {
      line.key = Trim(t.substr(0, eq));
      line.value = Unquote(Trim(t.substr(eq + 1)));
    }
    // Blank and comment lines are kept too, so that Text can reproduce them.
    p.lines_.push_back(std::move(line));
  }
  return p;
}

std::optional<std::string> Profile::Find(const std::string& section, const std::string& key) const {
  for (const auto& l : lines_)
    if (!l.header && !l.key.empty() && SameName(l.section, section) && SameName(l.key, key)) return l.value;
  return std::nullopt;
}

std::string Profile::Get(const std::string& section, const std::string& key, const std::string& def) const {
  return Find(section, key).value_or(def);
}

std::vector<std::string> Profile::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  for (const auto& l : lines_)
    if (!l.header && !l.key.empty() && SameName(l.section, section)) keys.push_back(l.key);
  return keys;
}

std::vector<std::string> Profile::Sections() const {
  std::vector<std::string> names;
  for (const auto& l : lines_)
    if (l.header) names.push_back(l.section);
  return names;
}

bool Profile::HasSection(const std::string& section) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& l) { return l.header && SameName(l.section, section); });
}

void Profile::Set(const std::string& section, const std::string& key, const std::string& value) {
  Line line{key + "=" + value, section, key, value, false};
  for (auto& l : lines_) {
    // Only the first match changes. It keeps the file's own spelling of section and key, but loses
    // its spacing and quotes. For example, `NAME = "a"` becomes `NAME=b`.
    if (!l.header && !l.key.empty() && SameName(l.section, section) && SameName(l.key, key)) {
      line.key = l.key;
      line.section = l.section;
      line.text = l.key + "=" + value;
      l = line;
      return;
    }
  }
  // New key: after the last non-blank line of its section, or in a new section.
  auto last = lines_.end();
  // Finds the last header or non-blank line of the section. With "[A]\nx=1\n\n[B]", setting A's
  // key y puts y=2 after x=1, before the blank line.
  for (auto it = lines_.begin(); it != lines_.end(); ++it)
    if (SameName(it->section, section) && (it->header || !Trim(it->text).empty())) last = it;
  if (last != lines_.end()) {
    line.section = last->section;
    lines_.insert(last + 1, line);
    return;
  }
  // With no such section, a header and the key are appended at the end.
  lines_.push_back(Line{"[" + section + "]", section, {}, {}, true});
  lines_.push_back(line);
}

void Profile::Remove(const std::string& section, const std::string& key) {
  // Every line of that key goes, duplicates included.
  std::erase_if(lines_, [&](const Line& l) {
    return !l.header && !l.key.empty() && SameName(l.section, section) && SameName(l.key, key);
  });
}

void Profile::RemoveSection(const std::string& section) {
  // Matches by the line's section, so comments and blank lines up to the next header go too, as do
  // repeated headers of that name.
  std::erase_if(lines_, [&](const Line& l) { return SameName(l.section, section); });
}

std::string Profile::Text() const {
  std::string out;
  // Every line, the last one included, ends in CRLF, whatever the file used before.
  for (const auto& l : lines_) out += l.text + "\r\n";
  return out;
}

std::string ReadProfileValue(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& def) {
  return Profile::Load(path).Get(section, key, def);
}

namespace {
// The file as it stands, for a change; nullopt when it exists but cannot be read.
std::optional<Profile> LoadForChange(const std::string& path) {
  if (auto text = ReadFile(path)) return Profile::Parse(*text);
  // A missing file reads as an empty profile, so a write creates it.
  if (PathAbsent(path)) return Profile{};
  return std::nullopt;
}
}  // namespace

bool WriteProfileValue(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
  return WriteProfileValues(path, {{section, key, value}});
}

bool ChangeProfile(const std::string& path, const std::function<void(Profile&)>& change) {
  auto p = LoadForChange(path);
  if (!p) return false;
  change(*p);
  // Writes even when the change left the profile as it was.
  return WriteFileAtomic(path, p->Text());
}

bool WriteProfileValues(const std::string& path, const std::vector<ProfileValue>& values) {
  return ChangeProfile(path, [&](Profile& p) {
    for (const auto& v : values) p.Set(v.section, v.key, v.value);
  });
}

bool DeleteProfileKey(const std::string& path, const std::string& section, const std::string& key) {
  return ChangeProfile(path, [&](Profile& p) { p.Remove(section, key); });
}

}  // namespace platform
