// What the disinfection tests share: a scan context wired as the controller wires it, a
// cleaner on it, the process's log in a folder of its own, and a folder on the removable
// test drive that the tests hand to the sweep and the walk as a drive root.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clean/usb_drive_cleaner.h"
#include "detect/fingerprints.h"
#include "log/logger.h"
#include "support/pe_writer.h"
#include "support/scan_harness.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"

namespace nox::test {

inline std::uint32_t CrcOfText(const std::string& content) {
  return Crc32(0, reinterpret_cast<const std::uint8_t*>(content.data()), static_cast<std::int32_t>(content.size()));
}

// A small PE image: what the companion and fake-folder checks take for a program.
inline std::string ProgramImage() {
  const std::vector<std::uint8_t> bytes = PeWriter().AddSection(".text", std::vector<std::uint8_t>(512, 0xC3)).Build().bytes;
  return {bytes.begin(), bytes.end()};
}

class DisinfectionTest : public testing::Test {
 protected:
  void SetUp() override {
    scan_.log.Open(log_path_);
  }
  void TearDown() override { static_cast<void>(scan_.log.Close()); }

  // The test folder as the sweep and the walk take a root: with its backslash.
  std::wstring Root() const { return root_.path() + L"\\"; }
  // The \\?\ form of a path below the test folder, which reaches any name as it stands (device
  // names, trailing dots and spaces, 260 characters and more).
  static std::wstring Verbatim(const std::wstring& path) { return L"\\\\?\\" + path; }
  // Made through the \\?\ form; the path returned is the plain one.
  std::wstring MakeFile(const std::wstring& relative, const std::string& content, std::uint32_t attributes = 0) {
    const std::wstring path = root_ / relative;
    EXPECT_TRUE(WriteTestFile(Verbatim(path), content)) << relative.size();
    if (attributes != 0) {
      EXPECT_EQ(sys::SetAttributes(Verbatim(path), attributes), kOk);
    }
    return path;
  }
  std::wstring MakeFolder(const std::wstring& relative, std::uint32_t attributes = 0) {
    const std::wstring path = root_ / relative;
    EXPECT_EQ(sys::MakeDirectory(Verbatim(path)), kOk);
    if (attributes != 0) {
      EXPECT_EQ(sys::SetAttributes(Verbatim(path), attributes), kOk);
    }
    return path;
  }
  // Each folder of `relative` (a\b\c) that is not there yet.
  void MakeFolders(const std::wstring& relative) {
    for (std::size_t end = relative.find(L'\\'); ; end = relative.find(L'\\', end + 1)) {
      const std::wstring path = root_ / relative.substr(0, end);
      if (!sys::IsDirectoryPath(Verbatim(path))) {
        EXPECT_EQ(sys::MakeDirectory(Verbatim(path)), kOk);
      }
      if (end == std::wstring::npos) return;
    }
  }
  static bool IsHidden(const std::wstring& path) {
    const std::uint32_t attributes = sys::GetAttributes(path);
    return attributes != sys::kInvalidAttributes && (attributes & sys::kAttrHidden) != 0;
  }
  std::int32_t Counter(std::size_t index) const { return scan_.Counters()[index]; }
  std::string Log() const { return ReadTestFile(log_path_); }

  TempFolder log_folder_;
  std::wstring log_path_ = log_folder_ / kLogFileName;
  TempFolder root_{RemovableTestRoot()};
  ScanHarness scan_;
  UsbDriveCleaner cleaner_{scan_.context, scan_.file_check};
};

}  // namespace nox::test
