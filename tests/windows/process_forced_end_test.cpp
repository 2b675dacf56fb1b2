// The forced stage of ending a process, which only Windows has: a process that survives
// TerminateProcess (made to fail here through the fault seam, as a worm that shrugs it off
// cannot be had on demand) loses its memory until it stops running.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "removal/process_termination.h"
#include "support/temp_folder.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/program_start.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

// Bounded, generous waits: processes start and end on their own schedule.
bool WaitUntilRunning(const std::wstring& path, bool running) {
  for (int i = 0; i < 600; ++i) {
    if ((FindProcessByPath(path) != 0) == running) return true;
    ::Sleep(100);
  }
  return false;
}

TEST(ProcessForcedEndTest, ProcessThatSurvivesTerminationIsStopped) {
  std::wstring program;
  ASSERT_EQ(sys::GetProgramPath(&program), kOk);
  test::TempFolder folder;
  const std::wstring path = folder / L"stubborn.exe";
  ASSERT_EQ(sys::CopyFileTo(JoinPath(ParentPart(program), L"" NOX_TEST_SLEEPER_NAME), path, true), kOk);
  // A running thread, not a sleeping one, meets the released memory at once.
  ASSERT_EQ(sys::StartProgram(path, {L"busy"}, false), kOk);
  ASSERT_TRUE(WaitUntilRunning(path, true));

  {
    const sys::ScopedFault survives(sys::FaultOp::kEndProcess, 1, false, ERROR_ACCESS_DENIED);
    EXPECT_EQ(KillProcessByPath(path), kOk);
  }
  const bool stopped = WaitUntilRunning(path, false);
  EXPECT_TRUE(stopped);
  if (!stopped) static_cast<void>(KillProcessByPath(path));  // so that the folder can go
  WaitUntilRunning(path, false);
}

}  // namespace
}  // namespace nox
