// ATA IDENTIFY data through the disk driver's SMART interface, which plain disk drivers of
// every Windows version since 2000 answer for ATA disks.
#include "sys/disk_identity.h"

#include <windows.h>
#include <winioctl.h>

#include <cstddef>

#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

constexpr std::uint8_t kAtapiDeviceBit = 0x10;      // in the IDE device map: an ATAPI device
constexpr std::uint8_t kDriveHeadMaster = 0xA0;
constexpr std::size_t kIdentitySize = 512;
// The command block without its one-byte data buffer, which the driver does not read.
constexpr DWORD kCommandSize = sizeof(SENDCMDINPARAMS) - 1;
constexpr std::size_t kReplyHeaderSize = offsetof(SENDCMDOUTPARAMS, bBuffer);
static_assert(kCommandSize == 32 && kReplyHeaderSize == 16, "the driver's packed layout");

}  // namespace

Status ReadAtaIdentity(AtaIdentity* words) {
  win32::UniqueHandle disk(::CreateFileW(L"\\\\.\\PhysicalDrive0", GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (disk.get() == INVALID_HANDLE_VALUE) return win32::LastErrorStatus();

  GETVERSIONINPARAMS version{};
  DWORD returned = 0;
  if (!::DeviceIoControl(disk.get(), SMART_GET_VERSION, nullptr, 0, &version, sizeof version, &returned, nullptr)) {
    return win32::LastErrorStatus();
  }
  if (version.bIDEDeviceMap == 0) return win32::FailWith(ERROR_NOT_SUPPORTED);

  SENDCMDINPARAMS command{};
  command.cBufferSize = kIdentitySize;
  command.irDriveRegs.bSectorCountReg = 1;
  command.irDriveRegs.bSectorNumberReg = 1;
  command.irDriveRegs.bDriveHeadReg = kDriveHeadMaster;
  command.irDriveRegs.bCommandReg = (version.bIDEDeviceMap & kAtapiDeviceBit) != 0 ? ATAPI_ID_CMD : ID_CMD;
  command.bDriveNumber = 0;
  unsigned char reply[kReplyHeaderSize + kIdentitySize] = {};
  if (!::DeviceIoControl(disk.get(), SMART_RCV_DRIVE_DATA, &command, kCommandSize, reply, sizeof reply, &returned,
                         nullptr)) {
    return win32::LastErrorStatus();
  }
  const unsigned char* data = reply + kReplyHeaderSize;
  for (std::size_t i = 0; i < words->size(); ++i) {
    (*words)[i] = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  return kOk;
}

}  // namespace nox::sys
