// Signing with OpenSSL, the same library the program verifies with on Linux.
#include "support/test_signer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "support/temp_folder.h"
#include "sys/path_rules.h"

namespace nox::test {

std::string SignWithTestKey(const std::string& data, const std::wstring& key) {
  const std::string pem = ReadTestFile(JoinPath(TestKeyFolder(), key + L".pem"));
  // The BIO reads straight from `pem` without copying it, so `pem` must outlive it.
  std::unique_ptr<BIO, decltype(&BIO_free)> source(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!source) return {};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> private_key(
      PEM_read_bio_PrivateKey(source.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // With no padding set, an RSA key signs with PKCS#1 v1.5. A key that did not parse is null and
  // ends here.
  if (!private_key || !context ||
      EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, private_key.get()) != 1) {
    return {};
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t size = 0;
  // With no buffer, the call only gives the largest size the signature can have.
  if (EVP_DigestSign(context.get(), nullptr, &size, bytes, data.size()) != 1) return {};
  std::string signature(size, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, bytes, data.size()) != 1) {
    return {};
  }
  // The second call set `size` to the bytes really written, which may be fewer than the buffer
  // holds.
  signature.resize(size);
  return signature;
}

}  // namespace nox::test
