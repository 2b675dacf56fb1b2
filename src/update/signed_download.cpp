#include "update/signed_download.h"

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

// A program file is a few megabytes; anything far larger is no build of ours.
constexpr std::uint64_t kMaxSignedFileBytes = 64u << 20;

bool ReadFileBytes(const std::wstring& path, std::vector<std::uint8_t>* bytes) {
  std::uint64_t size = 0;
  sys::File file = sys::File::OpenToRead(path, sys::kShareRead, &size);
  if (!file.IsOpen() || size > kMaxSignedFileBytes) return false;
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

bool DownloadWithFallback(const std::wstring& address, const std::wstring& file) {
  int result = 0;
  std::thread download([&result, job = MakeDownloadJob(sys::WideToAnsi(address), sys::WideToAnsi(file))] {
    result = RunDownloadJob(job);
  });
  download.join();
  // A failed download may leave an older file of the same name in place.
  if (result == 1 && sys::PathExists(file)) return true;
  return Succeeded(sys::DownloadUrlToFile(address, file)) && sys::PathExists(file);
}

bool HasReleaseSignature(const std::wstring& file, const std::wstring& signature_file) {
  const std::span<const std::uint8_t> key = ReleasePublicKey();
  if (key.empty()) return false;
  std::vector<std::uint8_t> content;
  std::vector<std::uint8_t> signature;
  if (!ReadFileBytes(file, &content) || !ReadFileBytes(signature_file, &signature)) return false;
  return Succeeded(sys::VerifyRsaSha256Signature(key, content, signature));
}

bool DownloadSignedFile(const std::wstring& address, const std::wstring& file) {
  const std::wstring signature_file = file + kSignatureSuffix;
  static_cast<void>(sys::RemoveFile(signature_file));
  const bool verified = DownloadWithFallback(address, file) &&
                        DownloadWithFallback(address + kSignatureSuffix, signature_file) &&
                        HasReleaseSignature(file, signature_file);
  static_cast<void>(sys::RemoveFile(signature_file));
  if (!verified) static_cast<void>(sys::RemoveFile(file));
  return verified;
}

}  // namespace nox::update
