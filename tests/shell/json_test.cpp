#include "shell/json.h"

#include <gtest/gtest.h>

namespace quorvel::shell {
namespace {

TEST(PageText, KeepsKeyOrderAndReplacesBytesThatAreNotUtf8) {
  Json value = {{"name", std::string("caf\xC3\xA9")}, {"path", std::string("/tmp/\xFF.txt")}};
  EXPECT_EQ(page_text(value), "{\"name\":\"caf\xC3\xA9\",\"path\":\"/tmp/\xEF\xBF\xBD.txt\"}");
}

}  // namespace
}  // namespace quorvel::shell
