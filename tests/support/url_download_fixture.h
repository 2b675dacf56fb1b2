// The platform's downloader fetching one address of a loopback server into a file of its own
// folder, for the downloader tests of both platforms.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/loopback_server.h"
#include "support/temp_folder.h"
#include "sys/codepage.h"
#include "sys/url_download.h"

namespace nox::test {

class UrlDownloadFixture : public ::testing::Test {
 protected:
  Status Download(const sys::DownloadLimits& limits) {
    return sys::DownloadUrlToFile(sys::AnsiToWide(server_.AddressWithPort("/f")), file_, limits);
  }

  LoopbackServer server_;
  TempFolder folder_;
  std::wstring file_ = folder_ / L"download.bin";
};

}  // namespace nox::test
