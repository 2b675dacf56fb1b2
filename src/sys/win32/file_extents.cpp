// File extents through FSCTL_GET_RETRIEVAL_POINTERS, asked again from where the last reply
// ended while the file system answers ERROR_MORE_DATA; the volume through its device name.
#include "sys/file_extents.h"

#include <windows.h>
#include <winioctl.h>

#include <span>

#include "sys/retrieval_pointers.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

using win32::FailWith;
using win32::LastErrorStatus;
using win32::UniqueHandle;

// Extents asked for per call; a fragmented file takes several calls.
constexpr std::size_t kExtentsPerCall = 64;

}  // namespace

Status GetFileExtents(const std::wstring& path, const ClusterFrame& frame, std::uint64_t* size,
                      std::vector<FileExtent>* extents) {
  extents->clear();
  *size = 0;
  if (frame.bytes_per_cluster == 0) return FailWith(ERROR_INVALID_PARAMETER);
  const UniqueHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return LastErrorStatus();
  LARGE_INTEGER file_size;
  if (!::GetFileSizeEx(file.get(), &file_size)) return LastErrorStatus();
  *size = static_cast<std::uint64_t>(file_size.QuadPart);
  // A reply that lists more clusters than the size needs cannot describe this file; the bound
  // also ends the loop for a file system that keeps answering ERROR_MORE_DATA.
  const std::uint64_t clusters_needed = (*size + frame.bytes_per_cluster - 1) / frame.bytes_per_cluster;

  // 64-bit elements keep the reply's 64-bit fields aligned.
  std::vector<std::uint64_t> reply((kRetrievalPointersHeaderSize + kExtentsPerCall * kRetrievalPointersExtentSize) / 8);
  std::int64_t vcn = 0;
  for (;;) {
    STARTING_VCN_INPUT_BUFFER start;
    start.StartingVcn.QuadPart = vcn;
    DWORD returned = 0;
    const BOOL ok = ::DeviceIoControl(file.get(), FSCTL_GET_RETRIEVAL_POINTERS, &start, sizeof start, reply.data(),
                                      static_cast<DWORD>(reply.size() * 8), &returned, nullptr);
    const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    // A file without clusters of its own (empty, or kept inside the file table) has no extents.
    if (error == ERROR_HANDLE_EOF) return kOk;
    if (error != ERROR_SUCCESS && error != ERROR_MORE_DATA) return FailWith(error);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(reply.data()), returned);
    const std::int64_t before = vcn;
    if (!AppendRetrievalPointers(bytes, before, extents, &vcn)) return FailWith(ERROR_INVALID_DATA);
    if (static_cast<std::uint64_t>(vcn) > clusters_needed) return FailWith(ERROR_INVALID_DATA);
    if (error == ERROR_SUCCESS) return kOk;
    if (vcn == before) return FailWith(ERROR_INVALID_DATA);
  }
}

File OpenVolumeForRead(wchar_t drive_letter) {
  const std::wstring device{L'\\', L'\\', L'.', L'\\', drive_letter, L':'};
  return File::Open(device, FileAccess::kRead, kShareRead | kShareWrite, FileDisposition::kOpenExisting);
}

}  // namespace nox::sys
