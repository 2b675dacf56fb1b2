// libcurl as the platform's downloader, against a real server on loopback, within a download's
// limits: bodies around the size limit and bodies without end (of which it never writes a byte
// past the limit), a slow server at the deadline, a stop request; whatever ends a download
// leaves no file.
#include "sys/url_download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/bodies_around_limit.h"
#include "support/loopback_server.h"
#include "support/url_download_fixture.h"
#include "sys/fault.h"
#include "sys/files.h"

namespace nox::sys {
namespace {

// A limit small enough for a test to see where a body stopped.
constexpr std::uint64_t kTestMaxBytes = 4096;

using UrlDownloadTest = test::UrlDownloadFixture;

TEST_F(UrlDownloadTest, ABodyPastTheSizeLimitEndsTheDownloadAndLeavesNoFile) {
  const DownloadLimits limits{kTestMaxBytes, std::chrono::seconds(10), nullptr};
  for (const test::BodyAroundLimit& c : test::BodiesAroundLimit(kTestMaxBytes)) {
    test::ServeBodyAroundLimit(server_, "/f", c);
    {
      // With deletion refused, what the download leaves is all it ever wrote.
      ScopedFault kept(FaultOp::kDeleteFile, 1, true, win32_error::kAccessDenied);
      EXPECT_EQ(Succeeded(Download(limits)), c.accepted) << c.name;
      std::uint64_t size = 0;
      static_cast<void>(File::OpenToRead(file_, kShareRead, &size));
      EXPECT_LE(size, kTestMaxBytes) << c.name;
      if (c.accepted) {
        EXPECT_EQ(test::ReadTestFile(file_), c.body) << c.name;
      }
    }
    static_cast<void>(RemoveFile(file_));
    EXPECT_EQ(Succeeded(Download(limits)), c.accepted) << c.name;
    EXPECT_EQ(PathExists(file_), c.accepted) << c.name;
    static_cast<void>(RemoveFile(file_));
  }
}

// A byte every 100 ms reaches this limit after ten seconds: a slow download that ends at its
// deadline or at a stop request stops far short of it.
constexpr std::uint64_t kSlowMaxBytes = 100;

TEST_F(UrlDownloadTest, ASlowServerIsLeftAtTheDeadlineWithNoFile) {
  const DownloadLimits one_second{kSlowMaxBytes, std::chrono::seconds(1), nullptr};
  const struct {
    const char* name;
    std::string head;
    std::string piece;  // sent every 100 ms
  } cases[] = {
      {"a byte every 100 ms", "HTTP/1.0 200 OK\r\n\r\n", "x"},
      {"a chunk every 100 ms", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\nx\r\n"},
  };
  for (const auto& c : cases) {
    server_.ServeEndless("/f", c.head, c.piece, 100);
    {
      ScopedFault kept(FaultOp::kDeleteFile, 1, true, win32_error::kAccessDenied);
      EXPECT_TRUE(Failed(Download(one_second))) << c.name;
      EXPECT_LT(test::ReadTestFile(file_).size(), kSlowMaxBytes) << c.name;
    }
    static_cast<void>(RemoveFile(file_));
    EXPECT_TRUE(Failed(Download(one_second))) << c.name;
    EXPECT_FALSE(PathExists(file_)) << c.name;
  }
}

TEST_F(UrlDownloadTest, AStopRequestEndsTheDownloadAndLeavesNoFile) {
  server_.ServeEndless("/f", "HTTP/1.0 200 OK\r\n\r\n", "x", 100);
  std::atomic<bool> stop{false};
  const auto stop_midway = [&] {
    stop = false;
    std::atomic<bool> done{false};
    Status result = kOk;
    std::thread download([&] {
      result = Download({kSlowMaxBytes, std::chrono::minutes(10), &stop});
      done = true;
    });
    // Some of the body first, so that the request comes while the download is under way.
    while (!done && server_.pieces_sent() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    download.join();
    return result;
  };
  {
    ScopedFault kept(FaultOp::kDeleteFile, 1, true, win32_error::kAccessDenied);
    EXPECT_TRUE(Failed(stop_midway()));
    EXPECT_LT(test::ReadTestFile(file_).size(), kSlowMaxBytes);
  }
  static_cast<void>(RemoveFile(file_));
  EXPECT_TRUE(Failed(stop_midway()));
  EXPECT_FALSE(PathExists(file_));
}

}  // namespace
}  // namespace nox::sys
