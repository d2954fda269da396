/*
 * Checks that the page script is built by putting the transport expression and the window label,
 * written as a JavaScript string literal, in place of two markers that must not survive.
 */
#include "shell/page_runtime.h"

#include <gtest/gtest.h>

namespace quorvel::shell {
namespace {

TEST(PageRuntime, TransportAndLabelAreFilledIn) {
  std::string script = page_runtime_script("ma\"in", "(m) => post(m)");
  EXPECT_EQ(script.find("__QUORVEL_POST__"), std::string::npos);
  EXPECT_EQ(script.find("__QUORVEL_WINDOW_LABEL__"), std::string::npos);
  EXPECT_NE(script.find("const post = ((m) => post(m));"), std::string::npos);
  EXPECT_NE(script.find("const label = \"ma\\\"in\";"), std::string::npos);  // quoted, escaped
  EXPECT_NE(script.find("__QUORVEL_INTERNALS__"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::shell
