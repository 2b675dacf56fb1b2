// Signatures by the update tests' own keys, made in the test process: an announcement names
// the loopback server's port, which is only known once the server listens.
#pragma once

#include <string>

namespace nox::test {

// The signature of `data` by the tests' key `key` ("release" or "other", made at build time in
// update_keys beside the test executable): RSA, SHA-256, PKCS#1 v1.5, as "openssl dgst -sha256
// -sign" makes it. Empty when the key cannot be used.
std::string SignWithTestKey(const std::string& data, const std::wstring& key);

// The folder of those keys, a drive path.
std::wstring TestKeyFolder();

}  // namespace nox::test
