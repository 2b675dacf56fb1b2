// The read-only rule on Linux: the udev rule file 80-noxwatch-read-only.rules in the system's
// rules folder (NOXWATCH_UDEV_RULES_FOLDER replaces /etc/udev/rules.d, for tests). Its text is
// the file the package ships in /usr/lib/noxwatch, embedded at build time, so that a program run
// from anywhere installs and recognises exactly that file. The program reads, writes and removes
// that one name and nothing else in the folder; a file there with other text is not in force.
#include "sys/removable_read_only_rule.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"
#include "sys/posix/unique_fd.h"
#include "sys/program_run.h"
#include "sys/resources.h"

namespace nox::sys {
namespace {

constexpr char kRuleName[] = "80-noxwatch-read-only.rules";
// TEXTTYPE 217 in src/res/resources.cmake.
constexpr int kRuleResourceId = 217;
// udevd notices changed rules by itself too, but only as events come; the reload makes the rule
// count for the very next stick.
constexpr char kUdevadm[] = "/bin/udevadm";
constexpr std::uint32_t kReloadTimeLimitMs = 10000;

std::string RulesFolder() {
  const char* configured = std::getenv("NOXWATCH_UDEV_RULES_FOLDER");
  return configured != nullptr && configured[0] == '/' ? configured : "/etc/udev/rules.d";
}

std::string RulePath() { return RulesFolder() + "/" + kRuleName; }

std::string_view RuleText() {
  const std::span<const std::uint8_t> bytes = FindResourceBytes(NamedResourceType(L"TEXTTYPE"), kRuleResourceId);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Whether the rest of `fd` is exactly `text`.
bool HoldsExactly(int fd, std::string_view text) {
  std::string content(text.size() + 1, '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t n = read(fd, content.data() + filled, content.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return std::string_view(content.data(), filled) == text;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Removes the temporary file of a write that failed with `status`, keeping its last error.
Status Discard(const std::string& temporary, Status status) {
  const std::uint32_t error = LastError();
  unlink(temporary.c_str());
  SetLastError(error);
  return status;
}

Status WriteRule() {
  if (CheckFault(FaultOp::kWriteFile)) return StatusFromWin32(LastError());
  const std::string_view text = RuleText();
  if (text.empty()) return StatusFromWin32(LastError());
  const std::string folder = RulesFolder();
  struct stat st{};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return posix::FailWith(win32_error::kPathNotFound);
  // The temporary name does not end in ".rules", so udev never reads a half-written rule.
  std::string temporary = folder + "/." + kRuleName + ".XXXXXX";
  posix::UniqueFd file(mkostemp(temporary.data(), O_CLOEXEC));
  if (!file.valid()) return posix::FailFromErrno();
  if (!WriteAll(file.get(), text) || fchmod(file.get(), 0644) != 0 || fsync(file.get()) != 0 ||
      close(file.Release()) != 0) {
    return Discard(temporary, posix::FailFromErrno());
  }
  if (CheckFault(FaultOp::kMoveFile)) return Discard(temporary, StatusFromWin32(LastError()));
  if (rename(temporary.c_str(), RulePath().c_str()) != 0) return Discard(temporary, posix::FailFromErrno());
  return kOk;
}

Status RemoveRule() {
  if (CheckFault(FaultOp::kDeleteFile)) return StatusFromWin32(LastError());
  if (unlink(RulePath().c_str()) != 0 && errno != ENOENT) return posix::FailFromErrno();
  return kOk;
}

void ReloadUdevRules() {
  std::uint32_t exit_code = 0;
  static_cast<void>(RunProgramAndWait(posix::DrivePathOfHost(kUdevadm), {L"control", L"--reload"},
                                      kReloadTimeLimitMs, &exit_code));
}

}  // namespace

ReadOnlyRule RemovableReadOnlyRule() {
  const std::string_view text = RuleText();
  const posix::UniqueFd file(open(RulePath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st{};
  if (text.empty() || !file.valid() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadOnlyRule::kOff;
  return HoldsExactly(file.get(), text) ? ReadOnlyRule::kOn : ReadOnlyRule::kOff;
}

Status SetRemovableReadOnlyRule(bool on) {
  const Status status = on ? WriteRule() : RemoveRule();
  if (Succeeded(status)) ReloadUdevRules();
  return status;
}

Status CanSetRemovableReadOnlyRule() {
  const std::string folder = RulesFolder();
  struct stat st{};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return posix::FailWith(win32_error::kPathNotFound);
  // The effective user's right, as the write or the removal would meet it; a read-only mount
  // answers EROFS.
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return posix::FailFromErrno();
  return kOk;
}

}  // namespace nox::sys
