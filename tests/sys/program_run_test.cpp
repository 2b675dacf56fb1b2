// Running a program to its end within a time limit, with the stand-in compiler built beside
// the tests (a program of ours that compiles nothing; it writes a unit file beside the source
// it is given, or hangs when asked to).
#include <gtest/gtest.h>

#include <string>

#include "removal/process_termination.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/program_run.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

class ProgramRunTest : public testing::Test {
 protected:
  void SetUp() override {
    std::wstring program;
    ASSERT_EQ(sys::GetProgramPath(&program), kOk);
    compiler_ = JoinPath(ParentPart(program), L"" NOX_TEST_FAKE_DCC32_NAME);
  }

  std::wstring compiler_;
  test::TempFolder folder_{test::RemovableTestRoot()};
};

TEST_F(ProgramRunTest, ProgramRunsToItsEndWithDrivePathArguments) {
  const std::wstring source = folder_ / L"Unit1.pas";
  ASSERT_TRUE(test::WriteTestFile(source, "unit Unit1;"));
  std::uint32_t exit_code = 99;
  EXPECT_EQ(sys::RunProgramAndWait(compiler_, {source}, 60000, &exit_code), kOk);
  EXPECT_EQ(exit_code, 0u);
  bool ok = false;
  EXPECT_EQ(test::ReadTestFile(folder_ / L"Unit1.dcu", &ok), "compiled unit\nunit Unit1;");
  EXPECT_TRUE(ok);
}

TEST_F(ProgramRunTest, ExitCodeComesBack) {
  std::uint32_t exit_code = 99;
  EXPECT_EQ(sys::RunProgramAndWait(compiler_, {folder_ / L"missing.pas"}, 60000, &exit_code), kOk);
  EXPECT_EQ(exit_code, 1u);
}

TEST_F(ProgramRunTest, ProgramStillRunningAtTheLimitIsEnded) {
  // A copy of its own, so that finding its process by path sees only this run.
  const std::wstring copy = folder_ / (L"hangs" + std::to_wstring(sys::TickCount()) + L".exe");
  ASSERT_EQ(sys::CopyFileTo(compiler_, copy, true), kOk);
  std::uint32_t exit_code = 99;
  EXPECT_EQ(sys::RunProgramAndWait(copy, {L"--hang"}, 300, &exit_code),
            StatusFromWin32(sys::kProgramTimedOutError));
  EXPECT_EQ(sys::LastError(), sys::kProgramTimedOutError);
  EXPECT_EQ(exit_code, 99u);
  EXPECT_EQ(FindProcessByPath(copy), 0u);
}

TEST_F(ProgramRunTest, MissingOrRefusedProgramRunsNothing) {
  std::uint32_t exit_code = 99;
  EXPECT_EQ(sys::RunProgramAndWait(folder_ / L"missing.exe", {}, 60000, &exit_code),
            StatusFromWin32(win32_error::kFileNotFound));
  {
    sys::ScopedFault fault(sys::FaultOp::kStartProgram, 1, false, win32_error::kAccessDenied);
    EXPECT_EQ(sys::RunProgramAndWait(compiler_, {folder_ / L"x.pas"}, 60000, &exit_code),
              StatusFromWin32(win32_error::kAccessDenied));
  }
  EXPECT_EQ(exit_code, 99u);
}

}  // namespace
}  // namespace nox
