// The removal log on real files: the exact record line, the insertion protocol, the 64 KiB
// start rule, text the code page cannot show, logs that cannot be opened, and the log's folder.
#include "log/logger.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "sys/codepage.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

using test::ReadTestFile;
using test::TempFolder;
using test::WriteTestFile;

constexpr wchar_t kMd5[] = L"0123456789abcdef0123456789abcdef";

Status November5th2009(sys::LocalTime* now) {
  *now = {2009, 11, 5, 14, 30, 0};
  return kOk;
}
Status NoClock(sys::LocalTime*) { return kFail; }

// Switches the C library's character type, which is the code page on Linux; restored after.
class ScopedCtypeLocale {
 public:
  explicit ScopedCtypeLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    set_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~ScopedCtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool set() const { return set_; }

 private:
  std::string saved_;
  bool set_ = false;
};

class LoggerTest : public testing::Test {
 protected:
  LoggerTest() { log_.SetDateSource(&November5th2009); }

  // The file as written; the log is closed first so that nothing is pending.
  std::string Written() {
    static_cast<void>(log_.Close());
    bool ok = false;
    std::string content = ReadTestFile(path_, &ok);
    EXPECT_TRUE(ok);
    return content;
  }

  TempFolder folder_;
  std::wstring path_ = folder_ / kLogFileName;
  ZLogger log_;
};

TEST_F(LoggerTest, RemovalRecordsAreExactLinesInTheCodePage) {
  log_.Open(path_);
  EXPECT_EQ(log_.LogRemoval(kMd5, 4660, L"E:\\autorun.inf", kRemovalDeleted, 4), kOk);
  EXPECT_EQ(log_.LogRemoval(kMd5, 0xFFFFFFFFu, L"E:\\a\\b.exe", kRemovalDeferred, 1), kOk);
  const std::string md5 = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(Written(), "20091105,,E:\\autorun.inf,," + sys::WideToAnsi(kRemovalDeleted) + ",,4,," + md5 +
                           ",,4660\r\n20091105,,E:\\a\\b.exe,," + sys::WideToAnsi(kRemovalDeferred) + ",,1,," +
                           md5 + ",,4294967295\r\n");
}

TEST_F(LoggerTest, StatusTextIsWrittenInUtf8OrGbk) {
  struct Case {
    const char* locale;
    const char* deleted;  // "删除成功" in that encoding
  };
  const Case cases[] = {
      {"C.UTF-8", "\xE5\x88\xA0\xE9\x99\xA4\xE6\x88\x90\xE5\x8A\x9F"},
      {"zh_CN.GBK", "\xC9\xBE\xB3\xFD\xB3\xC9\xB9\xA6"},
  };
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ScopedCtypeLocale locale(c.locale);
    // Only where selecting the locale really selects the code page (not on Windows).
    if (!locale.set() || sys::WideToAnsi(kRemovalDeleted) != c.deleted) continue;
    ++checked;
    log_.Open(path_);
    static_cast<void>(log_.LogRemoval(L"900150983cd24fb0d6963f7d28e17f72", 4660, L"E:\\autorun.inf", kRemovalDeleted, 4));
    EXPECT_EQ(Written(), std::string("20091105,,E:\\autorun.inf,,") + c.deleted +
                             ",,4,,900150983cd24fb0d6963f7d28e17f72,,4660\r\n");
    ASSERT_TRUE(Succeeded(sys::RemoveFile(path_)));
  }
  if (checked == 0) GTEST_SKIP() << "neither code page can be selected here";
}

TEST_F(LoggerTest, EveryInsertionIsStampedUnlessSuppressed) {
  log_.Open(path_);
  log_ << L"a" << 7u;
  log_.Control(kLogNoStamp) << -3;
  log_.Control(kLogNoStamp) << L'c';
  sys::SetLastError(5);
  log_.Control(kLogLastError).Control(kLogEndRecord);
  log_.Control(kLogNoStamp).Control(kLogEndRecord);  // ending a record also ends the suppression
  log_ << std::wstring(L"b");
  log_.SetDateSource(&NoClock);
  log_ << L"x\ny";
  log_.Control(kLogEndRecord);
  EXPECT_EQ(Written(), "20091105a200911057-3c[5]\r\n\r\n20091105bx\r\ny\r\n");
}

TEST_F(LoggerTest, RecordsWithoutMd5OrPathAreRefused) {
  log_.Open(path_);
  EXPECT_EQ(log_.LogRemoval(nullptr, 1, L"E:\\x", kRemovalDeleted, 1), kFail);
  EXPECT_EQ(log_.LogRemoval(L"", 1, L"E:\\x", kRemovalDeleted, 1), kFail);
  EXPECT_EQ(log_.LogRemoval(kMd5, 1, nullptr, kRemovalDeleted, 1), kFail);
  EXPECT_EQ(log_.LogRemoval(kMd5, 1, L"", kRemovalDeleted, 1), kFail);
  EXPECT_EQ(Written(), "");
}

TEST_F(LoggerTest, ARecordThatCannotBeWrittenSaysSo) {
  log_.Open(path_);
  {
    sys::ScopedFault full(sys::FaultOp::kWriteFile, 1, true, win32_error::kDiskFull);
    EXPECT_EQ(log_.LogRemoval(kMd5, 1, L"E:\\x", kRemovalDeleted, 1), StatusFromWin32(win32_error::kDiskFull));
    log_ << L"pending";
    EXPECT_EQ(log_.Close(), StatusFromWin32(win32_error::kDiskFull));
  }
  EXPECT_EQ(Written(), "");
}

// The fixed fault: one path the code page cannot show costs that record a '?', nothing more.
TEST_F(LoggerTest, UnrepresentableTextDoesNotStopTheLog) {
  ScopedCtypeLocale ascii("C");  // a narrow code page on Linux; Windows keeps its own
  const wchar_t* unrepresentable = nullptr;
  for (const wchar_t* candidate : {L"\u4E2D", L"\u0100", L"\uFFFF"}) {
    bool lossy = false;
    sys::WideToAnsi(candidate, &lossy);
    if (lossy) {
      unrepresentable = candidate;
      break;
    }
  }
  if (unrepresentable == nullptr) GTEST_SKIP() << "this code page represents every candidate";
  log_.Open(path_);
  static_cast<void>(log_.LogRemoval(kMd5, 1, (std::wstring(L"E:\\") + unrepresentable + L".exe").c_str(), L"ok", 1));
  static_cast<void>(log_.LogRemoval(kMd5, 2, L"E:\\next.exe", L"ok", 1));
  const std::string content = Written();
  EXPECT_NE(content.find(",,E:\\?.exe,,ok,,1,,"), std::string::npos) << content;
  EXPECT_NE(content.find(",,E:\\next.exe,,ok,,1,,"), std::string::npos) << content;
}

TEST_F(LoggerTest, LogIsReplacedAtSixtyFourKibibytesElseAppended) {
  for (std::size_t size : {std::size_t{0xFFFF}, std::size_t{0x10000}, std::size_t{0x10001}}) {
    SCOPED_TRACE(size);
    const std::string old(size, 'o');
    ASSERT_TRUE(WriteTestFile(path_, old));
    log_.Open(path_);
    static_cast<void>(log_.LogRemoval(kMd5, 1, L"E:\\x", L"s", 1));
    const std::string line = "20091105,,E:\\x,,s,,1,," + std::string("0123456789abcdef0123456789abcdef") + ",,1\r\n";
    EXPECT_EQ(Written(), size < 0x10000 ? old + line : line);
  }
}

TEST_F(LoggerTest, OpenLogIsSharedForReadingAndWriting) {
  log_.Open(path_);
  sys::File other = sys::File::Open(path_, sys::FileAccess::kReadWrite, sys::kShareRead | sys::kShareWrite,
                                    sys::FileDisposition::kOpenExisting);
  EXPECT_TRUE(other.IsOpen());
  other.Close();
  static_cast<void>(log_.LogRemoval(kMd5, 1, L"E:\\x", L"s", 1));
  EXPECT_NE(Written(), "");
}

TEST_F(LoggerTest, ClosedOrUnopenableLogWritesNothing) {
  log_.Open(path_);
  log_ << L"pending";
  EXPECT_EQ(log_.Close(), kOk);
  EXPECT_EQ(log_.LogRemoval(kMd5, 1, L"E:\\x", L"s", 1), kFalse);
  log_ << L"more";
  log_.Control(kLogEndRecord);
  EXPECT_EQ(Written(), "20091105pending");

  for (const std::wstring& path : {folder_ / L"no such folder\\Cleaner.log",
                                   folder_ / (std::wstring(260, L'l') + L".log")}) {
    ZLogger log;
    log.Open(path);
    EXPECT_EQ(log.LogRemoval(kMd5, 1, L"E:\\x", L"s", 1), kFalse);
    EXPECT_EQ(log.Close(), kOk);
    EXPECT_FALSE(sys::PathExists(path));
  }
}

TEST_F(LoggerTest, OpensInItsFolderByFullPathElseInTheDataFolderAndNeverMovesTheCurrentFolder) {
  std::wstring data_folder;
  ASSERT_EQ(sys::GetLocalDataFolder(&data_folder), kOk);
  const std::wstring data_log = data_folder + L"\\" + kLogFileName;
  const bool data_log_there = sys::PathExists(data_log);
  const std::filesystem::path current = std::filesystem::current_path();
  const struct {
    const char* what;
    std::wstring folder;
    std::wstring opened;
  } cases[] = {
      {"the folder named", folder_.path(), path_},
      {"a folder with a trailing backslash", folder_.path() + L"\\", path_},
      {"a folder that is not there", folder_ / L"gone", data_log},
      {"no folder", L"", data_log},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZLogger log;
    log.OpenInFolder(c.folder);
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(log.path(), c.opened);
    EXPECT_EQ(std::filesystem::current_path(), current);
  }
  if (!data_log_there) static_cast<void>(sys::RemoveFile(data_log));
}

TEST_F(LoggerTest, ViewerIsNotStartedForAnEmptyLog) {
  log_.Open(path_);
  EXPECT_FALSE(log_.HasContent());
  EXPECT_EQ(log_.OpenViewer(), kFalse);
  static_cast<void>(log_.LogRemoval(kMd5, 1, L"E:\\x", L"s", 1));
  EXPECT_TRUE(log_.HasContent());
}

}  // namespace
}  // namespace nox
