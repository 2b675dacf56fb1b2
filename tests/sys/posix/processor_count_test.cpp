// The processors the read-ahead counts are those the process may run on: a thread held to one
// processor (as `taskset -c 0` holds a program) reads with one thread.
#include "sys/processor_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "clean/read_ahead_pool.h"

namespace nox::sys {
namespace {

TEST(ProcessorCountTest, FollowsTheAffinityNotTheMachine) {
  cpu_set_t before;
  CPU_ZERO(&before);
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(UsableProcessorCount(), CPU_COUNT(&before));
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int held = UsableProcessorCount();
  const int threads = ReadAheadThreadsFor(0);
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(held, 1);
  EXPECT_EQ(threads, 1);
}

}  // namespace
}  // namespace nox::sys
