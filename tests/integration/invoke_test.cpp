/*
 * Runs commands by name without arguments and checks the exit code, the output and the error text,
 * for a known command and for names that are not found.
 */
#include <gtest/gtest.h>

#include "support/fixture.hpp"

using namespace velmora::test;

TEST(Invoke, AnswersABuiltCommand) {
  auto r = invoke("cancel_storage_scan");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "null");
}

TEST(Invoke, RejectsUnknownNames) {
  for (const char* name : {"get_disk_io_stats", "no_such_command", "Open_file"}) {
    auto r = invoke(name);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.error_line(), std::string("Command ") + name + " not found");
  }
}
