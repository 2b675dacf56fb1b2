// The first physical disk's ATA IDENTIFY data: 256 little-endian words naming its serial
// number, firmware and model. Windows asks the disk through the SMART interface of
// "\\.\PhysicalDrive0"; Linux through the kernel's drive identity ioctl or an ATA pass-through
// command on the first disk that answers. Both need administrator rights and an ATA disk.
#pragma once

#include <array>
#include <cstdint>

#include "sys/status.h"

namespace nox::sys {

using AtaIdentity = std::array<std::uint16_t, 256>;

// Fails, leaving *words alone, when no disk can be opened or none answers the command.
Status ReadAtaIdentity(AtaIdentity* words);

}  // namespace nox::sys
