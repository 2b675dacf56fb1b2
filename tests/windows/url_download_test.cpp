// URLDownloadToFileW as the platform's downloader, against a real server on loopback, within a
// download's limits: its progress reports end a body past the size limit or without end, a
// slow body at the deadline and a download asked to stop, and a server's error answer is
// refused; none of them leaves a file. The downloader stores a piece before it reports it, so
// unlike libcurl its file may pass the limit by that piece until it is deleted.
#include "sys/url_download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/bodies_around_limit.h"
#include "support/loopback_server.h"
#include "support/url_download_fixture.h"
#include "sys/files.h"

namespace nox::sys {
namespace {

constexpr std::uint64_t kTestMaxBytes = 4096;
// A byte every 100 ms takes hours to reach this: a slow download that ignored its deadline or a
// stop request would run into the suite's time-out rather than end at this limit.
constexpr std::uint64_t kSlowMaxBytes = 1u << 20;

using UrlDownloadTest = test::UrlDownloadFixture;

TEST_F(UrlDownloadTest, ABodyPastTheSizeLimitEndsTheDownloadAndLeavesNoFile) {
  const DownloadLimits limits{kTestMaxBytes, std::chrono::seconds(30), nullptr};
  for (const test::BodyAroundLimit& c : test::BodiesAroundLimit(kTestMaxBytes)) {
    test::ServeBodyAroundLimit(server_, "/f", c);
    EXPECT_EQ(Succeeded(Download(limits)), c.accepted) << c.name;
    EXPECT_EQ(PathExists(file_), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(test::ReadTestFile(file_), c.body) << c.name;
    }
    static_cast<void>(RemoveFile(file_));
  }
}

TEST_F(UrlDownloadTest, AnErrorAnswerIsRefusedAndLeavesNoFile) {
  const DownloadLimits limits{kTestMaxBytes, std::chrono::seconds(30), nullptr};
  for (const char* status : {"404 Not Found", "403 Forbidden", "500 Internal Server Error"}) {
    server_.Serve("/f", std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 9\r\n\r\nnot here!");
    EXPECT_TRUE(Failed(Download(limits))) << status;
    EXPECT_FALSE(PathExists(file_)) << status;
  }
}

TEST_F(UrlDownloadTest, ASlowServerIsLeftAtTheDeadlineWithNoFile) {
  server_.ServeEndless("/f", "HTTP/1.0 200 OK\r\n\r\n", "x", 100);
  EXPECT_TRUE(Failed(Download({kSlowMaxBytes, std::chrono::seconds(1), nullptr})));
  EXPECT_FALSE(PathExists(file_));
}

TEST_F(UrlDownloadTest, AStopRequestEndsTheDownloadAndLeavesNoFile) {
  server_.ServeEndless("/f", "HTTP/1.0 200 OK\r\n\r\n", "x", 100);
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  Status result = kOk;
  std::thread download([&] {
    result = Download({kSlowMaxBytes, std::chrono::hours(1), &stop});
    done = true;
  });
  // Some of the body first, so that the request comes while the download is under way.
  while (!done && server_.pieces_sent() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop = true;
  download.join();
  EXPECT_TRUE(Failed(result));
  EXPECT_FALSE(PathExists(file_));
}

}  // namespace
}  // namespace nox::sys
