/*
 * Turns the generated JSON configuration into an AppContext. build_context parses the text once,
 * then copies it section by section: at() fetches what must be present, while read() leaves a
 * field's default in place when a key is absent or null. Version and URL texts are checked on the
 * way. JSON errors and rejected texts end in build_fault, which stops the process, so a caller
 * gets no half-filled context. The asset table, permission tables and icon do not come from the
 * JSON and are added last.
 */
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "config/generate_context.h"
#include "config/generated_context.h"
#include "config/window_icon.h"

namespace quorvel::config {

using shell::AppContext;
using shell::Json;
using shell::WindowDefinition;

namespace {

// Every text parsed here is fixed at build time; a failure is a build fault.
[[noreturn]] void build_fault(const std::string& what) {
  // _Exit runs no destructors or atexit handlers and need not flush streams, hence the explicit
  // flush after the message.
  std::fprintf(stderr, "the generated application context failed during its creation: %s\n",
               what.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

shell::SemanticVersion parse_version(const std::string& text) {
  // Static, so the pattern is compiled once. "1.4.0-beta.2+7" yields 1, 4, 0, "beta.2" and "7";
  // without the last two parts their groups are empty strings. A leading zero, as in "01.2.3", is
  // refused.
  static const std::regex semver(
      R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-([0-9A-Za-z.-]+))?(?:\+([0-9A-Za-z.-]+))?$)");
  std::smatch m;
  if (!std::regex_match(text, m, semver))
    build_fault("version " + text + " is no semantic version");
  return {std::stoull(m[1]), std::stoull(m[2]), std::stoull(m[3]), m[4], m[5]};
}

std::string parse_url(const std::string& text) {
  static const std::regex url(R"(^https?://[A-Za-z0-9.-]+(:\d{1,5})?(/[^\s]*)?$)");
  if (!std::regex_match(text, url)) build_fault("development URL " + text + " does not parse");
  return text;
}

// A value of the wrong type throws a Json exception, which build_context catches and reports.
template <typename T>
void read(const Json& object, const char* key, T& field) {
  if (auto it = object.find(key); it != object.end() && !it->is_null()) field = it->get<T>();
}

// Chosen over the template above for optional fields, as the more specialised match; it reads the
// inner type, so an absent or null key leaves the optional as it was.
template <typename T>
void read(const Json& object, const char* key, std::optional<T>& field) {
  if (auto it = object.find(key); it != object.end() && !it->is_null()) field = it->get<T>();
}

// Starts from the defaults of WindowDefinition, so an entry needs only the keys that differ. A key
// not listed here is ignored without an error, so a new option needs its own line.
WindowDefinition window_from(const Json& w) {
  WindowDefinition d;
  read(w, "label", d.label);
  read(w, "create", d.create);
  read(w, "url", d.url);
  read(w, "title", d.title);
  read(w, "width", d.width);
  read(w, "height", d.height);
  read(w, "minWidth", d.min_width);
  read(w, "minHeight", d.min_height);
  read(w, "maxWidth", d.max_width);
  read(w, "maxHeight", d.max_height);
  read(w, "x", d.x);
  read(w, "y", d.y);
  read(w, "center", d.center);
  read(w, "resizable", d.resizable);
  read(w, "maximizable", d.maximizable);
  read(w, "minimizable", d.minimizable);
  read(w, "closable", d.closable);
  read(w, "fullscreen", d.fullscreen);
  read(w, "maximized", d.maximized);
  read(w, "focus", d.focus);
  read(w, "focusable", d.focusable);
  read(w, "visible", d.visible);
  read(w, "transparent", d.transparent);
  read(w, "decorations", d.decorations);
  read(w, "shadow", d.shadow);
  read(w, "alwaysOnTop", d.always_on_top);
  read(w, "alwaysOnBottom", d.always_on_bottom);
  read(w, "skipTaskbar", d.skip_taskbar);
  read(w, "visibleOnAllWorkspaces", d.visible_on_all_workspaces);
  read(w, "contentProtected", d.content_protected);
  read(w, "dragDropEnabled", d.drag_drop_enabled);
  read(w, "zoomHotkeysEnabled", d.zoom_hotkeys_enabled);
  read(w, "devtools", d.devtools);
  read(w, "allowLinkPreview", d.allow_link_preview);
  read(w, "useHttpsScheme", d.use_https_scheme);
  read(w, "incognito", d.incognito);
  read(w, "browserExtensionsEnabled", d.browser_extensions_enabled);
  read(w, "javascriptDisabled", d.javascript_disabled);
  read(w, "titleBarStyle", d.title_bar_style);
  read(w, "hiddenTitle", d.hidden_title);
  read(w, "acceptFirstMouse", d.accept_first_mouse);
  read(w, "theme", d.theme);
  read(w, "backgroundColor", d.background_color);
  read(w, "userAgent", d.user_agent);
  return d;
}

}  // namespace

AppContext build_context(const shell::AssetTable& assets) {
  // Declared outside the try block because the sections below read from it; build_fault does not
  // return, so past this block it holds parsed JSON.
  Json config;
  try {
    config = Json::parse(generated::app_config_json());
  } catch (const Json::exception& e) {
    build_fault(e.what());
  }
  AppContext c;
  try {
    // Identity.
    c.product_name = config.at("productName").get<std::string>();
    c.version = config.at("version").get<std::string>();
    c.identifier = config.at("identifier").get<std::string>();
    // Windows, security and application options.
    const Json& app = config.at("app");
    // The windows keep the order of the array; a missing "windows" key is a fault, an empty array
    // is not.
    for (const auto& w : app.at("windows")) c.windows.push_back(window_from(w));
    read(app, "withGlobalApi", c.with_global_api);
    read(app, "gtkAppId", c.gtk_app_id);
    // value() returns a copy or the empty default, so this section may be left out and the reads
    // below then change nothing.
    const Json security = app.value("security", Json::object());
    read(security, "csp", c.security.csp);
    read(security, "devCsp", c.security.dev_csp);
    read(security, "freezePrototype", c.security.freeze_prototype);
    read(security, "isolation", c.security.isolation);
    const Json asset_protocol = security.value("assetProtocol", Json::object());
    read(asset_protocol, "enable", c.security.asset_protocol_enabled);
    read(asset_protocol, "scope", c.security.asset_protocol_scope);
    // Build settings.
    const Json& build = config.at("build");
    // Both build keys are required, and the URL is checked even if nothing connects to it.
    c.build.dev_url = parse_url(build.at("devUrl").get<std::string>());
    c.build.frontend_dist = build.at("frontendDist").get<std::string>();
    // Bundle settings.
    const Json bundle = config.value("bundle", Json::object());
    read(bundle, "icon", c.bundle.icons);
    read(bundle, "webviewInstallMode", c.bundle.webview_install_mode);
    read(bundle, "installerKind", c.bundle.installer_kind);
    // Plug-in configuration, in the file's key order.
    c.plugins = config.at("plugins");
    read(config, "protectedStores", c.protected_stores);
    // Package information.
    const Json package = config.value("package", Json::object());
    // Name and version repeat the identity fields set above, so those must be filled first; only
    // the version is split into its parts here.
    c.package.name = c.product_name;
    c.package.version = parse_version(c.version);
    read(package, "authors", c.package.authors);
    read(package, "description", c.package.description);
    read(package, "crateName", c.package.crate_name);
  } catch (const Json::exception& e) {
    build_fault(e.what());
  }
  // Only the address is stored, so the table must outlive the context.
  c.assets = &assets;
  c.permissions = generated::permission_tables();
  c.default_window_icon = default_window_icon();
  return c;
}

}  // namespace quorvel::config
