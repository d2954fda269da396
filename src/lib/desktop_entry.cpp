/*
 * Gives the running program its identity on a freedesktop desktop: a process name, a launcher
 * entry and a default handler for its URL scheme. Control starts in ensure_start_menu_shortcut,
 * which finds the executable and the user's folders, then passes to ensure_desktop_entry and last
 * to ensure_scheme_handler. The identifier ties the parts together as process name, entry file
 * name and StartupWMClass, so a change to one must reach the others. An entry or default that is
 * already there is kept, so a repeated call leaves both files as they are.
 */
#include "lib/desktop_entry.h"

#include <glib.h>

#include "lib/file_write.h"
#include "lib/system_paths.h"
#include "shell/paths.h"

namespace quorvel::lib {

namespace fs = std::filesystem;

namespace {

// An Exec argument: quoted when it holds reserved characters, with the characters the
// desktop-entry format reserves escaped (once for the quoting, once more for the string
// value), and "%" doubled.
std::string exec_argument(const std::string& path) {
  // Quoted only when needed: simple launchers (xdg-open without a desktop) split Exec on
  // blanks and take quotes literally.
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`%";
  // An empty path falls through to the quoting and becomes "", which keeps its place as an
  // argument.
  if (!path.empty() && path.find_first_of(kReserved) == std::string::npos) return path;
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$') {
      // Two backslashes reach the file: reading the string value leaves one, and unquoting uses
      // that one up. The path /opt/a $b is written as "/opt/a \\$b".
      quoted += "\\\\";
      quoted += c;
    } else if (c == '\\') {
      // Both unescaping passes halve the run, so one backslash in the path takes four in the file.
      quoted += "\\\\\\\\";
    } else if (c == '%') {
      // A single % would be read as the start of a field code such as %u.
      quoted += "%%";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// A string value: no line breaks, backslashes escaped.
std::string entry_value(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string desktop_entry_text(const DesktopEntryInfo& info, const fs::path* icon) {
  std::string name = info.product_name.empty() ? "Quorvel" : info.product_name;
  std::string text = "[Desktop Entry]\nType=Application\nName=" + entry_value(name) + "\n";
  // %u is added outside exec_argument, which would double its %. The launcher puts the opened URL
  // there, so a clicked link arrives as an argument.
  text += "Exec=" + exec_argument(info.executable.string()) + " %u\n";
  // Path is a plain string value, not a command line, so blanks in it need no quotes.
  text += "Path=" + entry_value(info.executable.parent_path().string()) + "\n";
  if (icon) text += "Icon=" + entry_value(icon->string()) + "\n";
  text += "MimeType=x-scheme-handler/quorvel;\n";
  text += "StartupWMClass=" + entry_value(info.identifier) + "\n";
  text += "Terminal=false\nCategories=Utility;\n";
  return text;
}

Result<void> ensure_desktop_entry(const DesktopEntryInfo& info) {
  std::error_code ec;
  fs::create_directories(info.applications_dir, ec);
  if (ec) return make_error("failed to create Start Menu folder: " + system_error_text(ec));
  fs::path entry = info.applications_dir / (info.identifier + ".desktop");
  // symlink_status looks at the link itself, so even a dangling link counts as an existing entry
  // and is not replaced.
  if (fs::exists(fs::symlink_status(entry, ec))) return {};
  fs::path icon = info.executable.parent_path() / "resources" / "icon.png";
  bool has_icon = fs::exists(icon, ec);
  auto written = write_file_atomically(entry, desktop_entry_text(info, has_icon ? &icon : nullptr));
  if (!written) return make_error("failed to save Start Menu shortcut: " + written.error());
  return {};
}

Result<void> ensure_scheme_handler(const fs::path& mimeapps_list, const std::string& desktop_id,
                                   const std::string& scheme) {
  constexpr const char* kDefaults = "Default Applications";
  const std::string type = "x-scheme-handler/" + scheme;
  g_autoptr(GKeyFile) list = g_key_file_new();
  g_autoptr(GError) error = nullptr;
  std::error_code ec;
  // A list that does not exist yet is no error and starts out empty. Comments and translations are
  // kept because the whole file is written back below.
  if (fs::exists(mimeapps_list, ec) &&
      !g_key_file_load_from_file(
          list, mimeapps_list.c_str(),
          static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
          &error))
    return make_error("failed to read " + mimeapps_list.string() + ": " + error->message);
  // A missing group answers false here just like a missing key.
  if (g_key_file_has_key(list, kDefaults, type.c_str(), nullptr)) return {};
  // Creates the group when needed. The value is a list, hence the closing ";".
  g_key_file_set_string(list, kDefaults, type.c_str(), (desktop_id + ";").c_str());
  gsize length = 0;
  g_autofree gchar* text = g_key_file_to_data(list, &length, nullptr);
  fs::create_directories(mimeapps_list.parent_path(), ec);
  if (auto written = write_file_atomically(mimeapps_list, std::string_view(text, length)); !written)
    return make_error("failed to register the " + scheme + " scheme: " + written.error());
  return {};
}

Result<void> ensure_start_menu_shortcut(const std::string& identifier,
                                        const std::string& product_name) {
  auto executable = shell::executable_path();
  if (!executable) return make_error(executable.error());
  if (!executable->has_parent_path()) return make_error("failed to resolve executable directory");
  // Notification daemons and window managers match the program to its desktop entry by
  // this name.
  g_set_prgname(identifier.c_str());
  // The process name is set by now, so it holds even if a later step fails.
  auto roaming = shell::roaming_data_dir();
  if (!roaming) return make_error("failed to resolve AppData directory");
  auto entry = ensure_desktop_entry(
      DesktopEntryInfo{identifier, product_name, *executable, *roaming / "applications"});
  if (!entry) return entry;
  auto config = shell::config_home_dir();
  if (!config) return make_error(config.error());
  // The id must equal the file name built in ensure_desktop_entry: "app.quorvel.desktop" gives
  // "app.quorvel.desktop.desktop" in both places.
  return ensure_scheme_handler(*config / "mimeapps.list", identifier + ".desktop", "quorvel");
}

}  // namespace quorvel::lib
