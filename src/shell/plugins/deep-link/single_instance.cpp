/*
 * Carries links from a later start to the running instance over the session bus. In the running
 * process LinkInbox::open registers a GApplication with one action; in the later process hand_over
 * calls that action and blocks until an answer or an error comes, which it turns into a HandOver
 * outcome. The two ends meet only through the application identifier, the object path derived from
 * it, the action name and its parameter type, so a change to one of these must be made on both
 * sides.
 */
#include "shell/plugins/deep-link/single_instance.h"

#include <gio/gio.h>

namespace quorvel::shell::plugins::deep_link {

namespace {

constexpr const char* kOpenLinks = "open-links";

// Owns the GError a GLib call stores through &error. GLib expects that pointer to be null
// beforehand, so use a fresh object for each call.
struct GErrorText {
  GError* error = nullptr;
  ~GErrorText() {
    if (error) g_error_free(error);
  }
  std::string text() const { return error ? error->message : "unknown failure"; }
};

// The caller owns the returned reference; null means failure, with the reason in `why`.
GDBusConnection* session_bus(std::string& why) {
  GErrorText failure;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure.error);
  if (!bus) why = "no session bus: " + failure.text();
  return bus;
}

// Whether some process owns the name now; asks the bus itself, which answers at once.
bool name_has_owner(GDBusConnection* bus, const std::string& name) {
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
      nullptr, nullptr);
  // No reply within 2000 ms counts as no owner. LinkInbox::open still notices an owner afterwards,
  // when it finds itself registered as a remote.
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  return owned;
}

// A main context of this thread's own while it lives.
struct PrivateContext {
  // GDBus delivers an asynchronous answer on the context that was the thread's default when the
  // call was made, so this object must exist before the call. The member initializer creates the
  // context before the constructor pushes it.
  GMainContext* context = g_main_context_new();
  PrivateContext() { g_main_context_push_thread_default(context); }
  ~PrivateContext() {
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;
};

// Once `done` is set, either `reply` or `failure` is filled. The bus call holds a raw pointer to
// this object, so it must stay in place until `answered` has run; hand_over's loop sees to that.
struct PendingCall {
  bool done = false;
  GVariant* reply = nullptr;
  GErrorText failure;

  ~PendingCall() {
    if (reply) g_variant_unref(reply);
  }

  static void answered(GObject* bus, GAsyncResult* result, gpointer self) {
    auto* call = static_cast<PendingCall*>(self);
    call->reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &call->failure.error);
    call->done = true;
  }
};

}  // namespace

// Must follow GApplication's own rule, or the call would miss the exported action:
// "app.quorvel.my-app" gives "/app/quorvel/my_app".
std::string application_object_path(const std::string& application_id) {
  std::string path = "/" + application_id;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

HandOverResult hand_over(const std::string& application_id, const std::vector<std::string>& links,
                         std::chrono::milliseconds slow_after,
                         const std::function<void()>& on_slow) {
  HandOverResult result;
  g_autoptr(GDBusConnection) bus = session_bus(result.why);
  if (!bus) {
    result.outcome = HandOver::no_bus;
    return result;
  }
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& link : links) g_variant_builder_add(&list, "s", link.c_str());
  GVariantBuilder parameter;
  g_variant_builder_init(&parameter, G_VARIANT_TYPE("av"));
  // Activate takes the action's parameter as an array holding at most one variant, so the whole
  // list is wrapped as a single element. Without links it is still one element, an empty list.
  g_variant_builder_add(&parameter, "v", g_variant_builder_end(&list));

  // The answer is dispatched on a context of our own, which this thread runs until it came.
  PrivateContext own;
  PendingCall pending;
  // NO_AUTO_START keeps the bus from launching a program for an unowned name, and G_MAXINT
  // switches the call's timeout off. g_variant_new consumes the builder, and the null stands for
  // an empty a{sv}.
  g_dbus_connection_call(bus, application_id.c_str(),
                         application_object_path(application_id).c_str(), "org.gtk.Actions",
                         "Activate", g_variant_new("(sava{sv})", kOpenLinks, &parameter, nullptr),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, nullptr,
                         &PendingCall::answered, &pending);
  bool slow = false;
  g_autoptr(GSource) timer = g_timeout_source_new(static_cast<guint>(slow_after.count()));
  g_source_set_callback(
      timer,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &slow, nullptr);
  // The loop below runs only this private context, so a timer on the default one would not fire.
  g_source_attach(timer, own.context);
  bool noticed = false;
  while (!pending.done) {
    // Blocks until the answer or the timer is ready. If both come in the same round, `done` is
    // already set and on_slow is skipped.
    g_main_context_iteration(own.context, TRUE);
    if (slow && !noticed && !pending.done) {
      noticed = true;
      if (on_slow) on_slow();
    }
  }
  // Removes a timer that has not fired yet and still points at the local `slow`; after it has
  // fired this does nothing.
  g_source_destroy(timer);

  if (pending.reply) {
    result.outcome = HandOver::delivered;
  } else if (g_error_matches(pending.failure.error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
             g_error_matches(pending.failure.error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    result.outcome = HandOver::no_instance;
  } else if (g_error_matches(pending.failure.error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
    result.outcome = HandOver::gone;  // the bus's answer when the owner disconnects first
    result.why = pending.failure.text();
  } else {
    result.outcome = HandOver::refused;
    result.why = pending.failure.text();
  }
  return result;
}

struct LinkInbox::Parts {
  GApplication* application = nullptr;
  GSimpleAction* action = nullptr;
  OnLinks on_links;

  // The action map and this struct each hold a reference to the action, so it is taken out of the
  // map and then released here.
  ~Parts() {
    if (application) {
      g_action_map_remove_action(G_ACTION_MAP(application), kOpenLinks);
      g_object_unref(application);
    }
    if (action) g_object_unref(action);
  }

  // A parameter of another type still calls on_links, with an empty list. "&s" borrows the text
  // from the parameter, and emplace_back makes the copy that outlives it.
  static void activated(GSimpleAction*, GVariant* parameter, gpointer self) {
    std::vector<std::string> links;
    if (parameter && g_variant_is_of_type(parameter, G_VARIANT_TYPE("as"))) {
      GVariantIter iter;
      g_variant_iter_init(&iter, parameter);
      const gchar* link = nullptr;
      while (g_variant_iter_next(&iter, "&s", &link)) links.emplace_back(link);
    }
    static_cast<Parts*>(self)->on_links(std::move(links));
  }
};

LinkInbox::LinkInbox(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// Defined here because Parts is an incomplete type in the header, where unique_ptr could not
// delete it.
LinkInbox::~LinkInbox() = default;

std::unique_ptr<LinkInbox> LinkInbox::open(const std::string& application_id, OnLinks on_links,
                                           std::string& why) {
  if (!g_application_id_is_valid(application_id.c_str())) {
    why = "invalid application id " + application_id;
    return nullptr;
  }
  g_autoptr(GDBusConnection) bus = session_bus(why);
  if (!bus) return nullptr;
  // Registering beside a running instance would make this one its remote and wait on it.
  if (name_has_owner(bus, application_id)) {
    why = "another instance runs already";
    return nullptr;
  }
  auto parts = std::make_unique<Parts>();
  parts->on_links = std::move(on_links);
  parts->application = g_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  parts->action = g_simple_action_new(kOpenLinks, G_VARIANT_TYPE("as"));
  // The raw pointer stays valid when `parts` moves into the LinkInbox, since only the ownership
  // moves and not the object.
  g_signal_connect(parts->action, "activate", G_CALLBACK(&Parts::activated), parts.get());
  // Added before registering, so the action is already there when the name becomes reachable on
  // the bus.
  g_action_map_add_action(G_ACTION_MAP(parts->application), G_ACTION(parts->action));
  GErrorText failure;
  if (!g_application_register(parts->application, nullptr, &failure.error)) {
    why = "failed to register on the session bus: " + failure.text();
    return nullptr;
  }
  // Catches a process that took the name between the check above and the registration.
  if (g_application_get_is_remote(parts->application)) {
    why = "another instance runs already";
    return nullptr;
  }
  return std::unique_ptr<LinkInbox>(new LinkInbox(std::move(parts)));
}

}  // namespace quorvel::shell::plugins::deep_link
