// quorvel-invoke end to end: calls piped through the built binary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/data_dir_lock.h"
#include "shell/json.h"

namespace {

namespace fs = std::filesystem;
using quorvel::shell::Json;

// What one run left behind. The exit code is -1 when the status shows no normal exit, so a crash
// cannot pass for exit code 0.
struct Outcome {
  int exit_code = -1;
  std::vector<std::string> lines;
  std::string stderr_text;
};

// A file that cannot be opened gives an empty string. The reveal test relies on this when no file
// manager has written shown.txt.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives each test its own temporary directory for input, output and application data, so that runs
// affect neither each other nor the user's own data directory.
class QuorvelInvoke : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/quorvel-invoke-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The env text comes after the default XDG_DATA_HOME on the command line, so an assignment in it
  // replaces the default. The binary can be changed to run a copy from another folder.
  Outcome run(const std::string& input, const std::string& env = "",
              const fs::path& binary = QUORVEL_INVOKE) {
    // The temporary stream closes at the end of the statement, so the whole input is on disk
    // before the shell opens it.
    std::ofstream(root_ / "in.txt") << input;
    std::string command = "env XDG_DATA_HOME='" + (root_ / "xdg").string() + "' " + env + " '" +
                          binary.string() + "' < '" + (root_ / "in.txt").string() + "' > '" +
                          (root_ / "out.txt").string() + "' 2> '" + (root_ / "err.txt").string() +
                          "'";
    int status = std::system(command.c_str());
    Outcome r;
    // std::system returns a wait status, not an exit code, so it must be decoded before it is
    // compared with 0 or 101.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream out(slurp(root_ / "out.txt"));
    for (std::string line; std::getline(out, line);) r.lines.push_back(line);
    r.stderr_text = slurp(root_ / "err.txt");
    return r;
  }

  fs::path root_;
};

TEST_F(QuorvelInvoke, OneAnswerPerLineEventsFirst) {
  Outcome r = run(
      "{\"cmd\": \"no_such_command\"}\n"
      "not json\n"
      "{\"cmd\": \"plugin:window|close\"}\n"
      "{\"cmd\": \"plugin:window|start_dragging\"}\n"
      "{\"cmd\": \"plugin:event|emit\", \"args\": {\"event\": \"ping\", \"payload\": {\"n\": 1}}}\n"
      "{\"cmd\": \"plugin:window|inner_size\", \"args\": [1, 2]}\n"
      "{\"args\": {}}\n"
      "{\"cmd\": \"plugin:deep-link|get_current\"}\n");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  std::vector<Json> out;
  for (const auto& l : r.lines) out.push_back(Json::parse(l));
  // Eight input lines give nine output lines, because emit writes its event (out[4]) before its
  // own answer (out[5]). From there on, the index of an answer is one higher than that of its
  // call.
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[0], (Json{{"err", "Command no_such_command not found"}}));
  // For input that is not JSON, and for the call without "cmd" below, only the presence of an
  // error is checked, not its wording. Neither stops the calls that follow.
  EXPECT_TRUE(out[1].contains("err"));
  EXPECT_EQ(out[2], (Json{{"err", "Command plugin:window|close not allowed by ACL"}}));
  EXPECT_EQ(out[3], (Json{{"ok", nullptr}}));
  EXPECT_EQ(out[4], (Json{{"event", "ping"}, {"payload", {{"n", 1}}}}));
  EXPECT_EQ(out[5], (Json{{"ok", nullptr}}));
  EXPECT_EQ(out[6], (Json{{"ok", {{"width", 400}, {"height", 600}}}}));  // array args: defaults
  EXPECT_TRUE(out[7].contains("err"));
  EXPECT_EQ(out[8], (Json{{"err", "Command plugin:deep-link|get_current not allowed by ACL"}}));
  EXPECT_TRUE(fs::is_directory(root_ / "xdg" / "app.quorvel.desktop"));
}

TEST_F(QuorvelInvoke, EmptyInputExitsZero) {
  Outcome r = run("");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.lines.empty());
}

TEST_F(QuorvelInvoke, PortableMarkerBesideTheExecutable) {
  fs::path dir = root_ / "portable";
  fs::create_directories(dir);
  // A copy is run so that the marker and the data folder land in the temporary directory and not
  // beside the built tool.
  fs::copy_file(QUORVEL_INVOKE, dir / "quorvel-invoke");
  std::ofstream(dir / "_PORTABLE") << "";
  Outcome r = run("{\"cmd\": \"plugin:window|is_maximized\"}\n", "", dir / "quorvel-invoke");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(Json::parse(r.lines[0]), (Json{{"ok", false}}));
  EXPECT_TRUE(fs::is_directory(dir / "data"));
  // The page's own store files stay in the roaming folder in both modes; the native data
  // directory does not.
  EXPECT_FALSE(fs::exists(root_ / "xdg" / "app.quorvel.desktop" / "tasks.sqlite3"));
}

TEST_F(QuorvelInvoke, UnusableDataDirectoryIsFatal) {
  // A regular file takes the place of the data home, so no directory can be created below it. The
  // tool must stop before it answers the call.
  std::ofstream(root_ / "file") << "x";
  Outcome r = run("{\"cmd\": \"x\"}\n", "XDG_DATA_HOME='" + (root_ / "file").string() + "'");
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_TRUE(r.stderr_text.starts_with(
      "failed to determine application data directory: \"failed to create app data directory: "))
      << r.stderr_text;
}

TEST_F(QuorvelInvoke, ADataDirectoryInUseIsFatal) {
  const fs::path data_dir = root_ / "xdg" / "app.quorvel.desktop";
  fs::create_directories(data_dir);
  // The lock is held by the test process while the tool runs as another process. The variable has
  // to outlive run(), or the directory might no longer count as in use.
  auto lock = quorvel::shell::DataDirLock::open(data_dir);
  ASSERT_TRUE(lock.ok()) << lock.error();
  ASSERT_TRUE(*lock->try_take());
  Outcome r = run("{\"cmd\": \"plugin:window|is_maximized\"}\n");
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.stderr_text,
            "another instance uses the data directory \"" + data_dir.string() + "\"\n");
  // The refusal must come before the tool creates its store in a directory that another process is
  // using.
  EXPECT_FALSE(fs::exists(data_dir / "tasks.sqlite3"));
}

// The reveal's answer comes over D-Bus, on the main context the app's loop runs: the tool runs
// it too, so the call is answered as in the app and the calls after it go on.
TEST_F(QuorvelInvoke, RevealIsAnsweredAsTheAppAnswersItAndLaterCallsGoOn) {
  std::ofstream(root_ / "item") << "x";
  const std::string uri = "file://" + (root_ / "item").string();
  // The second call is there to show that the tool goes on reading after it has waited for the
  // reveal.
  std::ofstream(root_ / "in.txt") << Json{{"cmd", "plugin:opener|reveal_item_in_dir"},
                                          {"args", {{"path", (root_ / "item").string()}}}}
                                         .dump()
                                  << "\n{\"cmd\": \"plugin:window|is_maximized\"}\n";
  // On a private session bus: the file manager (if any) first, then the tool, bounded so that
  // a stalled tool fails the test instead of hanging it.
  std::ofstream(root_ / "session.sh") << R"(
if [ "$1" != none ]; then
  "$FILE_MANAGER" "$ROOT/shown.txt" $2 > "$ROOT/ready.txt" &
  tries=0
  until grep -q ready "$ROOT/ready.txt"; do
    tries=$((tries + 1)); [ $tries -gt 400 ] && exit 3; sleep 0.05
  done
fi
XDG_DATA_HOME="$ROOT/xdg" timeout 30 "$TOOL" < "$ROOT/in.txt" > "$ROOT/out.txt" 2> "$ROOT/err.txt"
code=$?
[ -n "$!" ] && kill $! 2> /dev/null
exit $code
)";
  // The first field is passed to the script, where "none" skips starting a file manager. The
  // second tells whether a file manager is expected to have recorded the URI.
  struct Case {
    const char*
        file_manager;  // none, one that answers, one that never does (then the folder opens)
    bool asked;
  };
  for (const Case& c : {Case{"none", false}, Case{"answers", true}, Case{"silent", true}}) {
    SCOPED_TRACE(c.file_manager);
    // The directory is shared by all three cases. A file left by "answers" would make "silent"
    // pass even if its file manager had never been asked.
    fs::remove(root_ / "shown.txt");
    const std::string flag = std::string(c.file_manager) == "silent" ? "--silent" : "";
    const std::string command = "ROOT='" + root_.string() + "' TOOL='" + QUORVEL_INVOKE +
                                "' FILE_MANAGER='" + QUORVEL_TEST_FILE_MANAGER +
                                "' dbus-run-session -- sh '" + (root_ / "session.sh").string() +
                                "' " + c.file_manager + " " + flag;
    // The script polls up to 400 times at 0.05 s, about 20 s, for the file manager and exits with
    // 3 if it never gets ready. Otherwise the status is the tool's own, or 124 when timeout stops
    // it after 30 s.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << " " << slurp(root_ / "err.txt");
    std::istringstream out(slurp(root_ / "out.txt"));
    std::vector<Json> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(Json::parse(line));
    // The caller sees the same answers in all three cases; only shown.txt tells whether a file
    // manager was asked.
    EXPECT_EQ(lines, (std::vector<Json>{Json{{"ok", nullptr}}, Json{{"ok", false}}}));
    EXPECT_EQ(slurp(root_ / "shown.txt"), c.asked ? uri + "\n" : "");
  }
}

}  // namespace
