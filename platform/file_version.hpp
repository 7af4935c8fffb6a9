// The version a program file carries and the version-checked installation of
// such a file. On Windows this is the version resource and the system's file
// installer; here the build embeds a version stamp in the program
// (PLATFORM_EMBED_FILE_VERSION) and it is read back from the file's bytes.
#pragma once
#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Four numbers, major first, compared in order.
struct FileVersion {
  std::array<unsigned, 4> parts{};
  auto operator<=>(const FileVersion&) const = default;
};

// The stamp is this marker followed by the version's digits ("1.2.0.3").
#define PLATFORM_FILE_VERSION_MARKER "\x01" "FileVersion:"
// Puts the stamp into the program that expands it (once, at namespace scope).
#define PLATFORM_EMBED_FILE_VERSION(text) \
  [[gnu::used]] static const char kEmbeddedFileVersion[] = PLATFORM_FILE_VERSION_MARKER text

// "1.2" or "1.2.0.3"; missing parts are 0; nullopt when it does not start with a digit.
std::optional<FileVersion> ParseFileVersion(std::string_view text);
std::string FileVersionText(const FileVersion& version);
// The version the file carries (on Windows its version resource, else the
// stamp), nullopt when it has none or cannot be read.
std::optional<FileVersion> ReadFileVersion(const std::string& path);
// The version stamp alone.
std::optional<FileVersion> StampedFileVersion(const std::string& path);

struct VersionedInstall {
  enum class Result { Installed, KeptNewer, Failed };
  Result result = Result::Failed;
  // A temporary copy left in the destination's folder when it could not
  // replace the destination; the caller deletes it.
  std::string leftTemporary;
};
// Copies `source` over `destination` unless the destination carries a newer
// version. The copy goes to a temporary file beside the destination first,
// so a failure leaves the destination as it was. A source that is the
// destination itself counts as installed. The temporary copies that a killed
// run left beside the destination are removed first.
VersionedInstall InstallVersionedFile(const std::string& source, const std::string& destination);

}  // namespace platform
