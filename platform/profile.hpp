// Profile (INI) files with the semantics of the Windows profile functions:
// sections and keys compare case-insensitively (ASCII), a missing file,
// section or key reads as the default, and a write creates the file, the
// section or the key in place while keeping every other line as it was.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One parsed snapshot of a profile file, for readers that look up many keys.
class Profile {
 public:
  static Profile Load(const std::string& path);
  static Profile Parse(const std::string& text);

  std::optional<std::string> Find(const std::string& section, const std::string& key) const;
  std::string Get(const std::string& section, const std::string& key, const std::string& def) const;
  std::vector<std::string> Keys(const std::string& section) const;
  bool HasSection(const std::string& section) const;
  // The sections' names in file order.
  std::vector<std::string> Sections() const;

  // Sets a key in memory; Text() then gives the file with the change in place.
  void Set(const std::string& section, const std::string& key, const std::string& value);
  void Remove(const std::string& section, const std::string& key);
  // Removes the section's header and every line of it.
  void RemoveSection(const std::string& section);
  std::string Text() const;

 private:
  struct Line {
    std::string text;
    std::string section;  // section this line belongs to
    std::string key;      // empty unless a key line
    std::string value;
    bool header = false;
  };
  std::vector<Line> lines_;
};

std::string ReadProfileValue(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& def);

// The writers read the file, change it and write it back through the durable
// write. They return false, and write nothing, when an existing file cannot
// be read (writing then would replace every other key by nothing) or when the
// new file could not be written.
bool WriteProfileValue(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);
struct ProfileValue {
  std::string section, key, value;
};
// Many keys with one read and one write, in the order given.
bool WriteProfileValues(const std::string& path, const std::vector<ProfileValue>& values);
// One read, the caller's changes (which may look at what the file holds),
// one write.
bool ChangeProfile(const std::string& path, const std::function<void(Profile&)>& change);
bool DeleteProfileKey(const std::string& path, const std::string& section, const std::string& key);

}  // namespace platform
