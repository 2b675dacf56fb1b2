// HttpDownload against a real server on loopback: the request it sends, the statuses it
// accepts, the body by its length, its chunks or the connection's end, and the failures that
// must leave no file or the old one.
#include "update/http_download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/bodies_around_limit.h"
#include "support/loopback_server.h"
#include "support/temp_folder.h"
#include "sys/codepage.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "update/http_socket.h"

namespace nox::update {
namespace {

using test::LoopbackServer;

// Limits that the downloads of the framing and failure cases never reach.
constexpr sys::DownloadLimits kAmpleLimits{1u << 20, std::chrono::minutes(10), nullptr};

class HttpDownloadTest : public ::testing::Test {
 protected:
  Status Download(const std::string& path) {
    return HttpDownload(server_.Address(path), sys::WideToAnsi(file_), kAmpleLimits, server_.port());
  }
  std::string FileContent(bool* exists) { return test::ReadTestFile(file_, exists); }

  LoopbackServer server_;
  test::TempFolder folder_;
  std::wstring file_ = folder_ / L"download.bin";
};

TEST_F(HttpDownloadTest, SendsExactlyTheFixedRequest) {
  server_.ServeBody("/dir/file.txt", "x");
  ASSERT_EQ(HttpDownload(server_.Address("/dir/file.txt?x=1"), sys::WideToAnsi(file_), kAmpleLimits, server_.port()),
            kOk);
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0],
            "GET /dir/file.txt HTTP/1.1\r\n"
            "Host: 127.0.0.1:" + std::to_string(server_.port()) + "\r\n"
            "Accept: */*\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n"
            "Connection: Keep-Alive\r\n"
            "Cache-Control: no-cache\r\n"
            "\r\n");
}

// Chunks whose size lines run from one to four hex digits (leading zeros among them), each
// chunk's bytes unlike its neighbours', so that a size misread by one digit shows in the file.
std::string ManyChunks(std::string* data) {
  std::string body;
  const char* sizes[] = {"1", "f", "10", "A0", "3", "100", "0fF", "2", "1000", "7", "00b", "B", "040", "0001"};
  char fill = 'a';
  for (const char* size : sizes) {
    const std::string chunk(std::stoul(size, nullptr, 16), fill);
    fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
    body += std::string(size) + "\r\n" + chunk + "\r\n";
    *data += chunk;
  }
  return body + "0\r\n\r\n";
}

TEST_F(HttpDownloadTest, SavesExactlyTheBodyHoweverItIsFramed) {
  const std::string long_head = "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(1100, 'f') + "\r\n\r\nbody";
  std::string many_chunks_data;
  const std::string many_chunks = ManyChunks(&many_chunks_data);
  const struct {
    const char* name;
    std::string response;
    LoopbackServer::AfterResponse after;
    std::string body;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", LoopbackServer::AfterResponse::kClose, "hello"},
      // Bytes past the length are no part of the body, though the connection carries them.
      {"beyond length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", LoopbackServer::AfterResponse::kClose, "hello"},
      {"partial", "HTTP/1.1 206 Partial Content\r\nContent-Length: 3\r\n\r\nabc", LoopbackServer::AfterResponse::kClose, "abc"},
      // The length ends the body, not the connection, which the server keeps open.
      {"kept-alive", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nkept", LoopbackServer::AfterResponse::kKeepOpen, "kept"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n[core]\r\n3;x\r\n\na=\r\n1\r\n1\r\n0\r\n\r\n",
       LoopbackServer::AfterResponse::kKeepOpen, "[core]\na=1"},
      {"many chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + many_chunks,
       LoopbackServer::AfterResponse::kKeepOpen, many_chunks_data},
      {"until close", "HTTP/1.0 200 OK\r\n\r\nto the end", LoopbackServer::AfterResponse::kClose, "to the end"},
      // A head beyond 1,024 bytes: the status still counts, the rest of the head is body.
      {"long head", long_head, LoopbackServer::AfterResponse::kClose, long_head.substr(1024)},
  };
  for (const auto& c : cases) {
    server_.Serve("/f", c.response, c.after);
    EXPECT_EQ(Download("/f"), kOk) << c.name;
    bool exists = false;
    EXPECT_EQ(FileContent(&exists), c.body) << c.name;
    EXPECT_TRUE(exists) << c.name;
  }
}

TEST_F(HttpDownloadTest, OtherAnswersLeaveTheOldFileAndBrokenBodiesLeaveNone) {
  const struct {
    const char* name;
    std::string response;
    bool old_file_stays;
  } cases[] = {
      {"redirect", "HTTP/1.1 302 Found\r\nLocation: /g\r\nContent-Length: 0\r\n\r\n", true},
      {"missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", true},
      {"no status", "HTTP/1.1 2", true},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", true},
      // Refused on its length alone, before the file is opened.
      {"a length past the limit",
       "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kAmpleLimits.max_bytes + 1) + "\r\n\r\nabc", true},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", false},
      {"broken chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello!!\r\n0\r\n\r\n", false},
      {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(test::WriteTestFile(file_, "old"));
    server_.Serve("/f", c.response);
    EXPECT_TRUE(Failed(Download("/f"))) << c.name;
    bool exists = false;
    const std::string content = FileContent(&exists);
    EXPECT_EQ(exists, c.old_file_stays) << c.name;
    if (c.old_file_stays) {
      EXPECT_EQ(content, "old") << c.name;
    }
  }
}

TEST_F(HttpDownloadTest, FailsWithoutAServerOrAPlaceForTheFile) {
  server_.ServeBody("/f", "data");
  // A port written in the address stays in the host text, which resolves to nothing.
  EXPECT_TRUE(
      Failed(HttpDownload(server_.AddressWithPort("/f"), sys::WideToAnsi(file_), kAmpleLimits, server_.port())));
  EXPECT_TRUE(Failed(HttpDownload("", sys::WideToAnsi(file_), kAmpleLimits, server_.port())));
  EXPECT_TRUE(Failed(HttpDownload(server_.Address("/f"), "", kAmpleLimits, server_.port())));
  EXPECT_FALSE(sys::PathExists(file_));
  // A file that cannot be opened is a failure, not a download.
  EXPECT_TRUE(Failed(
      HttpDownload(server_.Address("/f"), sys::WideToAnsi(folder_ / L"missing\\x.bin"), kAmpleLimits, server_.port())));
  {
    sys::ScopedFault refused(sys::FaultOp::kSocketConnect, 1, false, 10061);
    EXPECT_TRUE(Failed(Download("/f")));
  }
  {
    sys::ScopedFault write_fails(sys::FaultOp::kWriteFile, 1, true, 112);
    EXPECT_TRUE(Failed(Download("/f")));
  }
  EXPECT_FALSE(sys::PathExists(file_));
}

TEST(CHTTPSocketTest, KeepsItsOwnErrorCodes) {
  CHTTPSocket client;
  ASSERT_TRUE(client.Create());
  EXPECT_FALSE(client.Request("/", "GET", "HTTP/1.1"));
  EXPECT_EQ(client.last_error(), kErrorNoHost);
  EXPECT_FALSE(client.Connect("", kHttpPort));
  EXPECT_EQ(client.last_error(), kErrorConnectNoHost);
}

// The built-in address, split as the client splits it, names the host "usb": a name of one
// label is never looked up, so no search domain can turn it into a machine nobody named.
TEST(CHTTPSocketTest, LooksUpNoNameOfOneLabel) {
  CHTTPSocket client;
  ASSERT_TRUE(client.Create());
  EXPECT_FALSE(client.Connect("usb", kHttpPort));
  EXPECT_EQ(client.last_error(), sys::socket_error::kHostNotFound);
}

TEST_F(HttpDownloadTest, DownloadJobsRunOnTheirOwnThreads) {
  server_.ServeBody("/a.txt", "first");
  server_.ServeBody("/b.txt", "second");
  const std::wstring second = folder_ / L"second.bin";
  std::thread one([&] {
    EXPECT_EQ(RunDownloadJob(MakeDownloadJob(server_.Address("/a.txt"), sys::WideToAnsi(file_)), kAmpleLimits,
                             server_.port()),
              kOk);
  });
  std::thread two([&] {
    EXPECT_EQ(RunDownloadJob(MakeDownloadJob(server_.Address("/b.txt"), sys::WideToAnsi(second)), kAmpleLimits,
                             server_.port()),
              kOk);
  });
  one.join();
  two.join();
  EXPECT_EQ(test::ReadTestFile(file_), "first");
  EXPECT_EQ(test::ReadTestFile(second), "second");

  std::string address, path;
  EXPECT_TRUE(SplitDownloadJob("http://a.example/x,,,C:\\f,,,g", &address, &path));
  EXPECT_EQ(address, "http://a.example/x");
  EXPECT_EQ(path, "C:\\f,,,g");
  EXPECT_FALSE(SplitDownloadJob("http://a.example/x,,C:\\f", &address, &path));
  EXPECT_FALSE(SplitDownloadJob(std::string(260, 'a') + ",,,C:\\f", &address, &path));
  EXPECT_TRUE(SplitDownloadJob(std::string(259, 'a') + ",,,C:\\f", &address, &path));
  // A job that splits into nothing fetches nothing.
  EXPECT_EQ(RunDownloadJob("http://a.example/x,,C:\\f", kAmpleLimits, server_.port()), kInvalidArg);
}

// A limit small enough for a test to see where a body stopped: four of the client's reads.
constexpr std::uint64_t kTestMaxBytes = 4096;

TEST_F(HttpDownloadTest, ABodyPastTheSizeLimitEndsTheDownloadAndLeavesNoFile) {
  const sys::DownloadLimits limits{kTestMaxBytes, std::chrono::seconds(10), nullptr};
  for (const test::BodyAroundLimit& c : test::BodiesAroundLimit(kTestMaxBytes)) {
    test::ServeBodyAroundLimit(server_, "/f", c);
    {
      // With deletion refused, what the download leaves is all it ever wrote.
      sys::ScopedFault kept(sys::FaultOp::kDeleteFile, 1, true, win32_error::kAccessDenied);
      EXPECT_EQ(Succeeded(HttpDownload(server_.Address("/f"), sys::WideToAnsi(file_), limits, server_.port())),
                c.accepted)
          << c.name;
      std::uint64_t size = 0;
      static_cast<void>(sys::File::OpenToRead(file_, sys::kShareRead, &size));
      EXPECT_LE(size, kTestMaxBytes) << c.name;
      if (c.accepted) {
        EXPECT_EQ(test::ReadTestFile(file_), c.body) << c.name;
      }
    }
    static_cast<void>(sys::RemoveFile(file_));
    EXPECT_EQ(Succeeded(HttpDownload(server_.Address("/f"), sys::WideToAnsi(file_), limits, server_.port())),
              c.accepted)
        << c.name;
    EXPECT_EQ(sys::PathExists(file_), c.accepted) << c.name;
    static_cast<void>(sys::RemoveFile(file_));
  }
}

// A byte every 100 ms reaches this limit after ten seconds: a slow download that ends at its
// deadline or at a stop request stops far short of it.
constexpr std::uint64_t kSlowMaxBytes = 100;

TEST_F(HttpDownloadTest, ASlowOrSilentServerIsLeftAtTheDeadlineWithNoFile) {
  const sys::DownloadLimits one_second{kSlowMaxBytes, std::chrono::seconds(1), nullptr};
  const struct {
    const char* name;
    std::string head;
    std::string slow_piece;  // sent every 100 ms when set
  } cases[] = {
      {"a byte every 100 ms", "HTTP/1.0 200 OK\r\n\r\n", "x"},
      {"a chunk every 100 ms", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\nx\r\n"},
      // The per-receive time-out is far longer than the deadline; the deadline still holds.
      {"silent after a little body", "HTTP/1.0 200 OK\r\n\r\nabc", ""},
      {"silent within the head", "HTTP/1.1 200 OK\r\n", ""},
  };
  for (const auto& c : cases) {
    if (c.slow_piece.empty()) {
      server_.Serve("/f", c.head, LoopbackServer::AfterResponse::kKeepOpen);
    } else {
      server_.ServeEndless("/f", c.head, c.slow_piece, 100);
    }
    {
      sys::ScopedFault kept(sys::FaultOp::kDeleteFile, 1, true, win32_error::kAccessDenied);
      EXPECT_TRUE(Failed(HttpDownload(server_.Address("/f"), sys::WideToAnsi(file_), one_second, server_.port())))
          << c.name;
      EXPECT_LT(test::ReadTestFile(file_).size(), kSlowMaxBytes) << c.name;
    }
    static_cast<void>(sys::RemoveFile(file_));
    EXPECT_TRUE(Failed(HttpDownload(server_.Address("/f"), sys::WideToAnsi(file_), one_second, server_.port())))
        << c.name;
    EXPECT_FALSE(sys::PathExists(file_)) << c.name;
  }
}

TEST_F(HttpDownloadTest, AStopRequestEndsTheDownloadAndLeavesNoFile) {
  std::atomic<bool> stop{true};
  server_.ServeBody("/f", "data");
  EXPECT_TRUE(Failed(HttpDownload(server_.Address("/f"), sys::WideToAnsi(file_),
                                  {kTestMaxBytes, std::chrono::minutes(10), &stop}, server_.port())));
  EXPECT_FALSE(sys::PathExists(file_));

  server_.ServeEndless("/f", "HTTP/1.0 200 OK\r\n\r\n", "x", 100);
  const auto stop_midway = [&] {
    stop = false;
    std::atomic<bool> done{false};
    Status result = kOk;
    std::thread download([&] {
      result = HttpDownload(server_.Address("/f"), sys::WideToAnsi(file_),
                            {kSlowMaxBytes, std::chrono::minutes(10), &stop}, server_.port());
      done = true;
    });
    // Some of the body first, so that the request comes while the download is under way.
    while (!done && server_.pieces_sent() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    download.join();
    return result;
  };
  {
    sys::ScopedFault kept(sys::FaultOp::kDeleteFile, 1, true, win32_error::kAccessDenied);
    EXPECT_TRUE(Failed(stop_midway()));
    EXPECT_LT(test::ReadTestFile(file_).size(), kSlowMaxBytes);
  }
  static_cast<void>(sys::RemoveFile(file_));
  EXPECT_TRUE(Failed(stop_midway()));
  EXPECT_FALSE(sys::PathExists(file_));
}

// A receive waits in slices, so that a server that says nothing holds it no longer than its
// deadline or a stop request allow, although each receive's own time-out is far longer.
TEST(CHTTPSocketTest, AWaitForASilentServerEndsAtTheDeadlineOrAStopRequest) {
  LoopbackServer server;
  server.Serve("/", "HTTP/1.0 200 OK\r\n\r\n", LoopbackServer::AfterResponse::kKeepOpen);
  const auto silent_receive = [&](std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop) {
    CHTTPSocket client;
    EXPECT_TRUE(client.Create());
    client.LimitWaits(deadline, stop);
    EXPECT_TRUE(client.Connect("127.0.0.1", server.port()));
    EXPECT_TRUE(client.Request("/", "GET", "HTTP/1.1"));
    char byte = 0;
    std::size_t received = 0;
    EXPECT_FALSE(client.ReceiveBody(&byte, 1, &received));
    return client.last_error();
  };
  EXPECT_EQ(silent_receive(std::chrono::steady_clock::now() + std::chrono::milliseconds(300), nullptr),
            sys::socket_error::kTimedOut);
  std::atomic<bool> stop{false};
  // Set while the client most likely waits; set before it waits, it ends the wait all the same.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  EXPECT_EQ(silent_receive(std::chrono::steady_clock::time_point::max(), &stop), kErrorStopped);
  stopper.join();
}

}  // namespace
}  // namespace nox::update
