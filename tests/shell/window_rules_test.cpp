/*
 * Tests the limits on window sizes and positions, first on the bare functions and then through the
 * headless backend. The size and backend tests start from bounded(), so their expected numbers
 * follow from its limits. A size that is not positive and finite gives an error text, while a
 * usable one is moved to the nearest bound.
 */
#include "shell/window_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "shell/headless/headless_backend.h"

namespace quorvel::shell {
namespace {

// No maximum height is set, so a height is held only from below: 5000 passes unchanged in the
// backend test, while a width of 5000 becomes 1200.
WindowDefinition bounded() {
  WindowDefinition d;
  d.label = "main";
  d.width = 400;
  d.height = 600;
  d.min_width = 320;
  d.min_height = 400;
  d.max_width = 1200;
  return d;
}

TEST(WindowRules, SizesAreCheckedThenKeptWithinTheBounds) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    LogicalSize asked;
    std::string answer;  // "w x h" or the error
  };
  const std::vector<Case> cases = {
      {{500, 450}, "500 x 450"},
      {{100, 100}, "320 x 400"},
      {{5000, 900}, "1200 x 900"},
      {{0, 500}, "invalid window size"},
      {{500, -1}, "invalid window size"},
      {{kNan, 500}, "invalid window size"},
      {{500, kInf}, "invalid window size"},
  };
  for (const Case& c : cases) {
    auto allowed = allowed_window_size(bounded(), c.asked);
    // Size and error text are folded into one string so that one table can hold both outcomes.
    const std::string answer = allowed ? std::to_string(static_cast<int>(allowed->width)) + " x " +
                                             std::to_string(static_cast<int>(allowed->height))
                                       : allowed.error();
    EXPECT_EQ(answer, c.answer) << c.asked.width << " x " << c.asked.height;
  }
  // Raising 500 to the minimum and then cutting it to the maximum gives 800; the reverse order
  // would give 900.
  WindowDefinition crossed = bounded();
  crossed.min_width = 900;
  crossed.max_width = 800;
  EXPECT_EQ(allowed_window_size(crossed, {500, 500})->width, 800) << "the maximum wins";
}

TEST(WindowRules, PositionsMustBeFinite) {
  // Negative coordinates are valid; only the infinite one is refused.
  EXPECT_EQ(allowed_window_position({-20, 30})->x, -20);
  EXPECT_EQ(allowed_window_position({std::numeric_limits<double>::infinity(), 0}).error(),
            "invalid window position");
}

// The headless backend stands in for the GTK one in native tests: both get only what the
// rules allow.
TEST(WindowRules, TheHeadlessBackendRefusesAndClampsAsTheGtkOneDoes) {
  headless::HeadlessBackend backend;
  WindowDefinition d = bounded();
  d.width = 2000;
  ASSERT_TRUE(backend.create_window(d).ok());
  EXPECT_EQ(backend.window_state("main")->inner_size, (PhysicalSize{1200, 600}));

  // Refused calls must leave the window as it was, so the size is read again afterwards.
  EXPECT_EQ(backend.set_size("main", {0, 500}).error(), "invalid window size");
  EXPECT_EQ(backend.set_size("main", {-10, 500}).error(), "invalid window size");
  EXPECT_EQ(backend.window_state("main")->inner_size, (PhysicalSize{1200, 600}));
  ASSERT_TRUE(backend.set_size("main", {100, 5000}).ok());
  EXPECT_EQ(backend.window_state("main")->inner_size, (PhysicalSize{320, 5000}));

  EXPECT_EQ(backend.set_position("main", {std::numeric_limits<double>::quiet_NaN(), 0}).error(),
            "invalid window position");
  EXPECT_EQ(backend.set_size("side", {500, 500}).error(), "window side not found");
  EXPECT_EQ(backend.set_position("side", {1, 1}).error(), "window side not found");
}

}  // namespace
}  // namespace quorvel::shell
