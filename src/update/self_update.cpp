#include "update/self_update.h"

#include <chrono>

#include "sys/clock.h"
#include "sys/files.h"
#include "sys/package_owner.h"
#include "sys/processes.h"
#include "sys/program_build.h"
#include "sys/program_parts.h"
#include "sys/program_start.h"
#include "sys/prompts.h"
#include "sys/runnable_file.h"
#include "text/catalogue.h"
#include "update/signed_download.h"

namespace nox::update {
namespace {

// The prompts' keys in the catalogue. The packaged notice names the build: the package
// manager, not the program, replaces a packaged install.
constexpr char kUpdateCaption[] = "update.caption";
constexpr char kUpdateQuestion[] = "update.question";
constexpr char kUpdatedNotice[] = "update.updated";
constexpr char kPackagedNotice[] = "update.packaged";

// The ended program's file stays locked until the system has let go of it.
constexpr std::uint32_t kBackupRemoveTries = 100;
constexpr std::uint32_t kBackupRemovePauseMs = 50;

// A decimal process id as the C run-time reads one (digits up to the first other character);
// 0 for anything else.
std::uint32_t ParseProcessId(const std::wstring& text) {
  std::uint64_t value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - L'0');
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

// The new build is acceptable only as the announced file that carries the announced build text.
bool DownloadNewBuild(const AnnouncedFile& announced, const std::wstring& file, const std::wstring& build,
                      const std::atomic<bool>* stop) {
  if (Failed(DownloadSignedFile(announced, file, stop))) return false;
  std::wstring carried;
  if (Failed(sys::ReadProgramBuild(file, &carried)) || carried != build || Failed(sys::MakeRunnable(file))) {
    static_cast<void>(sys::RemoveFile(file));
    return false;
  }
  return true;
}

// Each target's "_new" replaces it, the target becoming its "_bak"; when any move fails, every
// move made is undone, so that the program's files stay of one build. The "_new" files are gone
// afterwards either way.
bool SwapIn(const std::vector<std::wstring>& targets) {
  std::size_t backed_up = 0;
  while (backed_up < targets.size() &&
         Succeeded(sys::MoveFileTo(targets[backed_up], targets[backed_up] + kBackupSuffix, false))) {
    ++backed_up;
  }
  std::size_t placed = 0;
  while (backed_up == targets.size() && placed < targets.size() &&
         Succeeded(sys::MoveFileTo(targets[placed] + kNewSuffix, targets[placed], false))) {
    ++placed;
  }
  if (placed == targets.size()) return true;
  // A program file must never vanish: the old ones go back.
  for (std::size_t i = placed; i-- > 0;) static_cast<void>(sys::MoveFileTo(targets[i], targets[i] + kNewSuffix, false));
  for (std::size_t i = backed_up; i-- > 0;) static_cast<void>(sys::MoveFileTo(targets[i] + kBackupSuffix, targets[i], false));
  for (const std::wstring& target : targets) static_cast<void>(sys::RemoveFile(target + kNewSuffix));
  return false;
}

bool EndOldProgram(std::uint32_t id, const std::wstring& program_path) {
  if (id == sys::CurrentProcessId()) return false;
  // Its file was renamed to the backup while it ran; the system may still name the old path.
  return Succeeded(sys::EndProcessIfImage(id, program_path + kBackupSuffix)) ||
         Succeeded(sys::EndProcessIfImage(id, program_path));
}

void RemoveBackup(const std::wstring& backup) {
  for (std::uint32_t attempt = 0; attempt < kBackupRemoveTries; ++attempt) {
    if (Succeeded(sys::RemoveFile(backup)) || !sys::PathExists(backup)) return;
    sys::SleepMilliseconds(kBackupRemovePauseMs);
  }
}

}  // namespace

Status FetchAnnouncement(const std::wstring& address, const std::wstring& config_path, const std::atomic<bool>* stop,
                         std::atomic<std::int32_t>* state, Announcement* announcement) {
  const Status fetched =
      DownloadAnnouncement(address, config_path, stop, std::chrono::system_clock::now(), announcement);
  if (Failed(fetched)) *state = kUpdateDownloadFailed;
  return fetched;
}

void CheckVersionAndUpdate(const Announcement& announcement, const std::wstring& program_path,
                           std::wstring_view own_build, std::atomic<std::int32_t>* state,
                           const std::atomic<bool>* stop) {
  // Only a larger number is newer: an older build, validly signed, is never offered.
  std::uint64_t own_number = 0;
  if (!ParseBuildNumber(own_build, &own_number) || announcement.build_number <= own_number) {
    *state = kUpdateNewest;
    return;
  }
  if (sys::IsOwnedByPackage(program_path)) {
    sys::ShowPrompt(text::Format(kPackagedNotice, {announcement.build}), text::Text(kUpdateCaption),
                    sys::kPromptOk | sys::kPromptIconInformation);
    *state = kUpdateDeclined;
    return;
  }
  if (sys::ShowPrompt(text::Text(kUpdateQuestion), text::Text(kUpdateCaption),
                      sys::kPromptYesNo | sys::kPromptIconQuestion) != sys::kAnswerYes) {
    *state = kUpdateDeclined;
    return;
  }
  *state = kUpdateDownloading;
  // The program first, then its parts: on Linux the window module, which the new build would
  // refuse were it left of the old one.
  std::vector<std::wstring> targets = {program_path};
  for (const std::wstring& part : sys::FindProgramParts(program_path)) targets.push_back(part);
  for (const std::wstring& target : targets) {
    static_cast<void>(sys::RemoveFile(target + kBackupSuffix));
    static_cast<void>(sys::RemoveFile(target + kNewSuffix));
  }
  bool downloaded = DownloadNewBuild(announcement.program, program_path + kNewSuffix, announcement.build, stop);
  for (std::size_t i = 1; downloaded && i < targets.size(); ++i) {
    downloaded = Succeeded(DownloadSignedFile(announcement.window_module, targets[i] + kNewSuffix, stop));
  }
  if (!downloaded) {
    for (const std::wstring& target : targets) static_cast<void>(sys::RemoveFile(target + kNewSuffix));
    *state = kUpdateDownloadFailed;
    return;
  }
  if (!SwapIn(targets)) {
    *state = kUpdateSwapFailed;
    return;
  }
  if (sys::PathExists(program_path)) {
    static_cast<void>(sys::StartProgram(program_path, {L"/u", std::to_wstring(sys::CurrentProcessId())}, true));
  }
}

Status FinishUpdate(const std::vector<std::wstring>& arguments, const std::wstring& program_path) {
  if (arguments.size() <= 2) return kFalse;
  Status ended = kFalse;
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != L"/u") continue;
    const std::uint32_t id = ParseProcessId(arguments[i + 1]);
    // 0 is the idle process and 4 the system; neither is ever ours.
    if (id == 0 || id == 4) return kFalse;
    if (!EndOldProgram(id, program_path)) continue;
    sys::ShowPrompt(text::Text(kUpdatedNotice), text::Text(kUpdateCaption), sys::kPromptOk);
    RemoveBackup(program_path + kBackupSuffix);
    for (const std::wstring& part : sys::FindProgramParts(program_path)) RemoveBackup(part + kBackupSuffix);
    ended = kOk;
  }
  return ended;
}

}  // namespace nox::update
