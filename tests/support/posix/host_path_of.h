// The host path behind a drive path, for Linux tests that build what the drive layer cannot
// (symbolic links, host files outside every drive).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sys/posix/host_path.h"

namespace nox::test {

inline std::string HostPathOf(const std::wstring& path) {
  sys::posix::HostPath host;
  EXPECT_TRUE(sys::posix::ResolveHostPath(path, &host));
  return host.path;
}

}  // namespace nox::test
