// Replies of FSCTL_GET_RETRIEVAL_POINTERS built byte by byte: well-formed ones become runs,
// and every malformed one is refused without touching what was gathered before.
#include "sys/retrieval_pointers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nox::sys {
namespace {

// One extent as it stands in the reply. It gives the cluster where the next run begins, not a
// length, so a run's length follows from the end of the run before it.
struct Extent {
  std::int64_t next_vcn;
  std::int64_t lcn;
};

void PutLe64(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
  // Shifts the bytes out lowest first, so the result does not depend on the byte order of the
  // machine.
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The count (32 bits and 4 bytes of padding), the starting cluster, then the extents.
std::vector<std::uint8_t> Reply(std::uint64_t count_field, std::int64_t start, const std::vector<Extent>& extents) {
  std::vector<std::uint8_t> bytes;
  // The count is written as a full 64-bit field so that a test can also put something into the
  // padding in its upper half.
  PutLe64(bytes, count_field);
  PutLe64(bytes, static_cast<std::uint64_t>(start));
  for (const Extent& e : extents) {
    PutLe64(bytes, static_cast<std::uint64_t>(e.next_vcn));
    PutLe64(bytes, static_cast<std::uint64_t>(e.lcn));
  }
  return bytes;
}

TEST(RetrievalPointersTest, WellFormedRepliesBecomeRuns) {
  // Expected runs are first cluster, place on the volume and length. Starting at 0, the ends 2, 5
  // and 6 give lengths 2, 3 and 1, and the place -1 of the sparse run is passed on unchanged. The
  // next start is the end of the last run, or the start itself when there are no extents.
  const struct {
    const char* name;
    std::vector<std::uint8_t> reply;
    std::int64_t start;
    std::vector<FileExtent> runs;
    std::int64_t next;
  } cases[] = {
      {"fragments_and_a_sparse_run",
       Reply(3, 0, {{2, 100}, {5, 40}, {6, -1}}),
       0,
       {{0, 100, 2}, {2, 40, 3}, {5, -1, 1}},
       6},
      {"follow_up_from_where_the_last_ended", Reply(1, 64, {{70, 0x123456789LL}}), 64, {{64, 0x123456789LL, 6}}, 70},
      {"no_extents", Reply(0, 9, {}), 9, {}, 9},
      {"padding_after_the_count_is_not_count", Reply(0xFFFFFFFF00000001ull, 0, {{1, 7}}), 0, {{0, 7, 1}}, 1},
      {"bytes_after_the_counted_extents", Reply(1, 0, {{1, 7}, {0, 0}}), 0, {{0, 7, 1}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FileExtent> runs;
    // A value no case expects, so next has to be written even for a reply without extents.
    std::int64_t next = -5;
    ASSERT_TRUE(AppendRetrievalPointers(c.reply, c.start, &runs, &next));
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(next, c.next);
  }
}

TEST(RetrievalPointersTest, MalformedRepliesChangeNothing) {
  // Two extents take 16 bytes of header and 32 of data; dropping one byte leaves 47, just short of
  // what the count promises.
  std::vector<std::uint8_t> cut = Reply(2, 0, {{1, 5}, {2, 6}});
  cut.pop_back();
  // The header is 16 bytes, so 15 is the longest reply that is too short for it. The last case is
  // refused although reply and request agree on the start, because a start cannot be negative.
  const struct {
    const char* name;
    std::vector<std::uint8_t> reply;
    std::int64_t start;
  } cases[] = {
      {"shorter_than_its_header", std::vector<std::uint8_t>(15, 0), 0},
      {"shorter_than_its_count", cut, 0},
      {"count_far_beyond_the_bytes", Reply(0xFFFFFFFF, 0, {{1, 5}}), 0},
      {"starts_elsewhere", Reply(1, 3, {{4, 5}}), 0},
      {"run_does_not_move_forward", Reply(2, 0, {{4, 5}, {4, 9}}), 0},
      {"run_moves_backward", Reply(2, 0, {{4, 5}, {2, 9}}), 0},
      {"negative_start", Reply(1, -8, {{2, 5}}), -8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds a run already, and some bad replies begin with a good extent. A parser that appended
    // as it went would leave that extent behind, so the whole reply has to be checked before
    // anything is stored.
    std::vector<FileExtent> runs = {{0, 1, 1}};
    std::int64_t next = 77;
    EXPECT_FALSE(AppendRetrievalPointers(c.reply, c.start, &runs, &next));
    EXPECT_EQ(runs, (std::vector<FileExtent>{{0, 1, 1}}));
    EXPECT_EQ(next, 77);
  }
}

}  // namespace
}  // namespace nox::sys
