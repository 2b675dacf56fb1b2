// The test executable's entry: the platform's environment first, then every suite.
#include <gtest/gtest.h>

#include "support/program_backups.h"
#include "support/test_environment.h"

namespace {

// The backups the suite's removals leave beside the executable go before and after the run.
class ProgramBackupsCleared : public testing::Environment {
 public:
  void SetUp() override { nox::test::RemoveProgramBackups(); }
  void TearDown() override { nox::test::RemoveProgramBackups(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  nox::test::PrepareTestEnvironment();
  testing::AddGlobalTestEnvironment(new ProgramBackupsCleared);  // owned by the test framework
  return RUN_ALL_TESTS();
}
