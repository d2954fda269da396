// The protected store against a real Secret Service: gnome-keyring-daemon on a private session
// bus of this process, stopped and resumed (SIGSTOP/SIGCONT) as a stalled keyring would be.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "plugin_harness.h"
#include "shell/plugins/resources/resources_plugin.h"
#include "shell/plugins/store/store_file.h"
#include "shell/plugins/store/store_plugin.h"

// POSIX leaves the declaration of this variable to the program; the children's environment is
// copied from it.
extern char** environ;

namespace quorvel::shell::testing {
namespace {

namespace fs = std::filesystem;

// A child process, ended and reaped when it goes.
class Child {
 public:
  Child() = default;
  explicit Child(GPid pid) : pid_(pid) {}
  // Leaves 0 behind, the mark for no process, so that a single object ends and reaps the child.
  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, 0)) {}
  Child& operator=(Child&& other) noexcept {
    // The process held before moves into the other object and ends with it. Assigning a temporary
    // Child() therefore ends the current process by the end of that statement.
    std::swap(pid_, other.pid_);
    return *this;
  }
  ~Child() {
    // Besides the empty state, this keeps kill from being given 0 or a negative number, which
    // would signal a whole process group. SIGCONT goes along because a stopped process does not
    // act on SIGTERM until it is continued, and waitpid would then block.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  GPid pid() const { return pid_; }

 private:
  GPid pid_ = 0;
};

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts `argv` with `env`; its standard input gets `input`, its standard output is read up to
// the first line break into `first_line` when asked for.
Result<Child> spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& input, std::string* first_line = nullptr) {
  std::vector<char*> args, envp;
  // GLib wants mutable pointers but does not change the text. They point into the caller's
  // strings, which outlive the call, and both arrays need a null pointer at the end.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  GPid pid = 0;
  int in = -1, out = -1;
  GError* error = nullptr;
  // Without the do-not-reap flag GLib would reap the child itself, and the waitpid in Child would
  // have nothing to wait for. Output goes to the null device unless the caller wants a line, as an
  // unread pipe could fill up and block the child.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDERR_TO_DEV_NULL |
                                              (first_line ? 0 : G_SPAWN_STDOUT_TO_DEV_NULL));
  if (!g_spawn_async_with_pipes(nullptr, args.data(), envp.data(), flags, nullptr, nullptr, &pid,
                                &in, first_line ? &out : nullptr, nullptr, &error)) {
    std::string why = error->message;
    g_error_free(error);
    return make_error("cannot start " + argv[0] + ": " + why);
  }
  // From here the Child owns the process, so the error return below ends it too.
  Child child(pid);
  if (!input.empty() && ::write(in, input.data(), input.size()) < 0) {
    ::close(in);
    return make_error("cannot write to " + argv[0]);
  }
  ::close(in);
  // Reads byte by byte and blocks until a line break or the end of output. A child that exits
  // without printing leaves the string empty, which the caller has to check.
  if (first_line) {
    char c = 0;
    while (::read(out, &c, 1) == 1 && c != '\n') first_line->push_back(c);
    ::close(out);
  }
  return child;
}

// Asks the bus daemon itself, waiting at most five seconds. A failed call counts as no owner, so a
// polling caller simply tries again.
bool bus_has_owner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      nullptr);
  if (!reply) return false;
  // The format b writes a gboolean, which is as wide as an int, so a C++ bool would be too small a
  // target.
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// A session bus that can start no service, with an unlocked gnome-keyring on it; this process
// talks to it from then on.
struct PrivateKeyring {
  fs::path folder;
  Child bus;
  Child keyring;

  // The order is fixed: the keyring needs the bus address, and the wait at the end needs both
  // processes. An early error return destroys the half-built object, which ends what was already
  // started and removes the folder.
  static Result<std::unique_ptr<PrivateKeyring>> start() {
    auto made = std::make_unique<PrivateKeyring>();
    std::string pattern = fs::temp_directory_path() / "quorvel-keyring-XXXXXX";
    made->folder = ::mkdtemp(pattern.data());
    const fs::path runtime = made->folder / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path config = made->folder / "bus.conf";
    // The configuration names no service folder, so the daemon has nothing it could start on
    // demand and the keyring started below is the one that answers.
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir="
                          << made->folder.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::string address;
    // With --nofork the pid stays that of the daemon itself, so Child can end it. The address is
    // printed to standard output, where spawn reads it as the first line.
    ASSIGN_OR_RETURN(made->bus, spawn({"dbus-daemon", "--nofork",
                                       "--config-file=" + config.string(), "--print-address=1"},
                                      env, "", &address));
    // A successful spawn says only that the program was launched; an empty address means it ended
    // its output without printing one.
    if (address.empty()) return make_error("the private bus did not start");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    env.push_back("HOME=" + made->folder.string());
    env.push_back("XDG_DATA_HOME=" + (made->folder / "data").string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    // Kept in the foreground so that the pid is the one stop and resume must signal. The unlock
    // option reads the password from standard input until it ends, which spawn provides by closing
    // the pipe.
    ASSIGN_OR_RETURN(made->keyring, spawn({"gnome-keyring-daemon", "--foreground", "--replace",
                                           "--unlock", "--components=secrets"},
                                          env, "test-keyring-password"));
    // The message bus flag makes GLib introduce itself to the daemon, without which a bus does not
    // accept further calls.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!bus) return make_error("cannot reach the private bus");
    bool ready = false;
    // The keyring claims its name some time after it starts. 600 tries with pauses of 50 ms give
    // it about 30 seconds, plus the time the calls take.
    for (int tries = 0; tries < 600 && !ready; ++tries) {
      ready = bus_has_owner(bus, "org.freedesktop.secrets");
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    g_object_unref(bus);
    if (!ready) return make_error("the keyring did not take the Secret Service name");
    return made;
  }

  ~PrivateKeyring() {
    // The keyring goes before the bus it is connected to, and both before the folder their files
    // are in.
    keyring = Child();
    bus = Child();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // SIGSTOP cannot be caught, and the process keeps its connection and its bus name. Callers thus
  // meet an owner that stays silent, not a missing service that would fail at once.
  void stop() { ::kill(keyring.pid(), SIGSTOP); }
  void resume() { ::kill(keyring.pid(), SIGCONT); }
};

class StoreWithKeyring : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = PrivateKeyring::start();
    if (started) {
      // Held as a raw pointer and deleted in TearDownTestSuite, so the daemons end with the suite
      // and not during the destruction of statics. If the start fails, the reason is kept and
      // SetUp reports it.
      keyring_ = std::move(*started).release();
    } else {
      failure_ = started.error();
    }
  }
  static void TearDownTestSuite() {
    delete keyring_;
    keyring_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(keyring_, nullptr) << failure_; }

  // A fresh app: its key is not yet remembered.
  static std::vector<std::unique_ptr<Plugin>> plugins() {
    std::vector<std::unique_ptr<Plugin>> made;
    made.push_back(plugins::resources::create());
    made.push_back(plugins::store::create(
        {"auth.json"}, plugins::store::secret_service_keys("app.quorvel.keyring-test")));
    return made;
  }
  static std::vector<std::string> keys() {
    return {"plugin:store|load", "plugin:store|set", "plugin:store|get", "plugin:store|save"};
  }

  static inline PrivateKeyring* keyring_ = nullptr;
  static inline std::string failure_;
};

// Far above the store's own bound: an answer must come within it, or the call is lost.
constexpr int kPatienceMs = 120000;

TEST_F(StoreWithKeyring, AStalledKeyringLosesNoSealedValueAndIsNamedWithinTheBound) {
  TempHome home;
  const Json session = {{"access_token", "tok-stalled-1"}};
  {
    // This app lives only in this block. Its end drops the key it fetched, so the next app must
    // ask the keyring again.
    PluginHarness harness(plugins(), keys());
    auto rid = harness.call("plugin:store|load", {{"path", "auth.json"}}, kPatienceMs).value;
    harness.call("plugin:store|set", {{"rid", rid}, {"key", "sb-session"}, {"value", session}});
    auto saved = harness.call("plugin:store|save", {{"rid", rid}}, kPatienceMs);
    ASSERT_TRUE(saved.ok) << saved.error;
  }
  const fs::path file = home.data() / "auth.json";
  const Json sealed = Json::parse(read_text(file));
  ASSERT_TRUE(plugins::store::is_protected_value(sealed["sb-session"])) << sealed;

  // The wait is rounded up to whole seconds, as the message shows it: 1500 ms would read 2 s.
  const std::string stalled =
      "the Secret Service did not answer within " +
      std::to_string(std::chrono::ceil<std::chrono::seconds>(plugins::store::kKeyWait).count()) +
      " s";
  // Stopped before the new app exists, so its first request for the key already meets the silence.
  keyring_->stop();
  PluginHarness harness(plugins(), keys());
  ::testing::internal::CaptureStderr();
  // The load succeeds although a value cannot be opened. The loss is reported on standard error,
  // and the key then answers as absent.
  auto rid = harness.call("plugin:store|load", {{"path", "auth.json"}}, kPatienceMs);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(rid.ok) << rid.error;
  EXPECT_NE(
      errors.find("[store] auth.json: the value of key \"sb-session\" cannot be read: " + stalled),
      std::string::npos)
      << errors;
  EXPECT_EQ(harness.call("plugin:store|get", {{"rid", rid.value}, {"key", "sb-session"}}).value,
            (Json{{"value", nullptr}, {"exists", false}}));

  // A save while the keyring still stalls fails the same way and writes nothing.
  harness.call("plugin:store|set", {{"rid", rid.value}, {"key", "flag"}, {"value", true}});
  // The new flag has to be sealed before it can be written, and that needs the key which is not
  // coming.
  auto refused = harness.call("plugin:store|save", {{"rid", rid.value}}, kPatienceMs);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "failed to save store auth.json: " + stalled);
  // Compared with the whole document as first saved, so neither the new flag nor a loss of the
  // sealed value could slip through.
  EXPECT_EQ(Json::parse(read_text(file)), sealed);

  // Once it answers, a save keeps the value it could not read, as it was on disk.
  keyring_->resume();
  // The same app saves now, which shows that a failed request for the key is not remembered as
  // final.
  auto saved = harness.call("plugin:store|save", {{"rid", rid.value}}, kPatienceMs);
  ASSERT_TRUE(saved.ok) << saved.error;
  const Json after = Json::parse(read_text(file));
  // The sealed form must be identical, since the store never held the plain value and could not
  // have sealed it again.
  EXPECT_EQ(after["sb-session"], sealed["sb-session"]);
  EXPECT_TRUE(plugins::store::is_protected_value(after["flag"])) << after;

  // A further app reads both values with the real key, which proves that the sealed text kept on
  // disk can still be opened.
  PluginHarness again(plugins(), keys());
  auto reread = again.call("plugin:store|load", {{"path", "auth.json"}}, kPatienceMs).value;
  EXPECT_EQ(again.call("plugin:store|get", {{"rid", reread}, {"key", "sb-session"}}).value,
            (Json{{"value", session}, {"exists", true}}));
  EXPECT_EQ(again.call("plugin:store|get", {{"rid", reread}, {"key", "flag"}}).value,
            (Json{{"value", true}, {"exists", true}}));
}

}  // namespace
}  // namespace quorvel::shell::testing
