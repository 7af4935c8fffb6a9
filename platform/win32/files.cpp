// Files and folders over the wide-character file functions. Paths arrive in
// code page 932 with either separator; they are converted once, at each call.
#include "platform/files.hpp"

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>

#include "platform/temporary_name.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

using win32::Narrow;
using win32::Widen;

namespace {

// A file handle closed on every path out, so that no failure leaks one.
class Handle {
 public:
  // Takes ownership of h. Both INVALID_HANDLE_VALUE and null count as no handle, so a CreateFileW
  // result can be wrapped before it is checked.
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE Get() const { return h_; }
  // Closes at most once, because the handle is marked invalid afterwards and the destructor's
  // later call does nothing. It returns true when there was nothing to close, and the writers use
  // the result to count a failed close as a failed write.
  bool Close() {
    if (!Valid()) return true;
    const bool ok = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

std::wstring WidePath(const std::string& path) { return Widen(NativePath(path)); }

// Gives INVALID_FILE_ATTRIBUTES when the path cannot be queried; PathAbsent reads GetLastError
// right after this call to learn why.
DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(WidePath(path).c_str()); }

// Writes in pieces of at most 1 MiB so each count fits a DWORD, advancing by what WriteFile
// reports. A write that reports 0 bytes returns false instead of looping forever, and empty data
// succeeds without a call.
bool WriteAll(HANDLE h, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

// The file a path finally names: a symbolic link is followed, so a save
// replaces the linked file and keeps the link. nullopt when a link leads
// nowhere (a loop, a missing target).
std::optional<std::wstring> FinalTarget(const std::wstring& path) {
  // A path that is not a reparse point, or cannot be queried, is returned as given; creating the
  // temporary beside it then reports any error.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  // Access 0 with backup semantics opens a file or a folder only to ask for its name, and the
  // share flags keep other users of the target unhindered.
  Handle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.Valid()) return std::nullopt;
  std::wstring final(MAX_PATH, L'\0');
  // When the buffer is too small the call returns the size needed with the terminator, otherwise
  // the length without it. For example, a 300-character name in 260 slots returns 301, the buffer
  // grows to 302, and the next call returns 300.
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h.Get(), final.data(), static_cast<DWORD>(final.size()), 0);
    if (n == 0) return std::nullopt;
    if (n < final.size()) {
      final.resize(n);
      return final;
    }
    final.resize(n + 1);
  }
}

// A security descriptor that gives the current user alone full access, for
// files holding what no other account may read.
class OwnerOnlySecurity {
 public:
  // Builds the descriptor from SDDL: a protected DACL with a single allow entry for the process
  // token's user SID. Any failing step leaves descriptor_ null.
  OwnerOnlySecurity() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    LPWSTR sid = nullptr;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
      const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
      ::LocalFree(sid);
      ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr);
    }
    ::CloseHandle(token);
  }
  ~OwnerOnlySecurity() {
    if (descriptor_) ::LocalFree(descriptor_);
  }
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;
  // Null when the descriptor could not be built, and WriteThroughTemp then refuses a private write
  // instead of creating the file with inherited access. The pointer stays valid only while this
  // object lives.
  SECURITY_ATTRIBUTES* Attributes() {
    if (!descriptor_) return nullptr;
    attributes_ = {sizeof attributes_, descriptor_, FALSE};
    return &attributes_;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// Creates a new temporary beside `target` (CREATE_NEW: never an existing
// file). The name goes to `name`.
HANDLE CreateTemporary(const std::wstring& target, SECURITY_ATTRIBUTES* security, std::wstring& name) {
  // The name is the target's full path plus a stem carrying this process id and a random suffix.
  // The temporary therefore sits in the target's folder and on its volume, as the plain replacing
  // move needs, and RemoveLeftoverTemporaries can read whose it is.
  const std::wstring stem = target + Widen(temporary_name::Stem("", static_cast<long>(::GetCurrentProcessId())));
  // Up to 100 names are tried. Only a name that is already taken moves on to the next; any other
  // failure returns INVALID_HANDLE_VALUE at once with its error still set.
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + Widen(temporary_name::RandomSuffix());
    // No sharing while it is written; the given security applies only because the file is created
    // here.
    const HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

// Moves the finished temporary over the target. A read-only target (which
// the POSIX build replaces as any other) is made writable for the move and
// read-only again after it, or again on failure.
bool ReplaceTarget(const std::wstring& temp, const std::wstring& target) {
  // A target that is missing or unqueryable counts as not read-only.
  const DWORD old = ::GetFileAttributesW(target.c_str());
  const bool readOnly = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY);
  if (readOnly) ::SetFileAttributesW(target.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
  const bool moved = ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  // After a successful move the target carries the temporary's attributes, so read-only is added
  // to those; after a failed move the old attributes come back.
  if (readOnly) ::SetFileAttributesW(target.c_str(), (moved ? ::GetFileAttributesW(target.c_str()) : old) | FILE_ATTRIBUTE_READONLY);
  return moved;
}

// The order matters: the data is written and flushed, the handle is closed (a failed close fails
// the write), the optional probe checks the closed temporary, and only then is the target
// replaced. Any failure deletes the temporary and leaves the target as it was.
bool WriteThroughTemp(const std::string& path, const std::string& data, bool ownerOnly) {
  // A dangling or looping link fails here, before any file is created.
  const auto target = FinalTarget(WidePath(path));
  if (!target) return false;
  OwnerOnlySecurity security;
  // A private write without its descriptor fails rather than fall back to default access.
  if (ownerOnly && !security.Attributes()) return false;
  std::wstring temp;
  Handle file(CreateTemporary(*target, ownerOnly ? security.Attributes() : nullptr, temp));
  if (!file.Valid()) return false;
  bool ok = WriteAll(file.Get(), data) && ::FlushFileBuffers(file.Get());
  ok = file.Close() && ok;
  // When temporary_name::Probe() holds a check, it receives the temporary's name and can fail the
  // save before the target is touched.
  if (ok && temporary_name::Probe()) ok = temporary_name::Probe()(Narrow(temp));
  if (!ok || !ReplaceTarget(temp, *target)) {
    ::DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

// Widens the text's first prefix.size() bytes and the prefix, then compares them ordinally with
// case ignored. An empty prefix matches any text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  const std::wstring a = Widen(text.substr(0, prefix.size())), b = Widen(prefix);
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Joins FILETIME's two 32-bit halves into one count of 100-nanosecond intervals.
std::uint64_t Ticks(const FILETIME& t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Turns forward slashes into backslashes and ends a non-empty folder with one. An empty folder
// stays empty, so Entries then searches the current folder.
std::string WithSeparator(std::string folder) {
  folder = NativePath(folder);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// The entries of a folder (without "." and ".."), in byte order of their names.
struct Entry {
  std::string name;
  bool folder = false;
};

// A search that cannot start, because the folder is missing or not a folder, gives an empty list
// just like an empty folder. Sorting the narrowed names makes the order independent of the file
// system.
std::vector<Entry> Entries(const std::string& folder) {
  std::vector<Entry> entries;
  WIN32_FIND_DATAW found{};
  const HANDLE find = ::FindFirstFileW(Widen(WithSeparator(folder) + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({Narrow(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

// Only swaps separators; nothing else in the path changes.
std::string NativePath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

bool FileExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Absent only when the query failed because the name or a folder on its way is missing. Other
// failures, such as access denied, do not count as absent.
bool PathAbsent(const std::string& path) {
  if (Attributes(path) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool CreateFolders(const std::string& path) {
  const std::string native = WithSeparator(path);
  // Each level in turn; a drive ("C:\") or a share's root already exists.
  for (std::size_t at = native.find('\\'); at != std::string::npos; at = native.find('\\', at + 1)) {
    // Skips a separator at the start, one just after a drive's colon and the second of a doubled
    // pair. For "C:\a\b\" the levels tried are "C:\a" and "C:\a\b"; for a share path the server
    // and share levels are tried too and merely fail.
    if (at == 0 || native[at - 1] == ':' || native[at - 1] == '\\') continue;
    ::CreateDirectoryW(Widen(native.substr(0, at)).c_str(), nullptr);
  }
  // CreateDirectoryW results are ignored because an existing level fails harmlessly; success is
  // judged only by the folder being there now.
  return FolderExists(path);
}

// Reads in 64 KiB pieces until a read returns 0 bytes. Sharing read, write and delete lets a file
// that another program holds open still be read, and any failed read discards what was read.
std::optional<std::string> ReadFile(const std::string& path) {
  Handle file(::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return std::nullopt;  // missing, or a folder
  std::string data;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.Get(), buf, sizeof buf, &n, nullptr)) return std::nullopt;
    if (n == 0) break;
    data.append(buf, n);
  }
  return data;
}

// Both replace the target only through a temporary; the private variant also gives the new file
// owner-only access.
bool WriteFileAtomic(const std::string& path, const std::string& data) { return WriteThroughTemp(path, data, false); }
bool WritePrivateFile(const std::string& path, const std::string& data) { return WriteThroughTemp(path, data, true); }

// Deletes the plain files whose names parse as temporaries of a target beginning with targetPrefix
// (case ignored) and whose process is not running, including this process's own. Returns the
// deleted names in name order.
std::vector<std::string> RemoveLeftoverTemporaries(const std::string& folder, std::string_view targetPrefix) {
  std::vector<std::string> removed;
  for (const Entry& entry : Entries(folder)) {
    const auto temp = temporary_name::Parse(entry.name);
    if (entry.folder || !temp || !StartsWithNoCase(temp->target, targetPrefix) || OtherProcessRunning(temp->pid))
      continue;
    if (::DeleteFileW(Widen(WithSeparator(folder) + entry.name).c_str())) removed.push_back(entry.name);
  }
  return removed;
}

long CurrentProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool OtherProcessRunning(long pid) {
  // Zero, negative and own ids count as not running.
  if (pid <= 0 || pid == CurrentProcessId()) return false;
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // Any other failure to open, such as no such process, counts as ended.
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;  // another user's process
  DWORD code = 0;
  // An exited process can still be opened while a handle to it is held, so its exit code decides.
  const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

std::optional<std::int64_t> SecondsSinceChange(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // Dividing the tick difference by 10,000,000 gives whole seconds, so 25,000,000 ticks give 2. A
  // write time more than a second in the future gives a negative count.
  return (static_cast<std::int64_t>(Ticks(now)) - static_cast<std::int64_t>(Ticks(info.ftLastWriteTime))) / 10000000;
}

bool IsLink(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {
// Writes into the file itself with no temporary. Appending opens or creates the file and adds at
// its end; otherwise the file is created or truncated. Others may read meanwhile but not write,
// and a failed close fails the call.
bool WriteInPlace(const std::string& path, const std::string& data, bool append) {
  Handle file(::CreateFileW(WidePath(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && WriteAll(file.Get(), data) && file.Close();
}
}  // namespace

bool WriteScratchFile(const std::string& path, const std::string& data) { return WriteInPlace(path, data, false); }
bool AppendFile(const std::string& path, const std::string& data) { return WriteInPlace(path, data, true); }

// FALSE means an existing destination is overwritten.
bool CopyFileTo(const std::string& from, const std::string& to) {
  return ::CopyFileW(WidePath(from).c_str(), WidePath(to).c_str(), FALSE) != 0;
}

// Replaces an existing destination and may copy and then delete when the two are on different
// volumes.
bool MoveFileTo(const std::string& from, const std::string& to) {
  return ::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

bool RemoveFile(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD a = ::GetFileAttributesW(wide.c_str());
  // A missing or unqueryable path fails without any delete being tried.
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  // An empty folder goes too, as on POSIX; a link to a folder is removed itself.
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(wide.c_str()) != 0 : ::DeleteFileW(wide.c_str()) != 0;
}

bool IsReadOnly(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  const DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  // Changes only the read-only bit and keeps the path's other attributes.
  const DWORD wanted = readOnly ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~FILE_ATTRIBUTE_READONLY);
  return ::SetFileAttributesW(WidePath(path).c_str(), wanted) != 0;
}

// Null for a folder or an unqueryable path; otherwise the two 32-bit halves are joined into the
// 64-bit size.
std::optional<std::uint64_t> FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

namespace {
std::vector<std::string> List(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  for (const Entry& e : Entries(folder))
    if (e.folder == folders) names.push_back(e.name);
  return names;
}

// Descends depth first into each entry marked as a folder, building paths from the folder as
// given.
void CollectFiles(const std::string& folder, std::vector<std::string>& paths) {
  for (const Entry& e : Entries(folder)) {
    const std::string path = WithSeparator(folder) + e.name;
    if (e.folder)
      CollectFiles(path, paths);
    else
      paths.push_back(path);
  }
}
}  // namespace

std::vector<std::string> ListFiles(const std::string& folder) { return List(folder, false); }
std::vector<std::string> ListSubFolders(const std::string& folder) { return List(folder, true); }

std::vector<std::string> ListFilesRecursive(const std::string& folder) {
  std::vector<std::string> paths;
  CollectFiles(folder, paths);
  // The final sort compares whole path bytes, so a subfolder's files may fall among its parent's
  // files.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string SpecialFolderPath(SpecialFolder which) {
  // Roaming application data is the fallback for any value the switch does not name.
  const KNOWNFOLDERID* id = &FOLDERID_RoamingAppData;
  switch (which) {
    case SpecialFolder::Desktop: id = &FOLDERID_Desktop; break;
    case SpecialFolder::Documents: id = &FOLDERID_Documents; break;
    case SpecialFolder::Templates: id = &FOLDERID_Templates; break;
    case SpecialFolder::UserConfig: id = &FOLDERID_RoamingAppData; break;
  }
  PWSTR wide = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &wide)) && wide) folder = Narrow(wide);
  ::CoTaskMemFree(wide);
  // A failed lookup gives an empty string, not a lone separator.
  return folder.empty() ? folder : WithSeparator(folder);
}

}  // namespace platform
