// Signatures through OpenSSL's EVP interface.
#include "sys/signature_check.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace nox::sys {
namespace {
constexpr int kMinKeyBits = 2048;
constexpr Status kBadSignature = static_cast<Status>(0x80090006u);  // NTE_BAD_SIGNATURE
constexpr Status kBadKey = static_cast<Status>(0x80090003u);        // NTE_BAD_KEY
}  // namespace

Status VerifyRsaSha256Signature(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> data,
                                std::span<const std::uint8_t> signature) {
  const unsigned char* key_bytes = public_key.data();
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      d2i_PUBKEY(nullptr, &key_bytes, static_cast<long>(public_key.size())), EVP_PKEY_free);
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key.get()) < kMinKeyBits) {
    return kBadKey;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context) return kOutOfMemory;
  if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return kBadKey;
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), data.data(), data.size()) == 1 ? kOk
                                                                                                           : kBadSignature;
}

}  // namespace nox::sys
