/*
 * Switches the app's start with the desktop session on and off by writing, deleting or reading one
 * .desktop file. The three commands get their path from entry_file, so they act on the same file,
 * and that file is the only record: the plug-in keeps no state between calls. "enable" composes
 * the text through autostart_entry and desktop_exec, while "is_enabled" reads the file afresh
 * through entry_enabled, so edits made by other programs count too.
 */
#include "shell/plugins/autostart/autostart_plugin.h"

#include <fstream>
#include <sstream>

#include "shell/app.h"
#include "shell/paths.h"
#include "shell/whole_file.h"

namespace quorvel::shell::plugins::autostart {
namespace {

namespace fs = std::filesystem;

std::string trim(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

class AutostartPlugin : public Plugin {
 public:
  std::string_view name() const override { return "autostart"; }

  // Every path that returns true has answered the responder first; false leaves the command
  // unclaimed.
  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    if (call.command != "enable" && call.command != "disable" && call.command != "is_enabled") {
      return false;
    }
    auto file = entry_file(app);
    if (!file) {
      responder.reject(file.error());
      return true;
    }
    if (call.command == "is_enabled") {
      // A file that is missing or can't be opened leaves the text empty, and entry_enabled finds
      // no group in it, so the answer is false and not an error.
      std::ifstream in(*file);
      std::stringstream text;
      if (in) text << in.rdbuf();
      responder.resolve(entry_enabled(text.str()));
      return true;
    }
    if (call.command == "enable") {
      auto program = executable_path();
      if (!program) {
        responder.reject(program.error());
        return true;
      }
      responder.settle(
          write_file_whole(*file, autostart_entry(app.context().product_name, *program)));
      return true;
    }
    // With an error code, fs::remove does not treat a missing file as a failure, so disabling
    // twice still resolves null.
    std::error_code ec;
    fs::remove(*file, ec);
    if (ec) {
      responder.reject("failed to remove " + file->string() + ": " + ec.message());
    } else {
      responder.resolve(nullptr);
    }
    return true;
  }

 private:
  static Result<fs::path> entry_file(App& app) {
    ASSIGN_OR_RETURN(auto config, config_home_dir());
    return config / "autostart" / (app.context().product_name + ".desktop");
  }
};

}  // namespace

// The order of the two passes matters, since the second must also double the backslashes the first
// one added. For example /opt/a$b%c becomes "/opt/a\$b%c" and then "/opt/a\\$b%%c", quotes
// included.
std::string desktop_exec(const fs::path& program) {
  // Quoted argument: ", `, $ and \ escaped inside the quotes; then the string-value escape
  // doubles every backslash, and "%" is doubled for the field-code rules.
  std::string quoted = "\"";
  for (char c : program.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out;
}

std::string autostart_entry(std::string_view name, const fs::path& program) {
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=";
  entry += name;
  entry += "\nComment=Start ";
  entry += name;
  entry += " with the desktop session\nExec=";
  entry += desktop_exec(program);
  entry += "\nStartupNotify=false\nTerminal=false\n";
  return entry;
}

// Text without a [Desktop Entry] group counts as switched off. Keys of other groups are skipped,
// so Hidden=true under an action group changes nothing, and trimming "\r" lets files with CRLF
// line ends match as well.
bool entry_enabled(std::string_view entry) {
  std::istringstream lines{std::string(entry)};
  std::string line;
  bool in_main_group = false;
  bool has_group = false;
  while (std::getline(lines, line)) {
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    if (text[0] == '[') {
      in_main_group = text == "[Desktop Entry]";
      has_group = has_group || in_main_group;
      continue;
    }
    if (!in_main_group) continue;
    const auto equals = text.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trim(text.substr(0, equals));
    const std::string value = trim(text.substr(equals + 1));
    if ((key == "Hidden" && value == "true") ||
        (key == "X-GNOME-Autostart-enabled" && value == "false")) {
      return false;
    }
  }
  return has_group;
}

std::unique_ptr<Plugin> create() {
  return std::make_unique<AutostartPlugin>();
}

}  // namespace quorvel::shell::plugins::autostart
