// HttpDownload: one address fetched with the program's own client into one file, and the
// download job that hands such a download to a thread of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sys/status.h"
#include "sys/url_download.h"

namespace nox::update {

// The client always connects to this port, whatever the address says.
inline constexpr std::uint16_t kHttpPort = 80;

// Fetches `address` (ANSI text) into `file` (an ANSI drive path) within `limits`; kOk when the
// server answered 200 or 206 and the whole body (by its length, its chunks, or up to the end of
// the connection when it gives neither) is in the file, a failure otherwise. A 302, a 404,
// a length announced beyond the limit or an unreachable server leaves the file untouched; a
// file that cannot be written, a body cut short, or one that goes past the limits (its size,
// its time, a stop request) leaves no file, and never more than the size limit was written.
// `port` is kHttpPort but for tests against a server on loopback.
Status HttpDownload(std::string_view address, std::string_view file, const sys::DownloadLimits& limits,
                    std::uint16_t port = kHttpPort);

// The job text: the address, ",,,", the file path (both ANSI).
std::string MakeDownloadJob(std::string_view address, std::string_view file);
// Splits a job text at its first ",,,"; false (nothing to download) without one, or when the
// address or the path is longer than 259 bytes.
bool SplitDownloadJob(std::string_view job, std::string* address, std::string* file);
// A download thread's body: one HttpDownload with its own client; its result, kInvalidArg for a
// job text that SplitDownloadJob refuses.
Status RunDownloadJob(std::string job, const sys::DownloadLimits& limits, std::uint16_t port = kHttpPort);

}  // namespace nox::update
