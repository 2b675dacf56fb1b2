// Special folders on Linux: the folders of the Windows installation that NOXWATCH_WINDOWS
// names, found at their standard places beside its Windows folder (the folder that holds it is
// the installation's drive root on a real disk). Where Windows versions differ, each folder
// lists its places from the newest layout to Windows XP's, and the first that exists wins.
#include "sys/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"
#include "sys/system_paths.h"

namespace nox::sys {
namespace {

struct Location {
  SpecialFolder folder;
  bool in_profile;                 // places below the user's profile, else below the root
  std::wstring_view places[3];     // newest layout first; unused places are empty
};

// A 32-bit program on 64-bit Windows is given the x86 program folders, so those come first.
// Windows 8 renamed the internet cache folder.
constexpr Location kLocations[] = {
    {SpecialFolder::kProgramFiles, false, {L"Program Files (x86)", L"Program Files"}},
    {SpecialFolder::kProgramFilesCommon, false, {L"Program Files (x86)\\Common Files", L"Program Files\\Common Files"}},
    {SpecialFolder::kCommonAppData, false, {L"ProgramData", L"Documents and Settings\\All Users\\Application Data"}},
    {SpecialFolder::kCommonDesktop, false, {L"Users\\Public\\Desktop", L"Documents and Settings\\All Users\\Desktop"}},
    {SpecialFolder::kCommonStartMenu, false,
     {L"ProgramData\\Microsoft\\Windows\\Start Menu", L"Documents and Settings\\All Users\\Start Menu"}},
    {SpecialFolder::kCommonPrograms, false,
     {L"ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
      L"Documents and Settings\\All Users\\Start Menu\\Programs"}},
    {SpecialFolder::kCommonStartup, false,
     {L"ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
      L"Documents and Settings\\All Users\\Start Menu\\Programs\\Startup"}},
    {SpecialFolder::kDesktop, true, {L"Desktop"}},
    {SpecialFolder::kAppData, true, {L"AppData\\Roaming", L"Application Data"}},
    {SpecialFolder::kStartMenu, true, {L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu", L"Start Menu"}},
    {SpecialFolder::kPrograms, true,
     {L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", L"Start Menu\\Programs"}},
    {SpecialFolder::kStartup, true,
     {L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup", L"Start Menu\\Programs\\Startup"}},
    {SpecialFolder::kInternetCache, true,
     {L"AppData\\Local\\Microsoft\\Windows\\INetCache", L"AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files",
      L"Local Settings\\Temporary Internet Files"}},
};

Status FirstExisting(const std::wstring& base, const std::wstring_view (&places)[3], std::wstring* path) {
  for (const std::wstring_view place : places) {
    if (place.empty()) continue;
    std::wstring candidate = JoinPath(base, place);
    if (IsDirectoryPath(candidate)) {
      *path = std::move(candidate);
      return kOk;
    }
  }
  return posix::FailWith(win32_error::kPathNotFound);
}

Status FindProfile(const std::wstring& root, std::wstring* path) {
  std::wstring name;
  const Status status = GetLogonName(&name);
  if (Failed(status)) return status;
  const std::wstring places[] = {JoinPath(L"Users", name), JoinPath(L"Documents and Settings", name)};
  return FirstExisting(root, {places[0], places[1], {}}, path);
}

}  // namespace

Status GetSpecialFolder(SpecialFolder folder, std::wstring* path) {
  std::wstring windows;
  Status status = GetWindowsFolder(&windows);
  if (Failed(status)) return status;
  const std::wstring root(ParentPart(windows));
  if (folder == SpecialFolder::kProfile) return FindProfile(root, path);

  for (const Location& location : kLocations) {
    if (location.folder != folder) continue;
    if (!location.in_profile) return FirstExisting(root, location.places, path);
    std::wstring profile;
    status = FindProfile(root, &profile);
    if (Failed(status)) return status;
    return FirstExisting(profile, location.places, path);
  }
  return posix::FailWith(win32_error::kInvalidParameter);
}

Status GetLogonName(std::wstring* name) {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  const int error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
  if (error != 0) return posix::FailWith(posix::Win32ErrorFromErrno(error));
  if (found == nullptr) return posix::FailWith(win32_error::kFileNotFound);
  *name = posix::WideTextOf(entry.pw_name);
  return kOk;
}

}  // namespace nox::sys
