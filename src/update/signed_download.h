// Downloads for the update: the program's own client on a thread of its own, the platform's
// downloader as the fallback, and for program files the release signature that must verify
// before anything downloaded may be started.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nox::update {

// The release public key built into the program (a DER SubjectPublicKeyInfo of an RSA-2048
// key, resource "BINARYTYPE" 230); empty in a build made without one, which then refuses
// every update.
inline constexpr int kReleaseKeyResource = 230;
std::span<const std::uint8_t> ReleasePublicKey();

// A program file's detached signature lies at its address followed by this.
inline constexpr wchar_t kSignatureSuffix[] = L".sig";

// Runs a DownloadJob of `address` into `file` on a new thread and waits for it; when it fails
// or the file is not there afterwards, tries the platform's downloader once. True when one of
// them fetched the file.
bool DownloadWithFallback(const std::wstring& address, const std::wstring& file);

// True when the signature in `signature_file` is the release key's signature of `file`.
bool HasReleaseSignature(const std::wstring& file, const std::wstring& signature_file);

// Downloads `address` into `file` and its signature beside it, and keeps the file only when
// the signature verifies. The signature file is removed in any case, a file that does not
// verify too. True when a verified file is in place.
bool DownloadSignedFile(const std::wstring& address, const std::wstring& file);

}  // namespace nox::update
