// Ownership of GObjects kept beyond one scope (members, hand-overs to callbacks); locals use
// g_autoptr.
#pragma once

#include <glib-object.h>

#include <memory>

namespace quorvel::shell::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace quorvel::shell::gtk
