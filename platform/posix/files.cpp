#include "platform/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <limits>
#include <random>

#include "platform/temporary_name.hpp"

namespace fs = std::filesystem;

namespace platform {

std::string NativePath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(NativePath(path), ec);
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(NativePath(path), ec);
}

bool CreateFolders(const std::string& path) {
  std::error_code ec;
  fs::create_directories(NativePath(path), ec);
  return FolderExists(path);
}

bool PathAbsent(const std::string& path) {
  struct stat st {};
  if (::stat(NativePath(path).c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

std::optional<std::string> ReadFile(const std::string& path) {
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Sized once from the file's length and read straight into the result. A
  // short read once the whole length is in is the end of a regular file;
  // anything else (or a file that grows meanwhile) is read on until read
  // says the end.
  struct stat st {};
  std::string data;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && st.st_size > 0) data.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(std::max<std::size_t>(data.size() * 2, 65536));
    const std::size_t asked = data.size() - used;
    const ssize_t n = ::read(fd, data.data() + used, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;  // a folder (EISDIR) or a read error
    }
    used += static_cast<std::size_t>(n);
    if (n == 0 || (regular && used >= static_cast<std::size_t>(st.st_size) && static_cast<std::size_t>(n) < asked))
      break;
  }
  ::close(fd);
  data.resize(used);
  return data;
}

namespace {

bool WriteAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The file a path finally names: symbolic links are followed (a relative
// link from its own folder), so a save replaces the linked file and keeps the
// link. nullopt for a loop of links.
std::optional<fs::path> FinalTarget(fs::path p) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(p, ec)) return p;
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) return std::nullopt;
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  return std::nullopt;
}

// The rights the new file gets: those of the file it replaces (mode, and the
// owner when the process may give it), the owner's alone for a private file,
// else the default rights of a new file.
struct Rights {
  bool keep = false;  // an existing file's rights are copied
  bool ownerOnly = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

Rights RightsFor(const fs::path& target, bool ownerOnly) {
  Rights r;
  r.ownerOnly = ownerOnly;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    r.keep = true;
    r.mode = st.st_mode & 07777;
    r.uid = st.st_uid;
    r.gid = st.st_gid;
  }
  return r;
}

// Creates a new temporary beside `target` (O_EXCL | O_NOFOLLOW: never an
// existing file or a planted link). It starts with the owner's rights alone
// whenever the final rights are not the default ones, so its contents are
// never readable by more users than the target's.
int CreateTemporary(const fs::path& target, const Rights& rights, std::string& name) {
  const std::string stem = temporary_name::Stem(target.string(), ::getpid());
  const mode_t mode = (rights.keep || rights.ownerOnly) ? 0600 : 0666;  // 0666: less the umask, as any new file
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + temporary_name::RandomSuffix();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool ApplyRights(int fd, const Rights& r) {
  if (r.ownerOnly) return ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  if (!r.keep) return true;
  struct stat st {};
  // Only a privileged process can give the file back to another owner;
  // otherwise the writer stays its owner, as with any editor.
  if (::fstat(fd, &st) == 0 && (st.st_uid != r.uid || st.st_gid != r.gid)) (void)!::fchown(fd, r.uid, r.gid);
  return ::fchmod(fd, r.mode) == 0;
}

// Flushes a folder's entries, so that the rename itself survives a crash.
// Best effort: the new contents are already in place, and some file systems
// cannot flush a folder.
void FlushFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

bool WriteThroughTemp(const std::string& path, const std::string& data, bool ownerOnly) {
  const auto target = FinalTarget(fs::path(NativePath(path)));
  if (!target) return false;
  const Rights rights = RightsFor(*target, ownerOnly);
  std::string temp;
  const int fd = CreateTemporary(*target, rights, temp);
  if (fd < 0) return false;
  bool ok = ApplyRights(fd, rights) && WriteAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && temporary_name::Probe()) ok = temporary_name::Probe()(temp);
  if (!ok || ::rename(temp.c_str(), target->c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  FlushFolder(target->parent_path());
  return true;
}

}  // namespace

long CurrentProcessId() { return static_cast<long>(::getpid()); }

bool OtherProcessRunning(long pid) {
  // Our own pid counts as not running: no write of ours is under way while we clean up.
  if (pid <= 0 || pid == CurrentProcessId() || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::optional<std::int64_t> SecondsSinceChange(const std::string& path) {
  struct stat st {};
  if (::stat(NativePath(path).c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(::time(nullptr)) - static_cast<std::int64_t>(st.st_mtime);
}

bool IsLink(const std::string& path) {
  std::error_code ec;
  return fs::is_symlink(NativePath(path), ec);
}

bool WriteFileAtomic(const std::string& path, const std::string& data) { return WriteThroughTemp(path, data, false); }
bool WritePrivateFile(const std::string& path, const std::string& data) { return WriteThroughTemp(path, data, true); }

std::vector<std::string> RemoveLeftoverTemporaries(const std::string& folder, std::string_view targetPrefix) {
  std::vector<std::string> removed;
  std::error_code ec;
  for (fs::directory_iterator it(NativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto temp = temporary_name::Parse(name);
    if (!temp || !temp->target.starts_with(targetPrefix) || !it->is_regular_file(ec) || OtherProcessRunning(temp->pid))
      continue;
    if (::unlink(it->path().c_str()) == 0) removed.push_back(name);
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

namespace {
// One open, the writes, one close: scratch files are written for every
// encoded part of every mail, so no stream object is built for them.
bool WriteInPlace(const std::string& path, const std::string& data, int mode) {
  const int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, data);
  return ::close(fd) == 0 && written;
}
}  // namespace

bool WriteScratchFile(const std::string& path, const std::string& data) { return WriteInPlace(path, data, O_TRUNC); }
bool AppendFile(const std::string& path, const std::string& data) { return WriteInPlace(path, data, O_APPEND); }

bool CopyFileTo(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(NativePath(from), NativePath(to), fs::copy_options::overwrite_existing, ec);
  return !ec;
}

bool MoveFileTo(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(NativePath(from), NativePath(to), ec);
  if (!ec) return true;
  return CopyFileTo(from, to) && RemoveFile(from);
}

bool RemoveFile(const std::string& path) {
  std::error_code ec;
  return fs::remove(NativePath(path), ec) && !ec;
}

bool IsReadOnly(const std::string& path) {
  struct stat st {};
  if (::stat(NativePath(path).c_str(), &st) != 0) return false;
  // The owner's write bit plays the one read-only flag of Windows. The bits,
  // not access(2): a program run as root may write any file, yet a file its
  // user made read-only is still meant to stay unchanged.
  return (st.st_mode & S_IWUSR) == 0;
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  std::error_code ec;
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(NativePath(path), readOnly ? write : fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add, ec);
  return !ec;
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(NativePath(path), ec);
  if (ec) return std::nullopt;
  return size;
}

namespace {
std::vector<std::string> List(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(NativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) == folders) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

std::vector<std::string> ListFiles(const std::string& folder) { return List(folder, false); }
std::vector<std::string> ListSubFolders(const std::string& folder) { return List(folder, true); }

std::vector<std::string> ListFilesRecursive(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(NativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

namespace {
// An absolute folder from an environment variable, ending in '/'; empty when
// unset or relative (a relative one would depend on the working folder).
std::string AbsoluteFolderFrom(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || value[0] != '/') return {};
  std::string folder = value;
  if (folder.back() != '/') folder += '/';
  return folder;
}
}  // namespace

std::string SpecialFolderPath(SpecialFolder which) {
  const std::string home = AbsoluteFolderFrom("HOME");
  if (which == SpecialFolder::UserConfig) {
    const std::string xdg = AbsoluteFolderFrom("XDG_CONFIG_HOME");
    if (!xdg.empty()) return xdg;
  }
  if (home.empty()) return {};
  switch (which) {
    case SpecialFolder::Desktop: return home + "Desktop/";
    case SpecialFolder::Documents: return home + "Documents/";
    case SpecialFolder::Templates: return home + "Templates/";
    case SpecialFolder::UserConfig: return home + ".config/";
  }
  return home;
}

}  // namespace platform
