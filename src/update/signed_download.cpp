#include "update/signed_download.h"

#include <chrono>
#include <thread>
#include <vector>

#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/resources.h"
#include "sys/signature_check.h"
#include "sys/url_download.h"
#include "update/http_download.h"

namespace nox::update {
namespace {

bool ReadFileBytes(const std::wstring& path, std::vector<std::uint8_t>* bytes) {
  std::uint64_t size = 0;
  sys::File file = sys::File::OpenToRead(path, sys::kShareRead, &size);
  if (!file.IsOpen() || size > kMaxProgramFileBytes) return false;
  bytes->resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes->size()) {
    std::size_t read = 0;
    if (Failed(file.Read(bytes->data() + done, bytes->size() - done, &read)) || read == 0) return false;
    done += read;
  }
  return true;
}

}  // namespace

std::span<const std::uint8_t> ReleasePublicKey() {
  return sys::FindResourceBytes(sys::NamedResourceType(L"BINARYTYPE"), kReleaseKeyResource);
}

Status DownloadWithFallback(const std::wstring& address, const std::wstring& file, const sys::DownloadLimits& limits) {
  const auto start = std::chrono::steady_clock::now();
  Status result = kFail;
  std::thread download([&result, &limits, job = MakeDownloadJob(sys::WideToAnsi(address), sys::WideToAnsi(file))] {
    result = RunDownloadJob(job, limits);
  });
  download.join();
  // A failed download may leave an older file of the same name in place.
  if (Succeeded(result) && sys::PathExists(file)) return kOk;
  // The two downloaders share one time limit, so that the fallback cannot double it.
  sys::DownloadLimits rest = limits;
  rest.time -= std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  if (rest.time.count() <= 0 || (limits.stop != nullptr && limits.stop->load())) return Failed(result) ? result : kFail;
  if (const Status fallback = sys::DownloadUrlToFile(address, file, rest); Failed(fallback)) return fallback;
  return sys::PathExists(file) ? kOk : StatusFromWin32(win32_error::kFileNotFound);
}

bool HasReleaseSignature(const std::wstring& file, const std::wstring& signature_file) {
  const std::span<const std::uint8_t> key = ReleasePublicKey();
  if (key.empty()) return false;
  std::vector<std::uint8_t> content;
  std::vector<std::uint8_t> signature;
  if (!ReadFileBytes(file, &content) || !ReadFileBytes(signature_file, &signature)) return false;
  return Succeeded(sys::VerifyRsaSha256Signature(key, content, signature));
}

Status DownloadAnnouncement(const std::wstring& address, const std::wstring& file, const std::atomic<bool>* stop,
                            std::chrono::system_clock::time_point now, Announcement* announcement) {
  const std::wstring signature_file = file + kSignatureSuffix;
  static_cast<void>(sys::RemoveFile(signature_file));
  std::vector<std::uint8_t> text;
  std::vector<std::uint8_t> signature;
  const bool read =
      Succeeded(DownloadWithFallback(address, file, {kMaxConfigurationBytes, kConfigurationTimeLimit, stop})) &&
      Succeeded(DownloadWithFallback(address + kSignatureSuffix, signature_file,
                                     {kMaxSignatureBytes, kSignatureTimeLimit, stop})) &&
      ReadFileBytes(file, &text) && ReadFileBytes(signature_file, &signature) &&
      Succeeded(ReadAnnouncement(text, signature, ReleasePublicKey(), now, announcement));
  static_cast<void>(sys::RemoveFile(signature_file));
  if (!read) static_cast<void>(sys::RemoveFile(file));
  return read ? kOk : kFail;
}

Status DownloadSignedFile(const AnnouncedFile& announced, const std::wstring& file, const std::atomic<bool>* stop) {
  if (!announced.complete) return kInvalidArg;
  const std::wstring signature_file = file + kSignatureSuffix;
  static_cast<void>(sys::RemoveFile(signature_file));
  const std::span<const std::uint8_t> key = ReleasePublicKey();
  std::vector<std::uint8_t> content;
  std::vector<std::uint8_t> signature;
  // The signature and the digest are checked on the same bytes, read once.
  const bool verified =
      !key.empty() &&
      Succeeded(DownloadWithFallback(announced.address, file, {announced.size, kProgramFileTimeLimit, stop})) &&
      Succeeded(DownloadWithFallback(announced.address + kSignatureSuffix, signature_file,
                                     {kMaxSignatureBytes, kSignatureTimeLimit, stop})) &&
      ReadFileBytes(file, &content) && ReadFileBytes(signature_file, &signature) && content.size() == announced.size &&
      Sha256Of(content) == announced.sha256 && Succeeded(sys::VerifyRsaSha256Signature(key, content, signature));
  static_cast<void>(sys::RemoveFile(signature_file));
  if (!verified) static_cast<void>(sys::RemoveFile(file));
  return verified ? kOk : kFail;
}

}  // namespace nox::update
