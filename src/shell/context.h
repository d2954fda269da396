// The application context: the fixed description of the application the shell starts with.
// Built once by generate_context() (config/) from build-time constants; read-only afterwards,
// so it is shared between threads without locks.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/asset_table.h"
#include "shell/json.h"
#include "shell/permissions.h"

namespace quorvel::shell {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct PackageInformation {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string crate_name;  // the name of the program's code package

  friend bool operator==(const PackageInformation&, const PackageInformation&) = default;
};

// Lengths in logical pixels. Unset optionals mean "not set".
struct WindowDefinition {
  std::string label;
  bool create = true;
  std::string url;  // application-relative page, e.g. "index.html"
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool transparent = false;
  bool decorations = true;
  bool shadow = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool devtools = false;
  bool allow_link_preview = true;
  bool use_https_scheme = false;
  bool incognito = false;
  bool browser_extensions_enabled = false;
  bool javascript_disabled = false;
  std::string title_bar_style = "visible";  // macOS only
  bool hidden_title = false;                // macOS only
  bool accept_first_mouse = false;
  std::optional<std::string> theme;  // unset: follow the system
  std::optional<std::string> background_color;
  std::optional<std::string> user_agent;

  friend bool operator==(const WindowDefinition&, const WindowDefinition&) = default;
};

struct SecuritySettings {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  bool isolation = false;

  friend bool operator==(const SecuritySettings&, const SecuritySettings&) = default;
};

struct BuildSettings {
  std::filesystem::path frontend_dist;  // relative to the config folder
  std::string dev_url;                  // parsed and validated when the context is built

  friend bool operator==(const BuildSettings&, const BuildSettings&) = default;
};

struct BundleSettings {
  std::vector<std::string> icons;
  std::string webview_install_mode = "downloadBootstrapper";
  std::string installer_kind;  // "nsis" when packaged that way; empty when not packaged

  friend bool operator==(const BundleSettings&, const BundleSettings&) = default;
};

// 32 x 32 RGBA, rows from the top.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  friend bool operator==(const WindowIcon&, const WindowIcon&) = default;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowDefinition> windows;
  SecuritySettings security;
  bool with_global_api = false;
  bool gtk_app_id = false;
  BuildSettings build;
  BundleSettings bundle;
  Json plugins = Json::object();  // plug-in key -> its configuration object
  // Store files (names as the page gives them) whose values never lie on disk in clear.
  std::vector<std::string> protected_stores;
  PackageInformation package;
  WindowIcon default_window_icon;
  const AssetTable* assets = nullptr;  // static data, never owned
  PermissionTables permissions;

  // The configuration of one plug-in, or null when it has none.
  const Json& plugin_config(std::string_view key) const;
  const WindowDefinition* window_definition(std::string_view label) const;

  friend bool operator==(const AppContext&, const AppContext&) = default;
};

}  // namespace quorvel::shell
