/*
 * Turns folder names into real directories and does path arithmetic for the page and for native
 * callers. A page call goes through handle to run, which picks the command, reads its arguments
 * and wraps the result as JSON. The arithmetic is built on normalize, which works on text alone,
 * so symbolic links are not followed and the paths need not exist. The one outside input to it is
 * the current directory, which "resolve" starts from.
 */
#include "shell/plugins/path/path_plugin.h"

#include <glib.h>

#include <map>
#include <vector>

#include "shell/app.h"
#include "shell/paths.h"
#include "shell/plugins/args.h"

namespace quorvel::shell::plugins::path {
namespace {

namespace fs = std::filesystem;

// GLib returns null when the user has no such folder configured; that becomes an error here, since
// building a path from null would be undefined behaviour.
Result<fs::path> special(GUserDirectory which, std::string_view name) {
  const char* dir = g_get_user_special_dir(which);
  if (!dir) return make_error("failed to resolve the " + std::string(name) + " folder");
  return fs::path(dir);
}

// An empty list is accepted, and a single non-text entry fails the whole list.
Result<std::vector<std::string>> paths_arg(const PluginCall& call) {
  const Json& list = arg(call, "paths");
  if (!list.is_array()) {
    return make_error(invalid_args("paths", call.command, "expected a list of texts"));
  }
  std::vector<std::string> out;
  for (const auto& item : list) {
    if (!item.is_string()) return make_error(invalid_args("paths", call.command, "expected texts"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Trailing slashes go, but the size test keeps the root: "/a/b/" becomes "/a/b" while "/" stays
// "/".
std::string text(const fs::path& path) {
  std::string out = path.generic_string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

class PathPlugin : public Plugin {
 public:
  std::string_view name() const override { return "path"; }

  bool handle(App& app, const PluginCall& call, Responder& responder) override {
    auto answer = run(app, call);
    if (!answer.has_value()) return false;
    responder.settle(std::move(*answer));
    return true;
  }

 private:
  // The outer optional tells an unknown command (nullopt) from a known one. A failed argument
  // still returns a filled optional holding the error, so handle reports the command as handled
  // and settles it with that error.
  static std::optional<Result<Json>> run(App& app, const PluginCall& call) {
    const std::string_view command = call.command;
    auto path_text = [&]() { return string_arg(call, "path"); };
    if (command == "resolve_directory") {
      ASSIGN_OR_RETURN(auto directory, string_arg(call, "directory"));
      ASSIGN_OR_RETURN(auto base, base_directory(directory, app.context().identifier));
      ASSIGN_OR_RETURN(auto sub, optional_string_arg(call, "path"));
      if (!sub || sub->empty()) return Result<Json>(Json(text(base)));
      const fs::path relative(*sub);
      // The parts are checked before normalizing, which would fold ".." away. Even "a/../b", which
      // stays inside the folder, is refused.
      for (const auto& part : relative) {
        if (part == "..") return Result<Json>(make_error("path must stay inside the folder"));
      }
      // Joining an absolute path with operator/ would discard the base: "/base" / "/etc" is
      // "/etc".
      if (relative.is_absolute()) return Result<Json>(make_error("path must be relative"));
      return Result<Json>(Json(text((base / relative).lexically_normal())));
    }
    if (command == "join" || command == "resolve") {
      ASSIGN_OR_RETURN(auto parts, paths_arg(call));
      // The two commands differ only in their starting point. An absolute part replaces everything
      // before it, so ["a", "/b", "c"] gives "/b/c". An empty list gives "." for join and the
      // current directory for resolve.
      fs::path joined = command == "resolve" ? fs::current_path() : fs::path();
      for (const auto& part : parts) joined /= part;
      return Result<Json>(Json(normalize(joined.string())));
    }
    if (command == "normalize" || command == "dirname" || command == "extname" ||
        command == "basename" || command == "is_absolute") {
      ASSIGN_OR_RETURN(auto path, path_text());
      if (command == "normalize") return Result<Json>(Json(normalize(path)));
      if (command == "is_absolute") return Result<Json>(Json(fs::path(path).is_absolute()));
      // A Result needs some initial state; this empty error is overwritten in each of the three
      // branches below.
      Result<std::string> out = make_error("");
      if (command == "dirname") {
        out = dirname(path);
      } else if (command == "extname") {
        out = extname(path);
      } else {
        // An absent "ext" becomes empty text, which makes basename keep the whole name.
        ASSIGN_OR_RETURN(auto ext, optional_string_arg(call, "ext"));
        out = basename(path, ext.value_or(""));
      }
      ASSIGN_OR_RETURN(auto answer, std::move(out));
      return Result<Json>(Json(std::move(answer)));
    }
    return std::nullopt;
  }
};

}  // namespace

// Names are matched exactly, including case. "data" and "localData" share one folder, as do
// "appData" and "appLocalData". The folder is only computed, not created or checked for existence.
Result<fs::path> base_directory(std::string_view directory, std::string_view identifier) {
  const std::string id(identifier);
  auto data = [] { return roaming_data_dir(); };
  auto config = [] { return config_home_dir(); };
  // Passes a failed lookup on unchanged, so the identifier is joined only to a folder that was
  // found.
  auto with_id = [&](Result<fs::path> base) -> Result<fs::path> {
    if (!base) return base;
    return *base / id;
  };
  const fs::path cache(g_get_user_cache_dir());
  if (directory == "appData" || directory == "appLocalData") return with_id(data());
  if (directory == "appConfig") return with_id(config());
  if (directory == "appCache") return cache / id;
  if (directory == "appLog") {
    // Logs live below the app's data folder: data folder, identifier, then "logs".
    auto app_data = with_id(data());
    if (!app_data) return app_data;
    return *app_data / "logs";
  }
  if (directory == "home") return fs::path(g_get_home_dir());
  if (directory == "data" || directory == "localData") return data();
  if (directory == "config") return config();
  if (directory == "cache") return cache;
  if (directory == "temp") return fs::path(g_get_tmp_dir());
  if (directory == "desktop") return special(G_USER_DIRECTORY_DESKTOP, directory);
  if (directory == "document") return special(G_USER_DIRECTORY_DOCUMENTS, directory);
  if (directory == "download") return special(G_USER_DIRECTORY_DOWNLOAD, directory);
  if (directory == "picture") return special(G_USER_DIRECTORY_PICTURES, directory);
  if (directory == "video") return special(G_USER_DIRECTORY_VIDEOS, directory);
  if (directory == "audio") return special(G_USER_DIRECTORY_MUSIC, directory);
  if (directory == "public") return special(G_USER_DIRECTORY_PUBLIC_SHARE, directory);
  if (directory == "template") return special(G_USER_DIRECTORY_TEMPLATES, directory);
  if (directory == "runtime") return fs::path(g_get_user_runtime_dir());
  // This gives the folder that contains the running program, not the path of the program itself.
  if (directory == "executable") {
    auto exe = executable_path();
    if (!exe) return exe;
    return exe->parent_path();
  }
  return make_error("unknown directory " + std::string(directory));
}

// Empty input means the current folder and gives ".". As an example, "a/./b/../c/" becomes "a/c".
std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  std::string out = text(fs::path(std::string(path)).lexically_normal());
  return out.empty() ? "." : out;
}

// Normalizing first makes "/a/b/" give "/a". A bare name such as "a" has an empty parent, reported
// as ".", and the root is an error.
Result<std::string> dirname(std::string_view path) {
  const std::string normal = normalize(path);
  if (normal == "/") return make_error("path / has no parent");
  const fs::path parent = fs::path(normal).parent_path();
  if (parent.empty()) return std::string(".");
  return text(parent);
}

// Paths that normalize to the root or to "." have no name and fail. With ext ".txt", "/a/b.txt"
// gives "b".
Result<std::string> basename(std::string_view path, std::string_view ext) {
  const fs::path name = fs::path(normalize(path)).filename();
  if (name.empty() || name == "." || name == "/") {
    return make_error("path " + std::string(path) + " has no file name");
  }
  std::string out = name.string();
  // The name must be longer than the suffix, so a file called ".txt" keeps its name instead of
  // becoming empty.
  if (!ext.empty() && out.size() > ext.size() &&
      out.compare(out.size() - ext.size(), ext.size(), ext) == 0) {
    out.erase(out.size() - ext.size());
  }
  return out;
}

// Only the last extension counts, returned without its dot: "a.tar.gz" gives "gz". A leading dot
// starts no extension, so ".profile" is an error, while "a." gives empty text.
Result<std::string> extname(std::string_view path) {
  const fs::path name = fs::path(normalize(path)).filename();
  const std::string ext = name.extension().string();
  if (ext.empty()) return make_error("path " + std::string(path) + " has no extension");
  return ext.substr(1);
}

std::unique_ptr<Plugin> create() {
  return std::make_unique<PathPlugin>();
}

}  // namespace quorvel::shell::plugins::path
