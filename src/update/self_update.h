// The version check and self-update, and the new build's side of it ("/u"). The old program
// downloads the announced build next to itself as P + "_new" (and each part of the program,
// its window module on Linux, beside that part), keeps it only when it carries the release
// signature, the announced digest and size and the announced build text, swaps them all in
// (the old files becoming their "_bak") or none, and starts the new build with "/u" and its own
// process id; the new program ends the old one and removes the backups. A program that a
// package manager installed is never replaced: it only says that a newer build is out.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/status.h"
#include "update/announcement.h"

namespace nox::update {

// UpdateState, as the page shows it.
enum UpdateState : std::int32_t {
  kUpdateChecking = 0,
  kUpdateDownloading = 1,
  kUpdateNewest = 2,
  // Also an announcement that cannot be fetched, does not verify or has expired, and a file
  // that is unsigned, wrongly signed, not the announced one or of another build.
  kUpdateDownloadFailed = 3,
  kUpdateDeclined = 4,  // also a newer build that the package manager is to install
  kUpdateSwapFailed = 5,
};

inline constexpr wchar_t kNewSuffix[] = L"_new";
inline constexpr wchar_t kBackupSuffix[] = L"_bak";

// Fetches the announcement from `address` into `config_path` with its signature
// (DownloadAnnouncement, at the present time), within the configuration's limits and until
// *stop (may be null) becomes true. kOk when *announcement holds a verified one. Otherwise the
// check ends here, and *state becomes kUpdateDownloadFailed: the page would else say
// "checking" for as long as it is open.
Status FetchAnnouncement(const std::wstring& address, const std::wstring& config_path, const std::atomic<bool>* stop,
                         std::atomic<std::int32_t>* state, Announcement* announcement);

// Compares the announced build with `own_build` as numbers, asks, downloads, checks and swaps;
// `state` follows the steps, and the download ends once *stop (may be null) becomes true.
// Returns with the state 1 only when the new build was started, which then ends this process.
void CheckVersionAndUpdate(const Announcement& announcement, const std::wstring& program_path,
                           std::wstring_view own_build, std::atomic<std::int32_t>* state,
                           const std::atomic<bool>* stop);

// The "/u PID" handling at start: ends process PID when its image is `program_path` or its
// backup, says so, and removes the backups (the program's and its parts'). kOk when an old
// program was ended; kFalse when the arguments name none that could be.
Status FinishUpdate(const std::vector<std::wstring>& arguments, const std::wstring& program_path);

}  // namespace nox::update
