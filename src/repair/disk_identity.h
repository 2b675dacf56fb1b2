// The disk identity number that the machine-named worm derives its names from: a sum over the
// first disk's ATA IDENTIFY words (serial number, firmware and model among them), printed as a
// signed decimal number.
#pragma once

#include <string>

#include "sys/disk_identity.h"

namespace nox {

// ((w[1] + w[3] + w[6] + w[21]) << 16) + w[10..19] + w[23..26] + w[27..46], in 32-bit
// arithmetic with wrap-around, as signed decimal text. Defined for every set of words.
std::wstring DiskIdentityText(const sys::AtaIdentity& words);

// The number of the first physical disk; the empty text when the disk cannot be asked
// (no administrator rights, no ATA disk).
std::wstring GetDiskIdentityNumber();

}  // namespace nox
