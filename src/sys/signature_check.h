// Checking a detached signature with the platform's crypto: RSA with SHA-256 and PKCS#1 v1.5
// padding (CryptoAPI's RSA and AES provider on Windows, OpenSSL's libcrypto on Linux).
#pragma once

#include <cstdint>
#include <span>

#include "sys/status.h"

namespace nox::sys {

// kOk when `signature` is the signature of `data` made with the private half of `public_key`
// (a DER SubjectPublicKeyInfo of an RSA key of at least 2,048 bits); a failure otherwise,
// also for a key that cannot be read.
Status VerifyRsaSha256Signature(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> data,
                                std::span<const std::uint8_t> signature);

}  // namespace nox::sys
