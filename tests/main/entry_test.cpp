/*
 * Covers a program start from its parts up to whole runs: reading .env files, choosing the data
 * directory, building the context on a thread of its own, and run_entry on a headless backend. The
 * data directory fixtures point XDG_DATA_HOME into a temporary folder, so whole runs keep their
 * files there. Runs meant to reach the loop queue a task on the backend beforehand; it notes what
 * it sees from inside the loop and closes the main window, which lets run_entry return. For starts
 * that meet a running instance, the test holds the directory's lock itself and scripts the answers
 * to each offer.
 */
#include "main/entry.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "main/dotenv.h"
#include "shell/data_dir_lock.h"
#include "shell/headless/headless_backend.h"
#include "shell/paths.h"

namespace quorvel::entry {
namespace {

namespace fs = std::filesystem;

// mkdtemp writes the chosen name over the X characters in place, so the pattern has to be a
// writable string and the result is built from that same buffer.
fs::path make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "quorvel-main-XXXXXX").string();
  return fs::path(::mkdtemp(pattern.data()));
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the caller goes on. The parent folder must already exist, since opening a stream creates
// no folders.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A lookup that finds nothing, so a reference such as $PLAIN can get its value only from an
// assignment earlier in the same text.
std::optional<std::string> no_env(const std::string&) {
  return std::nullopt;
}

// Seven assignments come back and AFTER does not, because reading ends at the line without an
// equals sign. In REF the name stops at the hyphen, which gives "value-x". Single quotes keep the
// dollar sign, while double quotes expand both the reference and the \n escape.
TEST(DotenvTest, ReadsCommonSyntaxUpToTheFirstMalformedLine) {
  auto parsed = parse_env_text(
      "# comment\n"
      "PLAIN=value\n"
      "export EXPORTED=yes\n"
      "SPACED = padded value   # trailing comment\n"
      "SINGLE='keep $PLAIN as is'\n"
      "DOUBLE=\"line\\nbreak ${PLAIN}\"\n"
      "REF=$PLAIN-x\n"
      "EMPTY=\n"
      "not valid line\n"
      "AFTER=never\n",
      no_env);
  std::vector<std::pair<std::string, std::string>> got;
  for (auto& a : parsed) got.emplace_back(a.name, a.value);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"PLAIN", "value"},
                     {"EXPORTED", "yes"},
                     {"SPACED", "padded value"},
                     {"SINGLE", "keep $PLAIN as is"},
                     {"DOUBLE", "line\nbreak value"},
                     {"REF", "value-x"},
                     {"EMPTY", ""},
                 }));
  // A malformed first line gives an empty list and not an error, as nothing was read before it.
  EXPECT_TRUE(parse_env_text("A=\"unterminated\n", no_env).empty());
}

// The environment belongs to the whole test process. The four variables are therefore cleared
// before each test, so that inherited values cannot win, and again afterwards, so that loaded ones
// do not leak into later tests.
class EnvFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir();
    for (const char* name : {"QV_A", "QV_B", "QV_C", "QV_D"}) ::unsetenv(name);
  }
  void TearDown() override {
    for (const char* name : {"QV_A", "QV_B", "QV_C", "QV_D"}) ::unsetenv(name);
    fs::remove_all(root);
  }
  fs::path root;
};

// Each variable shows one rank. QV_A is in the environment and in both files and keeps "real";
// QV_B is in both files and comes from the executable's; QV_C is only in the working directory's
// file. That file is found by climbing from work/deeper to work, since the .env in deeper is a
// folder.
TEST_F(EnvFilesTest, EnvironmentWinsThenTheExecutablesFileThenTheWorkingDirectorys) {
  fs::create_directories(root / "bin");
  fs::create_directories(root / "work" / "deeper" / ".env");  // a folder: passed over
  write_file(root / "bin" / ".env", "QV_A=exe\nQV_B=exe\n");
  write_file(root / "work" / ".env", "QV_A=cwd\nQV_B=cwd\nQV_C=cwd\n");
  write_file(root / ".env", "QV_D=too-far\n");
  ::setenv("QV_A", "real", 1);
  load_environment_files(root / "bin", root / "work" / "deeper");
  EXPECT_STREQ(std::getenv("QV_A"), "real");
  EXPECT_STREQ(std::getenv("QV_B"), "exe");
  EXPECT_STREQ(std::getenv("QV_C"), "cwd");
  EXPECT_EQ(std::getenv("QV_D"), nullptr);  // the search stops at the first file found
}

// Without an executable folder only the search from the working directory remains. The line
// "=broken" has no name, so loading stops there: QV_A is already set and QV_B is not reached.
TEST_F(EnvFilesTest, AMalformedLineKeepsTheAssignmentsBeforeIt) {
  write_file(root / ".env", "QV_A=one\n=broken\nQV_B=two\n");
  load_environment_files(std::nullopt, root);
  EXPECT_STREQ(std::getenv("QV_A"), "one");
  EXPECT_EQ(std::getenv("QV_B"), nullptr);
}

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir();
    // Only the app folder is made here. The roaming folder is left out so that tests can check
    // that it gets created, or put a file in its place to make creation fail.
    fs::create_directories(root / "app");
    ::setenv("XDG_DATA_HOME", (root / "roaming").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(DataDirTest, RoamingFolderJoinedWithTheIdentifier) {
  // The executable path need not exist: its parent folder is what is searched for the portable
  // marker, and no file named quorvel is ever written.
  auto dir = shell::determine_data_dir_for(root / "app" / "quorvel", "app.quorvel.desktop");
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, root / "roaming" / "app.quorvel.desktop");
  EXPECT_TRUE(fs::is_directory(*dir));
}

TEST_F(DataDirTest, PortableMarkerFileOrFolderSelectsDataBesideTheExecutable) {
  write_file(root / "app" / "_PORTABLE", "");
  auto dir = shell::determine_data_dir_for(root / "app" / "quorvel", "app.quorvel.desktop");
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, root / "app" / "data");
  // The marker changes from a file to a folder, and the empty data folder is removed so that the
  // second call starts afresh. A plain remove is enough because it also deletes an empty folder.
  fs::remove(root / "app" / "_PORTABLE");
  fs::remove(root / "app" / "data");
  fs::create_directory(root / "app" / "_PORTABLE");
  EXPECT_EQ(*shell::determine_data_dir_for(root / "app" / "quorvel", "id"), root / "app" / "data");
  // A portable start must leave nothing in the user's data home, not even an empty folder.
  EXPECT_FALSE(fs::exists(root / "roaming"));
}

TEST_F(DataDirTest, FailuresCarryTheirStep) {
  write_file(root / "app" / "_PORTABLE", "");
  // A regular file sits where the folder should go, which makes creating the folder fail without
  // relying on permissions, which would not stop a test run as root.
  write_file(root / "app" / "data", "a file");
  EXPECT_TRUE(shell::determine_data_dir_for(root / "app" / "quorvel", "id")
                  .error()
                  .starts_with("failed to create portable data directory: "));
  // A bare file name has no parent folder, so this stops before the marker is even looked for.
  EXPECT_EQ(shell::determine_data_dir_for(fs::path("quorvel"), "id").error(),
            "failed to resolve executable directory");
  // With the marker gone the same executable path takes the roaming branch, where a file again
  // blocks the folder.
  fs::remove(root / "app" / "_PORTABLE");
  write_file(root / "roaming", "a file");
  EXPECT_TRUE(shell::determine_data_dir_for(root / "app" / "quorvel", "id")
                  .error()
                  .starts_with("failed to create app data directory: "));
}

// The callback runs on the new thread and reads that thread's real attributes, writing the size
// into a local of the test. The read after the call is sound because the call returns the finished
// context, so the callback has ended by then.
TEST(ContextThreadTest, BuildsOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  auto context = build_context_on_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    shell::AppContext built;
    built.identifier = "id";
    return built;
  });
  ASSERT_TRUE(context.ok());
  EXPECT_EQ(context->identifier, "id");
  // At least, not exactly: the system may give a thread more stack than was asked for.
  EXPECT_GE(stack, kContextThreadStack);
  // An exception that leaves a thread's function ends the process, so it has to be caught on that
  // thread and handed back as an error with the fixed prefix.
  auto failed =
      build_context_on_thread([]() -> shell::AppContext { throw std::runtime_error("bad"); });
  EXPECT_EQ(failed.error(), "the generated application context failed during its creation: bad");
}

// The smallest context that these starts need. The identifier decides the data folder that the
// tests look into, and the label "main" is the one their queued tasks close.
shell::AppContext headless_context() {
  shell::AppContext context;
  context.product_name = "Quorvel";
  context.identifier = "app.quorvel.desktop";
  shell::WindowDefinition main;
  main.label = "main";
  context.windows.push_back(main);
  return context;
}

TEST_F(DataDirTest, RunsTheWholeStartOnTheHeadlessBackend) {
  EntryPlatform platform;
  platform.make_context = headless_context;
  platform.make_backend = [] {
    auto backend = std::make_unique<shell::headless::HeadlessBackend>();
    // Ownership passes to run_entry, but the object does not move, so the raw pointer in the
    // queued task stays valid while the backend lives.
    auto* raw = backend.get();
    // Once started, the user closes the window, which ends the loop.
    raw->dispatch([raw] { (void)raw->window_op("main", shell::WindowOp::close); });
    return backend;
  };
  // argv carries writable strings and ends with a null pointer that is not counted in argc.
  char arg0[] = "quorvel";
  char* argv[] = {arg0, nullptr};
  ::testing::internal::CaptureStderr();
  int code = run_entry(1, argv, platform);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0) << err;
  // Both files lie under the temporary XDG_DATA_HOME: the task database in the program's own
  // folder, and the desktop entry in the applications folder shared by all programs.
  EXPECT_TRUE(fs::exists(root / "roaming" / "app.quorvel.desktop" / "tasks.sqlite3"));
  EXPECT_TRUE(fs::exists(root / "roaming" / "applications" / "app.quorvel.desktop.desktop"));
}

TEST_F(DataDirTest, AnUnusableDataDirectoryIsAFatalStop) {
  write_file(root / "roaming", "a file");
  EntryPlatform platform;
  platform.make_context = headless_context;
  // No closing task is queued, as this start has to stop before its loop runs.
  platform.make_backend = [] { return std::make_unique<shell::headless::HeadlessBackend>(); };
  char arg0[] = "quorvel";
  char* argv[] = {arg0, nullptr};
  ::testing::internal::CaptureStderr();
  int code = run_entry(1, argv, platform);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_TRUE(
      err.starts_with("failed to determine application data directory: \"failed to "
                      "create app data directory: "))
      << err;
}

// Another instance holds the data directory: the test keeps its lock.
class HeldDataDirTest : public DataDirTest {
 protected:
  using HandOver = shell::plugins::deep_link::HandOver;
  using HandOverResult = shell::plugins::deep_link::HandOverResult;

  // The order is fixed: the base sets root, from which data_dir is built, and the folder must
  // exist before a lock in it can be opened.
  void SetUp() override {
    DataDirTest::SetUp();
    fs::create_directories(data_dir());
    auto opened = shell::DataDirLock::open(data_dir());
    ASSERT_TRUE(opened.ok()) << opened.error();
    holder.emplace(std::move(*opened));
    ASSERT_TRUE(*holder->try_take());
  }

  // Has to match what run_entry works out from XDG_DATA_HOME and the identifier in
  // headless_context; otherwise the test would hold a lock that no start asks for.
  fs::path data_dir() const { return root / "roaming" / "app.quorvel.desktop"; }

  // Runs a start with `arguments`; `answer` plays the running instance's side of each offer.
  int start(std::vector<std::string> arguments,
            std::function<HandOverResult(bool without_links)> answer,
            std::chrono::milliseconds unclaimed_wait = std::chrono::milliseconds(30000)) {
    EntryPlatform platform;
    platform.make_context = headless_context;
    platform.make_backend = [this] {
      auto backend = std::make_unique<shell::headless::HeadlessBackend>();
      auto* raw = backend.get();
      raw->dispatch([this, raw] {
        ran = true;
        // A second lock on the same folder, opened from within the loop, cannot be taken while the
        // start holds its own. The temporary is gone at the end of the statement, so it does not
        // disturb the run.
        held_while_running = !*shell::DataDirLock::open(data_dir())->try_take();
        (void)raw->window_op("main", shell::WindowOp::close);
      });
      return backend;
    };
    // An empty answer leaves offer_start unset, which is how a test describes a platform that
    // cannot offer starts.
    if (answer)
      platform.offer_start = [this, answer](const shell::AppContext&,
                                            const std::vector<std::string>& given,
                                            bool without_links) {
        // Recorded before the answer is asked for, so the script can tell from offers.size() which
        // offer it is answering: 1 on the first.
        offers.push_back(without_links);
        offered_arguments = given;
        return answer(without_links);
      };
    platform.unclaimed_wait = unclaimed_wait;
    // The program name goes in before any pointer is taken. Inserting moves the strings, which
    // would leave pointers collected earlier dangling.
    arguments.insert(arguments.begin(), "quorvel");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    int code = run_entry(static_cast<int>(arguments.size()), argv.data(), platform);
    err = ::testing::internal::GetCapturedStderr();
    return code;
  }

  // The lock file has to be there even for a start that gives up, so it alone does not count as
  // having opened the directory.
  bool opened_anything() const {
    for (const auto& entry : fs::directory_iterator(data_dir()))
      if (entry.path().filename() != shell::kDataDirLockFile) return true;
    return false;
  }

  // Emptying this drops the lock, which is how a test lets the running instance end.
  std::optional<shell::DataDirLock> holder;
  std::vector<bool> offers;  // without_links of each offer, in order
  std::vector<std::string> offered_arguments;
  bool ran = false;
  bool held_while_running = false;
  std::string err;
};

// A start with a link is offered at once, and delivery ends it with code 0. The arguments passed
// on leave out the program name.
TEST_F(HeldDataDirTest, AStartTakenByTheRunningInstanceOpensNothingThere) {
  int code = start({"quorvel://x"}, [](bool) { return HandOverResult{HandOver::delivered, {}}; });
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(offers, (std::vector<bool>{false}));
  EXPECT_EQ(offered_arguments, (std::vector<std::string>{"quorvel://x"}));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(opened_anything());
}

// The first offer, with without_links false, is not taken, so the start goes on to the lock, finds
// it held and offers itself again with true. Only that second offer is delivered.
TEST_F(HeldDataDirTest, AStartWithoutLinksIsOfferedOnlyOnceTheDirectoryIsFoundHeld) {
  int code = start({}, [](bool without_links) {
    return without_links ? HandOverResult{HandOver::delivered, {}} : HandOverResult{};
  });
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(offers, (std::vector<bool>{false, true}));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(opened_anything());
}

TEST_F(HeldDataDirTest, KeepsOfferingUntilTheHolderTakesItOrIsGone) {
  struct Case {
    const char* name;
    HandOver last;  // the answer once the holder let go of the directory
    bool runs;      // this start then runs as the instance of the directory
  };
  // The case that must not run comes first. The other two leave tasks.sqlite3 in the folder, which
  // would spoil its check that no database exists.
  for (const Case& c : {Case{"taken at last", HandOver::delivered, false},
                        Case{"holder ended", HandOver::gone, true},
                        Case{"holder ended before listening", HandOver::no_instance, true}}) {
    SCOPED_TRACE(c.name);
    offers.clear();
    ran = false;
    held_while_running = false;
    // The cases that let the start run have released the holder, so the lock is taken again here.
    // That works because the previous run gave it up on ending.
    if (!holder) {
      holder.emplace(shell::DataDirLock::open(data_dir()).value());
      ASSERT_TRUE(*holder->try_take());
    }
    // Not yet listening (it is still starting), then the outcome of the case.
    int code = start({"quorvel://x"}, [&](bool) {
      // Offers 1 to 3 find nobody listening and the fourth gets the outcome of the case, hence the
      // exact count of four below.
      if (offers.size() < 4) return HandOverResult{HandOver::no_instance, {}};
      // Released before the answer returns, so the lock is free when the start next tries it. In
      // the last case the answer is the same no_instance as before, and only the freed lock
      // changes the outcome.
      if (c.last != HandOver::delivered) holder.reset();
      return HandOverResult{c.last, "went away"};
    });
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(offers.size(), 4u);
    EXPECT_EQ(ran, c.runs);
    EXPECT_EQ(held_while_running, c.runs);
    EXPECT_EQ(fs::exists(data_dir() / "tasks.sqlite3"), c.runs);
  }
}

TEST_F(HeldDataDirTest, AHolderThatTakesNoStartsStopsThisOneWithAClearError) {
  struct Case {
    const char* name;
    std::optional<HandOverResult> answer;  // nothing: the platform cannot offer starts
    std::string message;
  };
  const std::string in_use =
      "another instance uses the data directory \"" + data_dir().string() + "\"";
  for (const Case& c :
       {Case{"no way to offer", std::nullopt, in_use + "\n"},
        Case{"no session bus", HandOverResult{HandOver::no_bus, "no session bus: none"},
             in_use + " and did not take this start: no session bus: none\n"},
        Case{"refused", HandOverResult{HandOver::refused, "No such action"},
             in_use + " and did not take this start: No such action\n"},
        Case{"nobody listens", HandOverResult{HandOver::no_instance, {}},
             in_use + " and takes no starts on the session bus\n"}}) {
    SCOPED_TRACE(c.name);
    std::function<HandOverResult(bool)> answer;
    // The real answer is kept for the offer made once the directory is found held; the first offer
    // gets a default result that does not end the start. The references captured here stay valid,
    // since start returns within the same turn of the loop.
    if (c.answer)
      answer = [&](bool without_links) { return without_links ? *c.answer : HandOverResult{}; };
    // A short wait, because the case where nobody listens gives up only when this time has passed;
    // the default would be 30000 milliseconds.
    int code = start({}, answer, std::chrono::milliseconds(300));
    EXPECT_EQ(code, kFatalExitCode);
    // Compares all of the error output, so any additional line would fail the test too.
    EXPECT_EQ(err, c.message);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(opened_anything());
  }
}

// Nobody holds the directory beforehand. The queued task finds that a second lock cannot be taken
// during the run, and the last check finds that it can be afterwards, so the lock lasts exactly as
// long as the start needs it.
TEST_F(DataDirTest, AStartHoldsItsDataDirectoryWhileItRuns) {
  EntryPlatform platform;
  platform.make_context = headless_context;
  const fs::path data_dir = root / "roaming" / "app.quorvel.desktop";
  bool held = false;
  platform.make_backend = [&] {
    auto backend = std::make_unique<shell::headless::HeadlessBackend>();
    auto* raw = backend.get();
    raw->dispatch([&, raw] {
      held = !*shell::DataDirLock::open(data_dir)->try_take();
      (void)raw->window_op("main", shell::WindowOp::close);
    });
    return backend;
  };
  char arg0[] = "quorvel";
  char* argv[] = {arg0, nullptr};
  ::testing::internal::CaptureStderr();
  int code = run_entry(1, argv, platform);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0) << err;
  EXPECT_TRUE(held);
  // Released with the run: the next start takes it.
  EXPECT_TRUE(*shell::DataDirLock::open(data_dir)->try_take());
}

}  // namespace
}  // namespace quorvel::entry
