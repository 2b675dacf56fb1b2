// Resolution of drive paths on the host file system, and the way back.
#include "sys/posix/host_path.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <unordered_map>

#include "sys/last_error.h"
#include "sys/mapped_names.h"
#include "sys/path_rules.h"
#include "sys/posix/directory_reader.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/folder_for_change.h"
#include "sys/posix/listed_folders.h"
#include "sys/posix/unique_fd.h"
#include "sys/status.h"

namespace nox::sys::posix {
namespace {

constexpr wchar_t kEscapeBase = 0xDC00;  // raw byte b is kept as U+DC00 + b (b >= 0x80)

std::string JoinHost(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool Fail(std::uint32_t error) {
  SetLastError(error);
  return false;
}

// The names of the folders last searched without regard to case, by their folded form. A
// walk asks for the files of one folder one after the other by lower-cased paths (each path
// also naming the folders above), and reading a whole folder for each of them would make a
// folder of N such names cost N readings. Kept per thread while each folder is the same,
// unchanged directory; the few most recent folders stay.
struct FolderNames {
  std::string folder;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  // Both times lay well before the reading began, so any later change gives the folder a time
  // of its own (even at the two-second granularity of FAT) and a name the reading lacks is
  // truly absent; a folder changed just before is read again instead.
  bool settled = false;
  std::unordered_map<std::wstring, std::string> spellings;  // folded name -> first host name

  bool Describes(const std::string& path, const struct stat& st) const {
    return path == folder && st.st_dev == device && st.st_ino == inode && Same(st.st_mtim, modified) &&
           Same(st.st_ctim, changed);
  }
  static bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
};

constexpr std::size_t kFoldersKept = 8;
thread_local std::deque<FolderNames> t_folder_names;  // most recent first

// Reads every name of `folder`; the first of names equal but for case wins, as a search in
// listing order would find it.
const FolderNames* ReadFolderNames(const std::string& folder, const struct stat& st) {
  FolderNames names;
  timespec began{};
  clock_gettime(CLOCK_REALTIME, &began);
  constexpr time_t kTimeMargin = 3;  // seconds, above the coarsest time-stamp granularity
  names.settled = st.st_mtim.tv_sec + kTimeMargin < began.tv_sec && st.st_ctim.tv_sec + kTimeMargin < began.tv_sec;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DirectoryReader dir(fd);
  while (const char* name = dir.Next()) names.spellings.emplace(ToUpperCase(WideNameOf(name)), name);
  names.folder = folder;
  names.device = st.st_dev;
  names.inode = st.st_ino;
  names.modified = st.st_mtim;
  names.changed = st.st_ctim;
  if (t_folder_names.size() == kFoldersKept) t_folder_names.pop_back();
  t_folder_names.push_front(std::move(names));
  return &t_folder_names.front();
}

bool FindSpelling(const FolderNames& names, const std::wstring& key, std::string* found) {
  const auto hit = names.spellings.find(key);
  if (hit == names.spellings.end()) return false;
  *found = hit->second;
  return true;
}

// The spelling of `wanted` among the entries of `folder`, compared without regard to case. A
// name the kept names lack is looked for in a fresh reading unless the folder had settled
// before they were read, so that a name added within the folder's time-stamp granularity is
// still found while the names a walk asks for in vain (companions of every folder) cost one
// reading per folder. `known` is the folder's stat when the caller has it.
bool FindNameNoCase(const std::string& folder, std::wstring_view wanted, std::string* found,
                    const struct stat* known = nullptr) {
  struct stat st{};
  if (known != nullptr) {
    st = *known;
  } else if (stat(folder.c_str(), &st) != 0) {
    return false;
  }
  const std::wstring key = ToUpperCase(wanted);
  for (auto kept = t_folder_names.begin(); kept != t_folder_names.end(); ++kept) {
    if (kept->folder != folder) continue;
    const bool current = kept->Describes(folder, st);
    if (current && FindSpelling(*kept, key, found)) return true;
    if (current && kept->settled) return false;
    t_folder_names.erase(kept);
    break;
  }
  const FolderNames* names = ReadFolderNames(folder, st);
  return names != nullptr && FindSpelling(*names, key, found);
}

bool IsFolderOrLinkToFolder(const std::string& path, const struct stat& lst) {
  if (S_ISDIR(lst.st_mode)) return true;
  struct stat st{};
  return S_ISLNK(lst.st_mode) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The last folder this thread found inside its drive, with the directory its path led to: the
// files of one folder then cost one stat instead of a walk each, and the answer stands only
// while the path still leads to that same directory.
struct VerifiedFolder {
  std::string root;
  std::string folder;
  dev_t device = 0;
  ino_t inode = 0;
};
thread_local VerifiedFolder t_verified;

// Whether the folder `folder` (below the drive's root), its links followed, lies in the drive.
// The kernel answers in one walk when the path resolves beneath the root (RESOLVE_BENEATH
// refuses any step out of it), which costs far less than realpath's one readlink per
// component. Anything it refuses or cannot do (an absolute link that may still point inside,
// a kernel without openat2) is decided by realpath as before. `known` is the folder's stat
// when the caller has just taken it.
bool FolderInsideDrive(const Drive& drive, const std::string& folder, const struct stat* known = nullptr) {
  struct stat st{};
  if (t_verified.folder == folder && t_verified.root == drive.root) {
    const bool have_status = known != nullptr || stat(folder.c_str(), &st) == 0;
    if (known != nullptr) st = *known;
    if (have_status && st.st_dev == t_verified.device && st.st_ino == t_verified.inode) return true;
  }
  t_verified = {};
  // A folder itself, not a link, in a folder this thread lists lies in the drive as well: the
  // listed folder was resolved inside it when its listing began.
  const std::size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0 &&
      StatInListedFolder(std::string_view(folder).substr(0, slash), folder.substr(slash + 1), &st) &&
      S_ISDIR(st.st_mode)) {
    t_verified = {drive.root, folder, st.st_dev, st.st_ino};
    return true;
  }
  const UniqueFd root(open(drive.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root.valid()) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const std::string relative = folder.substr(drive.root.size() + 1);
    const UniqueFd found(static_cast<int>(syscall(SYS_openat2, root.get(), relative.c_str(), &how, sizeof how)));
    if (found.valid()) {
      if (fstat(found.get(), &st) == 0) t_verified = {drive.root, folder, st.st_dev, st.st_ino};
      return true;
    }
  }
  char real[PATH_MAX];
  return realpath(folder.c_str(), real) != nullptr && IsInsideDrive(drive, real);
}

bool HasForbiddenChar(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
  if (path.size() > 2 && path[1] == L':') path.remove_prefix(2);
  return path.find_first_of(L"<>:\"|?*") != std::wstring_view::npos;
}

// A path of PATH_MAX bytes or more, which no single call of the kernel takes: its folders are
// opened from the drive's root one beneath the other, none a link, and its last name is found
// without regard to case in the folder so opened. Only the walk reaches that deep, with the
// names it listed, so the folders on the way are taken as spelt.
bool ResolveLongHostPath(HostPath* result, std::wstring_view last_name) {
  FolderForChange entry;
  if (!OpenFolderForChange(*result, &entry)) {
    return Fail(LastError() == win32_error::kFileNotFound ? win32_error::kPathNotFound : LastError());
  }
  const std::string folder = result->path.substr(0, result->path.size() - entry.name.size());
  if (fstatat(entry.folder.get(), entry.name.c_str(), &result->status, AT_SYMLINK_NOFOLLOW) == 0) {
    result->exists = true;
    return true;
  }
  if (errno != ENOENT) return Fail(Win32ErrorFromErrno(errno));
  const int listed = openat(entry.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return Fail(Win32ErrorFromErrno(errno));
  DirectoryReader dir(listed);
  const std::wstring key = ToUpperCase(last_name);
  while (const char* name = dir.Next()) {
    if (ToUpperCase(WideNameOf(name)) != key) continue;
    if (fstatat(entry.folder.get(), name, &result->status, AT_SYMLINK_NOFOLLOW) != 0) break;
    result->path = folder + name;
    result->exists = true;
    return true;
  }
  result->exists = false;
  return true;
}


}  // namespace

bool IsInsideDrive(const Drive& drive, std::string_view host_path) {
  if (drive.root == "/") return true;
  return host_path.starts_with(drive.root) &&
         (host_path.size() == drive.root.size() || host_path[drive.root.size()] == '/');
}

bool ResolveHostPath(const std::wstring& path, HostPath* out) {
  DrivePath parsed;
  if (!ParseDrivePath(path, &parsed)) return Fail(HasForbiddenChar(path) ? win32_error::kInvalidName : win32_error::kPathNotFound);
  const bool verbatim = path.starts_with(L"\\\\?\\");
  if (!verbatim && !parsed.components.empty() && IsReservedDeviceName(parsed.components.back())) {
    return Fail(win32_error::kFileNotFound);
  }
  const std::shared_ptr<const DriveMap> map = CurrentDriveMap();
  const Drive* drive = FindDrive(*map, parsed.drive);
  if (drive == nullptr) return Fail(win32_error::kPathNotFound);

  HostPath result;
  result.drive = *drive;
  std::vector<std::string> names;
  for (const std::wstring& component : parsed.components) {
    if (component.find(L'/') != std::wstring::npos) return Fail(win32_error::kInvalidName);
    names.push_back(HostNameOf(component));
  }

  std::string full = drive->root;
  for (const std::string& name : names) full = JoinHost(full, name);
  if (full.size() >= PATH_MAX && !names.empty()) {
    result.path = std::move(full);
    if (!ResolveLongHostPath(&result, parsed.components.back())) return false;
    *out = std::move(result);
    return true;
  }
  // The stat of the folder that holds the last name, when it was taken and is a folder itself
  // (not a link): the checks below then need not take it again.
  struct stat folder_status{};
  bool folder_known = false;
  if (lstat(full.c_str(), &result.status) == 0) {
    result.exists = true;
    result.path = std::move(full);
  } else {
    const int full_error = errno;
    // Walk the components, falling back to a case-insensitive match where the exact one fails.
    std::string current = drive->root;
    std::size_t first = 0;
    // Most misses are a last name absent from a folder that is there as spelt: the walk then
    // starts at that folder instead of taking every folder above it again.
    if (names.size() > 1) {
      std::string folder = full.substr(0, full.rfind('/'));
      if (lstat(folder.c_str(), &folder_status) == 0 && IsFolderOrLinkToFolder(folder, folder_status)) {
        folder_known = S_ISDIR(folder_status.st_mode);
        current = std::move(folder);
        first = names.size() - 1;
      }
    }
    for (std::size_t i = first; i < names.size(); ++i) {
      const bool last = i + 1 == names.size();
      std::string candidate = JoinHost(current, names[i]);
      // The whole path was just looked up and found missing: its last name need not be again.
      bool missing = true;
      if (last && candidate == full) {
        errno = full_error;
      } else {
        missing = lstat(candidate.c_str(), &result.status) != 0;
      }
      if (missing) {
        if (errno != ENOENT) return Fail(Win32ErrorFromErrno(errno));
        std::string spelling;
        if (FindNameNoCase(current, parsed.components[i], &spelling, last && folder_known ? &folder_status : nullptr)) {
          candidate = JoinHost(current, spelling);
          if (lstat(candidate.c_str(), &result.status) != 0) return Fail(Win32ErrorFromErrno(errno));
        } else if (last) {
          current = std::move(candidate);
          break;
        } else {
          return Fail(win32_error::kPathNotFound);
        }
      }
      if (!last && !IsFolderOrLinkToFolder(candidate, result.status)) return Fail(win32_error::kPathNotFound);
      current = std::move(candidate);
      result.exists = last;
    }
    result.path = std::move(current);
  }

  // A link on the way must not lead out of the drive: deleting a host system file is never acceptable.
  if (drive->root != "/" && names.size() > 1) {
    if (!FolderInsideDrive(*drive, result.path.substr(0, result.path.rfind('/')), folder_known ? &folder_status : nullptr)) {
      return Fail(win32_error::kAccessDenied);
    }
  }
  *out = std::move(result);
  return true;
}

int OpenHostFile(const HostPath& path, int flags, mode_t mode) {
  if (path.exists && S_ISLNK(path.status.st_mode)) {
    char real[PATH_MAX];
    if (realpath(path.path.c_str(), real) == nullptr || !IsInsideDrive(path.drive, real)) {
      SetLastError(win32_error::kAccessDenied);
      return -1;
    }
  }
  // A path too long for open(2) is opened from its folder, reached beneath the drive's root,
  // and is no link: ResolveHostPath took it as such.
  FolderForChange entry;
  const bool long_path = path.path.size() >= PATH_MAX;
  if (long_path && !OpenFolderForChange(path, &entry)) return -1;
  UniqueFd fd;
  do {
    fd.Reset(long_path ? openat(entry.folder.get(), entry.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode)
                       : open(path.path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
  } while (!fd.valid() && errno == EINTR);
  if (!fd.valid()) {
    SetLastErrorFromErrno();
    return -1;
  }
  // A pipe, device or socket is never read as a file: opening it blocked, or had effects of its own.
  struct stat st{};
  if ((flags & O_DIRECTORY) == 0 && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
    SetLastError(win32_error::kAccessDenied);
    return -1;
  }
  return fd.Release();
}

std::wstring DrivePathOfHost(std::string_view host_path) {
  const std::shared_ptr<const DriveMap> map = CurrentDriveMap();
  const Drive* best = FindDrive(*map, kHostRootLetter);
  for (const Drive& d : map->drives) {
    if (IsInsideDrive(d, host_path) && d.root.size() > best->root.size()) best = &d;
  }
  std::string_view rest = host_path.substr(best->root == "/" ? 0 : best->root.size());
  std::wstring out{best->letter, L':', L'\\'};
  bool first = true;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('/'), rest.size());
    const std::string_view name = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (name.empty()) continue;
    if (!first) out += L'\\';
    out += WideNameOf(name);
    first = false;
  }
  return out;
}

std::string HostNameOf(std::wstring_view name) {
  std::string out;
  for (wchar_t wc : name) {
    const auto c = static_cast<std::uint32_t>(wc);
    if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
      out += static_cast<char>(c - kEscapeBase);
    } else if (IsMappedNameChar(c)) {
      out += static_cast<char>(c - kMappedNameBase);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += '?';
    }
  }
  return out;
}

namespace {

// UTF-8 to wide text, each byte that is not part of a character as U+DC00 plus the byte. With
// `names`, the characters no Windows name may hold take their mapped form, and the host name
// that already holds such a mapped character keeps its bytes escaped, so that no two host
// names give the same wide name.
std::wstring WideOf(std::string_view host_name, bool names) {
  std::wstring out;
  std::size_t i = 0;
  while (i < host_name.size()) {
    const auto b = static_cast<unsigned char>(host_name[i]);
    int length = 0;
    std::uint32_t c = 0;
    std::uint32_t minimum = 0;
    if (b < 0x80) {
      out += static_cast<wchar_t>(names && NeedsNameMapping(b) ? kMappedNameBase + b : b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      length = 2, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4, c = b & 0x07, minimum = 0x10000;
    }
    bool valid = length > 0 && i + length <= host_name.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto cont = static_cast<unsigned char>(host_name[i + k]);
      valid = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    valid = valid && c >= minimum && c < 0x110000 && !(c >= 0xD800 && c <= 0xDFFF) && !(names && IsMappedNameChar(c));
    if (valid) {
      out += static_cast<wchar_t>(c);
      i += length;
    } else {
      out += static_cast<wchar_t>(kEscapeBase + b);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::wstring WideNameOf(std::string_view host_name) { return WideOf(host_name, true); }

std::wstring WideTextOf(std::string_view text) { return WideOf(text, false); }

}  // namespace nox::sys::posix
