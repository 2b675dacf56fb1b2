// Signing with CryptoAPI's RSA and AES provider, the one the program verifies with on Windows,
// from the private key as a PRIVATEKEYBLOB (made from the PEM key at build time).
#define NTDDI_VERSION 0x05010300
#include "support/test_signer.h"

#include <windows.h>
#include <wincrypt.h>

#include "support/temp_folder.h"
#include "sys/path_rules.h"

namespace nox::test {
namespace {

struct Crypto {
  ~Crypto() {
    if (hash != 0) ::CryptDestroyHash(hash);
    if (key != 0) ::CryptDestroyKey(key);
    if (provider != 0) ::CryptReleaseContext(provider, 0);
  }
  HCRYPTPROV provider = 0;
  HCRYPTKEY key = 0;
  HCRYPTHASH hash = 0;
};

}  // namespace

std::string SignWithTestKey(const std::string& data, const std::wstring& key) {
  const std::string blob = ReadTestFile(JoinPath(TestKeyFolder(), key + L".msblob"));
  Crypto crypto;
  DWORD size = 0;
  if (blob.empty() || !::CryptAcquireContextW(&crypto.provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) ||
      !::CryptImportKey(crypto.provider, reinterpret_cast<const BYTE*>(blob.data()), static_cast<DWORD>(blob.size()), 0,
                        0, &crypto.key) ||
      !::CryptCreateHash(crypto.provider, CALG_SHA_256, 0, 0, &crypto.hash) ||
      !::CryptHashData(crypto.hash, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()), 0) ||
      !::CryptSignHashW(crypto.hash, AT_KEYEXCHANGE, nullptr, 0, nullptr, &size)) {
    return {};
  }
  std::string signature(size, '\0');
  if (!::CryptSignHashW(crypto.hash, AT_KEYEXCHANGE, nullptr, 0, reinterpret_cast<BYTE*>(signature.data()), &size)) {
    return {};
  }
  signature.resize(size);
  // CryptoAPI writes the signature's number in little-endian order.
  return {signature.rbegin(), signature.rend()};
}

}  // namespace nox::test
