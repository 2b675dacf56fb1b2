// The update announcement ("udconf.ini"): what a release announces, read only from bytes whose
// detached signature by the release key verifies, and only until the expiry it names.
//
//   [Announcement]
//   Expires=2026-03-01T00:00:00Z        the end of its validity, UTC
//   [MyUpDate]
//   Build=0908214                       the build text, digits: newer only as a larger number
//   Exe=<address>  ExeSha256=<64 hex>  ExeSize=<bytes>           the program file
//   Window=<address>  WindowSha256=...  WindowSize=...          its window module, where it has one
//   [UpDate]
//   Exe=, Dll=, Cfg= with their Sha256 and Size keys           the rescue tool's three files
//
// Each file is bound to its own key: a file is kept only when its bytes have the digest and
// size announced for that key.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "detect/sha256.h"
#include "sys/status.h"

namespace nox::update {

struct AnnouncedFile {
  std::wstring address;
  Sha256Digest sha256{};
  std::uint64_t size = 0;
  // Address, digest and a size up to the program files' ceiling are all there; a file announced
  // without them is never downloaded.
  bool complete = false;
};

// The rescue tool's files in [UpDate], in the order of their keys: Exe, Dll, Cfg.
inline constexpr std::size_t kRescueFileCount = 3;

struct Announcement {
  std::wstring build;
  std::uint64_t build_number = 0;
  AnnouncedFile program;
  AnnouncedFile window_module;
  std::array<AnnouncedFile, kRescueFileCount> rescue_files;
  std::chrono::system_clock::time_point expires;
};

// The number a build text stands for: one to eighteen decimal digits and nothing else.
bool ParseBuildNumber(std::wstring_view text, std::uint64_t* number);

// Fills *announcement from `text` when `signature` is the signature of exactly these bytes by
// `release_key`, the announcement has not expired at `now` and its Build is a number; kFail
// otherwise (also for an empty key), and then nothing of `text` was read.
Status ReadAnnouncement(std::span<const std::uint8_t> text, std::span<const std::uint8_t> signature,
                        std::span<const std::uint8_t> release_key, std::chrono::system_clock::time_point now,
                        Announcement* announcement);

}  // namespace nox::update
