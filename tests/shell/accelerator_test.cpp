/*
 * Checks that different spellings of a shortcut parse to one printed form, and that texts which
 * cannot be bound are refused with an error.
 */
#include "shell/accelerator.h"

#include <gtest/gtest.h>

namespace quorvel::shell {
namespace {

// Letter case, spaces and modifier order do not matter. After a separator, a second plus is the
// key itself.
TEST(Accelerator, ParsesToOneCanonicalForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Ctrl+Shift+Space", "Ctrl+Shift+Space"},
      {"control+shift+space", "Ctrl+Shift+Space"},
      {"Shift + Ctrl + SPACE", "Ctrl+Shift+Space"},
      {"CmdOrCtrl+K", "Ctrl+K"},
      {"Alt+F4", "Alt+F4"},
      {"Super+1", "Super+1"},
      {"Ctrl++", "Ctrl++"},
      {"Ctrl+Plus", "Ctrl++"},
      {"Option+ArrowUp", "Alt+Up"},
  };
  for (const auto& [text, canonical] : cases) {
    auto acc = parse_accelerator(text);
    ASSERT_TRUE(acc.ok()) << text << ": " << acc.error();
    EXPECT_EQ(acc->to_string(), canonical) << text;
  }
}

// "Ctrl+" has no key, and aliases are limited: Spacebar is refused though Space is accepted.
TEST(Accelerator, RejectsWhatItCannotBind) {
  for (const char* text : {"", "Ctrl+", "Hyper+K", "Ctrl+F25", "Ctrl+Shift+Spacebar"}) {
    auto acc = parse_accelerator(text);
    ASSERT_FALSE(acc.ok()) << text;
    EXPECT_TRUE(acc.error().starts_with("invalid shortcut ")) << acc.error();
  }
}

}  // namespace
}  // namespace quorvel::shell
