#include "update/self_update.h"

#include "sys/clock.h"
#include "sys/files.h"
#include "sys/processes.h"
#include "sys/program_build.h"
#include "sys/program_start.h"
#include "sys/prompts.h"
#include "sys/runnable_file.h"
#include "update/signed_download.h"
#include "update/update_config.h"

namespace nox::update {
namespace {

constexpr wchar_t kUpdateCaption[] = L"自更新通知";
constexpr wchar_t kUpdateQuestion[] = L"U盘专杀检测到新版本，是否更新？";
constexpr wchar_t kUpdatedNotice[] = L"当前专杀升级为最新版本！";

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

// The new build is acceptable only with the release signature and the announced build text.
bool DownloadNewBuild(const std::wstring& address, const std::wstring& file, const std::wstring& build) {
  if (!DownloadSignedFile(address, file)) return false;
  std::wstring carried;
  if (Failed(sys::ReadProgramBuild(file, &carried)) || carried != build || Failed(sys::MakeRunnable(file))) {
    static_cast<void>(sys::RemoveFile(file));
    return false;
  }
  return true;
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

int DownloadConfiguration(const std::wstring& address, const std::wstring& config_path) {
  return DownloadWithFallback(address, config_path) ? 1 : 0;
}

void CheckVersionAndUpdate(const std::wstring& config_path, const std::wstring& program_path,
                           std::wstring_view own_build, std::atomic<std::int32_t>* state) {
  const std::wstring build = ReadConfigValue(config_path, L"MyUpDate", L"Build");
  if (build == own_build) {
    *state = kUpdateNewest;
    return;
  }
  const std::wstring address = ReadConfigValue(config_path, L"MyUpDate", L"Exe");
  if (sys::ShowPrompt(kUpdateQuestion, kUpdateCaption, sys::kPromptYesNo | sys::kPromptIconQuestion) !=
      sys::kAnswerYes) {
    *state = kUpdateDeclined;
    return;
  }
  *state = kUpdateDownloading;
  const std::wstring new_file = program_path + kNewSuffix;
  const std::wstring backup = program_path + kBackupSuffix;
  static_cast<void>(sys::RemoveFile(backup));
  static_cast<void>(sys::RemoveFile(new_file));
  // A build without the release key can verify nothing, so it fetches nothing either.
  if (ReleasePublicKey().empty() || !DownloadNewBuild(address, new_file, build)) {
    *state = kUpdateDownloadFailed;
    return;
  }
  if (Failed(sys::MoveFileTo(program_path, backup, false))) {
    static_cast<void>(sys::RemoveFile(new_file));
    *state = kUpdateSwapFailed;
    return;
  }
  if (Failed(sys::MoveFileTo(new_file, program_path, false))) {
    // The program file must never vanish: the old one goes back.
    static_cast<void>(sys::MoveFileTo(backup, program_path, false));
    static_cast<void>(sys::RemoveFile(new_file));
    *state = kUpdateSwapFailed;
    return;
  }
  if (sys::PathExists(program_path)) {
    static_cast<void>(sys::StartProgram(program_path, {L"/u", std::to_wstring(sys::CurrentProcessId())}, true));
  }
}

int FinishUpdate(const std::vector<std::wstring>& arguments, const std::wstring& program_path) {
  if (arguments.size() <= 2) return 0;
  int ended = 0;
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != L"/u") continue;
    const std::uint32_t id = ParseProcessId(arguments[i + 1]);
    // 0 is the idle process and 4 the system; neither is ever ours.
    if (id == 0 || id == 4) return 0;
    if (!EndOldProgram(id, program_path)) continue;
    sys::ShowPrompt(kUpdatedNotice, kUpdateCaption, sys::kPromptOk);
    RemoveBackup(program_path + kBackupSuffix);
    ended = 1;
  }
  return ended;
}

}  // namespace nox::update
