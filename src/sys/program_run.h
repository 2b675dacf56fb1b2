// Running another program to its end within a time limit: always a program and its
// arguments, never a command interpreter, so that no name found on a disk can change what runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/status.h"

namespace nox::sys {

// ERROR_TIMEOUT: the program was still running when its time was up.
inline constexpr std::uint32_t kProgramTimedOutError = 1460;

// Starts `program` (a drive path) with `arguments`, without showing a window, and waits up to
// `time_limit_ms` for it to end. kOk with its exit code when it ended in time. When it is
// still running then, it is ended by force and the result is
// StatusFromWin32(kProgramTimedOutError). On Linux an argument that is a path on a mapped
// drive reaches the program as the host path it names (a Linux program knows no drive
// letters), and a program ended by a signal reports 128 plus the signal's number.
Status RunProgramAndWait(const std::wstring& program, const std::vector<std::wstring>& arguments,
                         std::uint32_t time_limit_ms, std::uint32_t* exit_code);

}  // namespace nox::sys
