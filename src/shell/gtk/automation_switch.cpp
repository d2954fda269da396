/*
 * Allows automation only when the variable is exactly "1" and the argument list holds the switch;
 * a null variable means off.
 */
#include "shell/gtk/automation_switch.h"

#include <algorithm>
#include <string_view>

namespace quorvel::shell::gtk {

bool automation_switch_on(const std::vector<std::string>& arguments, const char* variable) {
  if (!variable || std::string_view(variable) != "1") return false;
  return std::find(arguments.begin(), arguments.end(), kAutomationArgument) != arguments.end();
}

}  // namespace quorvel::shell::gtk
