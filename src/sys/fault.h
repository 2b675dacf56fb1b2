// The fault seam: tests make a platform call fail on purpose, for conditions that one
// platform cannot produce for real (a file locked by another process on Linux, a vanished
// file between listing and delete, a full registry list). Every fallible call of the
// platform layer asks CheckFault first; nothing is armed outside tests.
#pragma once

#include <cstdint>

namespace nox::sys {

enum class FaultOp : int {
  kOpenFile,
  kReadFile,
  kWriteFile,
  kDeleteFile,
  kMoveFile,
  kCopyFile,
  kCreateDirectory,
  kRemoveDirectory,
  kGetAttributes,
  kSetAttributes,
  kListDirectory,
  kRegistryOpen,
  kRegistryRead,
  kRegistryWrite,
  kRegistryDelete,
  kStartProgram,
  kListProcesses,
  kOpenProcess,
  kEndProcess,
  kAdjustPrivilege,
  kSocketConnect,
  kSocketReceive,
  kUrlDownload,
  kCount
};

// Arms op to fail at its nth call from now (1 = the next call); with `always`, that call and
// every later one fail. The failing call sets `error` as the last error.
void ArmFault(FaultOp op, int nth, bool always, std::uint32_t error);
void DisarmFaults();

// True when this call of op must fail; the last error is then already set.
bool CheckFault(FaultOp op);

// Disarms everything when it leaves scope, so that one test's faults never reach the next.
class ScopedFault {
 public:
  ScopedFault(FaultOp op, int nth, bool always, std::uint32_t error) { ArmFault(op, nth, always, error); }
  ~ScopedFault() { DisarmFaults(); }
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;
};

}  // namespace nox::sys
