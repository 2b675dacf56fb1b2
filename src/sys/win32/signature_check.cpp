// Signatures through CryptoAPI: the RSA and AES provider, which Windows XP SP3 has, is the
// one that knows SHA-256. The headers declare SHA-256 only from XP SP3 on, which is therefore
// the version this file is written for.
#define NTDDI_VERSION 0x05010300
#include "sys/signature_check.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

constexpr DWORD kMinKeyBits = 2048;

class Provider {
 public:
  ~Provider() {
    if (hash_ != 0) ::CryptDestroyHash(hash_);
    if (key_ != 0) ::CryptDestroyKey(key_);
    if (provider_ != 0) ::CryptReleaseContext(provider_, 0);
  }
  HCRYPTPROV provider_ = 0;
  HCRYPTKEY key_ = 0;
  HCRYPTHASH hash_ = 0;
};

}  // namespace

Status VerifyRsaSha256Signature(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> data,
                                std::span<const std::uint8_t> signature) {
  CERT_PUBLIC_KEY_INFO* info = nullptr;
  DWORD info_size = 0;
  if (!::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, public_key.data(),
                             static_cast<DWORD>(public_key.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &info,
                             &info_size)) {
    return static_cast<Status>(NTE_BAD_KEY);
  }
  Provider crypto;
  const bool imported =
      ::CryptAcquireContextW(&crypto.provider_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
      ::CryptImportPublicKeyInfo(crypto.provider_, X509_ASN_ENCODING, info, &crypto.key_);
  ::LocalFree(info);
  if (!imported) return win32::LastErrorStatus();
  DWORD bits = 0;
  DWORD bits_size = sizeof bits;
  if (!::CryptGetKeyParam(crypto.key_, KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &bits_size, 0) || bits < kMinKeyBits) {
    return static_cast<Status>(NTE_BAD_KEY);
  }
  if (!::CryptCreateHash(crypto.provider_, CALG_SHA_256, 0, 0, &crypto.hash_)) return win32::LastErrorStatus();
  // CryptHashData takes a DWORD length; a program file is hashed in pieces to be safe.
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    const std::size_t length = data.size() - at < kPiece ? data.size() - at : kPiece;
    if (!::CryptHashData(crypto.hash_, data.data() + at, static_cast<DWORD>(length), 0)) return win32::LastErrorStatus();
  }
  // CryptoAPI keeps the signature's big number in little-endian order.
  std::vector<BYTE> reversed(signature.rbegin(), signature.rend());
  if (!::CryptVerifySignatureW(crypto.hash_, reversed.data(), static_cast<DWORD>(reversed.size()), crypto.key_,
                               nullptr, 0)) {
    return win32::LastErrorStatus();
  }
  return kOk;
}

}  // namespace nox::sys
