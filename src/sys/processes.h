// The running processes: a snapshot of their ids and image names, the full path of one
// process's image, and ending a process only while its image is still the one the caller
// found, so that a process id the system has since handed to another program is left alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/status.h"

namespace nox::sys {

struct ProcessEntry {
  std::uint32_t id = 0;
  std::wstring image_name;  // the image's file name, such as "explorer.exe"
};

// The id of the program's own process.
std::uint32_t CurrentProcessId();

// The running processes in the system's snapshot order (Toolhelp on Windows, /proc on Linux,
// where processes that have ended but wait to be reaped are left out).
Status SnapshotProcesses(std::vector<ProcessEntry>* processes);

// The full drive path of the image of process `id` (its first module on Windows,
// /proc/<id>/exe on Linux).
Status GetProcessImagePath(std::uint32_t id, std::wstring* path);

// Whether an image path is the one a caller expects: `expected` with a folder part is compared
// with the whole path, a bare name with its file name; both without regard to case.
bool ImageMatches(std::wstring_view image_path, std::wstring_view expected);

// Ends process `id` (exit code 0) when its image still matches `expected`; fails with
// ERROR_ACCESS_DENIED and leaves the process alone when it does not. The image is checked on
// the process object that is then ended (a handle on Windows, a pidfd on Linux), so a reused
// process id is never ended; a Linux kernel without pidfds re-reads the image just before
// the signal instead.
Status EndProcessIfImage(std::uint32_t id, std::wstring_view expected);

// The last resort for a process that survived EndProcessIfImage (its image still matching
// `expected`): on Windows, its memory regions are released one page address after the other
// while it still runs. Linux has nothing to add, since SIGKILL cannot be caught or ignored.
Status ForceEndProcess(std::uint32_t id, std::wstring_view expected);

// Enables a privilege such as "SeDebugPrivilege" in the program's own token. Linux processes
// have no such tokens: fails with ERROR_NOT_SUPPORTED.
Status EnableTokenPrivilege(const std::wstring& name);

}  // namespace nox::sys
