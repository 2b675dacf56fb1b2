// Status values shared by every module: HRESULT-style 32-bit results, and the Win32 error
// numbers that the platform layer reports on both platforms (posix errors are mapped to them).
#pragma once

#include <cstdint>

namespace nox {

// A 32-bit result that converts to and from its number freely, so that it reads and compares like
// the HRESULT it is; it is a class only so that a result left unread is a compiler warning.
class [[nodiscard]] Status {
 public:
  constexpr Status() = default;
  constexpr Status(std::int32_t value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator std::int32_t() const { return value_; }  // NOLINT(google-explicit-constructor)

 private:
  std::int32_t value_ = 0;
};

inline constexpr Status kOk = 0;                                       // S_OK
inline constexpr Status kFalse = 1;                                    // S_FALSE
inline constexpr Status kFail = static_cast<Status>(0x80004005u);      // E_FAIL
inline constexpr Status kOutOfMemory = static_cast<Status>(0x8007000Eu);
inline constexpr Status kInvalidArg = static_cast<Status>(0x80070057u);

inline constexpr bool Failed(Status s) { return s < 0; }
inline constexpr bool Succeeded(Status s) { return s >= 0; }

// Win32 error numbers (GetLastError) used across the program.
namespace win32_error {
inline constexpr std::uint32_t kSuccess = 0;
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kInvalidHandle = 6;
inline constexpr std::uint32_t kNotEnoughMemory = 8;
inline constexpr std::uint32_t kInvalidDrive = 15;
inline constexpr std::uint32_t kNoMoreFiles = 18;
inline constexpr std::uint32_t kWriteProtect = 19;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kLockViolation = 33;
inline constexpr std::uint32_t kHandleEof = 38;
inline constexpr std::uint32_t kNotSupported = 50;
inline constexpr std::uint32_t kFileExists = 80;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kInsufficientBuffer = 122;
inline constexpr std::uint32_t kInvalidName = 123;
inline constexpr std::uint32_t kDirNotEmpty = 145;
inline constexpr std::uint32_t kAlreadyExists = 183;
inline constexpr std::uint32_t kFilenameExcedRange = 206;
inline constexpr std::uint32_t kMoreData = 234;
inline constexpr std::uint32_t kNoMoreItems = 259;
inline constexpr std::uint32_t kDirectory = 267;
inline constexpr std::uint32_t kCantResolveFilename = 1921;
inline constexpr std::uint32_t kBadPathname = 161;
inline constexpr std::uint32_t kResourceTypeNotFound = 1813;
inline constexpr std::uint32_t kResourceNameNotFound = 1814;
inline constexpr std::uint32_t kBadDatabase = 1009;  // ERROR_BADDB: the registry store is unusable
inline constexpr std::uint32_t kNoUnicodeTranslation = 1113;
inline constexpr std::uint32_t kInvalidDatatype = 1804;
}  // namespace win32_error

// HRESULT_FROM_WIN32.
inline constexpr Status StatusFromWin32(std::uint32_t error) {
  return error == 0 ? kOk : static_cast<Status>((error & 0xFFFFu) | 0x80070000u);
}

// The Win32 error that a failed status carries (HRESULT_CODE of a FACILITY_WIN32 failure), so
// that a caller asks the status, not the thread's last error, why a call failed; 0 for a success
// and for a failure of another kind.
inline constexpr std::uint32_t Win32ErrorOf(Status s) {
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(s));
  return (bits & 0xFFFF0000u) == 0x80070000u ? bits & 0xFFFFu : 0;
}

}  // namespace nox
