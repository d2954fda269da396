/*
 * Checks the two early-return macros through small helpers that give a value or an error. A
 * failure in the first call ends the function before the second starts, and the shared trace
 * vector shows how far control got. The error text comes back unchanged even when the value types
 * of the two functions differ.
 */
#include "common/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvel {
namespace {

Result<int> number(bool ok) {
  if (!ok) return make_error("no number");
  return 41;
}

Result<void> step(bool ok, std::vector<std::string>& trace) {
  trace.push_back("step");
  if (!ok) return make_error("step failed");
  return {};
}

// Two calls in a row; the second runs only when the first succeeded.
Result<int> twice(bool first, bool second, std::vector<std::string>& trace) {
  RETURN_IF_ERROR(step(first, trace));
  // With both calls succeeding, n is 41 and the caller gets 42; a failure here leaves "after" out
  // of the trace.
  ASSIGN_OR_RETURN(const int n, number(second));
  trace.push_back("after");
  return n + 1;
}

// A unique_ptr can't be copied, so this compiles only while the macro moves the value out of the
// result.
Result<std::string> moved_out(Result<std::unique_ptr<std::string>> holder) {
  ASSIGN_OR_RETURN(auto owned, std::move(holder));
  return *owned + "!";
}

TEST(ResultEarlyReturn, PassesTheFirstErrorUpUnchangedAndStopsThere) {
  struct Case {
    bool first, second;
    std::string answer;
    std::vector<std::string> trace;
  };
  for (const Case& c : std::vector<Case>{
           {true, true, "42", {"step", "after"}},
           {false, true, "step failed", {"step"}},
           {true, false, "no number", {"step"}},
       }) {
    std::vector<std::string> trace;
    auto result = twice(c.first, c.second, trace);
    EXPECT_EQ(result ? std::to_string(*result) : result.error(), c.answer);
    EXPECT_EQ(trace, c.trace);
  }
}

TEST(ResultEarlyReturn, AssignsTheValueItself) {
  auto ok = moved_out(std::make_unique<std::string>("kept"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, "kept!");
  auto failed = moved_out(make_error("gone"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "gone");
}

}  // namespace
}  // namespace quorvel
