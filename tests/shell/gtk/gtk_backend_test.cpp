/*
 * Checks the GTK shell's text conversions and its automation gate through plain function calls,
 * without opening a window. Shortcuts pass through the shared parser before they get GTK names;
 * the other cases hand their input straight to the function under test.
 */
#include "shell/gtk/gtk_backend.h"

#include <gtest/gtest.h>

#include "shell/accelerator.h"
#include "shell/gtk/automation_switch.h"
#include "shell/gtk/internals_script.h"

namespace quorvel::shell::gtk {
namespace {

TEST(GtkAccelerator, MapsTheAppsShortcutsToGtkNames) {
  struct Case {
    const char* shortcut;
    const char* gtk;
  };
  // Named keys take GTK's spelling, letters become lower case, and CmdOrCtrl means Ctrl here.
  for (const Case& c : {Case{"Ctrl+Shift+Space", "<Ctrl><Shift>space"}, Case{"Alt+Q", "<Alt>q"},
                        Case{"Super+F5", "<Super>F5"}, Case{"CmdOrCtrl+Enter", "<Ctrl>Return"},
                        Case{"Ctrl+PageDown", "<Ctrl>Page_Down"}, Case{"Shift+1", "<Shift>1"}}) {
    auto accelerator = parse_accelerator(c.shortcut);
    ASSERT_TRUE(accelerator.ok()) << c.shortcut;
    EXPECT_EQ(gtk_accelerator(*accelerator), c.gtk) << c.shortcut;
  }
}

TEST(PagePath, TheEntryPageLoadsAtTheRootForThePagesRouter) {
  EXPECT_EQ(page_path("index.html"), "/");
  EXPECT_EQ(page_path("/index.html"), "/");
  EXPECT_EQ(page_path(""), "/");
  // Other pages keep their name and gain the leading slash.
  EXPECT_EQ(page_path("empty-states"), "/empty-states");
}

TEST(AutomationSwitch, NeedsBothTheArgumentAndTheVariable) {
  const std::vector<std::string> with{"--test-automation"};
  const std::vector<std::string> without{"quorvel://auth/callback"};
  EXPECT_TRUE(automation_switch_on(with, "1"));
  EXPECT_FALSE(automation_switch_on(with, nullptr));
  // Only the exact value "1" counts; null stands for an unset variable.
  EXPECT_FALSE(automation_switch_on(with, "true"));
  EXPECT_FALSE(automation_switch_on(without, "1"));
  // The argument must match as a whole, so a "=1" suffix doesn't turn the switch on.
  EXPECT_FALSE(automation_switch_on({"--test-automation=1"}, "1"));
}

TEST(InternalsScript, CarriesTheWindowLabelAsAJsonText) {
  const std::string script = internals_script("ma\"in</script>");
  // The quote in the label is escaped, so it can't end the string literal early.
  EXPECT_NE(script.find("const label = \"ma\\\"in</script>\";"), std::string::npos);
  EXPECT_EQ(script.find("__LABEL__"), std::string::npos);
  EXPECT_NE(script.find("'__QUORVEL_INTERNALS__'"), std::string::npos);
  // The && guard makes the call do nothing when the page has no internals object.
  EXPECT_EQ(
      receive_script(R"({"type":"event"})"),
      R"(window.__QUORVEL_INTERNALS__&&window.__QUORVEL_INTERNALS__.receive({"type":"event"});)");
}

}  // namespace
}  // namespace quorvel::shell::gtk
