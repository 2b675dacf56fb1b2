// The processors the read-ahead counts are those the process may run on: a process held to one
// processor (as a job object or "start /affinity 1" holds a program) reads with one thread.
#include "sys/processor_count.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "clean/read_ahead_pool.h"

namespace nox::sys {
namespace {

TEST(ProcessorCountTest, FollowsTheAffinityNotTheMachine) {
  DWORD_PTR before = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &before, &system));
  ASSERT_GE(UsableProcessorCount(), 1);
  const DWORD_PTR lowest = before & (~before + 1);
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), lowest));
  const int held = UsableProcessorCount();
  const int threads = ReadAheadThreadsFor(0);
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), before));
  EXPECT_EQ(held, 1);
  EXPECT_EQ(threads, 1);
}

}  // namespace
}  // namespace nox::sys
