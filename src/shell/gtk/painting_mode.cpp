/*
 * Works out whether GL on this machine is software and, if so, sets the environment variable that
 * makes WebKit paint on the CPU. The facts are read first and judged separately, so the judgement
 * depends on its argument alone. WebKit's web processes inherit the variable, so the choice has to
 * be made before they start.
 */
#include "shell/gtk/painting_mode.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorvel::shell::gtk {

namespace {

constexpr const char* kCpuRendering = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Mesa reads boolean variables this way (env_var_as_boolean).
bool mesa_true(const char* value) {
  if (!value) return false;
  const std::string_view text(value);
  return text == "1" || text == "true" || text == "y" || text == "yes";
}

}  // namespace

GlFacts read_gl_facts() {
  GlFacts facts;
  std::error_code error;
  // With the error_code, a missing /dev/dri gives an empty loop instead of an exception, and so no
  // render nodes.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0) facts.render_nodes.push_back(name);
  }
  facts.libgl_always_software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  facts.gallium_driver = std::getenv("GALLIUM_DRIVER");
  return facts;
}

bool gl_is_software(const GlFacts& facts) {
  if (facts.render_nodes.empty() || mesa_true(facts.libgl_always_software)) return true;
  if (!facts.gallium_driver) return false;
  constexpr std::string_view kSoftware[] = {"llvmpipe", "softpipe", "swrast"};
  return std::find(std::begin(kSoftware), std::end(kSoftware),
                   std::string_view(facts.gallium_driver)) != std::end(kSoftware);
}

void choose_painting_mode() {
  // Any existing value counts as a choice, even "0" or an empty one.
  if (std::getenv(kCpuRendering)) return;
  if (gl_is_software(read_gl_facts())) ::setenv(kCpuRendering, "1", 0);
}

}  // namespace quorvel::shell::gtk
