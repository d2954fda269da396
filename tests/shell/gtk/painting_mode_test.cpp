/*
 * Checks when GL counts as software and how that leads WebKit to paint with the CPU. The first
 * test fills GlFacts by hand; the others go through the process environment, which
 * choose_painting_mode() reads and may write.
 */
#include "shell/gtk/painting_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../scoped_env.h"

namespace quorvel::shell::gtk {
namespace {

TEST(PaintingMode, GlIsSoftwareWithoutARenderNodeOrWhenMesaIsToldSo) {
  struct Case {
    bool render_node;
    const char* always_software;
    const char* gallium;
    bool software;
  };
  for (const Case& c : {
           // A missing render node is enough by itself, even with "0" and a hardware driver as in
           // the last row. With a node present, "0" and an empty value don't force software.
           Case{false, nullptr, nullptr, true},
           Case{true, nullptr, nullptr, false},
           Case{true, "1", nullptr, true},
           Case{true, "true", nullptr, true},
           Case{true, "0", nullptr, false},
           Case{true, "", nullptr, false},
           Case{true, nullptr, "llvmpipe", true},
           Case{true, nullptr, "softpipe", true},
           Case{true, nullptr, "iris", false},
           Case{false, "0", "radeonsi", true},
       }) {
    GlFacts facts;
    if (c.render_node) facts.render_nodes = {"renderD128"};
    facts.libgl_always_software = c.always_software;
    facts.gallium_driver = c.gallium;
    EXPECT_EQ(gl_is_software(facts), c.software)
        << c.render_node << " " << (c.always_software ? c.always_software : "-") << " "
        << (c.gallium ? c.gallium : "-");
  }
}

TEST(PaintingMode, SoftwareGlMakesWebKitPaintWithTheCpu) {
  // The variable has to start unset, because a value already there is kept.
  ScopedEnv unset("WEBKIT_SKIA_ENABLE_CPU_RENDERING", std::nullopt);
  // Gives the same outcome on machines with and without a render node.
  ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", "1");
  choose_painting_mode();
  const char* chosen = std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen, "1");
}

TEST(PaintingMode, AChoiceInTheEnvironmentStays) {
  // "0" is the opposite of what software GL would choose, so an overwrite would show.
  ScopedEnv chosen("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0");
  ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", "1");
  choose_painting_mode();
  EXPECT_STREQ(std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "0");
}

}  // namespace
}  // namespace quorvel::shell::gtk
