// How WebKit paints the page. WebKit paints with Skia on the GPU by default; where GL is
// software (Mesa's llvmpipe: a virtual machine, a remote desktop, a display without a GPU)
// that path emulates a GPU on the CPU and costs about twice the CPU time and ~80 MiB more
// than Skia painting on the CPU directly, for the same pixels.
#pragma once

#include <string>
#include <vector>

namespace quorvel::shell::gtk {

// What decides whether GL on this machine is software.
struct GlFacts {
  std::vector<std::string> render_nodes;        // /dev/dri/renderD* present
  const char* libgl_always_software = nullptr;  // LIBGL_ALWAYS_SOFTWARE, null when unset
  const char* gallium_driver = nullptr;         // GALLIUM_DRIVER, null when unset
};

GlFacts read_gl_facts();

// True when Mesa renders GL on the CPU: no render node to drive a GPU, or Mesa told so.
bool gl_is_software(const GlFacts& facts);

// Before any thread starts (setenv): with software GL, WebKit's web processes paint with the
// CPU. A choice made in the environment ("WEBKIT_SKIA_ENABLE_CPU_RENDERING") stays.
void choose_painting_mode();

}  // namespace quorvel::shell::gtk
