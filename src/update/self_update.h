// The version check and self-update, and the new build's side of it ("/u"). The old program
// downloads the announced build next to itself as P + "_new", keeps it only when it carries the
// release signature and the announced build text, swaps it in (the old file becoming P + "_bak")
// and starts it with "/u" and its own process id; the new program ends the old one and removes
// the backup.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nox::update {

// UpdateState, as the page shows it.
enum UpdateState : std::int32_t {
  kUpdateChecking = 0,
  kUpdateDownloading = 1,
  kUpdateNewest = 2,
  kUpdateDownloadFailed = 3,  // also a file that is unsigned, wrongly signed or of another build
  kUpdateDeclined = 4,
  kUpdateSwapFailed = 5,
};

inline constexpr wchar_t kNewSuffix[] = L"_new";
inline constexpr wchar_t kBackupSuffix[] = L"_bak";

// Fetches the configuration into `config_path`: the program's own client, then the platform's
// downloader. 1 when the file is there, else 0.
int DownloadConfiguration(const std::wstring& address, const std::wstring& config_path);

// Compares the configured "Build" with `own_build`, asks, downloads, checks and swaps; `state`
// follows the steps. Returns with the state 1 only when the new build was started, which then
// ends this process.
void CheckVersionAndUpdate(const std::wstring& config_path, const std::wstring& program_path,
                           std::wstring_view own_build, std::atomic<std::int32_t>* state);

// The "/u PID" handling at start: ends process PID when its image is `program_path` or its
// backup, says so, and removes the backup. 1 when an old program was ended, else 0.
int FinishUpdate(const std::vector<std::wstring>& arguments, const std::wstring& program_path);

}  // namespace nox::update
