// The test executable's entry: the platform's environment first, then every suite.
#include <gtest/gtest.h>

#include "support/test_environment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  nox::test::PrepareTestEnvironment();
  return RUN_ALL_TESTS();
}
