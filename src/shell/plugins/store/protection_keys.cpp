/*
 * Keeps one protection key in the desktop's Secret Service, stored as base64 text, and caches it
 * in memory after the first success. Each lookup or store is an asynchronous libsecret call that
 * BoundedCall turns into a blocking one with a deadline. find only looks, while find_or_create
 * makes and stores a key when the lookup succeeds but finds none. Both hold the object's mutex for
 * the whole exchange, so other threads wait for the service too.
 */
#include "shell/plugins/store/protection_keys.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace quorvel::shell::plugins::store {

namespace {

// Stored as an attribute and matched again on lookup; changing it would leave existing keys
// unfound.
constexpr const char* kPurpose = "store-protection";

// The first call fixes the name for the process, and later calls get that same schema whatever
// they pass. The static string keeps the pointer in `made.name` valid, and the zeroed attributes
// after the first end the list.
const SecretSchema* key_schema(const std::string& schema_name) {
  // One schema per process; the name carries the application identifier.
  static const std::string name = schema_name;
  static const SecretSchema schema = [] {
    SecretSchema made{};
    made.name = name.c_str();
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &schema;
}

// Owns a GError.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  std::string text() const { return error ? error->message : "unknown failure"; }
};

using Clock = std::chrono::steady_clock;

// Runs one asynchronous libsecret call on a private main context of the calling thread and
// waits for it until `deadline` at most: the call is cancelled when the time is up.
class BoundedCall {
 public:
  // Construct this before starting the libsecret call: GLib delivers the result to the context
  // that was the thread default when the call began. The remaining time is rounded up, so 0.4 ms
  // becomes 1 ms, and a deadline already past becomes 0, which fires as soon as the context runs.
  explicit BoundedCall(Clock::time_point deadline)
      : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
    g_main_context_push_thread_default(context_);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    timer_ = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(left.count(), 0)));
    g_source_set_callback(
        timer_,
        [](gpointer self) -> gboolean {
          auto* call = static_cast<BoundedCall*>(self);
          call->timed_out_ = true;
          // Cancelling doesn't end the wait by itself; the call still reports back through
          // on_ready, with a cancellation error.
          g_cancellable_cancel(call->cancellable_);
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(timer_, context_);
  }
  // Must run on the constructing thread, and a call using on_ready must have been started, since
  // the loop below waits for its callback.
  ~BoundedCall() {
    g_source_destroy(timer_);
    g_source_unref(timer_);
    // Let a cancelled call finish its callback on this context before it goes.
    while (!done_) g_main_context_iteration(context_, TRUE);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
    g_object_unref(cancellable_);
  }
  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;

  GCancellable* cancellable() const { return cancellable_; }
  // The callback's user data; `finish` is called with the result.
  template <typename Finish>
  void wait(Finish finish) {
    // Set before the loop runs. The result can't arrive earlier, because this private context is
    // iterated only here and in the destructor.
    finish_ = [finish](GAsyncResult* result) { finish(result); };
    while (!done_) g_main_context_iteration(context_, TRUE);
  }
  bool timed_out() const { return timed_out_; }

  static void on_ready(GObject*, GAsyncResult* result, gpointer self) {
    auto* call = static_cast<BoundedCall*>(self);
    if (call->finish_) call->finish_(result);
    // Set last, so the waiting loop stops only after the result has been collected.
    call->done_ = true;
  }

 private:
  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* timer_ = nullptr;
  std::function<void(GAsyncResult*)> finish_;
  bool done_ = false;
  bool timed_out_ = false;
};

std::string unreachable(const ErrorHolder& failure, const BoundedCall& call,
                        std::chrono::milliseconds wait) {
  // Checked first because the GError would merely say that the call was cancelled. Seconds are
  // rounded up: a wait of 1500 ms gives (1500 + 999) / 1000 = 2.
  if (call.timed_out()) {
    return "the Secret Service did not answer within " +
           std::to_string((wait.count() + 999) / 1000) + " s";
  }
  return "no Secret Service to keep the protection key: " + failure.text();
}

std::optional<ProtectionKey> decode_key(const char* text) {
  if (!text) return std::nullopt;
  ProtectionKey key;
  std::size_t length = 0;
  // Decoding fails on invalid characters or text too long for the key; the length test also
  // refuses text that is too short.
  if (sodium_base642bin(key.data(), key.size(), text, std::char_traits<char>::length(text), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != key.size()) {
    return std::nullopt;
  }
  return key;
}

class SecretServiceKeys : public ProtectionKeys {
 public:
  explicit SecretServiceKeys(std::string application_id)
      : schema_(key_schema(application_id + ".StoreProtection")),
        label_(application_id + " store protection key") {}

  Result<std::optional<ProtectionKey>> find(std::chrono::milliseconds wait) override {
    std::lock_guard lock(mutex_);
    return find_locked(wait, Clock::now() + wait);
  }

  // Lookup and store share one lock, so two threads using this object can't each create a key.
  Result<ProtectionKey> find_or_create(std::chrono::milliseconds wait) override {
    std::lock_guard lock(mutex_);
    // One bound for both calls.
    const auto deadline = Clock::now() + wait;
    // A failed lookup returns here and never reaches the store, which could replace a key that
    // exists but couldn't be read just now.
    ASSIGN_OR_RETURN(auto found, find_locked(wait, deadline));
    if (found) return *found;
    const ProtectionKey key = new_protection_key();
    // The encoded length includes the terminating zero, so the string has room for all that sodium
    // writes.
    std::string text(sodium_base64_encoded_len(key.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), key.data(), key.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    ErrorHolder failure;
    bool stored = false;
    {
      BoundedCall call(deadline);
      secret_password_store(schema_, SECRET_COLLECTION_DEFAULT, label_.c_str(), text.c_str(),
                            call.cancellable(), &BoundedCall::on_ready, &call, "purpose", kPurpose,
                            nullptr);
      call.wait([&](GAsyncResult* result) {
        stored = secret_password_store_finish(result, &failure.error);
      });
      // Wiped on success and failure alike, and only after the wait, when the store call has
      // finished.
      sodium_memzero(text.data(), text.size());
      if (!stored) return make_error(unreachable(failure, call, wait));
    }
    // Cached only once stored, so a key that would be lost at exit is never handed out.
    key_ = key;
    return key;
  }

 private:
  // The caller must hold the mutex. `wait` serves only the error text; `deadline` sets the actual
  // limit.
  Result<std::optional<ProtectionKey>> find_locked(std::chrono::milliseconds wait,
                                                   Clock::time_point deadline) {
    if (key_) return key_;
    ErrorHolder failure;
    // secret_password_free wipes the text before it frees it.
    std::unique_ptr<gchar, decltype(&secret_password_free)> secret(nullptr, secret_password_free);
    BoundedCall call(deadline);
    secret_password_lookup(schema_, call.cancellable(), &BoundedCall::on_ready, &call, "purpose",
                           kPurpose, nullptr);
    call.wait([&](GAsyncResult* result) {
      secret.reset(secret_password_lookup_finish(result, &failure.error));
    });
    if (failure.error) return make_error(unreachable(failure, call, wait));
    // No secret and no error means the service answered but holds no key, which is a success with
    // an empty value.
    if (!secret) return std::optional<ProtectionKey>{};
    auto key = decode_key(secret.get());
    // An unreadable key is an error rather than "none", which keeps find_or_create from
    // overwriting it.
    if (!key) return make_error("the protection key in the Secret Service is damaged");
    key_ = key;
    return key_;
  }

  const SecretSchema* schema_;
  std::string label_;
  std::mutex mutex_;
  std::optional<ProtectionKey> key_;
};

}  // namespace

// Construction only prepares the schema and label; the service is first contacted by a find or
// find_or_create.
std::shared_ptr<ProtectionKeys> secret_service_keys(std::string application_id) {
  return std::make_shared<SecretServiceKeys>(std::move(application_id));
}

}  // namespace quorvel::shell::plugins::store
