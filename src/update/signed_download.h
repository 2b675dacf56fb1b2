// Downloads for the update: the program's own client on a thread of its own, the platform's
// downloader as the fallback, and the release signature that must verify before anything
// downloaded is read or started: the announcement's own, and for each file it names also the
// digest and size it announces.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "sys/status.h"
#include "sys/url_download.h"
#include "update/announcement.h"

namespace nox::update {

// What each download of the update may take, by what it fetches. The configuration is a few
// lines of text; a program file (the program itself, the rescue tool's files) is limited to
// the size its announcement gives, which may not pass this ceiling (a few megabytes are ours);
// a signature is 256 bytes.
inline constexpr std::uint64_t kMaxConfigurationBytes = 64u << 10;
inline constexpr std::chrono::seconds kConfigurationTimeLimit{60};
inline constexpr std::uint64_t kMaxProgramFileBytes = 64u << 20;
inline constexpr std::chrono::minutes kProgramFileTimeLimit{5};
inline constexpr std::uint64_t kMaxSignatureBytes = 4u << 10;
inline constexpr std::chrono::seconds kSignatureTimeLimit{60};

// The release public key built into the program (a DER SubjectPublicKeyInfo of an RSA-2048
// key, resource "BINARYTYPE" 230); empty in a build made without one, which then refuses
// every update.
inline constexpr int kReleaseKeyResource = 230;
std::span<const std::uint8_t> ReleasePublicKey();

// A file's detached signature (the announcement's too) lies at its address followed by this.
inline constexpr wchar_t kSignatureSuffix[] = L".sig";

// Runs a DownloadJob of `address` into `file` on a new thread and waits for it; when it fails
// or the file is not there afterwards, tries the platform's downloader once, in the time the
// first left of `limits`. kOk when one of them fetched the file; else the failure of the
// fallback, or of the first when no time was left for another.
Status DownloadWithFallback(const std::wstring& address, const std::wstring& file, const sys::DownloadLimits& limits);

// True when the signature in `signature_file` is the release key's signature of `file`.
bool HasReleaseSignature(const std::wstring& file, const std::wstring& signature_file);

// Downloads the announcement at `address` into `file` and its signature beside it, within the
// configuration's limits and until *stop (may be null) becomes true, and reads it
// (ReadAnnouncement, against the release key and the time `now`). The signature file is
// removed in any case, an announcement that cannot be read too. kOk when *announcement holds
// a verified announcement.
Status DownloadAnnouncement(const std::wstring& address, const std::wstring& file, const std::atomic<bool>* stop,
                            std::chrono::system_clock::time_point now, Announcement* announcement);

// Downloads the `announced` file into `file` and its signature beside it, the file limited to
// its announced size, until *stop (may be null) becomes true, and keeps the file only when the
// signature verifies and the file has the announced size and digest. An incomplete entry
// fetches nothing. The signature file is removed in any case, a file that is not kept too.
// kOk when a verified file is in place.
Status DownloadSignedFile(const AnnouncedFile& announced, const std::wstring& file, const std::atomic<bool>* stop);

}  // namespace nox::update
