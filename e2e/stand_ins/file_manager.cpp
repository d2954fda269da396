// A stand-in file manager for whole-app tests: owns org.freedesktop.FileManager1 on the session
// bus and appends every URI that ShowItems receives, one per line, to the file named by its
// first argument. With "--silent" it never answers. Prints "ready" once it owns the name.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// All three methods take the same arguments and return none. GLib checks calls against this
// description before on_call sees them, so the format string there can rely on the types.
constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)";

std::string record_file;
bool silent = false;

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "ShowItems") == 0) {
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    // "as" allocates an iterator that must be freed below; "&s" borrows the string from the
    // parameters.
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    // Opened and closed within each call, so the lines are in the file before the caller gets its
    // answer. If opening fails, the call is still answered.
    FILE* out = std::fopen(record_file.c_str(), "a");
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) {
      if (out) std::fprintf(out, "%s\n", uri);
    }
    if (out) std::fclose(out);
    g_variant_iter_free(uris);
  }
  if (silent) {
    g_object_ref(invocation);  // kept unanswered for good
    return;
  }
  // A null value is sent as the empty tuple, which fits methods without results; ShowFolders and
  // ShowItemProperties are answered too, but not recorded.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s RECORD_FILE [--silent]\n", argv[0]);
    return 2;
  }
  record_file = argv[1];
  // The flag counts only as the second argument.
  silent = argc > 2 && std::strcmp(argv[2], "--silent") == 0;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  // The object is registered before the name is requested, so whoever sees the name can already
  // call it.
  g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[0],
                                    &vtable, nullptr, nullptr, &error);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Without queueing, a name owned by another process leads straight to the second callback
  // instead of a wait.
  g_bus_own_name_on_connection(
      bus, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const gchar*, gpointer) {
        std::printf("ready\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const gchar*, gpointer loop) {
        std::fprintf(stderr, "the name is taken\n");
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
      },
      loop, nullptr);
  g_main_loop_run(loop);
  // Only the name-lost callback quits the loop, so getting here is a failure.
  return 1;
}
